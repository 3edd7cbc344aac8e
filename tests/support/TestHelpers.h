// Helpers shared by the tests: the entries of a log file, a local address on
// which nothing listens, and a versions file made from its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quilo::test {

// The texts of the log's stamped lines in order, without time stamp and heap
// figure; the nesting dashes are kept.
std::vector<std::string> LogEntries(const std::string& path);

// The text without its leading nesting dashes.
std::string WithoutNesting(const std::string& entry);

// "127.0.0.1:<port>" of a port on which nothing listens: a server that is down.
std::string ClosedLocalHost();

// The size mask of the versions file as the formats page gives it
// (docs/formats.md, section 2.1). Tests build headers with this number, not
// with the launcher's own constant, so a wrong constant in the launcher
// fails them.
inline constexpr std::uint32_t kVersionsSizeMask = 0x6D2B91C5u;

// A versions file ("#MBV", size field, zlib payload) holding the text.
std::string CompressedVersionsFile(const std::string& text);

}  // namespace quilo::test

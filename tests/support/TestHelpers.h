// Helpers shared by the tests: the entries of a log file, a local address on
// which nothing listens, and a versions file made from its text.
#pragma once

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

// A versions file ("#MBV", size field, zlib payload) holding the text.
std::string CompressedVersionsFile(const std::string& text);

}  // namespace quilo::test

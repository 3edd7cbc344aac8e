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

// A port on 127.0.0.1 on which nothing listens: a server that is down. The
// socket stays bound, without listening, for the object's life, so no other
// socket (another test's site under ctest -j) can take the port meanwhile,
// and a connection to it is refused at once. Keep the object for as long as
// the address is in use.
class ClosedLocalHost {
public:
    ClosedLocalHost();
    ~ClosedLocalHost();
    ClosedLocalHost(const ClosedLocalHost&) = delete;
    ClosedLocalHost& operator=(const ClosedLocalHost&) = delete;

    // "127.0.0.1:<port>". Not of a temporary, whose port is free again at once.
    const std::string& Host() const& { return host_; }
    const std::string& Host() const&& = delete;

private:
    int fd_ = -1;
    std::string host_;
};

// The size mask of the versions file as the formats page gives it
// (docs/formats.md, section 2.1). Tests build headers with this number, not
// with the launcher's own constant, so a wrong constant in the launcher
// fails them.
inline constexpr std::uint32_t kVersionsSizeMask = 0x6D2B91C5u;

// n bytes of a file to download that hold every byte value in a pattern
// that does not repeat every kilobyte, so a piece out of place shows.
std::string SampleBytes(std::size_t n);

// A versions file ("#MBV", size field, zlib payload) holding the text.
std::string CompressedVersionsFile(const std::string& text);

}  // namespace quilo::test

// Helpers shared by the tests.
#include "TestHelpers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "TestPlatform.h"

namespace quilo::test {

std::vector<std::string> LogEntries(const std::string& path) {
    // A stamped line is an optional six-digit prefix, a time with milliseconds, the entry text and
    // a trailing "[Mem: ...]" figure. An optional CR lets CRLF files match. The captured text
    // keeps the space before "[Mem:", and any line that does not match is skipped.
    static const std::regex line(R"(^(?:\d{6} )?\d\d:\d\d:\d\d\.\d{3} (.*)\[Mem: [\d,. ]+\]\r?$)");
    std::vector<std::string> texts;
    std::istringstream in(ReadFile(path));
    std::string l;
    std::smatch m;
    while (std::getline(in, l))
        if (std::regex_match(l, m, line)) texts.push_back(m[1]);
    return texts;
}

std::string WithoutNesting(const std::string& entry) {
    std::size_t first = entry.find_first_not_of('-');
    // An entry made only of dashes, or an empty one, gives an empty string.
    return first == std::string::npos ? std::string() : entry.substr(first);
}

ClosedLocalHost::ClosedLocalHost() {
    // Bound to a free port and never listening. Without SO_REUSEADDR on this
    // socket no other socket can bind the port while it is held.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("ClosedLocalHost: no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd_);
        throw std::runtime_error("ClosedLocalHost: cannot bind a port");
    }
    // The bind used port 0 from the zeroed address, so getsockname reads back the port the kernel
    // picked.
    host_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

ClosedLocalHost::~ClosedLocalHost() { ::close(fd_); }

std::string SampleBytes(std::size_t n) {
    std::string s(n, '\0');
    // Because 131 is odd, i*131 visits all 256 byte values in any 256 consecutive bytes, and i/7
    // shifts the pattern. For example, i=7 gives (917+1)&0xFF = 150.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

std::string CompressedVersionsFile(const std::string& text) {
    uLongf n = compressBound(uLong(text.size()));
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), Z_BEST_COMPRESSION);
    // compress2 sets n to the compressed length, so the resize keeps just the payload.
    z.resize(n);
    char size[16];
    // The size field is the text length XOR the mask, as eight upper-case hex digits. For example,
    // a 5-byte text gives 6D2B91C0.
    std::snprintf(size, sizeof size, "%08X", unsigned(text.size()) ^ kVersionsSizeMask);
    return "#MBV" + std::string(size) + z;
}

}  // namespace quilo::test

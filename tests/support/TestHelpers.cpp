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

#include "TestPlatform.h"

namespace quilo::test {

std::vector<std::string> LogEntries(const std::string& path) {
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
    return first == std::string::npos ? std::string() : entry.substr(first);
}

std::string ClosedLocalHost() {
    // Bind a free port, read its number and close it again.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

std::string CompressedVersionsFile(const std::string& text) {
    uLongf n = compressBound(uLong(text.size()));
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), Z_BEST_COMPRESSION);
    z.resize(n);
    char size[16];
    std::snprintf(size, sizeof size, "%08X", unsigned(text.size()) ^ kVersionsSizeMask);
    return "#MBV" + std::string(size) + z;
}

}  // namespace quilo::test

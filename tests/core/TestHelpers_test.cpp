// The closed port the tests stand a server that is down on: while it is
// held no other socket can serve on it, and a connection is refused at once.
#include "TestHelpers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quilo::test {
namespace {

sockaddr_in LoopbackPort(const std::string& host) {
    const std::string prefix = "127.0.0.1:";
    EXPECT_EQ(host.rfind(prefix, 0), 0u) << host;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(std::stoi(host.substr(prefix.size()))));
    return addr;
}

TEST(ClosedLocalHostTest, NoOtherSocketCanBindTheHeldPort) {
    const ClosedLocalHost closed;
    sockaddr_in addr = LoopbackPort(closed.Host());
    ASSERT_NE(addr.sin_port, 0);
    // A server that asks to share its address, as test servers do, is
    // refused the port all the same.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    const int one = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    const int bound = ::bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int error = errno;
    ::close(other);
    EXPECT_NE(bound, 0);
    EXPECT_EQ(error, EADDRINUSE);
}

TEST(ClosedLocalHostTest, AConnectionIsRefusedAtOnce) {
    const ClosedLocalHost closed;
    sockaddr_in addr = LoopbackPort(closed.Host());
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    const int connected = ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int error = errno;
    ::close(client);
    EXPECT_NE(connected, 0);
    EXPECT_EQ(error, ECONNREFUSED);
}

TEST(ClosedLocalHostTest, EachHoldsAPortOfItsOwn) {
    const ClosedLocalHost first, second;
    EXPECT_NE(first.Host(), second.Host());
}

}  // namespace
}  // namespace quilo::test

// The lock file and local socket that keep one launcher per installation.
#include "platform/posix/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quilo::posix {

namespace {

constexpr std::size_t kMaxRequest = 4096;

// Milliseconds left until deadline, never below 0.
int Remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits until fd is readable; false on timeout or error.
bool AwaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, Remaining(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Reads one line (without its end) of at most kMaxRequest bytes.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    char buffer[512];
    while (line.size() < kMaxRequest) {
        if (!AwaitReadable(fd, deadline)) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        line.append(buffer, std::size_t(n));
        const std::size_t end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end);
            return true;
        }
    }
    return false;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// The socket address of path; false when the path does not fit.
bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Whether the peer of a connected local socket runs as this user.
bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

std::string InstanceBase(const std::string& runtimeDir, const std::string& installFolder) {
    if (runtimeDir.empty()) return {};
    // FNV-1a over the folder's path: a name, not a secret.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : installFolder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    std::string base = runtimeDir;
    if (base.back() != '/') base += '/';
    return base + "quilo-" + hex;
}

InstanceChannel::InstanceChannel(const std::string& base) : base_(base) {
    if (base_.empty()) return;
    lockFd_ = ::open((base_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) role_ = Role::Twin;
        return;
    }
    role_ = Role::Primary;
    // Whatever socket file is there was left by a launcher that ended
    // without removing it: the lock was free.
    const std::string path = base_ + ".sock";
    sockaddr_un address;
    if (!SocketAddress(path, address)) return;
    ::unlink(path.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return;
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

InstanceChannel::~InstanceChannel() {
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink((base_ + ".sock").c_str());
    }
    // The lock file stays: removing it would let a start that opened it a
    // moment before lock a file no longer in the folder.
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool InstanceChannel::AcceptRequest(std::string& request, int timeoutMs) {
    if (listenFd_ < 0) return false;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool ok = SameUser(fd) && ReadLine(fd, request, deadline) && SendAll(fd, "ok\n");
    ::close(fd);
    return ok;
}

bool InstanceChannel::AskPrimary(const std::string& request, int timeoutMs) const {
    if (role_ != Role::Twin) return false;
    sockaddr_un address;
    if (!SocketAddress(base_ + ".sock", address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string answer;
    // A local connection is made or refused at once; a full queue (a
    // primary that no longer accepts) counts as no answer.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    SendAll(fd, request + "\n") && ReadLine(fd, answer, deadline) && answer == "ok";
    ::close(fd);
    return ok;
}

}  // namespace quilo::posix

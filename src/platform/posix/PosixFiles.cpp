// POSIX implementation of exclusive file access and the process list.
#include "platform/posix/PosixFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>

namespace quilo::posix {
namespace {

class PosixLockedFile : public LockedFile {
public:
    explicit PosixLockedFile(int fd) : fd_(fd) {}
    ~PosixLockedFile() override { ::close(fd_); }  // closing releases the lock

    bool Append(const std::string& bytes) override {
        if (::lseek(fd_, 0, SEEK_END) < 0) return false;
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            p += n;
            left -= std::size_t(n);
        }
        return true;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create) {
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (create && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixLockedFile>(fd);
}

std::vector<std::string> ProcessImages() {
    std::vector<std::string> result;
    DIR* dir = ::opendir("/proc");
    if (!dir) return result;
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (*name < '0' || *name > '9') continue;
        std::string base = std::string("/proc/") + name;
        char buf[PATH_MAX];
        ssize_t n = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
        if (n > 0) result.emplace_back(buf, std::size_t(n));
        std::ifstream cmd(base + "/cmdline", std::ios::binary);
        std::string argv0;
        if (cmd && std::getline(cmd, argv0, '\0') && !argv0.empty()) result.push_back(argv0);
    }
    ::closedir(dir);
    return result;
}

std::uint64_t HeapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace quilo::posix

// POSIX implementation of exclusive file access and the process list.
#include "platform/posix/PosixFiles.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <signal.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <fstream>
#include <random>

// Under AddressSanitizer every allocation goes to the sanitizer's own
// allocator, which the C library's mallinfo2 knows nothing of (it reports
// next to nothing); the sanitizer counts the bytes it hands out itself.
#if defined(__SANITIZE_ADDRESS__)
#define QUILO_ASAN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILO_ASAN_ALLOCATOR 1
#endif
#endif
#ifndef QUILO_ASAN_ALLOCATOR
#define QUILO_ASAN_ALLOCATOR 0
#endif
#if QUILO_ASAN_ALLOCATOR
// The sanitizer runtime's figure of the bytes its allocator has handed out
// and not yet had back (declared in <sanitizer/allocator_interface.h>, which
// not every compiler ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quilo::posix {
namespace {

class PosixLockedFile : public LockedFile {
public:
    explicit PosixLockedFile(int fd) : fd_(fd) {}
    ~PosixLockedFile() override { ::close(fd_); }  // closing releases the lock

    // The descriptor is in append mode: every write lands at the end.
    bool Append(const std::string& bytes) override {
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

// One open, one lock on the descriptor that then writes: there is no moment
// between a check and the write in which another program could take the
// file. The lock belongs to this open file description, so it holds against
// every other open of the file, in this process or another, and closing the
// descriptor releases it. The file is never truncated, so creating a file
// that another program has just made and locked leaves its content alone.
// A symbolic link in the file's place is not followed (O_NOFOLLOW): whoever
// planted it would otherwise choose the file the lines are appended to.
std::unique_ptr<LockedFile> OpenExclusive(const std::string& path, bool create) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixLockedFile>(fd);
}

namespace {

// Writes all bytes; the error number of a failed write, 0 when all went.
int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += std::size_t(n);
    }
    return 0;
}

// The random part of a temporary name: 12 letters and digits (71 bits), so
// no name can be made ahead of a write.
constexpr std::size_t kTempRandomChars = 12;

// The temporary name of a write: ".<name>.tmp<pid>-<random>" beside the
// file; the process id tells a later write whether its writer still runs.
std::string TempPrefix(const std::string& base) { return "." + base + ".tmp"; }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process id of a temporary name of the file, from its "<pid>-<tail>"
// ending, where the tail is the random part (kTempRandomChars letters and
// digits) or, as earlier versions named them, a number; 0 when the name is
// no such name.
pid_t WriterOfTemp(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t i = prefix.size();
    long long pid = 0;
    std::size_t digits = 0;
    for (; i < name.size() && IsAsciiDigit(name[i]) && digits < 10; ++i, ++digits)
        pid = pid * 10 + (name[i] - '0');
    if (digits == 0 || i >= name.size() || name[i] != '-' || pid <= 0 || pid > INT_MAX) return 0;
    const std::string tail = name.substr(i + 1);
    if (tail.empty()) return 0;
    const bool number = std::all_of(tail.begin(), tail.end(), IsAsciiDigit);
    const bool random =
        tail.size() == kTempRandomChars && std::all_of(tail.begin(), tail.end(), IsAsciiAlnum);
    return number || random ? pid_t(pid) : 0;
}

// Removes the temporary files of earlier writes of the same file whose
// process no longer runs: a write killed between creating its temporary
// file and the rename leaves one behind, and nothing else ever takes it
// away. Files of a running process (this one included) are its writes in
// progress and stay, as does anything not named like a temporary file.
void RemoveStaleTemps(const std::string& folder, const std::string& base) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string prefix = TempPrefix(base);
    const pid_t self = ::getpid();
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const pid_t writer = WriterOfTemp(name, prefix);
        if (writer == 0 || writer == self) continue;
        // ESRCH: no such process. EPERM means it runs under another user.
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        stale.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        const std::string path = folder + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

}  // namespace

std::string RandomName(std::size_t n) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kLetters = sizeof kAlphabet - 1;    // 62
    constexpr unsigned kFair = 256 / kLetters * kLetters;  // 248: bytes from here on are skipped
    std::string name;
    while (name.size() < n) {
        unsigned char bytes[64];
        ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // No getrandom (a kernel before 3.17): the library's source.
            std::random_device device;
            for (auto& b : bytes) b = static_cast<unsigned char>(device());
            got = sizeof bytes;
        }
        for (ssize_t i = 0; i < got && name.size() < n; ++i)
            if (bytes[i] < kFair) name += kAlphabet[bytes[i] % kLetters];
    }
    return name;
}

int CreateUniqueFile(const std::string& folder, const std::string& prefix, std::size_t randomChars,
                     mode_t mode, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + prefix + RandomName(randomChars);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

ReplaceResult ReplaceFile(const std::string& fileName, const std::string& bytes) {
    // Nothing is written through a symbolic link: the rename below replaces
    // a link of that name with the new file and leaves whatever it pointed
    // to alone (a link planted in a folder that others can write would
    // otherwise choose the file that gets written). A regular file keeps its
    // permissions; a new file, or one in place of a link, gets 0644.
    const std::string& target = fileName;
    struct stat st {};
    bool existed = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);

    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    RemoveStaleTemps(folder, base);

    // A new file under a random name: names planted ahead (links, files)
    // are neither written through nor can they make every write fail.
    std::string temp;
    const int fd = CreateUniqueFile(folder, TempPrefix(base) + std::to_string(::getpid()) + "-",
                                    kTempRandomChars, 0666, temp);
    if (fd < 0) return {ReplaceResult::CannotCreate, errno};

    ReplaceResult result;
    if (::fchmod(fd, existed ? (st.st_mode & 07777) : 0644) != 0)
        result = {ReplaceResult::ShortWrite, errno};
    // The data reaches the disk before the rename, so a crash leaves either
    // the old or the new file, never a short one.
    if (result.ok()) {
        if (int error = WriteAll(fd, bytes)) result = {ReplaceResult::ShortWrite, error};
    }
    if (result.ok() && ::fdatasync(fd) != 0) result = {ReplaceResult::ShortWrite, errno};
    if (::close(fd) != 0 && result.ok()) result = {ReplaceResult::ShortWrite, errno};
    if (result.ok() && ::rename(temp.c_str(), target.c_str()) != 0)
        result = {ReplaceResult::CannotReplace, errno};
    // The folder is not synced: a rename lost in a crash leaves the previous
    // complete file, and skipping it keeps each write (several at start-up) cheap.
    if (!result.ok()) ::unlink(temp.c_str());
    return result;
}

bool MakeExecutable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mode_t mode = st.st_mode & 07777;
    if (mode & S_IRUSR) mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return ::chmod(path.c_str(), mode) == 0;
}

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A parent no other user can change entries of: a real folder (not a link)
// owned by the user and writable by no one else, or a folder with the
// sticky bit owned by the user or by root (in it only an entry's owner may
// rename or remove the entry; the folder's owner may too, hence the owner).
// Programs must be allowed to run from it (no "noexec" mount).
bool IsPrivateParent(const std::string& parent) {
    if (parent.empty() || parent[0] != '/') return false;
    struct stat st {};
    if (::lstat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const uid_t self = ::geteuid();
    const bool own = st.st_uid == self && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    const bool sticky = (st.st_mode & S_ISVTX) != 0 && (st.st_uid == self || st.st_uid == 0);
    if (!own && !sticky) return false;
    struct statvfs fsInfo {};
    return ::statvfs(parent.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_NOEXEC) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Every name below is reached through the folder's descriptor, never
// through the folder's path, except the removal of the folder itself.
class PosixPrivateFolder : public PrivateFolder {
public:
    PosixPrivateFolder(std::string path, int folderFd)
        : path_(std::move(path)), folderFd_(folderFd) {}
    ~PosixPrivateFolder() override {
        if (readFd_ >= 0) ::close(readFd_);
        if (!keep_) {
            if (!name_.empty()) ::unlinkat(folderFd_, name_.c_str(), 0);
            ::rmdir(path_.c_str());
        }
        ::close(folderFd_);
    }
    PosixPrivateFolder(const PosixPrivateFolder&) = delete;
    PosixPrivateFolder& operator=(const PosixPrivateFolder&) = delete;

    const std::string& Path() const override { return path_; }

    bool Save(const std::string& name, const std::string& bytes) override {
        if (!name_.empty() || name.empty() || name == "." || name == ".." ||
            name.find('/') != std::string::npos)
            return false;
        const int fd = ::openat(folderFd_, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0) return false;
        name_ = name;
        // The user may run it whatever the umask took away; nobody else may
        // even read it.
        bool ok = ::fchmod(fd, 0700) == 0 && WriteAll(fd, bytes) == 0 && ::fsync(fd) == 0 &&
                  ::fstat(fd, &saved_) == 0;
        // Closed before anything may start it: a file open for writing
        // cannot be started (ETXTBSY).
        ok = ::close(fd) == 0 && ok;
        saveOk_ = ok;
        return ok;
    }

    bool ReadBack(std::string& bytes) override {
        bytes.clear();
        if (!saveOk_) return false;
        if (readFd_ < 0) {
            readFd_ = ::openat(folderFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (readFd_ < 0) return false;
        }
        struct stat st {};
        if (::fstat(readFd_, &st) != 0 || !S_ISREG(st.st_mode) || !SameFile(st, saved_))
            return false;
        bytes.reserve(std::size_t(st.st_size));
        char buffer[65536];
        off_t at = 0;
        for (;;) {
            const ssize_t n = ::pread(readFd_, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            bytes.append(buffer, std::size_t(n));
            at += n;
        }
        return true;
    }

    bool Intact() override {
        if (readFd_ < 0) return false;
        struct stat held {}, named {}, folderHeld {}, folderNamed {};
        return ::fstat(readFd_, &held) == 0 &&
               ::fstatat(folderFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(named.st_mode) && SameFile(held, named) &&
               ::fstat(folderFd_, &folderHeld) == 0 &&
               ::lstat(WithoutTrailingSlashes(path_).c_str(), &folderNamed) == 0 &&
               S_ISDIR(folderNamed.st_mode) && SameFile(folderHeld, folderNamed);
    }

    void Keep() override { keep_ = true; }

private:
    std::string path_;  // with the trailing separator
    int folderFd_;
    std::string name_;
    struct stat saved_ {};
    bool saveOk_ = false;
    int readFd_ = -1;
    bool keep_ = false;
};

}  // namespace

std::unique_ptr<PrivateFolder> MakePrivateFolder(const std::vector<std::string>& parents,
                                                 const std::string& prefix) {
    for (const std::string& candidate : parents) {
        const std::string parent = WithoutTrailingSlashes(candidate);
        if (!IsPrivateParent(parent)) continue;
        std::string name = (parent == "/" ? "" : parent) + "/" + prefix + "XXXXXX";
        if (!::mkdtemp(name.data())) continue;
        // Made with mode 0700; checked through the folder itself that it is
        // this user's and nobody else's.
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0) {
            if (fd >= 0) ::close(fd);
            ::rmdir(name.c_str());
            continue;
        }
        return std::make_unique<PosixPrivateFolder>(name + "/", fd);
    }
    return nullptr;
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

bool ProcessUsesFile(const std::string& path) {
    struct stat wanted {};
    if (::stat(path.c_str(), &wanted) != 0) return false;
    // Through the /proc links and the process's own working folder, so any
    // spelling of the path (relative, through links) finds the same file.
    auto isWanted = [&wanted](const std::string& candidate) {
        struct stat st {};
        return ::stat(candidate.c_str(), &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino;
    };
    const std::string self = std::to_string(::getpid());
    DIR* dir = ::opendir("/proc");
    if (!dir) return false;
    bool found = false;
    while (!found) {
        dirent* e = ::readdir(dir);
        if (!e) break;
        const char* name = e->d_name;
        if (*name < '0' || *name > '9' || self == name) continue;
        const std::string base = std::string("/proc/") + name;
        if (isWanted(base + "/exe")) {
            found = true;
            break;
        }
        // A script runs under its interpreter: the file is one of the
        // interpreter's arguments.
        std::ifstream cmd(base + "/cmdline", std::ios::binary);
        std::string arg;
        while (!found && cmd && std::getline(cmd, arg, '\0'))
            found = !arg.empty() && isWanted(arg[0] == '/' ? arg : base + "/cwd/" + arg);
        if (found) break;
        if (DIR* fds = ::opendir((base + "/fd").c_str())) {
            while (dirent* f = ::readdir(fds))
                if (f->d_name[0] != '.' && isWanted(base + "/fd/" + f->d_name)) {
                    found = true;
                    break;
                }
            ::closedir(fds);
        }
    }
    ::closedir(dir);
    return found;
}

std::uint64_t HeapInUse() {
#if QUILO_ASAN_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

namespace {

// The objects (libraries) the process has mapped, by path.
std::set<std::string> MappedObjects() {
    std::set<std::string> names;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// Whether an object's code is patched when it is loaded (text relocations):
// its read-only pages then differ from the file.
bool HasTextRelocations(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
    }
    return false;
}

// Gives the pages of the segments that are never written (code, constants)
// of every mapped object not named in kept back to the system. They stay
// mapped and come back from the file on their next use; written segments
// (data, relocated tables) are left alone.
void ReleaseReadOnlyPagesOfAllBut(const std::set<std::string>& kept) {
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const auto& keep = *static_cast<const std::set<std::string>*>(data);
            if (!info->dlpi_name || !*info->dlpi_name || keep.count(info->dlpi_name) || HasTextRelocations(info))
                return 0;
            const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
                const std::uintptr_t start = (info->dlpi_addr + ph.p_vaddr + page - 1) / page * page;
                const std::uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) / page * page;
                if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
            }
            return 0;
        },
        const_cast<std::set<std::string>*>(&kept));
}

// What each handle of LoadSharedLibrary holds: how often it was handed out,
// and the objects mapped before its first load.
struct LoadRecord {
    int holds = 0;
    std::set<std::string> before;
};
std::mutex g_loadLock;
std::map<void*, LoadRecord> g_loads;

}  // namespace

void* LoadSharedLibrary(const std::string& name) {
    std::lock_guard<std::mutex> hold(g_loadLock);
    std::set<std::string> before = MappedObjects();
    // RTLD_LOCAL: the library's symbols are reached through its handle only
    // and never stand in for the program's own.
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    LoadRecord& record = g_loads[library];
    if (record.holds++ == 0) record.before = std::move(before);
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return library ? ::dlsym(library, name) : nullptr;
}

void UnloadSharedLibrary(void* library) {
    if (!library) return;
    std::lock_guard<std::mutex> hold(g_loadLock);
    auto it = g_loads.find(library);
    ::dlclose(library);
    if (it == g_loads.end() || --it->second.holds > 0) return;
    const std::set<std::string> before = std::move(it->second.before);
    g_loads.erase(it);
    // What the library brought and could not take away again: libraries
    // linked to stay once loaded (OpenSSL's are) keep their mappings, but
    // give back the memory of their code and constants.
    ReleaseReadOnlyPagesOfAllBut(before);
}

int StartWatched(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    // Everything the children use is made before they are: between fork
    // and exec only async-signal-safe calls run.
    static const char kScript[] = "\"$@\" 3>&-; echo $? >&3";
    std::vector<const char*> args = {"sh", "-c", kScript, "sh"};
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        // The child only parts the grandchild from this process: the
        // grandchild, in a session of its own, runs the program under a
        // shell that writes its status to descriptor 3.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        if (fds[1] == 3 ? fcntl(3, F_SETFD, 0) < 0 : dup2(fds[1], 3) < 0) _exit(127);
        execv("/bin/sh", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        close(fds[0]);
        return -1;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    return fds[0];
}

}  // namespace quilo::posix

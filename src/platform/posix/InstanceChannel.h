// One running launcher per installation folder: the first start of a folder
// holds a lock file and listens on a local socket beside it, both in the
// user's runtime folder and named by the folder; a later start of the same
// folder finds the lock held, asks the running launcher over the socket to
// come to the front, and ends once it has answered. The lock goes with its
// process, so a launcher that crashed or was killed never blocks the next
// start: its lock is free, and its socket file is replaced.
#pragma once

#include <string>

namespace quilo::posix {

// The base name of the lock ("<base>.lock") and the socket ("<base>.sock")
// of an installation folder in runtimeDir: "quilo-" and a hash of the
// folder's path, so every folder has its own and the name stays short
// enough for a socket address.
std::string InstanceBase(const std::string& runtimeDir, const std::string& installFolder);

class InstanceChannel {
public:
    enum class Role {
        Primary,  // this start holds the lock and listens
        Twin,     // another start of the folder holds the lock
        Alone,    // neither: the runtime folder cannot be used
    };

    // Takes the lock of base if it is free and then listens on its socket.
    explicit InstanceChannel(const std::string& base);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    Role role() const { return role_; }
    // The listening socket of a primary (-1 otherwise), non-blocking, for
    // the caller's event loop to watch.
    int ListenFd() const { return listenFd_; }
    // Accepts one waiting request, if any: gives its text (one line, at most
    // a few kilobytes) in request and answers "ok". False when none waited
    // or the caller sent nothing within timeoutMs.
    bool AcceptRequest(std::string& request, int timeoutMs);

    // For a twin: sends request to the primary and waits up to timeoutMs in
    // all for its answer. True when the primary answered.
    bool AskPrimary(const std::string& request, int timeoutMs) const;

private:
    std::string base_;
    Role role_ = Role::Alone;
    int lockFd_ = -1;
    int listenFd_ = -1;
};

}  // namespace quilo::posix

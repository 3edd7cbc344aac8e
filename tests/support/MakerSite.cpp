/*
 * Starts a loopback HTTPS test site and writes its certificate authority to a temporary file. It
 * points environment variables at both for as long as the object lives. SetVariable records each
 * variable's earlier value before overwriting it. The destructor stops the server, restores the
 * variables in reverse order and deletes the CA file.
 */
#include "MakerSite.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace quilo::test {

MakerSite::MakerSite(const std::string& folder, site::Fault fault, std::chrono::milliseconds writeTimeout,
                     std::size_t bytesPerSecond)
    : server_(folder, fault) {
    server_.SetWriteTimeout(writeTimeout);
    server_.SetRate(bytesPerSecond);
    // Start(0) asks for a free port. If it fails, no file or variable has been touched yet.
    if (!server_.Start(0)) throw std::runtime_error("local maker site: no free port on 127.0.0.1");
    char name[] = "/tmp/quilo-site-ca-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("local maker site: cannot write its CA file");
    const std::string& pem = server_.CaPem();
    const bool written = write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
    close(fd);
    caFile_ = name;
    if (!written) throw std::runtime_error("local maker site: cannot write its CA file");
    SetVariable("QUILO_MAKER_HOST", Host());
    SetVariable("QUILO_CA_FILE", caFile_);
    SetVariable("no_proxy", "127.0.0.1,localhost");
    SetVariable("NO_PROXY", "127.0.0.1,localhost");
}

MakerSite::~MakerSite() {
    server_.Stop();
    // Restoring in reverse order matters when one name is saved twice: the oldest saved value is
    // applied last, so it wins.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second.first)
            setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    std::remove(caFile_.c_str());
}

void MakerSite::SetVariable(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The flag separates a variable that was absent, which is unset again, from one that was set
    // to an empty string.
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
    setenv(name, value.c_str(), 1);
}

}  // namespace quilo::test

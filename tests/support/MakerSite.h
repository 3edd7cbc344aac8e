// A local maker site for a test: the HTTPS server of tools/site on a free
// port of 127.0.0.1, serving a folder. While it lives, QUILO_MAKER_HOST names
// it, QUILO_CA_FILE names a file with its certificate authority and no_proxy
// keeps the loopback requests away from any proxy; the earlier values come
// back when it ends.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "site/MakerSiteServer.h"

namespace quilo::test {

class MakerSite {
public:
    // A write timeout above 0 becomes the server's send timeout
    // (MakerSiteServer::SetWriteTimeout): a client that stops reading is
    // dropped. A rate above 0 holds plain answers to about that many bytes
    // a second (MakerSiteServer::SetRate).
    explicit MakerSite(const std::string& folder, site::Fault fault = site::Fault::None,
                       std::chrono::milliseconds writeTimeout = std::chrono::milliseconds(0),
                       std::size_t bytesPerSecond = 0);
    ~MakerSite();

    MakerSite(const MakerSite&) = delete;
    MakerSite& operator=(const MakerSite&) = delete;

    // "127.0.0.1:<port>".
    std::string Host() const { return server_.Host(); }
    // The file with the site's certificate authority (PEM).
    const std::string& CaFile() const { return caFile_; }

    // The fault of the answers from now on; with a path (like
    // "/exes/mbvers.dat"), only for requests of that path.
    void SetFault(site::Fault fault, const std::string& onlyPath = "") { server_.SetFault(fault, onlyPath); }
    // Every request the site has served.
    std::vector<site::SeenRequest> Requests() const { return server_.Requests(); }

    site::MakerSiteServer& Server() { return server_; }

private:
    void SetVariable(const char* name, const std::string& value);

    site::MakerSiteServer server_;
    std::string caFile_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

}  // namespace quilo::test

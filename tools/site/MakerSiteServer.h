// A stand-in for the maker's web server: a real HTTPS server on 127.0.0.1
// that serves the files of one folder by path, with a throw-away certificate
// authority made at start. It also plays the faults a real server shows
// (no length, a not-found page with or without a doctype, a proxy's error
// page, a body cut short, a dropped connection, a stall, a slow trickle, a
// redirect, a certificate for another name, a refused HEAD) so the
// launcher's transport meets them for real. Plain answers honour a single
// byte range ("Range: bytes=N-") with 206 and Content-Range.
// Used by the tests, the benchmarks and the `maker_site` program.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quilo::site {

enum class Fault {
    None,
    NoContentLength,       // bodies are sent chunked, without a Content-Length
    NotFoundPage,          // every request gets 404 with an HTML not-found page
    NotFoundPlainPage,     // every request gets 404 with a not-found page without a doctype
    BadGatewayPage,        // every request gets 502 with a proxy's error page
    CutShort,              // the full length is announced, half is sent, the connection closes
    Stall,                 // headers and the first bytes are sent, then nothing
    RedirectToHttp,        // 302 to the same path over plain http
    RedirectToHttps,       // 302 to the same path over https (with "?moved=1")
    WrongNameCertificate,  // the certificate names another host (chosen at start)
    HugeLength,            // 1 GiB is announced, the file is sent, the connection closes
    DropOnce,              // the first GET of a path announces the full length, sends about
                           // half and closes; later requests are answered normally (ranges too)
    DropOnceIgnoreRange,   // the same first drop; later requests ignore Range and get 200
                           // with the whole file
    Trickle,               // the file goes out a few bytes every ~50 ms
    Crumbs,                // every GET sends 4 KiB from where it asked to start, then closes
    NoHead,                // HEAD is refused with 405 Method Not Allowed; GET is answered normally
    Silent,                // the connection is taken and the request read, and nothing is
                           // ever answered (a hung proxy, a site that is down behind a live port)
};

// Parses a fault name as the command line gives it ("none", "no-length",
// "not-found", "not-found-plain", "bad-gateway", "cut-short", "stall",
// "redirect-http", "redirect-https", "wrong-name", "huge-length",
// "drop-once", "drop-once-ignore-range", "trickle", "crumbs", "no-head",
// "silent");
// false for an unknown name.
bool ParseFault(const std::string& name, Fault& fault);

// The HTML page that the error answers of NotFoundPage, NotFoundPlainPage
// and BadGatewayPage carry (the first also answers a missing file); empty
// for the other faults.
std::string ErrorPageBody(Fault fault);

// One request as the server saw it.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string userAgent;
    std::string cacheControl;
    std::string range;  // the Range header; empty when none
};

class MakerSiteServer {
public:
    // Serves `folder` (a request for "/a/b" answers the file folder/a/b).
    // The certificate authority and the server certificate are made here.
    MakerSiteServer(std::string folder, Fault fault = Fault::None);
    ~MakerSiteServer();

    MakerSiteServer(const MakerSiteServer&) = delete;
    MakerSiteServer& operator=(const MakerSiteServer&) = delete;

    // Before Start: the server's send timeout (cpp-httplib's default is
    // 5 s). A client that stops reading loses its connection once the
    // buffers between them are full and two or three such periods have
    // passed, as with a real server. The socket send buffer is kept small
    // as well. 0 keeps the defaults.
    void SetWriteTimeout(std::chrono::milliseconds timeout);
    // Holds plain answers to about this many bytes a second (0: no limit),
    // so a person can watch a download; call before Start.
    void SetRate(std::size_t bytesPerSecond);

    // Binds 127.0.0.1 on the port (0: a free one) and serves on a thread of
    // its own. False when the port cannot be had.
    bool Start(int port = 0);
    // Stops serving; stalled answers are released. Also done by the destructor.
    void Stop();

    int Port() const { return port_; }
    // "127.0.0.1:<port>".
    std::string Host() const;
    // The certificate authority that signed the server's certificate (PEM).
    const std::string& CaPem() const { return caPem_; }

    // Changes the fault of the answers from now on; with a path, only
    // requests for that path (without query) get it. WrongNameCertificate
    // can only be chosen at construction. The drop faults drop the next
    // first GET of each path again.
    void SetFault(Fault fault, const std::string& onlyPath = "");
    // Runs on the server's thread once the cut first answer of a drop
    // fault is made (its length and its file taken), before any later
    // request of that path is read: a file changed here is what the
    // client's next request finds, never what the cut answer sends.
    void SetAfterDrop(std::function<void(const std::string& path)> hook);

    // Every request served so far.
    std::vector<SeenRequest> Requests() const;
    // The bytes of files handed to the connections so far (taken by the
    // system's send buffers; a client that stops reading holds this still).
    std::uint64_t BodyBytesSent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string caPem_;
    int port_ = 0;
};

}  // namespace quilo::site

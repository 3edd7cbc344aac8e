// The local maker site: cpp-httplib's HTTPS server with certificates made by
// OpenSSL at start, one GET handler that serves the folder and plays the
// chosen fault. cpp-httplib answers a single "Range: bytes=N-" of a content
// provider by itself (206, Content-Range, the provider called from offset N),
// so the plain answers and the later answers of DropOnce honour ranges with
// no code here.
#include "MakerSiteServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace quilo::site {

namespace fs = std::filesystem;

namespace {

// ---- certificates -----------------------------------------------------------

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("maker site: cannot make a key");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("maker site: bad certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `commonName`, signed by the issuer (itself when null).
CertPtr MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        const char* subjectAltName) {
    CertPtr cert(X509_new());
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago (clock skew) for 30 days: long enough for a
    // sample run, short enough to be plainly throw-away.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quillon local maker site"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
        AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("maker site: cannot sign a certificate");
    return cert;
}

std::string ToPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

// ---- answers ----------------------------------------------------------------

const char* kNotFoundPage =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n";

// What a web server shows that writes no doctype.
const char* kNotFoundPlainPage =
    "<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n";

// What a reverse proxy shows when the server behind it does not answer.
const char* kBadGatewayPage =
    "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n"
    "<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";

const char* kNotAllowedPage =
    "<!DOCTYPE html>\n<html><head><title>405 Method Not Allowed</title></head>\n"
    "<body><h1>Method Not Allowed</h1></body></html>\n";

// The file's modification time as an HTTP date.
std::string HttpDate(const fs::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return {};
    const std::time_t tt = st.st_mtime;
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// The file under the folder that a request path names; empty when the path
// leaves the folder or names no regular file.
fs::path Resolve(const fs::path& root, const std::string& requestPath) {
    fs::path rel = fs::path(requestPath).relative_path().lexically_normal();
    if (rel.empty() || *rel.begin() == "..") return {};
    std::error_code ec;
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec) return {};
    const auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end()) return {};
    if (!fs::is_regular_file(full, ec)) return {};
    return full;
}

constexpr std::size_t kChunk = 256 * 1024;
// What the Trickle fault sends at a time, and how long it waits after it.
constexpr std::size_t kTrickleBytes = 100;
constexpr auto kTricklePause = std::chrono::milliseconds(50);
constexpr std::size_t kCrumbBytes = 4096;
// A rate-held answer goes out in twentieths of a second.
constexpr auto kRatePause = std::chrono::milliseconds(50);
// Send buffer of a server with a short write timeout.
constexpr int kSmallSendBuffer = 16 * 1024;

// A file being served, read piece by piece as the answer goes out.
class Body {
public:
    Body(const fs::path& p, std::atomic<std::uint64_t>& sent)
        : fd_(open(p.c_str(), O_RDONLY | O_CLOEXEC)), sent_(sent) {
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0) size_ = static_cast<std::size_t>(st.st_size);
    }
    ~Body() {
        if (fd_ >= 0) close(fd_);
    }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    std::size_t size() const { return size_; }
    // Sends up to n bytes (at most one chunk) from the offset.
    bool Send(std::size_t offset, std::size_t n, httplib::DataSink& sink) {
        if (offset >= size_) return false;
        n = std::min({n, kChunk, size_ - offset});
        buffer_.resize(n);
        const ssize_t got = pread(fd_, buffer_.data(), n, static_cast<off_t>(offset));
        if (got <= 0) return false;
        if (!sink.write(buffer_.data(), static_cast<std::size_t>(got))) return false;
        sent_ += static_cast<std::uint64_t>(got);
        return true;
    }

private:
    int fd_;
    std::atomic<std::uint64_t>& sent_;
    std::size_t size_ = 0;
    std::string buffer_;
};

}  // namespace

bool ParseFault(const std::string& name, Fault& fault) {
    static const std::pair<const char*, Fault> names[] = {
        {"none", Fault::None},
        {"no-length", Fault::NoContentLength},
        {"not-found", Fault::NotFoundPage},
        {"not-found-plain", Fault::NotFoundPlainPage},
        {"bad-gateway", Fault::BadGatewayPage},
        {"cut-short", Fault::CutShort},
        {"stall", Fault::Stall},
        {"redirect-http", Fault::RedirectToHttp},
        {"redirect-https", Fault::RedirectToHttps},
        {"wrong-name", Fault::WrongNameCertificate},
        {"huge-length", Fault::HugeLength},
        {"drop-once", Fault::DropOnce},
        {"drop-once-ignore-range", Fault::DropOnceIgnoreRange},
        {"crumbs", Fault::Crumbs},
        {"trickle", Fault::Trickle},
        {"no-head", Fault::NoHead},
        {"silent", Fault::Silent},
    };
    for (const auto& [text, value] : names)
        if (name == text) {
            fault = value;
            return true;
        }
    return false;
}

std::string ErrorPageBody(Fault fault) {
    switch (fault) {
    case Fault::NotFoundPage: return kNotFoundPage;
    case Fault::NotFoundPlainPage: return kNotFoundPlainPage;
    case Fault::BadGatewayPage: return kBadGatewayPage;
    default: return {};
    }
}

struct MakerSiteServer::Impl {
    fs::path root;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;

    mutable std::mutex mutex;
    Fault fault = Fault::None;
    std::string faultPath;
    std::vector<SeenRequest> seen;
    std::set<std::string> dropped;  // paths whose first GET the drop faults have cut
    std::function<void(const std::string&)> afterDrop;

    // Releases stalled and trickling answers when the server stops.
    std::mutex stallMutex;
    std::condition_variable stallWake;
    bool stopping = false;

    int port = 0;
    std::chrono::milliseconds writeTimeout{0};
    std::size_t rate = 0;
    std::atomic<std::uint64_t> bodyBytesSent{0};

    Fault FaultFor(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!faultPath.empty() && faultPath != path) return Fault::None;
        return fault;
    }

    void Answer(const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back({req.method, req.path, req.get_header_value("User-Agent"),
                            req.get_header_value("Cache-Control"), req.get_header_value("Range")});
        }
        Fault f = FaultFor(req.path);
        // Runs when the answer is made, before the server sends it.
        struct AfterAnswer {
            std::function<void()> run;
            ~AfterAnswer() {
                if (run) run();
            }
        } after;
        if (f == Fault::DropOnce || f == Fault::DropOnceIgnoreRange) {
            // The first GET of a path is cut (a HEAD never is: a size query
            // comes before a download); later ones are answered in full.
            bool first = false;
            if (req.method == "GET") {
                std::lock_guard<std::mutex> lock(mutex);
                first = dropped.insert(req.path).second;
            }
            if (first) {
                f = Fault::CutShort;
                std::lock_guard<std::mutex> lock(mutex);
                if (afterDrop) after.run = [hook = afterDrop, path = req.path] { hook(path); };
            } else {
                if (f == Fault::DropOnceIgnoreRange) {
                    // A server that knows nothing of ranges: cpp-httplib
                    // applies the parsed ranges after the handler, so they
                    // are forgotten here (the request object is the
                    // server's own, not a constant).
                    const_cast<httplib::Request&>(req).ranges.clear();
                }
                f = Fault::None;
            }
        }
        if (f == Fault::Silent) {
            // Holds the request unanswered until the server stops.
            std::unique_lock<std::mutex> lock(stallMutex);
            stallWake.wait_for(lock, std::chrono::minutes(2), [this] { return stopping; });
            res.status = 503;
            return;
        }
        if (f == Fault::NoHead && req.method == "HEAD") {
            // cpp-httplib answers HEAD through the GET handler; this server
            // takes GET only.
            res.status = 405;
            res.set_header("Allow", "GET");
            res.set_content(kNotAllowedPage, "text/html");
            return;
        }
        if (f == Fault::NotFoundPlainPage || f == Fault::BadGatewayPage) {
            res.status = f == Fault::NotFoundPlainPage ? 404 : 502;
            res.set_content(ErrorPageBody(f), "text/html");
            return;
        }
        if (f == Fault::RedirectToHttp) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(port) + req.path);
            return;
        }
        if (f == Fault::RedirectToHttps && !req.has_param("moved")) {
            res.set_redirect("https://127.0.0.1:" + std::to_string(port) + req.path + "?moved=1");
            return;
        }
        const fs::path file = f == Fault::NotFoundPage ? fs::path() : Resolve(root, req.path);
        if (file.empty()) {
            res.status = 404;
            res.set_content(kNotFoundPage, "text/html");
            return;
        }
        const std::string modified = HttpDate(file);
        if (!modified.empty()) res.set_header("Last-Modified", modified);
        auto data = std::make_shared<Body>(file, bodyBytesSent);
        const std::string type = "application/octet-stream";
        if (data->size() == 0 && f != Fault::NoContentLength && f != Fault::HugeLength) {
            // A content provider of length 0 is never finished: answer directly.
            res.set_content("", type);
            return;
        }
        switch (f) {
        case Fault::NoContentLength:
            res.set_chunked_content_provider(type, [data](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= data->size()) {
                    sink.done();
                    return true;
                }
                return data->Send(offset, kChunk, sink);
            });
            break;
        case Fault::CutShort:
            res.set_content_provider(data->size(), type,
                                     [data](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         const std::size_t half = data->size() / 2;
                                         if (offset >= half) return false;  // drop the connection
                                         return data->Send(offset, half - offset, sink);
                                     });
            break;
        case Fault::Stall:
            res.set_content_provider(
                data->size(), type, [this, data](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    const std::size_t first = std::min<std::size_t>(1024, data->size() / 2);
                    if (offset < first) return data->Send(offset, first - offset, sink);
                    std::unique_lock<std::mutex> lock(stallMutex);
                    stallWake.wait_for(lock, std::chrono::minutes(2), [this] { return stopping; });
                    return false;
                });
            break;
        case Fault::Trickle:
            res.set_content_provider(
                data->size(), type, [this, data](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (!data->Send(offset, kTrickleBytes, sink)) return false;
                    std::unique_lock<std::mutex> lock(stallMutex);
                    return !stallWake.wait_for(lock, kTricklePause, [this] { return stopping; });
                });
            break;
        case Fault::Crumbs: {
            auto sent = std::make_shared<std::size_t>(0);
            res.set_content_provider(data->size(), type,
                                     [data, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (*sent >= kCrumbBytes) return false;  // drop the connection
                                         const std::size_t n = kCrumbBytes - *sent;
                                         *sent += n;
                                         return data->Send(offset, n, sink);
                                     });
            break;
        }
        case Fault::HugeLength:
            res.set_content_provider(std::size_t{1} << 30, type,
                                     [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return data->Send(offset, length, sink);
                                     });
            break;
        default:
            if (rate > 0) {
                const std::size_t piece = std::max<std::size_t>(1, rate / 20);
                res.set_content_provider(
                    data->size(), type, [this, data, piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (!data->Send(offset, piece, sink)) return false;
                        std::unique_lock<std::mutex> lock(stallMutex);
                        return !stallWake.wait_for(lock, kRatePause, [this] { return stopping; });
                    });
                break;
            }
            res.set_content_provider(data->size(), type,
                                     [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return data->Send(offset, length, sink);
                                     });
            break;
        }
    }
};

MakerSiteServer::MakerSiteServer(std::string folder, Fault fault) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    impl_->root = fs::weakly_canonical(fs::absolute(folder), ec);
    impl_->fault = fault;

    KeyPtr caKey = NewKey();
    CertPtr ca = MakeCertificate(caKey.get(), "Quillon local maker site CA", nullptr, nullptr, nullptr);
    KeyPtr key = NewKey();
    CertPtr cert = fault == Fault::WrongNameCertificate
                       ? MakeCertificate(key.get(), "wrong-name.invalid", ca.get(), caKey.get(),
                                         "DNS:wrong-name.invalid")
                       : MakeCertificate(key.get(), "127.0.0.1", ca.get(), caKey.get(),
                                         "IP:127.0.0.1,DNS:localhost");
    caPem_ = ToPem(ca.get());
    // The server takes its own references to the certificate and the key.
    impl_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    if (!impl_->server->is_valid()) throw std::runtime_error("maker site: TLS set-up failed");
    impl_->server->Get(".*", [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->Answer(req, res);
    });
}

MakerSiteServer::~MakerSiteServer() { Stop(); }

void MakerSiteServer::SetRate(std::size_t bytesPerSecond) { impl_->rate = bytesPerSecond; }

void MakerSiteServer::SetWriteTimeout(std::chrono::milliseconds timeout) { impl_->writeTimeout = timeout; }

bool MakerSiteServer::Start(int port) {
    if (impl_->thread.joinable()) return true;
    if (impl_->writeTimeout.count() > 0) {
        const auto ms = impl_->writeTimeout.count();
        // cpp-httplib uses the time both as the socket's send timeout
        // (SO_SNDTIMEO, which ends a write that blocks) and as its wait for
        // room before a write and before each retry of a TLS write; a reader
        // that stopped is dropped after two or three such periods.
        impl_->server->set_write_timeout(ms / 1000, (ms % 1000) * 1000);
        // Accepted connections inherit the listening socket's send buffer.
        impl_->server->set_socket_options([](socket_t sock) {
            httplib::default_socket_options(sock);
            const int size = kSmallSendBuffer;
            setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        });
    }
    if (port == 0) {
        port = impl_->server->bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
    } else if (!impl_->server->bind_to_port("127.0.0.1", port)) {
        return false;
    }
    port_ = port;
    impl_->port = port;
    impl_->thread = std::thread([server = impl_->server.get()] { server->listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so Start returns only
    // once it does.
    for (int i = 0; i < 5000 && !impl_->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return impl_->server->is_running();
}

void MakerSiteServer::Stop() {
    if (!impl_->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(impl_->stallMutex);
        impl_->stopping = true;
    }
    impl_->stallWake.notify_all();
    impl_->server->stop();
    impl_->thread.join();
}

std::string MakerSiteServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

void MakerSiteServer::SetFault(Fault fault, const std::string& onlyPath) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->fault = fault;
    impl_->faultPath = onlyPath;
    impl_->dropped.clear();
}

std::uint64_t MakerSiteServer::BodyBytesSent() const { return impl_->bodyBytesSent; }

void MakerSiteServer::SetAfterDrop(std::function<void(const std::string& path)> hook) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->afterDrop = std::move(hook);
}

std::vector<SeenRequest> MakerSiteServer::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->seen;
}

}  // namespace quilo::site

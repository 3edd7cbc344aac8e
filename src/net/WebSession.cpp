// The session of a transport object and its requests for headers: the
// libcurl handles, the options every request starts from, the default time
// limits, and the HTTP size, date and existence queries.
//
// The web transport over libcurl: one easy handle per transport object keeps
// connections, TLS sessions and the FTP login alive between requests; every
// request starts from a reset handle with the same safety settings. A
// handle must never be reset or performed from inside its own callbacks, so
// every public operation holds an Operation for its whole length and one
// called while another runs fails at once.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "net/WebAccess.h"
#include "net/WebAccessInternal.h"
#include "platform/Platform.h"
#include "support/VexFiles.h"

namespace quilo {

using namespace webaccess;

namespace {

std::mutex gTimeoutsMutex;
WebTimeouts gDefaultTimeouts;

// libcurl's receive buffer: large buffers keep a fast download cheap.
constexpr long kReceiveBuffer = 512 * 1024;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Drops what a request without a body still writes (libcurl describes an
// FTP file as header lines through the write callback).
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// A GET whose body is not wanted: the header callback ends the transfer at
// the blank line that closes the headers of the final answer. An interim
// answer (1xx) or a redirect (3xx, which libcurl follows) goes on.
struct HeadersOnly {
    CURL* curl = nullptr;
    bool stopped = false;  // ended here, with every header of the answer in
};

size_t StopAfterHeaders(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    if (n == 0 || n > 2 || (data[0] != '\r' && data[0] != '\n')) return n;
    auto& h = *static_cast<HeadersOnly*>(user);
    long status = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || (status >= 300 && status < 400)) return n;
    h.stopped = true;
    return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
}

}  // namespace

WebTimeouts DefaultWebTimeouts() {
    std::lock_guard<std::mutex> lock(gTimeoutsMutex);
    return gDefaultTimeouts;
}

void SetDefaultWebTimeouts(const WebTimeouts& timeouts) {
    std::lock_guard<std::mutex> lock(gTimeoutsMutex);
    gDefaultTimeouts = timeouts;
}

std::string HttpsUrl(const std::string& location) {
    if (location.rfind("https://", 0) == 0) return location;
    return "https://" + location;
}

// ---- the session ------------------------------------------------------------

tAbstractWebAccess::tAbstractWebAccess(const std::string& server, const std::string& userName,
                                       const std::string& password)
    : agent_(ExtractFileName(ThePlatform().ExecutablePath())),
      ftpMode_(!userName.empty()),
      server_(server),
      userName_(userName),
      password_(password),
      timeouts_(DefaultWebTimeouts()) {}

tAbstractWebAccess::~tAbstractWebAccess() = default;

void tAbstractWebAccess::Disconnect() {
    if (!busy_) session_.reset();
}

DownloadResult tAbstractWebAccess::Connect() {
    if (!session_) {
        GlobalInit();
        auto session = std::make_unique<Session>();
        session->curl = curl_easy_init();
        session->multi = curl_multi_init();
        if (!session->curl || !session->multi) return Because(WebStatus::NoSession);
        session_ = std::move(session);
    }
    if (!ftpMode_ || session_->ftpLoggedIn) return {};
    std::string reply;
    const CURLcode rc = static_cast<CURLcode>(FtpCommands("PWD", "", &reply));
    if (rc != CURLE_OK) {
        DownloadResult r = Because(ReasonOf(rc, session_->curl));
        r.curlCode = rc;
        r.requests = 1;
        return r;
    }
    std::string folder;
    if (!ParsePwdReply(reply, folder)) return Because(WebStatus::NoSession);
    session_->remoteDir = folder;
    session_->ftpLoggedIn = true;
    return {};
}

std::string tAbstractWebAccess::Keep(DownloadResult result) {
    std::string data = std::move(result.data);
    result.data = std::string();
    last_ = std::move(result);
    return data;
}

namespace webaccess {

// Every request starts from these settings.
void CommonOptions(CURL* curl, const std::string& agent, const WebTimeouts& timeouts, bool ftp,
                   const std::string& user, const std::string& password) {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A stop during a name lookup ends the request at once: libcurl leaves
    // its resolver thread to finish on its own instead of waiting for it.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
    // A transfer that moves less than one byte a second for the stall time ends.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    if (ftp) {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        // Every path is sent whole, so the server's current folder never matters.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    } else {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
}

}  // namespace webaccess

DownloadResult tAbstractWebAccess::QueryHeaders(const std::string& url) {
    DownloadResult out;
    CURL* curl = session_->curl;
    // Nothing on screen follows a query: both requests below share the
    // total time limit.
    const Clock::time_point deadline = DeadlineAfter(timeouts_.totalSeconds);
    HeadersOnly stop;
    stop.curl = curl;
    // One request for the headers: HEAD (FTP: SIZE), or a GET that ends
    // once the headers of its answer are in.
    auto request = [&](bool get) {
        const long left = MillisecondsLeft(deadline);
        if (left == 0) return CURLE_OPERATION_TIMEDOUT;
        CommonOptions(curl, agent_, timeouts_, ftpMode_, userName_, password_);
        session_->SetTrust();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, left);
        curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
        if (get) {
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, StopAfterHeaders);
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &stop);
        } else {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        }
        curl_slist* headers = nullptr;
        if (!ftpMode_) {
            // Sizes, dates and existence always come from the server itself.
            headers = curl_slist_append(headers, "Cache-Control: no-cache");
            headers = curl_slist_append(headers, "Pragma: no-cache");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        }
        CURLcode rc = static_cast<CURLcode>(Perform());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
        curl_slist_free_all(headers);
        // Ended on purpose once the headers were in.
        if (get && stop.stopped && rc == CURLE_WRITE_ERROR) rc = CURLE_OK;
        return rc;
    };
    CURLcode rc = request(false);
    out.requests = 1;
    if (Stopping()) {
        out.status = WebStatus::Cancelled;
        return out;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A server that refuses HEAD (405, 501 or any other answer but 200, or a
    // connection closed without an answer) may still serve the file to a
    // GET: the question is asked again that way, and the body is not read.
    if (!ftpMode_ && ((rc == CURLE_OK && status != 200) || rc == CURLE_GOT_NOTHING)) {
        rc = request(true);
        out.requests = 2;
        if (Stopping()) {
            out.status = WebStatus::Cancelled;
            return out;
        }
        status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    }
    out.curlCode = rc;
    out.httpStatus = status;
    if (rc != CURLE_OK) {
        // A limit that ends the query as the total time runs out is that
        // limit, not a stall of the server.
        out.status = rc == CURLE_OPERATION_TIMEDOUT && MillisecondsLeft(deadline) < kLastRequestMinimumMs
                         ? WebStatus::TimedOut
                         : ReasonOf(rc, curl);
        return out;
    }
    curl_off_t length = -1;
    curl_off_t fileTime = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime);
    out.length = length;
    out.fileTime = fileTime;
    return out;
}

// ---- HTTP -------------------------------------------------------------------

std::int32_t thttpAccess::GetFileSize(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        DownloadResult q = QueryHeaders(HttpsUrl(name));
        if (q.Ok() && q.httpStatus != 200)
            q.status = WebStatus::HttpError;
        else if (q.Ok() && q.length < 0)
            q.status = WebStatus::NoLength;
        else if (q.Ok() && q.length > static_cast<std::int64_t>(kMaxDownloadBytes))
            q.status = WebStatus::TooLarge;
        return q;
    });
    Keep(r);
    return r.Ok() ? static_cast<std::int32_t>(r.length) : 0;
}

double thttpAccess::GetFileDate(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        DownloadResult q = QueryHeaders(HttpsUrl(name));
        if (q.Ok() && q.httpStatus != 200)
            q.status = WebStatus::HttpError;
        else if (q.Ok() && q.fileTime < 0)
            q.status = WebStatus::NoDate;
        return q;
    });
    Keep(r);
    if (!r.Ok()) return 0;
    // Days since 30 December 1899; 25569 of them lie before 1 January 1970.
    return static_cast<double>(r.fileTime) / 86400.0 + 25569.0;
}

bool thttpAccess::RemoteFileExists(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        DownloadResult q = QueryHeaders(HttpsUrl(name));
        if (q.Ok() && q.httpStatus != 200) q.status = WebStatus::HttpError;
        return q;
    });
    Keep(r);
    return r.Ok();
}

}  // namespace quilo

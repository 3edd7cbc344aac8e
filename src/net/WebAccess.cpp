// The web transport over libcurl: one easy handle per transport object keeps
// connections, TLS sessions and the FTP login alive between requests; every
// request starts from a reset handle with the same safety settings. A
// handle must never be reset or performed from inside its own callbacks, so
// every public operation holds an Operation for its whole length and one
// called while another runs fails at once.
//
// The requests of an operation run on a worker thread, each through the
// session's multi handle (libcurl's multi interface, one transfer at a
// time) rather than curl_easy_perform: a stop from another thread wakes its
// wait for the network at once (curl_multi_wakeup) instead of at libcurl's
// next progress call, up to a second later.
#include "net/WebAccess.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "net/CurlLibrary.h"
#include "platform/Platform.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"

namespace quilo {

namespace {

std::mutex gTimeoutsMutex;
WebTimeouts gDefaultTimeouts;

// Pieces of every read and write, and what the progress callback sees.
constexpr std::size_t kPiece = 1024;
// libcurl's receive buffer: large buffers keep a fast download cheap.
constexpr long kReceiveBuffer = 512 * 1024;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Drops what a request without a body still writes (libcurl describes an
// FTP file as header lines through the write callback).
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Appends every header (HTTP) or server reply line (FTP) to a text.
size_t CollectLines(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The folder of an FTP "257" reply: the text between the first quote and its
// closing quote, a doubled quote standing for one.
bool ParsePwdReply(const std::string& replies, std::string& folder) {
    std::size_t at = std::string::npos;
    for (std::size_t pos = 0; pos < replies.size();) {
        std::size_t end = replies.find('\n', pos);
        if (end == std::string::npos) end = replies.size();
        if (replies.compare(pos, 4, "257 ") == 0) at = pos;
        pos = end + 1;
    }
    if (at == std::string::npos) return false;
    std::size_t q = replies.find('"', at);
    if (q == std::string::npos) return false;
    std::string out;
    for (std::size_t i = q + 1; i < replies.size() && replies[i] != '\n'; ++i) {
        if (replies[i] == '"') {
            if (i + 1 < replies.size() && replies[i + 1] == '"') {
                out += '"';
                ++i;
                continue;
            }
            folder = out;
            return true;
        }
        out += replies[i];
    }
    return false;
}

// A name that would smuggle a second command into an FTP control line.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

using Clock = std::chrono::steady_clock;

// A request of a time-limited download is started only with at least this
// much of the limit left.
constexpr long kLastRequestMinimumMs = 100;

// The end of a transfer's total time limit.
Clock::time_point DeadlineAfter(long seconds) { return Clock::now() + std::chrono::seconds(seconds); }

// Milliseconds left before the deadline: at least 1 while any time is left,
// 0 once it has passed (libcurl takes a timeout of 0 as none at all).
long MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<long>(left) : 0;
}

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

// One running operation as the threads see it. The worker never waits for
// the calling thread: it publishes the position it reached, and the calling
// thread shows it whenever its event loop (whichever runs) comes round to
// the operation. What the calling thread decides (cancel, hold, stop) is
// set here for the worker to read at its next piece of data.
struct TransferControl {
    std::mutex lock;        // guards name and multi
    TWebProgress progress;  // the operation's copies of the callbacks
    TWebWaiting waiting;
    TWebHold hold;

    // Published by the worker: the display name of the download, and its
    // position and total packed into one word (total in the high half), so
    // the calling thread always reads a pair that belongs together.
    std::string name;
    std::atomic<std::uint64_t> published{kNothingPublished};
    Clock::time_point lastWake{};  // the worker's last wake for a report

    // Set on the calling thread, read by the worker.
    std::atomic<bool> cancel{false};          // the progress callback's cancel flag
    std::atomic<bool> callbackFailed{false};  // the progress callback threw
    std::atomic<bool> held{false};            // the transfer is to stop reading for now
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};

    // Kept by the calling thread alone: the report it showed last.
    std::uint64_t delivered = kNothingPublished;

    // The worker's own: its request stopped reading because of a hold.
    bool receivePaused = false;
    CURLM* multi = nullptr;  // the multi handle a request waits in, under lock

    static constexpr std::uint64_t kNothingPublished = ~std::uint64_t{0};

    // Ends the transfer: a request waiting for the network returns at once.
    void Stop() {
        stop = true;
        Poke();
    }
    // Makes a request waiting for the network look at the flags again.
    void Poke() {
        std::lock_guard<std::mutex> hold(lock);
        if (multi) curl_multi_wakeup(multi);
    }
};

// The operation the current worker thread runs; none elsewhere.
thread_local TransferControl* tControl = nullptr;

// Whether the operation of this worker is being stopped.
bool Stopping() { return tControl && tControl->stop; }

// Every running operation of the process, and whether transfers are stopped.
std::mutex gRunningLock;
std::vector<TransferControl*> gRunning;
bool gStopped = false;

bool Enlist(TransferControl* control) {
    std::lock_guard<std::mutex> hold(gRunningLock);
    if (gStopped) return false;
    gRunning.push_back(control);
    return true;
}

void Delist(TransferControl* control) {
    std::lock_guard<std::mutex> hold(gRunningLock);
    gRunning.erase(std::remove(gRunning.begin(), gRunning.end(), control), gRunning.end());
}

// Thrown inside a write or read callback when the progress callback on the
// calling thread threw: the transfer ends as Aborted.
struct ProgressCallbackFailed {};

// How often at most the worker wakes the calling thread for a new position;
// its own tick shows the position as well.
constexpr auto kReportWakeInterval = std::chrono::milliseconds(20);

// On the worker: publishes the position reached and reads back what the
// calling thread decided, without waiting for it. Gives the cancel flag the
// progress callback set last; true as well when the transfer is being
// stopped.
bool ReportProgress(const std::string& name, std::uint32_t position, std::uint32_t total) {
    TransferControl* c = tControl;
    if (!c || !c->progress) return false;
    if (c->published.load(std::memory_order_relaxed) == TransferControl::kNothingPublished) {
        std::lock_guard<std::mutex> hold(c->lock);
        c->name = name;
    }
    c->published.store((std::uint64_t{total} << 32) | position, std::memory_order_release);
    const auto now = Clock::now();
    if (position == total || now - c->lastWake >= kReportWakeInterval) {
        c->lastWake = now;
        ThePlatform().WakeWaiter();
    }
    if (c->stop) return true;
    if (c->callbackFailed) throw ProgressCallbackFailed();
    return c->cancel;
}

// On the calling thread: shows the latest position (the progress callback
// runs once with it, however many pieces have passed since the last
// report), and hands the callbacks' answers to the worker.
void DeliverProgress(TransferControl& c) {
    const std::uint64_t packed = c.published.load(std::memory_order_acquire);
    if (c.progress && packed != TransferControl::kNothingPublished && packed != c.delivered &&
        !c.callbackFailed) {
        c.delivered = packed;
        std::string name;
        {
            std::lock_guard<std::mutex> hold(c.lock);
            name = c.name;
        }
        bool cancel = false;
        try {
            c.progress(name, static_cast<std::uint32_t>(packed & 0xFFFFFFFFu),
                       static_cast<std::uint32_t>(packed >> 32), cancel);
        } catch (...) {
            c.callbackFailed = true;
        }
        // A cancel stays: a later report whose callback leaves the flag
        // alone must not take it back before the worker has read it.
        if (cancel) c.cancel = true;
    }
    if (c.hold) {
        bool held = false;
        try {
            held = c.hold();
        } catch (...) {
            held = false;
        }
        if (held != c.held.load()) {
            c.held = held;
            // A held request is waiting for the network: it takes up
            // reading again at once.
            if (!held) c.Poke();
        }
    }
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

namespace {

// Whether the text contains the lower-case needle, letters matched in either
// case. Scans for the needle's first byte with memchr, so a large download
// is checked without a lower-cased copy.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool ContainsNoCase(const std::string& text, const char* needle) {
    const std::size_t n = std::strlen(needle);
    if (n == 0 || text.size() < n) return n == 0;
    const char first = needle[0];
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
    const char* begin = text.data();
    const char* last = begin + (text.size() - n);
    for (char c : {first, firstUpper}) {
        const char* p = begin;
        while (p <= last) {
            p = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(last - p) + 1));
            if (!p) break;
            std::size_t i = 1;
            while (i < n && AsciiLower(p[i]) == needle[i]) ++i;
            if (i == n) return true;
            ++p;
        }
        if (firstUpper == first) break;
    }
    return false;
}

}  // namespace

bool IsErrorPage(const std::string& text) {
    return ContainsNoCase(text, "<!doctype html") && ContainsNoCase(text, "not found");
}

std::string HttpsUrl(const std::string& location) {
    if (location.rfind("https://", 0) == 0) return location;
    return "https://" + location;
}

std::string DownloadDisplayName(const std::string& url) {
    return TextBefore(TextAfterLast(url, '/'), '?');
}

const char* WebStatusName(WebStatus status) {
    switch (status) {
    case WebStatus::Ok: return "Ok";
    case WebStatus::Busy: return "Busy";
    case WebStatus::NotAllowed: return "NotAllowed";
    case WebStatus::NoSession: return "NoSession";
    case WebStatus::Unreachable: return "Unreachable";
    case WebStatus::TlsError: return "TlsError";
    case WebStatus::Redirected: return "Redirected";
    case WebStatus::HttpError: return "HttpError";
    case WebStatus::ErrorPage: return "ErrorPage";
    case WebStatus::NoLength: return "NoLength";
    case WebStatus::NoDate: return "NoDate";
    case WebStatus::TooLarge: return "TooLarge";
    case WebStatus::ShortBody: return "ShortBody";
    case WebStatus::BadResume: return "BadResume";
    case WebStatus::Stalled: return "Stalled";
    case WebStatus::TimedOut: return "TimedOut";
    case WebStatus::Cancelled: return "Cancelled";
    case WebStatus::Aborted: return "Aborted";
    case WebStatus::Failed: return "Failed";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, WebStatus status) { return out << WebStatusName(status); }

void StopAllTransfers() {
    std::lock_guard<std::mutex> hold(gRunningLock);
    gStopped = true;
    for (TransferControl* c : gRunning) c->Stop();
}

void AllowTransfers() {
    std::lock_guard<std::mutex> hold(gRunningLock);
    gStopped = false;
}

bool TransferRunning() {
    std::lock_guard<std::mutex> hold(gRunningLock);
    return !gRunning.empty();
}

namespace {

// A result that ends before any request: only its reason.
DownloadResult Because(WebStatus status) {
    DownloadResult r;
    r.status = status;
    return r;
}

// The reason behind a libcurl code of a request that failed. A time limit
// that ends a request whose connection was made is a stall here; the callers
// tell the total limit apart by their own clock.
WebStatus ReasonOf(CURLcode rc, CURL* curl) {
    switch (rc) {
    case CURLE_OK:
        return WebStatus::Ok;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return WebStatus::Unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return WebStatus::TlsError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS: {
        // Every first URL is https (or ftp on an FTP transport): an
        // unsupported scheme can only come from a redirect.
        long redirects = 0;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return redirects > 0 || (status >= 300 && status < 400) ? WebStatus::Redirected : WebStatus::Failed;
    }
    case CURLE_FILESIZE_EXCEEDED:
        return WebStatus::TooLarge;
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        return connected > 0 ? WebStatus::Stalled : WebStatus::Unreachable;
    }
    case CURLE_OUT_OF_MEMORY:
        return WebStatus::Aborted;
    default:
        return WebStatus::Failed;
    }
}

}  // namespace

// ---- the session ------------------------------------------------------------

struct tAbstractWebAccess::Session {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;      // every request of the handle runs through it
    std::string remoteDir;       // FTP: absolute current folder
    bool ftpLoggedIn = false;
    std::string caFile;          // QUILO_CA_FILE of the current request

    ~Session() {
        if (curl) curl_easy_cleanup(curl);
        if (multi) curl_multi_cleanup(multi);
    }

    // Sets the trusted certificates: the system store, plus the PEM file of
    // QUILO_CA_FILE when set. CURLOPT_CAINFO alone would replace the system
    // bundle, so the extra file becomes the CA file and the system store is
    // kept as the hashed certificate folder (loaded lazily, one certificate
    // at a time, which keeps each new connection cheap).
    void SetTrust() {
        const char* env = std::getenv("QUILO_CA_FILE");
        if (!env || !*env) return;
        caFile = env;
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, SystemCertFolder().c_str());
    }

    // The folder of hashed system certificates libcurl was built with.
    const std::string& SystemCertFolder() {
        static std::once_flag once;
        static std::string folder;
        std::call_once(once, [this] {
            char* path = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &path) == CURLE_OK && path && *path)
                folder = path;
            else
                folder = "/etc/ssl/certs";
        });
        return folder;
    }
};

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

DownloadResult tAbstractWebAccess::Transfer(const std::function<DownloadResult()>& work) {
    const Operation op(*this);
    if (!op.Started()) return Because(WebStatus::Busy);
    TransferControl control;
    control.progress = OnProgress;
    control.waiting = OnWaiting;
    control.hold = OnHold;
    if (!Enlist(&control)) return Because(WebStatus::Cancelled);
    // Struck off the list however this ends (a thread that cannot be made
    // throws).
    struct Listed {
        TransferControl* control;
        ~Listed() { Delist(control); }
    } listed{&control};
    DownloadResult result;
    std::exception_ptr error;
    std::thread worker([&] {
        tControl = &control;
        try {
            DownloadResult connected = Connect();
            result = connected.Ok() ? work() : std::move(connected);
        } catch (...) {
            error = std::current_exception();
        }
        tControl = nullptr;
        control.finished = true;
        ThePlatform().WakeWaiter();
    });
    auto lastLook = Clock::now();
    try {
        ThePlatform().WaitForWorker(
            [&] {
                // Whether the worker is done is read first: the position it
                // published before it ended is then shown too.
                const bool finished = control.finished.load();
                DeliverProgress(control);
                if (control.waiting && !control.stop &&
                    Clock::now() - lastLook >= std::chrono::milliseconds(kTransferTickMs)) {
                    lastLook = Clock::now();
                    bool cancel = false;
                    try {
                        control.waiting(cancel);
                    } catch (...) {
                        cancel = true;
                    }
                    if (cancel) control.Stop();
                }
                return finished;
            },
            kTransferTickMs);
    } catch (...) {
        // Whatever ended the wait, the worker is stopped and joined before
        // what it uses goes.
        control.Stop();
        worker.join();
        throw;
    }
    worker.join();
    if (error) std::rethrow_exception(error);
    // A progress callback that threw (the window it fed is gone) fails the
    // download, even one whose last bytes came meanwhile.
    if (control.callbackFailed && result.status != WebStatus::Cancelled) {
        result.status = WebStatus::Aborted;
        result.data.clear();
    }
    return result;
}

int tAbstractWebAccess::Perform() {
    CURL* curl = session_->curl;
    CURLM* multi = session_->multi;
    // Requests run only on a transfer's worker (Transfer).
    TransferControl* control = tControl;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    {
        std::lock_guard<std::mutex> hold(control->lock);
        control->multi = multi;
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    control->receivePaused = false;
    for (;;) {
        if (control->stop) break;
        // A hold that has ended: reading goes on (libcurl hands over again
        // what it kept when the hold began).
        if (control->receivePaused && !control->held) {
            control->receivePaused = false;
            curl_easy_pause(curl, CURLPAUSE_CONT);
            if (control->stop) break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool ended = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                result = message->data.result;
                ended = true;
            }
        }
        if (ended) break;
        if (control->stop) break;
        // Waits for the network, libcurl's next timer, a stop or the end of
        // a hold.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard<std::mutex> hold(control->lock);
        control->multi = nullptr;
    }
    if (control->stop) {
        // A request stopped while its host name was being looked up leaves
        // libcurl's resolver thread behind (the handle is set to quick exit
        // so that removing it does not wait for the lookup): libcurl must
        // stay loaded for as long as that thread may run.
        curl_off_t lookedUp = 0;
        curl_easy_getinfo(curl, CURLINFO_NAMELOOKUP_TIME_T, &lookedUp);
        if (lookedUp == 0) KeepCurlLoaded();
    }
    curl_multi_remove_handle(multi, curl);
    return control->stop ? CURLE_ABORTED_BY_CALLBACK : result;
}

std::string tAbstractWebAccess::Keep(DownloadResult result) {
    std::string data = std::move(result.data);
    result.data = std::string();
    last_ = std::move(result);
    return data;
}

// Every request starts from these settings.
static void CommonOptions(CURL* curl, const std::string& agent, const WebTimeouts& timeouts, bool ftp,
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

namespace {

// State of one download, filled by libcurl's write callback. It lives across
// the requests of a resumed download.
struct DownloadState {
    CURL* curl = nullptr;
    std::size_t maxBytes = kMaxDownloadBytes;  // the longest body accepted
    std::string displayName;
    bool stopOnCancel = true;

    // The request under way: the byte it asked to start from (0: the whole
    // file) and whether its answer has been looked at.
    std::size_t rangeFrom = 0;
    bool answered = false;

    bool announced = false;      // the first answer gave the length
    // Set when an answer must not be used (no length, too long, a resume
    // that does not fit), the callback threw or memory ran out: why.
    WebStatus refused = WebStatus::Ok;
    std::string body;
    std::size_t length = 0;
    std::size_t position = 0;
    bool cancel = false;

    // The stall watch of a body under way: once a request's body has begun,
    // the time since its last bytes were taken in (the progress callback's
    // own time, a paused dialog for instance, is not the server's).
    std::chrono::seconds stallLimit{0};
    bool bodyBegun = false;
    Clock::time_point lastBytes;
    bool stalled = false;
};

// "bytes FIRST-LAST/TOTAL" of a Content-Range header; false when malformed.
bool ParseContentRange(const char* text, std::uint64_t& first, std::uint64_t& last, std::uint64_t& total) {
    auto number = [&text](std::uint64_t& out) {
        if (*text < '0' || *text > '9') return false;
        out = 0;
        for (; *text >= '0' && *text <= '9'; ++text) {
            if (out > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
            out = out * 10 + static_cast<std::uint64_t>(*text - '0');
        }
        return true;
    };
    if (std::strncmp(text, "bytes ", 6) != 0) return false;
    text += 6;
    if (!number(first) || *text++ != '-' || !number(last) || *text++ != '/' || !number(total)) return false;
    while (*text == ' ' || *text == '\t') ++text;
    return *text == '\0';
}

// Whether the answer to a resume request continues the download: 206 from
// exactly the byte asked for up to the announced end, or 200 with the whole
// file of the announced length (the server ignored the range; the body
// starts over).
bool AcceptResumeAnswer(DownloadState& s) {
    long status = 0;
    curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    curl_easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (status == 200) {
        if (announced != static_cast<curl_off_t>(s.length)) return false;
        s.body.clear();  // keeps the buffer
        s.position = 0;
        return true;
    }
    if (status != 206) return false;
    curl_header* header = nullptr;
    if (curl_easy_header(s.curl, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return false;
    std::uint64_t first = 0, last = 0, total = 0;
    if (!ParseContentRange(header->value, first, last, total)) return false;
    if (first != s.rangeFrom || total != s.length || last + 1 != s.length) return false;
    return announced < 0 || announced == static_cast<curl_off_t>(s.length - s.rangeFrom);
}

// The body grows as bytes arrive: its room is never more than this, or
// kBodyGrowthFactor times what has arrived (whichever is more), so a length
// the server only claims costs at most this much up front (address space:
// pages become memory as they are written). A body of up to this size is
// never moved, and growing by that factor keeps a larger one to a move or
// two (each move copies the body and touches fresh pages, which a fast
// line feels).
constexpr std::size_t kBodyGrowthStep = 16u * 1024u * 1024u;
constexpr std::size_t kBodyGrowthFactor = 8;

size_t ReceivePieces(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<DownloadState*>(user);
    const std::size_t n = size * count;
    // A held transfer stops reading here: libcurl keeps these bytes and
    // hands them over again when the hold ends, and reads nothing more from
    // the connection meanwhile.
    if (tControl && tControl->held && n > 0) {
        tControl->receivePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    try {
        if (!s.answered) {
            s.answered = true;
            if (!s.announced) {
                curl_off_t announced = -1;
                curl_easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
                if (announced < 0 || announced > static_cast<curl_off_t>(s.maxBytes)) {
                    s.refused = announced < 0 ? WebStatus::NoLength : WebStatus::TooLarge;
                    return 0;
                }
                s.announced = true;
                s.length = static_cast<std::size_t>(announced);
            } else if (!AcceptResumeAnswer(s)) {
                s.refused = WebStatus::BadResume;
                return 0;
            }
        }
        s.bodyBegun = true;
        const std::size_t wanted = std::min(s.length, s.body.size() + n);
        if (wanted > s.body.capacity())
            s.body.reserve(std::min(
                s.length, std::max({wanted, kBodyGrowthStep, s.body.size() * kBodyGrowthFactor})));
        std::size_t offset = 0;
        while (offset < n && s.position < s.length) {
            const std::size_t piece = std::min({kPiece, s.length - s.position, n - offset});
            s.body.append(data + offset, piece);
            s.position += piece;
            offset += piece;
            s.cancel = ReportProgress(s.displayName, static_cast<std::uint32_t>(s.position),
                                      static_cast<std::uint32_t>(s.length));
            if (Stopping()) return 0;
            if (s.cancel && s.stopOnCancel) return 0;
        }
        s.lastBytes = Clock::now();
        // Bytes beyond the announced length end the transfer; what was
        // announced has arrived.
        return offset == n ? n : 0;
    } catch (...) {
        // Nothing may unwind through libcurl: no memory or a throwing
        // callback ends the transfer as a failure.
        s.refused = WebStatus::Aborted;
        return 0;
    }
}

// libcurl's transfer-info callback, called at least about once a second
// while a request waits: ends a request whose body has begun once no bytes
// have come for the stall time. libcurl's own low-speed limit averages over
// several seconds and ends a body that stops midway up to five seconds
// late; it stays in place for the wait before a body.
int WatchStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& s = *static_cast<DownloadState*>(user);
    // A held transfer is not stalled: its time starts again when it reads.
    if (tControl && tControl->receivePaused) s.lastBytes = Clock::now();
    if (!s.bodyBegun || Clock::now() - s.lastBytes < s.stallLimit) return 0;
    s.stalled = true;
    return 1;  // libcurl ends the transfer with CURLE_ABORTED_BY_CALLBACK
}

// Why a request that ended before the whole body was in failed.
WebStatus EndedEarly(const DownloadState& s, CURLcode rc) {
    if (s.stalled) return WebStatus::Stalled;
    const WebStatus reason = ReasonOf(rc, s.curl);
    if (reason != WebStatus::Failed && reason != WebStatus::Ok) return reason;
    return s.announced ? WebStatus::ShortBody : WebStatus::Failed;
}

}  // namespace

DownloadResult tAbstractWebAccess::Download(const DownloadRequest& request) {
    CURL* curl = session_->curl;
    // The progress reports go to the copy of OnProgress that Transfer took.
    const bool progress = tControl && tControl->progress;
    DownloadState state;
    state.curl = curl;
    state.maxBytes = maxBytes_;
    state.displayName = request.displayName;
    state.stopOnCancel = request.stopOnCancel;
    state.stallLimit = std::chrono::seconds(std::max(1L, timeouts_.stallSeconds));
    DownloadResult result;
    // The download ends here: the reason, and the body only when whole.
    auto end = [&](WebStatus why) {
        result.status = why;
        result.length = state.announced ? static_cast<std::int64_t>(state.length) : result.length;
        result.received = state.position;
        if (why == WebStatus::Ok || why == WebStatus::HttpError) result.data = std::move(state.body);
        return std::move(result);
    };
    std::size_t furthest = 0;  // the furthest position any request reached
    int attemptsWithoutProgress = 0;
    // Nothing on screen follows a download without a callback: it has a
    // total time limit, resumes included; once it has passed, no further
    // request is made.
    const bool limited = !progress;
    const Clock::time_point deadline = DeadlineAfter(timeouts_.totalSeconds);
    for (int attempt = 0;; ++attempt) {
        const long left = limited ? MillisecondsLeft(deadline) : 0;
        if (limited && left == 0) return end(WebStatus::TimedOut);
        CommonOptions(curl, agent_, timeouts_, ftpMode_, userName_, password_);
        session_->SetTrust();
        if (limited) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, left);
        state.rangeFrom = state.position;
        state.answered = false;
        state.bodyBegun = false;
        state.stalled = false;
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceivePieces);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchStall);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        // CURLOPT_RANGE only sends the header; CURLOPT_RESUME_FROM would make
        // libcurl itself refuse a 200 answer, which is taken here as a
        // start over.
        const std::string range = std::to_string(state.rangeFrom) + "-";
        if (state.rangeFrom > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        const CURLcode rc = static_cast<CURLcode>(Perform());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
        result.requests = attempt + 1;
        result.curlCode = rc;
        if (attempt == 0) {
            curl_off_t announced = -1;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            result.length = announced;
        }
        // A stop ends any download, and is never retried.
        if (Stopping()) return end(WebStatus::Cancelled);
        if (state.refused != WebStatus::Ok) return end(state.refused);
        if (state.cancel && request.stopOnCancel) return end(WebStatus::Cancelled);
        // A transfer counts only when every announced byte arrived, whatever
        // libcurl reported after that (the rest of the connection is not ours).
        // A whole body with an HTTP status other than 200 is still the body.
        const bool httpError = !ftpMode_ && result.httpStatus != 200;
        if (state.announced && state.position >= state.length) {
            result.curlCode = CURLE_OK;
            return end(httpError ? WebStatus::HttpError : WebStatus::Ok);
        }
        // An answer that ended well without a single body byte: an empty
        // file (a length of 0), or one that announced no length.
        if (attempt == 0 && rc == CURLE_OK && !state.answered) {
            if (result.length == 0) return end(httpError ? WebStatus::HttpError : WebStatus::Ok);
            return end(result.length < 0 ? WebStatus::NoLength : WebStatus::ShortBody);
        }
        // libcurl's clock may end the request a moment before ours says the
        // limit has passed: what is left of it is no time for another request.
        if (limited && MillisecondsLeft(deadline) < kLastRequestMinimumMs)
            return end(rc == CURLE_OPERATION_TIMEDOUT ? WebStatus::TimedOut : EndedEarly(state, rc));
        // It ended early. Only an HTTP download that has had its length and
        // some bytes is asked for again.
        if (!request.resume || !state.announced || attempt >= kMaxResumeRequests)
            return end(EndedEarly(state, rc));
        if (!state.answered) {
            // No body came. A resume request that the server answered with
            // anything but 200 or 206 (416, 404, ...) ends the download; no
            // answer at all, or headers without a body, counts as an attempt
            // without progress.
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (status != 0 && status != 200 && status != 206) return end(WebStatus::BadResume);
        }
        if (state.position > furthest) {
            furthest = state.position;
            attemptsWithoutProgress = 0;
        } else if (rc == CURLE_OPERATION_TIMEDOUT && !state.answered) {
            // A resume request that timed out before its first body byte:
            // the server is there but does not send. No callback runs while
            // a request waits, so each further try would hold the window for
            // another stall time; the download ends here.
            return end(EndedEarly(state, rc));
        } else if (++attemptsWithoutProgress >= kResumeAttemptsWithoutProgress) {
            return end(EndedEarly(state, rc));
        }
    }
}

// ---- FTP helpers ------------------------------------------------------------

std::string tAbstractWebAccess::FtpPath(const std::string& name) const {
    if (!name.empty() && name[0] == '/') return name;
    std::string dir = session_ ? session_->remoteDir : std::string("/");
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + name;
}

std::string tAbstractWebAccess::FtpUrl(const std::string& absolutePath) const {
    // "ftp://server/" then the absolute path with each segment escaped: the
    // leading "/" of the path keeps it absolute on the server.
    std::string url = "ftp://" + server_ + "/";
    CURL* curl = session_->curl;
    std::size_t pos = 0;
    while (pos <= absolutePath.size()) {
        std::size_t end = absolutePath.find('/', pos);
        if (end == std::string::npos) end = absolutePath.size();
        const std::string segment = absolutePath.substr(pos, end - pos);
        char* escaped = curl_easy_escape(curl, segment.data(), static_cast<int>(segment.size()));
        if (escaped) {
            url += escaped;
            curl_free(escaped);
        }
        if (end < absolutePath.size()) url += '/';
        pos = end + 1;
    }
    return url;
}

int tAbstractWebAccess::FtpCommands(const std::string& first, const std::string& second,
                                    std::string* lastReply) {
    if (HasLineBreak(first) || HasLineBreak(second)) return CURLE_BAD_FUNCTION_ARGUMENT;
    CURL* curl = session_->curl;
    CommonOptions(curl, agent_, timeouts_, true, userName_, password_);
    const std::string url = "ftp://" + server_ + "/";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_slist* commands = curl_slist_append(nullptr, first.c_str());
    if (!second.empty()) commands = curl_slist_append(commands, second.c_str());
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
    std::string replies;
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectLines);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &replies);
    const CURLcode rc = static_cast<CURLcode>(Perform());
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_slist_free_all(commands);
    if (lastReply) *lastReply = replies;
    return rc;
}

// ---- base operations (FTP) ----------------------------------------------------

namespace {

// The result of an FTP command run.
DownloadResult CommandResult(int rc, CURL* curl) {
    DownloadResult r = Because(Stopping() ? WebStatus::Cancelled : ReasonOf(static_cast<CURLcode>(rc), curl));
    r.curlCode = rc;
    r.requests = 1;
    return r;
}

}  // namespace

bool tAbstractWebAccess::DeleteRemoteFile(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        const std::string path = ftpMode_ && !name.empty() ? FtpPath(name) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        return CommandResult(FtpCommands("DELE " + path, "", nullptr), session_->curl);
    });
    Keep(r);
    return r.Ok();
}

std::int32_t tAbstractWebAccess::GetFileSize(const std::string&) {
    Keep(Because(WebStatus::NotAllowed));
    return -1;
}

std::string tAbstractWebAccess::GetRemoteDir() {
    std::string folder;
    const DownloadResult r = Transfer([&] {
        if (!ftpMode_) return Because(WebStatus::NotAllowed);
        folder = session_->remoteDir;
        return Because(WebStatus::Ok);
    });
    Keep(r);
    return r.Ok() ? folder : std::string();
}

std::string tAbstractWebAccess::GetFile(const std::string&) { return Keep(Because(WebStatus::NotAllowed)); }

std::string tAbstractWebAccess::GetFileAtMost(const std::string& name, std::uint32_t maxBytes) {
    // A call refused as busy leaves the running download's bound alone.
    if (busy_) return GetFile(name);
    maxBytes_ = std::min(maxBytes, kMaxDownloadBytes);
    std::string data;
    try {
        data = GetFile(name);
    } catch (...) {
        maxBytes_ = kMaxDownloadBytes;
        throw;
    }
    maxBytes_ = kMaxDownloadBytes;
    return data;
}

namespace {

struct UploadState {
    const std::string* data = nullptr;
    std::size_t position = 0;
    std::string remoteName;
    bool cancel = false;
    bool failed = false;
};

size_t SendPieces(char* buffer, size_t size, size_t count, void* user) {
    auto& s = *static_cast<UploadState*>(user);
    const std::size_t room = size * count;
    const std::size_t piece = std::min({kPiece, room, s.data->size() - s.position});
    if (piece == 0) return 0;
    std::memcpy(buffer, s.data->data() + s.position, piece);
    s.position += piece;
    try {
        s.cancel = ReportProgress(s.remoteName, static_cast<std::uint32_t>(s.position),
                                  static_cast<std::uint32_t>(s.data->size()));
    } catch (...) {
        s.failed = true;
        return CURL_READFUNC_ABORT;
    }
    if (Stopping()) return CURL_READFUNC_ABORT;
    return piece;
}

}  // namespace

bool tAbstractWebAccess::PutFile(const std::string& data, const std::string& remoteName) {
    if (busy_) {
        Keep(Because(WebStatus::Busy));
        return false;
    }
    if (data.empty() || remoteName.empty() || data.size() > kMaxDownloadBytes) {
        Keep(Because(WebStatus::NotAllowed));
        return false;
    }
    const DownloadResult r = Transfer([&] {
        if (!ftpMode_) return Because(WebStatus::NotAllowed);
        const std::string path = FtpPath(remoteName);
        if (HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        CURL* curl = session_->curl;
        CommonOptions(curl, agent_, timeouts_, true, userName_, password_);
        const std::string url = FtpUrl(path);
        UploadState state;
        state.data = &data;
        state.remoteName = remoteName;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, SendPieces);
        curl_easy_setopt(curl, CURLOPT_READDATA, &state);
        const CURLcode rc = static_cast<CURLcode>(Perform());
        curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
        // An upload that failed is reported as failed, not as done.
        DownloadResult out = CommandResult(rc, curl);
        out.length = static_cast<std::int64_t>(data.size());
        out.received = state.position;
        if (state.failed)
            out.status = WebStatus::Aborted;
        else if (out.Ok() && state.position != data.size())
            out.status = WebStatus::ShortBody;
        return out;
    });
    Keep(r);
    return r.Ok();
}

bool tAbstractWebAccess::SetRemoteDir(const std::string& directory) {
    std::string folder;
    const DownloadResult r = Transfer([&] {
        const std::string path = ftpMode_ && !directory.empty() ? FtpPath(directory) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        std::string reply;
        DownloadResult out = CommandResult(FtpCommands("CWD " + path, "PWD", &reply), session_->curl);
        if (out.Ok() && !ParsePwdReply(reply, folder)) out.status = WebStatus::Failed;
        if (out.Ok()) session_->remoteDir = folder;
        return out;
    });
    Keep(r);
    return r.Ok();
}

double tAbstractWebAccess::GetFileDate(const std::string&) {
    Keep(Because(WebStatus::NotAllowed));
    return 0;
}

bool tAbstractWebAccess::RemoteFileExists(const std::string&) {
    Keep(Because(WebStatus::NotAllowed));
    return false;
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

std::string thttpAccess::GetFile(const std::string& name) {
    DownloadResult r = Transfer([&] {
        DownloadResult d = Download({.url = HttpsUrl(name),
                                     .displayName = DownloadDisplayName(name),
                                     .stopOnCancel = true,
                                     .resume = true});
        if (IsErrorPage(d.data)) {
            d.status = WebStatus::ErrorPage;
            d.data.clear();
        }
        return d;
    });
    return Keep(std::move(r));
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

// ---- FTP --------------------------------------------------------------------

std::int32_t tftpAccess::GetFileSize(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        const std::string path = FtpMode() && !name.empty() ? FtpPath(name) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        DownloadResult q = QueryHeaders(FtpUrl(path));
        if (q.Ok() && q.length < 0)
            q.status = WebStatus::NoLength;
        else if (q.Ok() && q.length > 0x7FFFFFFF)
            q.status = WebStatus::TooLarge;
        return q;
    });
    Keep(r);
    return r.Ok() ? static_cast<std::int32_t>(r.length) : -1;
}

std::string tftpAccess::GetFile(const std::string& name) {
    DownloadResult r = Transfer([&] {
        const std::string path = FtpMode() && !name.empty() ? FtpPath(name) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        // An FTP download goes on through a cancel and is not resumed.
        return Download({.url = FtpUrl(path), .displayName = name, .stopOnCancel = false, .resume = false});
    });
    return Keep(std::move(r));
}

}  // namespace quilo

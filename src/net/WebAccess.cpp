// The web transport over libcurl's easy interface: one easy handle per
// transport object keeps connections, TLS sessions and the FTP login alive
// between requests; every request starts from a reset handle with the same
// safety settings. A handle must never be reset or performed from inside its
// own callbacks, so every public operation holds an Operation for its whole
// length and one called while another runs fails at once.
#include "net/WebAccess.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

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

// ---- the session ------------------------------------------------------------

struct tAbstractWebAccess::Session {
    CURL* curl = nullptr;
    std::string remoteDir;       // FTP: absolute current folder
    bool ftpLoggedIn = false;
    std::string caFile;          // QUILO_CA_FILE of the current request

    ~Session() {
        if (curl) curl_easy_cleanup(curl);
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

bool tAbstractWebAccess::Connect() {
    if (!session_) {
        GlobalInit();
        auto session = std::make_unique<Session>();
        session->curl = curl_easy_init();
        if (!session->curl) return false;
        session_ = std::move(session);
    }
    if (!ftpMode_) return true;
    if (session_->ftpLoggedIn) return true;
    std::string reply;
    if (!FtpCommands("PWD", "", &reply)) return false;
    std::string folder;
    if (!ParsePwdReply(reply, folder)) return false;
    session_->remoteDir = folder;
    session_->ftpLoggedIn = true;
    return true;
}

// Every request starts from these settings.
static void CommonOptions(CURL* curl, const std::string& agent, const WebTimeouts& timeouts, bool ftp,
                          const std::string& user, const std::string& password) {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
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

bool tAbstractWebAccess::QueryHeaders(const std::string& url, Headers& out) {
    out = Headers{};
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
        CURLcode rc = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
        curl_slist_free_all(headers);
        // Ended on purpose once the headers were in.
        if (get && stop.stopped && rc == CURLE_WRITE_ERROR) rc = CURLE_OK;
        return rc;
    };
    CURLcode rc = request(false);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A server that refuses HEAD (405, 501 or any other answer but 200, or a
    // connection closed without an answer) may still serve the file to a
    // GET: the question is asked again that way, and the body is not read.
    if (!ftpMode_ && ((rc == CURLE_OK && status != 200) || rc == CURLE_GOT_NOTHING)) {
        rc = request(true);
        status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    }
    if (rc != CURLE_OK) return false;
    curl_off_t length = -1;
    curl_off_t fileTime = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime);
    out.status = status;
    out.length = length;
    out.fileTime = fileTime;
    return true;
}

namespace {

// State of one download, filled by libcurl's write callback. It lives across
// the requests of a resumed download.
struct DownloadState {
    CURL* curl = nullptr;
    const TWebProgress* progress = nullptr;  // the download's own copy
    std::string displayName;
    bool stopOnCancel = true;

    // The request under way: the byte it asked to start from (0: the whole
    // file) and whether its answer has been looked at.
    std::size_t rangeFrom = 0;
    bool answered = false;

    bool announced = false;      // the first answer gave the length
    bool refused = false;        // an answer that must not be used, no memory, a throwing callback
    std::string body;
    std::size_t length = 0;
    std::size_t position = 0;
    bool cancel = false;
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

size_t ReceivePieces(char* data, size_t size, size_t count, void* user) {
    auto& s = *static_cast<DownloadState*>(user);
    const std::size_t n = size * count;
    try {
        if (!s.answered) {
            s.answered = true;
            if (!s.announced) {
                curl_off_t announced = -1;
                curl_easy_getinfo(s.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
                if (announced < 0 || announced > static_cast<curl_off_t>(kMaxDownloadBytes)) {
                    s.refused = true;
                    return 0;
                }
                s.announced = true;
                s.length = static_cast<std::size_t>(announced);
                // Room for the announced length, filled piece by piece below.
                s.body.reserve(s.length);
            } else if (!AcceptResumeAnswer(s)) {
                s.refused = true;
                return 0;
            }
        }
        std::size_t offset = 0;
        while (offset < n && s.position < s.length) {
            const std::size_t piece = std::min({kPiece, s.length - s.position, n - offset});
            s.body.append(data + offset, piece);
            s.position += piece;
            offset += piece;
            if (*s.progress)
                (*s.progress)(s.displayName, static_cast<std::uint32_t>(s.position),
                              static_cast<std::uint32_t>(s.length), s.cancel);
            if (s.cancel && s.stopOnCancel) return 0;
        }
        // Bytes beyond the announced length end the transfer; what was
        // announced has arrived.
        return offset == n ? n : 0;
    } catch (...) {
        // Nothing may unwind through libcurl: no memory or a throwing
        // callback ends the transfer as a failure.
        s.refused = true;
        return 0;
    }
}

}  // namespace

std::string tAbstractWebAccess::Download(const std::string& url, const std::string& displayName,
                                         bool stopOnCancel, bool resume) {
    CURL* curl = session_->curl;
    // The callback may assign or clear OnProgress while it runs (the GUI's
    // event loop runs inside it); the download keeps calling this copy.
    const TWebProgress progress = OnProgress;
    DownloadState state;
    state.curl = curl;
    state.progress = &progress;
    state.displayName = displayName;
    state.stopOnCancel = stopOnCancel;
    std::size_t furthest = 0;  // the furthest position any request reached
    int attemptsWithoutProgress = 0;
    // Nothing on screen follows a download without a callback: it has a
    // total time limit, resumes included; once it has passed, no further
    // request is made.
    const bool limited = !progress;
    const Clock::time_point deadline = DeadlineAfter(timeouts_.totalSeconds);
    for (int request = 0;; ++request) {
        const long left = limited ? MillisecondsLeft(deadline) : 0;
        if (limited && left == 0) return {};
        CommonOptions(curl, agent_, timeouts_, ftpMode_, userName_, password_);
        session_->SetTrust();
        if (limited) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, left);
        state.rangeFrom = state.position;
        state.answered = false;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDownloadBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceivePieces);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
        // CURLOPT_RANGE only sends the header; CURLOPT_RESUME_FROM would make
        // libcurl itself refuse a 200 answer, which is taken here as a
        // start over.
        const std::string range = std::to_string(state.rangeFrom) + "-";
        if (state.rangeFrom > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        if (state.refused) return {};
        if (state.cancel && stopOnCancel) return {};
        // A transfer counts only when every announced byte arrived, whatever
        // libcurl reported after that (the rest of the connection is not ours).
        if (state.announced && state.position >= state.length) return std::move(state.body);
        // libcurl's clock may end the request a moment before ours says the
        // limit has passed: what is left of it is no time for another request.
        if (limited && MillisecondsLeft(deadline) < kLastRequestMinimumMs) return {};
        // It ended early. Only an HTTP download that has had its length and
        // some bytes is asked for again.
        if (!resume || !state.announced || request >= kMaxResumeRequests) return {};
        if (!state.answered) {
            // No body came. A resume request that the server answered with
            // anything but 200 or 206 (416, 404, ...) ends the download; no
            // answer at all, or headers without a body, counts as an attempt
            // without progress.
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (status != 0 && status != 200 && status != 206) return {};
        }
        if (state.position > furthest) {
            furthest = state.position;
            attemptsWithoutProgress = 0;
        } else if (rc == CURLE_OPERATION_TIMEDOUT && !state.answered) {
            // A resume request that timed out before its first body byte:
            // the server is there but does not send. No callback runs while
            // a request waits, so each further try would hold the window for
            // another stall time; the download ends here.
            return {};
        } else if (++attemptsWithoutProgress >= kResumeAttemptsWithoutProgress) {
            return {};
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

bool tAbstractWebAccess::FtpCommands(const std::string& first, const std::string& second,
                                     std::string* lastReply) {
    if (HasLineBreak(first) || HasLineBreak(second)) return false;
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
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_slist_free_all(commands);
    if (lastReply) *lastReply = replies;
    return rc == CURLE_OK;
}

// ---- base operations (FTP) ----------------------------------------------------

bool tAbstractWebAccess::DeleteRemoteFile(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect() || !ftpMode_ || name.empty()) return false;
    return FtpCommands("DELE " + FtpPath(name), "", nullptr);
}

std::int32_t tAbstractWebAccess::GetFileSize(const std::string&) { return -1; }

std::string tAbstractWebAccess::GetRemoteDir() {
    const Operation op(*this);
    if (!op.Started() || !Connect() || !ftpMode_) return {};
    return session_->remoteDir;
}

std::string tAbstractWebAccess::GetFile(const std::string&) { return {}; }

namespace {

struct UploadState {
    const std::string* data = nullptr;
    std::size_t position = 0;
    const TWebProgress* progress = nullptr;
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
        if (*s.progress)
            (*s.progress)(s.remoteName, static_cast<std::uint32_t>(s.position),
                          static_cast<std::uint32_t>(s.data->size()), s.cancel);
    } catch (...) {
        s.failed = true;
        return CURL_READFUNC_ABORT;
    }
    return piece;
}

}  // namespace

bool tAbstractWebAccess::PutFile(const std::string& data, const std::string& remoteName) {
    const Operation op(*this);
    if (!op.Started()) return false;
    if (data.empty() || remoteName.empty()) return false;
    if (data.size() > kMaxDownloadBytes) return false;
    if (!Connect() || !ftpMode_) return false;
    const std::string path = FtpPath(remoteName);
    if (HasLineBreak(path)) return false;
    CURL* curl = session_->curl;
    CommonOptions(curl, agent_, timeouts_, true, userName_, password_);
    const std::string url = FtpUrl(path);
    // The callback may change OnProgress while it runs; the upload keeps this copy.
    const TWebProgress progress = OnProgress;
    UploadState state;
    state.data = &data;
    state.progress = &progress;
    state.remoteName = remoteName;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, SendPieces);
    curl_easy_setopt(curl, CURLOPT_READDATA, &state);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    // An upload that failed is reported as failed, not as done.
    return rc == CURLE_OK && !state.failed && state.position == data.size();
}

bool tAbstractWebAccess::SetRemoteDir(const std::string& directory) {
    const Operation op(*this);
    if (!op.Started() || !Connect() || !ftpMode_ || directory.empty()) return false;
    std::string reply;
    if (!FtpCommands("CWD " + FtpPath(directory), "PWD", &reply)) return false;
    std::string folder;
    if (!ParsePwdReply(reply, folder)) return false;
    session_->remoteDir = folder;
    return true;
}

double tAbstractWebAccess::GetFileDate(const std::string&) { return 0; }

bool tAbstractWebAccess::RemoteFileExists(const std::string&) { return false; }

// ---- HTTP -------------------------------------------------------------------

std::int32_t thttpAccess::GetFileSize(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect()) return 0;
    Headers h;
    if (!QueryHeaders(HttpsUrl(name), h) || h.status != 200) return 0;
    if (h.length < 0 || h.length > static_cast<std::int64_t>(kMaxDownloadBytes)) return 0;
    return static_cast<std::int32_t>(h.length);
}

std::string thttpAccess::GetFile(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect()) return {};
    std::string body = Download(HttpsUrl(name), DownloadDisplayName(name), true, true);
    if (IsErrorPage(body)) return {};
    return body;
}

double thttpAccess::GetFileDate(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect()) return 0;
    Headers h;
    if (!QueryHeaders(HttpsUrl(name), h) || h.status != 200 || h.fileTime < 0) return 0;
    // Days since 30 December 1899; 25569 of them lie before 1 January 1970.
    return static_cast<double>(h.fileTime) / 86400.0 + 25569.0;
}

bool thttpAccess::RemoteFileExists(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect()) return false;
    Headers h;
    return QueryHeaders(HttpsUrl(name), h) && h.status == 200;
}

// ---- FTP --------------------------------------------------------------------

std::int32_t tftpAccess::GetFileSize(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect() || !FtpMode() || name.empty()) return -1;
    const std::string path = FtpPath(name);
    if (HasLineBreak(path)) return -1;
    Headers h;
    if (!QueryHeaders(FtpUrl(path), h)) return -1;
    if (h.length < 0 || h.length > 0x7FFFFFFF) return -1;
    return static_cast<std::int32_t>(h.length);
}

std::string tftpAccess::GetFile(const std::string& name) {
    const Operation op(*this);
    if (!op.Started() || !Connect() || !FtpMode() || name.empty()) return {};
    const std::string path = FtpPath(name);
    if (HasLineBreak(path)) return {};
    return Download(FtpUrl(path), name, false, false);
}

}  // namespace quilo

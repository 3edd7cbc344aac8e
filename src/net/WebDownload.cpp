// Downloads of the web transport: the body taken in as it arrives, its
// bound, the stall watch, the resume of a dropped HTTP download by byte
// range, and the HTML not-found page check of a downloaded file.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "net/WebAccess.h"
#include "net/WebAccessInternal.h"
#include "support/VexUtils.h"

namespace quilo {

using namespace webaccess;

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

std::string DownloadDisplayName(const std::string& url) {
    return TextBefore(TextAfterLast(url, '/'), '?');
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

// ---- HTTP -------------------------------------------------------------------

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

}  // namespace quilo

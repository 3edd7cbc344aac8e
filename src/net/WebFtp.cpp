// FTP in the web transport: the login's remote folder, paths and URLs,
// commands on the logged-in connection, the upload and the FTP downloads;
// also the base class's own operations (the FTP commands, and the refusals
// that the HTTP and FTP classes override).
#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/WebAccess.h"
#include "net/WebAccessInternal.h"

namespace quilo {

using namespace webaccess;

namespace {

// Appends every header (HTTP) or server reply line (FTP) to a text.
size_t CollectLines(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A name that would smuggle a second command into an FTP control line.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

namespace webaccess {

// The folder of an FTP "257" reply: the text between the first quote and its
// closing quote, a doubled quote standing for one.
bool ParsePwdReply(const std::string& replies, std::string& folder) {
    // Scans line by line and keeps the last line that starts with "257 ", so an earlier 257 line
    // in the collected exchange does not win over the reply to the PWD that was sent last. A
    // "257-" continuation line never matches.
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
    // Reads only up to the end of that line. Example: 257 "/a""b" is current gives /a"b. A line
    // with no closing quote gives false, and folder is left untouched.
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

}  // namespace webaccess

// ---- FTP helpers ------------------------------------------------------------

std::string tAbstractWebAccess::FtpPath(const std::string& name) const {
    // Absolute names pass through unchanged. Relative ones are joined to the folder found at login
    // or by SetRemoteDir. Example: remoteDir "/pub" and name "a.txt" give "/pub/a.txt". Without a
    // session the base is "/".
    if (!name.empty() && name[0] == '/') return name;
    std::string dir = session_ ? session_->remoteDir : std::string("/");
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + name;
}

std::string tAbstractWebAccess::FtpUrl(const std::string& absolutePath) const {
    // "ftp://server/" then the absolute path with each segment escaped: the
    // leading "/" of the path keeps it absolute on the server.
    std::string url = "ftp://" + server_ + "/";
    // Uses the session's easy handle, so it needs a live session.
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
    // Refused before the handle is touched. A line break would let the caller send a second,
    // unchecked command.
    if (HasLineBreak(first) || HasLineBreak(second)) return CURLE_BAD_FUNCTION_ARGUMENT;
    CURL* curl = session_->curl;
    CommonOptions(curl, agent_, timeouts_, true, userName_, password_);
    const std::string url = "ftp://" + server_ + "/";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // With NOBODY and the root URL no file moves. Only the quoted commands run after the login.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_slist* commands = curl_slist_append(nullptr, first.c_str());
    if (!second.empty()) commands = curl_slist_append(commands, second.c_str());
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
    std::string replies;
    // libcurl hands every server reply line to the header callback, so replies gathers the whole
    // exchange, login included.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectLines);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &replies);
    const CURLcode rc = static_cast<CURLcode>(Perform());
    // The list and the reply text are locals. Both options are cleared before they go away,
    // because the handle is reused by later requests.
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
    // A stop in progress outranks whatever code libcurl gave, so a stopped command always reads as
    // Cancelled.
    DownloadResult r = Because(Stopping() ? WebStatus::Cancelled : ReasonOf(static_cast<CURLcode>(rc), curl));
    r.curlCode = rc;
    r.requests = 1;
    return r;
}

}  // namespace

bool tAbstractWebAccess::DeleteRemoteFile(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        // Outside FTP mode, or with an empty name, the path stays empty and the request is refused
        // without being sent.
        const std::string path = ftpMode_ && !name.empty() ? FtpPath(name) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        return CommandResult(FtpCommands("DELE " + path, "", nullptr), session_->curl);
    });
    // Keep records the result as the last one. The body it hands back is not needed here.
    Keep(r);
    return r.Ok();
}

// The base class has no size query; tftpAccess and thttpAccess override it. The -1 is the failure
// value.
std::int32_t tAbstractWebAccess::GetFileSize(const std::string&) {
    Keep(Because(WebStatus::NotAllowed));
    return -1;
}

std::string tAbstractWebAccess::GetRemoteDir() {
    std::string folder;
    const DownloadResult r = Transfer([&] {
        // No request is sent. Transfer has already logged in through Connect, which reads the
        // starting folder with PWD.
        if (!ftpMode_) return Because(WebStatus::NotAllowed);
        folder = session_->remoteDir;
        return Because(WebStatus::Ok);
    });
    Keep(r);
    return r.Ok() ? folder : std::string();
}

std::string tAbstractWebAccess::GetFile(const std::string&) { return Keep(Because(WebStatus::NotAllowed)); }

namespace {

// Shared between PutFile and its read callback for one upload. The position is how many bytes
// libcurl has been given so far.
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
    // Each call passes at most kPiece bytes, so progress is reported at least once per piece. When
    // nothing is left, the 0 tells libcurl that the upload is complete.
    const std::size_t piece = std::min({kPiece, room, s.data->size() - s.position});
    if (piece == 0) return 0;
    std::memcpy(buffer, s.data->data() + s.position, piece);
    s.position += piece;
    try {
        // ReportProgress throws when the progress callback on the calling thread has thrown. The
        // catch turns that into an abort, and PutFile later reports it as Aborted.
        s.cancel = ReportProgress(s.remoteName, static_cast<std::uint32_t>(s.position),
                                  static_cast<std::uint32_t>(s.data->size()));
    } catch (...) {
        s.failed = true;
        return CURL_READFUNC_ABORT;
    }
    // A stop ends the upload at once instead of at the last piece.
    if (Stopping()) return CURL_READFUNC_ABORT;
    return piece;
}

}  // namespace

bool tAbstractWebAccess::PutFile(const std::string& data, const std::string& remoteName) {
    // An operation already running is refused up front, before Transfer.
    if (busy_) {
        Keep(Because(WebStatus::Busy));
        return false;
    }
    // Empty data, an empty name or data over kMaxDownloadBytes is refused without a connection.
    // This also keeps the 32-bit progress counts in range.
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
        // The read data points to a local, so it is cleared before state goes out of scope.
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
        // CWD and PWD go in one run, so the folder stored is the one the server reports, not the
        // path asked for. Example: "sub" under "/pub" sends "CWD /pub/sub" and stores the folder
        // from the 257 reply.
        DownloadResult out = CommandResult(FtpCommands("CWD " + path, "PWD", &reply), session_->curl);
        // An unreadable PWD reply fails the call, and the remote folder is left unchanged.
        if (out.Ok() && !ParsePwdReply(reply, folder)) out.status = WebStatus::Failed;
        if (out.Ok()) session_->remoteDir = folder;
        return out;
    });
    Keep(r);
    return r.Ok();
}

// These refusals are also left to the subclasses. They return 0 and false.
double tAbstractWebAccess::GetFileDate(const std::string&) {
    Keep(Because(WebStatus::NotAllowed));
    return 0;
}

bool tAbstractWebAccess::RemoteFileExists(const std::string&) {
    Keep(Because(WebStatus::NotAllowed));
    return false;
}

// ---- FTP --------------------------------------------------------------------

std::int32_t tftpAccess::GetFileSize(const std::string& name) {
    const DownloadResult r = Transfer([&] {
        const std::string path = FtpMode() && !name.empty() ? FtpPath(name) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        // On FTP, QueryHeaders sends no body request, and the length comes from the server's size
        // answer.
        DownloadResult q = QueryHeaders(FtpUrl(path));
        if (q.Ok() && q.length < 0)
            q.status = WebStatus::NoLength;
        else if (q.Ok() && q.length > 0x7FFFFFFF)
            q.status = WebStatus::TooLarge;
        return q;
    });
    Keep(r);
    // Failure gives -1. The HTTP override gives 0 instead.
    return r.Ok() ? static_cast<std::int32_t>(r.length) : -1;
}

std::string tftpAccess::GetFile(const std::string& name) {
    DownloadResult r = Transfer([&] {
        const std::string path = FtpMode() && !name.empty() ? FtpPath(name) : std::string();
        if (path.empty() || HasLineBreak(path)) return Because(WebStatus::NotAllowed);
        // An FTP download goes on through a cancel and is not resumed.
        return Download({.url = FtpUrl(path), .displayName = name, .stopOnCancel = false, .resume = false});
    });
    // Keep stores the result without its body and hands the body back as the return value.
    return Keep(std::move(r));
}

}  // namespace quilo

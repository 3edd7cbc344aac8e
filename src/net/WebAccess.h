// The web transport: every byte the launcher fetches from the Internet (the
// versions file, the upgrade installer, the message files) passes through one
// of these objects.
//
// tAbstractWebAccess holds one libcurl session (a transfer handle that keeps
// its connections and TLS sessions between requests) and, in FTP mode, the
// FTP login. thttpAccess fetches HTTPS URLs; tftpAccess talks to an FTP
// server. Every operation is synchronous for its caller and reports failure
// only by a neutral result (empty text, 0, -1, false, the zero date);
// nothing is shown or logged here. Inside, every operation ends with a
// DownloadResult that says why (refused, certificate, stall, short body,
// ...); LastResult() keeps the one of the operation that ended last, for
// tests and diagnostics.
//
// The window never waits on the network. Each operation runs its requests
// on a worker thread of its own, and the calling thread waits for it through
// the platform (Platform::WaitForWorker), which in the program keeps the
// window's event loop turning: input, painting and timers go on while a
// transfer waits. The session is touched by the worker alone while the
// operation runs; the callbacks (OnProgress, OnWaiting) and the kept result
// stay on the calling thread. The worker never waits for the calling
// thread: it publishes the position it reached after every piece, and the
// calling thread runs OnProgress with the latest position whenever its event
// loop (any loop: the flow's own wait, or a box opened meanwhile) comes round
// to it, at least every kTransferTickMs and once more at the end. What the
// callbacks answer (cancel, hold) is read by the worker at its next piece, so
// a cancel ends a download within a piece of the worker seeing it, and a
// hold (OnHold) stops it reading from the connection.
//
// One transfer at a time per object. While an operation runs, its callbacks
// and everything the event loop runs may call the same object again. Such a
// call (any operation, while another operation of the object is running)
// does nothing and returns its failure value at once; the running transfer
// and its callbacks are left alone. Busy() tells whether an operation is
// running. A download calls the copies of OnProgress and OnWaiting taken
// when it started, so a callback may clear or reassign them while it runs.
// The object must not be destroyed from inside its own callbacks.
//
// StopAllTransfers() (the program is ending) ends every running transfer at
// once as a cancel, also one whose server sends nothing, and refuses every
// later one.
//
// Resume (HTTP downloads): when a download whose length was announced ends
// early after some bytes arrived (the connection closed, a receive error,
// the stall timeout, for instance after a long pause held inside the
// callback), the rest is asked for again from the byte reached with
// "Range: bytes=N-". A 206 answer whose Content-Range is N-(length-1)/length
// continues the body; a 200 answer of the announced length (a server that
// ignores ranges) starts it over from byte 0, the progress count too; any
// other answer fails the download. The attempts end, as a failure, after
// kResumeAttemptsWithoutProgress attempts in a row that got no further than
// the furthest byte reached before, after kMaxResumeRequests requests in
// all, or at once when such an attempt timed out before its first byte (the
// server is there but does not send: each further try would only wait
// another stall time). A cancel ends the download at once and is never
// retried. The result is exactly the file or empty. FTP downloads are not
// resumed.
//
// Security of every HTTPS request: the server's certificate and host name are
// always verified (against the system's CA store plus the PEM file named by
// the environment variable QUILO_CA_FILE, when set), redirects are followed
// only to https, and a connect timeout and a stall timeout end a dead
// transfer as a failure; a transfer without a progress callback also has a
// total time limit (WebTimeouts). Each kind of download has its own size
// bound (GetFileAtMost), checked against the announced length before
// anything is kept. Proxies come from the usual environment variables
// (https_proxy, no_proxy, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/WebStatus.h"

namespace quilo {

// Progress of a transfer: display name, bytes so far, total bytes, and a
// cancel flag (false on entry) that the callback may set.
using TWebProgress =
    std::function<void(const std::string& name, std::uint32_t position, std::uint32_t total, bool& cancel)>;
// Called while a transfer waits, with a cancel flag (false on entry) that
// the callback may set.
using TWebWaiting = std::function<void(bool& cancel)>;
// Asked on the calling thread whenever it looks at a running transfer:
// whether the transfer is to be held (a paused download window). A held
// download reads nothing more from the connection until it is let go.
using TWebHold = std::function<bool()>;

// Time limits of every transfer, in seconds.
struct WebTimeouts {
    // Longest wait for a connection (TCP, TLS, FTP login) to be made.
    long connectSeconds = 20;
    // A transfer slower than one byte a second for this long ends as a
    // failure; a body that stops after it has begun ends this long after its
    // last byte arrived (time spent inside the progress callback not counted).
    long stallSeconds = 30;
    // A transfer that nothing on screen follows (one without a progress
    // callback: the versions file, a message file, a signature, a size, date
    // or existence query) ends as a failure after this long in all, resumes
    // included, so a server that trickles a byte a second cannot hold the
    // window. A download with a progress callback (the upgrade's, whose
    // window may stay paused for minutes) has only the limits above.
    long totalSeconds = 60;
};

// The limits new transport objects start with (tests shorten them).
WebTimeouts DefaultWebTimeouts();
void SetDefaultWebTimeouts(const WebTimeouts& timeouts);

// The largest download accepted (an installer): a longer announced length is
// refused before anything is allocated.
inline constexpr std::uint32_t kMaxDownloadBytes = 512u * 1024u * 1024u;
// The bounds of the smaller kinds: an installer's signature, and the
// versions file and a message file (at their formats' bound).
inline constexpr std::uint32_t kMaxSignatureBytes = 4u * 1024u;
inline constexpr std::uint32_t kMaxFormatFileBytes = 32u * 1024u * 1024u;

// How often a waiting transfer looks at OnWaiting and at a stop, in
// milliseconds.
inline constexpr int kTransferTickMs = 50;

// Ends every running transfer of every transport at once (each ends as
// Cancelled, a server that sends nothing included) and refuses every later
// one as Cancelled without sending anything: the program is ending.
void StopAllTransfers();
// Lets transfers run again after StopAllTransfers (a test's next window).
void AllowTransfers();
// Whether a transfer of any transport is running now.
bool TransferRunning();

// A download that ended early is asked for again from the byte reached; it
// fails after this many such requests in a row without a new byte.
inline constexpr int kResumeAttemptsWithoutProgress = 5;
// However much each request brings, one download asks again at most this
// often, so a server that drops every connection after a few bytes cannot
// keep it going for a request a byte.
inline constexpr int kMaxResumeRequests = 20;

// What one download is asked to do.
struct DownloadRequest {
    std::string url;
    std::string displayName;   // the name passed to OnProgress
    bool stopOnCancel = true;  // a cancel set by OnProgress ends the transfer
    bool resume = false;       // a transfer that ends early is asked for again by byte range
};

// True when the lower-cased text contains both "<!doctype html" and
// "not found": a web server's HTML not-found page.
bool IsErrorPage(const std::string& text);

// The URL of an HTTP operation: "https://" put in front of a location that
// does not begin with it.
std::string HttpsUrl(const std::string& location);

// The name shown for a download: the part after the last "/" of the URL,
// cut before its first "?".
std::string DownloadDisplayName(const std::string& url);

class tAbstractWebAccess {
public:
    // Stores the server (for HTTP the URL, for FTP the server name, optionally
    // with ":port"), the user name and the password, and takes the running
    // executable's file name as the user agent. FTP mode when the user name
    // is not empty. Opens nothing.
    tAbstractWebAccess(const std::string& server, const std::string& userName, const std::string& password);
    virtual ~tAbstractWebAccess();

    tAbstractWebAccess(const tAbstractWebAccess&) = delete;
    tAbstractWebAccess& operator=(const tAbstractWebAccess&) = delete;

    // FTP: deletes a file (relative to the remote folder or absolute).
    // False for HTTP and on any failure.
    virtual bool DeleteRemoteFile(const std::string& name);
    // Announced size of a file; base: -1.
    virtual std::int32_t GetFileSize(const std::string& name);
    // FTP: the remote current folder; empty for HTTP and on failure.
    virtual std::string GetRemoteDir();
    // The whole file; empty text on any failure. Base: empty.
    virtual std::string GetFile(const std::string& name);
    // FTP: uploads the data as the remote file. False for empty data, for
    // HTTP and when the upload fails.
    virtual bool PutFile(const std::string& data, const std::string& remoteName);
    // FTP: changes the remote current folder. False for HTTP and on failure.
    virtual bool SetRemoteDir(const std::string& directory);
    // Last modification (UTC) as days since 30 December 1899 with the time
    // as a fraction; base: 0.
    virtual double GetFileDate(const std::string& name);
    // Base: false.
    virtual bool RemoteFileExists(const std::string& name);

    // Called during GetFile and PutFile; none by default. It stays assigned
    // until the caller changes it. A transfer calls the copy taken when it
    // started: changing OnProgress from inside the callback takes effect
    // with the next transfer.
    TWebProgress OnProgress;

    // Called on the calling thread every kTransferTickMs while an operation
    // waits for its worker, between progress reports too; none by default.
    // A cancel set here ends the running transfer at once (any kind, also
    // an FTP download), as Cancelled. It stays assigned until the caller
    // changes it.
    TWebWaiting OnWaiting;

    // Asked with every look at a running download; while it answers true
    // the download reads nothing more (the connection's buffers fill and the
    // server waits), and it goes on from the same byte after. None by
    // default. It stays assigned until the caller changes it.
    TWebHold OnHold;

    // The whole file as GetFile gives it, with a download bound of
    // maxBytes instead of kMaxDownloadBytes: a longer announced length is
    // refused (TooLarge) before anything is kept, and nothing past it is
    // ever received. The bound is the download's own; later calls of
    // GetFile have kMaxDownloadBytes again.
    std::string GetFileAtMost(const std::string& name, std::uint32_t maxBytes);

    // True while an operation of this object runs (seen from inside its
    // callbacks); every operation called then fails at once.
    bool Busy() const { return busy_; }

    // Closes the connection and frees its transfer handle; the next
    // operation connects again. Does nothing while an operation runs.
    void Disconnect();

    // How the operation that ended last went (a call refused as Busy
    // counts). Its data is always empty: the body went to the caller.
    const DownloadResult& LastResult() const { return last_; }

    const std::string& Agent() const { return agent_; }
    bool FtpMode() const { return ftpMode_; }
    const std::string& Server() const { return server_; }
    const std::string& UserName() const { return userName_; }

    // This object's time limits (from DefaultWebTimeouts() at construction).
    const WebTimeouts& Timeouts() const { return timeouts_; }
    void SetTimeouts(const WebTimeouts& timeouts) { timeouts_ = timeouts; }

protected:
    // Marks the object busy for the length of one operation, on every way
    // out. An operation that finds it busy was called from inside the
    // callback of a running one: it must return its failure value without
    // touching the session.
    class Operation {
    public:
        explicit Operation(tAbstractWebAccess& owner) : owner_(owner), started_(!owner.busy_) {
            if (started_) owner_.busy_ = true;
        }
        ~Operation() {
            if (started_) owner_.busy_ = false;
        }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        // False when another operation of the object is running.
        bool Started() const { return started_; }

    private:
        tAbstractWebAccess& owner_;
        bool started_;
    };

    // Opens the session on first use and, in FTP mode, logs in to the
    // server. A session or login that failed is tried again on the next call.
    // Ok, or why it failed.
    DownloadResult Connect();

    // Runs one operation's requests on a worker thread and waits for it
    // through the platform, delivering progress reports to (a copy of)
    // OnProgress and calling (a copy of) OnWaiting meanwhile on the calling
    // thread. Busy when another operation runs; Cancelled when transfers are
    // stopped; otherwise Connect's failure or what work gives. An exception
    // of work reaches the caller.
    DownloadResult Transfer(const std::function<DownloadResult()>& work);

    // Keeps the result, without its body, as the last result; gives the body.
    std::string Keep(DownloadResult result);

    // Asks for the headers only (HEAD for HTTP, SIZE for FTP), never from a
    // cache. An HTTP server that answers HEAD with anything but 200, or
    // closes the connection without an answer, is asked again with a GET
    // that ends as soon as the headers of its answer are in (the body is
    // not read), so a server that refuses HEAD still gives sizes, dates and
    // existence. Both requests together have the total time limit. Ok when
    // an answer came, whatever its status; otherwise why none came.
    DownloadResult QueryHeaders(const std::string& url);

    // Downloads into a buffer that grows as the bytes arrive (never far
    // ahead of them, whatever length is announced) in pieces of at most
    // 1024 bytes, publishing the position after each (OnProgress shows it
    // through Transfer). With
    // stopOnCancel a cancel ends the transfer after the current piece. With
    // resume a transfer that ends short is asked for again by byte range as
    // the header describes. The data is the whole body or empty: empty on
    // any failure (no announced length, a length above the download bound, a
    // cancel, a transfer that ends short and, with resume, cannot be
    // completed, a transport error), each with its status. A whole body
    // whose HTTP status is not 200 is kept, with the status HttpError.
    DownloadResult Download(const DownloadRequest& request);

    // FTP: URL of an absolute remote path, and the absolute path of a name
    // relative to the remote folder.
    std::string FtpUrl(const std::string& absolutePath) const;
    std::string FtpPath(const std::string& name) const;

private:
    struct Session;
    // Runs FTP commands on the logged-in connection; the replies go to
    // lastReply. libcurl's code.
    int FtpCommands(const std::string& first, const std::string& second, std::string* lastReply);
    // Runs the request set up on the session's handle to its end and gives
    // libcurl's code; a stop ends it at once (CURLE_ABORTED_BY_CALLBACK).
    int Perform();

    std::string agent_;
    bool ftpMode_ = false;
    std::string server_;
    std::string userName_;
    std::string password_;
    WebTimeouts timeouts_;
    std::unique_ptr<Session> session_;  // created by Connect
    bool busy_ = false;                 // an operation is running (see Operation)
    std::uint32_t maxBytes_ = kMaxDownloadBytes;  // the running download's bound
    DownloadResult last_;               // how the last operation ended, without body
};

// HTTP(S): every location is requested as https://.
class thttpAccess : public tAbstractWebAccess {
public:
    using tAbstractWebAccess::tAbstractWebAccess;

    // Content-Length of a 200 response; 0 otherwise (also beyond
    // kMaxDownloadBytes, a file that could not be downloaded).
    std::int32_t GetFileSize(const std::string& name) override;
    // The body of exactly the announced length, with OnProgress as the
    // pieces of at most 1024 bytes arrive; a transfer that ends early is resumed by
    // byte range (see the top of this file). Empty without a Content-Length,
    // on a cancel, a short transfer that cannot be completed, an HTML
    // not-found page (checked over the whole body) or any error. The status
    // code of the first answer is not looked at.
    std::string GetFile(const std::string& name) override;
    // Last-Modified of a 200 response; 0 otherwise.
    double GetFileDate(const std::string& name) override;
    // True for a 200 response.
    bool RemoteFileExists(const std::string& name) override;
};

// FTP (passive mode, binary transfers). Names are relative to the remote
// folder unless they begin with "/".
class tftpAccess : public tAbstractWebAccess {
public:
    using tAbstractWebAccess::tAbstractWebAccess;

    // The file's size; -1 when it cannot be had (or is 2^31 or more).
    std::int32_t GetFileSize(const std::string& name) override;
    // The whole file with OnProgress as the pieces of at most 1024
    // bytes; a cancel does not stop an FTP download. Empty on failure.
    std::string GetFile(const std::string& name) override;
};

}  // namespace quilo

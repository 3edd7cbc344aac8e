// The pieces the files of the web transport share and the rest of the
// program does not see: the control of a running operation, which its
// worker thread and the calling thread share (WebOperation.cpp), the time
// limits of a request, the reasons an operation ends with (WebStatus.cpp),
// the options every request starts from and the session's libcurl handles
// (WebSession.cpp). Included by the transport's own files alone; the rest
// of the program includes net/WebAccess.h.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "net/WebAccess.h"

namespace quilo::webaccess {

// Pieces of every read and write, and what the progress callback sees.
inline constexpr std::size_t kPiece = 1024;

using Clock = std::chrono::steady_clock;

// A request of a time-limited download is started only with at least this
// much of the limit left.
inline constexpr long kLastRequestMinimumMs = 100;

// The end of a transfer's total time limit.
inline Clock::time_point DeadlineAfter(long seconds) { return Clock::now() + std::chrono::seconds(seconds); }

// Milliseconds left before the deadline: at least 1 while any time is left,
// 0 once it has passed (libcurl takes a timeout of 0 as none at all).
inline long MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<long>(left) : 0;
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
extern thread_local constinit TransferControl* tControl;

// Whether the operation of this worker is being stopped.
inline bool Stopping() { return tControl && tControl->stop; }

// On the worker: publishes the position reached and reads back what the
// calling thread decided (WebOperation.cpp).
bool ReportProgress(const std::string& name, std::uint32_t position, std::uint32_t total);

// A result that ends before any request: only its reason.
inline DownloadResult Because(WebStatus status) {
    DownloadResult r;
    r.status = status;
    return r;
}

// The reason behind a libcurl code of a request that failed (WebStatus.cpp).
WebStatus ReasonOf(CURLcode rc, CURL* curl);

// Every request starts from these settings (WebSession.cpp).
void CommonOptions(CURL* curl, const std::string& agent, const WebTimeouts& timeouts, bool ftp,
                   const std::string& user, const std::string& password);

// The folder of an FTP "257" reply (WebFtp.cpp).
bool ParsePwdReply(const std::string& replies, std::string& folder);

}  // namespace quilo::webaccess

namespace quilo {

// The libcurl handles of a transport object and the FTP login's state
// (opened by Connect, WebSession.cpp).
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

}  // namespace quilo

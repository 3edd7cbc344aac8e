// How an operation of the web transport runs: its requests on a worker
// thread of their own while the calling thread waits through the platform,
// the position handed over through an atomic word, the wake-ups, the
// callbacks' cancel and hold, and the stops (StopAllTransfers).
//
// The requests of an operation run on a worker thread, each through the
// session's multi handle (libcurl's multi interface, one transfer at a
// time) rather than curl_easy_perform: a stop from another thread wakes its
// wait for the network at once (curl_multi_wakeup) instead of at libcurl's
// next progress call, up to a second later.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "net/CurlLibrary.h"
#include "net/WebAccess.h"
#include "net/WebAccessInternal.h"
#include "platform/Platform.h"

namespace quilo {

namespace webaccess {

thread_local constinit TransferControl* tControl = nullptr;

namespace {

// Thrown inside a write or read callback when the progress callback on the
// calling thread threw: the transfer ends as Aborted.
struct ProgressCallbackFailed {};

// How often at most the worker wakes the calling thread for a new position;
// its own tick shows the position as well.
constexpr auto kReportWakeInterval = std::chrono::milliseconds(20);

}  // namespace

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

}  // namespace webaccess

using namespace webaccess;

namespace {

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

}  // namespace quilo

// How a download's worker and the calling thread meet, against a real local
// HTTPS server: the worker never waits for the calling thread, a hold stops
// it reading from the connection, a cancel ends it, the last position shown
// is the total, and a stop ends a transfer in every phase, the name lookup
// included (looked up here through a getaddrinfo of this test's own that
// holds one host name: libcurl, loaded on its own, finds this program's
// function first).
#include <dlfcn.h>
#include <netdb.h>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated now.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "MakerSite.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"

using namespace quilo;
using quilo::site::Fault;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kSlowName = "slow-lookup.invalid";

// The held lookup: it ends when released, or after a while on its own.
std::mutex gLookupLock;
std::condition_variable gLookupWake;
bool gLookupReleased = false;
std::atomic<int> gLookupsStarted{0};
std::atomic<int> gLookupsEnded{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                  const struct addrinfo* hints,
                                                                  struct addrinfo** res) {
    if (node && std::strcmp(node, kSlowName) == 0) {
        ++gLookupsStarted;
        std::unique_lock<std::mutex> hold(gLookupLock);
        gLookupWake.wait_for(hold, std::chrono::seconds(20), [] { return gLookupReleased; });
        ++gLookupsEnded;
        return EAI_NONAME;
    }
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, res);
}

namespace {


class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DefaultWebTimeouts();
        SetDefaultWebTimeouts({20, 30, 60});
        folder_ = platform_.Root() + "site";
    }
    void TearDown() override {
        AllowTransfers();
        SetDefaultWebTimeouts(saved_);
    }

    test::TestPlatform platform_;
    std::string folder_;
    WebTimeouts saved_;
};

enum class Course { Completes, PausedAndResumed, Cancelled };

const char* Name(Course c) {
    switch (c) {
        case Course::Completes: return "completes";
        case Course::PausedAndResumed: return "paused and resumed";
        case Course::Cancelled: return "cancelled";
    }
    return "?";
}

// Sizes x courses. A cancel comes with the first report, from a site that
// trickles (so there is a middle to cancel in); a hold from the first
// report for 0.9 s, then Resume. A file of unknown length is
// refused whatever the course.
TEST_F(HandOverTest, EverySizeCompletesHoldsAndCancels) {
    const struct {
        const char* what;
        std::size_t size;
        bool unknownLength;
    } sizes[] = {
        {"1 KiB", 1024, false},
        {"64 KiB", 64 * 1024, false},
        {"16 MiB", 16 * 1024 * 1024, false},
        {"unknown length", 64 * 1024, true},
    };
    for (const auto& z : sizes) {
        const std::string file = test::SampleBytes(z.size);
        platform_.WriteFile("site/exes/file.bin", file);
        for (const Course course : {Course::Completes, Course::PausedAndResumed, Course::Cancelled}) {
            SCOPED_TRACE(testing::Message() << z.what << ", " << Name(course));
            const Fault fault = z.unknownLength           ? Fault::NoContentLength
                                : course == Course::Cancelled ? Fault::Trickle
                                                              : Fault::None;
            test::MakerSite site(folder_, fault);
            thttpAccess web(site.Host(), "", "");
            int calls = 0;
            std::uint32_t last = 0;
            std::uint32_t lastTotal = 0;
            bool growing = true;
            // The hold: from the first report for 0.9 s. What the calling
            // thread sees from 300 ms into it (the piece under way is in by
            // then, however busy the machine) until its end.
            Clock::time_point heldSince{};
            std::uint32_t heldAt = 0;
            std::uint64_t sentAtHold = 0;
            std::uint64_t sentAtRelease = 0;
            bool movedWhileHeld = false;
            bool released = false;
            web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t total, bool& cancel) {
                growing = growing && position > last;
                last = position;
                lastTotal = total;
                if (++calls == 1) {
                    heldSince = Clock::now();
                    if (course == Course::Cancelled) cancel = true;
                }
            };
            if (course == Course::PausedAndResumed) {
                web.OnHold = [&] {
                    if (calls == 0 || released) return false;
                    const auto held = Clock::now() - heldSince;
                    if (held < std::chrono::milliseconds(300)) return true;
                    if (heldAt == 0) {
                        heldAt = last;
                        sentAtHold = site.Server().BodyBytesSent();
                    } else if (last != heldAt) {
                        movedWhileHeld = true;
                    }
                    if (held < std::chrono::milliseconds(900)) return true;
                    sentAtRelease = site.Server().BodyBytesSent();
                    released = true;
                    return false;
                };
            }
            const std::string got = web.GetFile(site.Host() + "/exes/file.bin");
            if (z.unknownLength) {
                EXPECT_EQ(got, "");
                EXPECT_EQ(web.LastResult().status, WebStatus::NoLength);
                EXPECT_EQ(calls, 0);
                continue;
            }
            ASSERT_GE(calls, 1);
            EXPECT_TRUE(growing);
            EXPECT_EQ(lastTotal, z.size);
            if (course == Course::Cancelled) {
                EXPECT_EQ(got, "");
                EXPECT_EQ(web.LastResult().status, WebStatus::Cancelled);
                EXPECT_LT(web.LastResult().received, z.size);
                continue;
            }
            EXPECT_TRUE(got == file) << "got " << got.size() << " bytes";
            EXPECT_EQ(web.LastResult().status, WebStatus::Ok);
            EXPECT_EQ(last, z.size);
            if (course == Course::PausedAndResumed && heldAt != 0 && heldAt < z.size) {
                // Held: nothing more was shown, and (for a file larger than
                // the connection's buffers) the server could hand over no
                // more than those take.
                EXPECT_FALSE(movedWhileHeld);
                if (z.size >= 16u * 1024 * 1024) {
                    EXPECT_LT(sentAtRelease - sentAtHold, std::uint64_t{z.size} / 2);
                }
            }
            // The largest file is still under way when the hold begins.
            if (course == Course::PausedAndResumed && z.size >= 16u * 1024 * 1024) {
                EXPECT_LT(heldAt, z.size);
            }
        }
    }
}

// The calling thread that does not come back to the transfer (a callback
// that blocks) does not hold the worker: the server hands over the whole
// file while the first report is still being shown.
TEST_F(HandOverTest, TheWorkerNeverWaitsForTheCallingThread) {
    const std::size_t size = 16 * 1024 * 1024;
    const std::string file = test::SampleBytes(size);
    platform_.WriteFile("site/exes/file.bin", file);
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    bool wholeFileSentDuringFirstReport = false;
    int calls = 0;
    std::uint32_t last = 0;
    web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t, bool&) {
        last = position;
        if (++calls != 1) return;
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until && site.Server().BodyBytesSent() < size)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        wholeFileSentDuringFirstReport = site.Server().BodyBytesSent() >= size;
    };
    const std::string got = web.GetFile(site.Host() + "/exes/file.bin");
    EXPECT_TRUE(wholeFileSentDuringFirstReport);
    EXPECT_TRUE(got == file) << "got " << got.size() << " bytes";
    EXPECT_EQ(last, size);
}

// A stop from another thread ends the transfer as a cancel in every phase,
// long before the phase would have ended by itself: a name lookup that
// takes 20 s, a server that takes the request and never answers, a body
// that stops, a download held by Pause.
TEST_F(HandOverTest, AStopEndsTheTransferInEveryPhase) {
    platform_.WriteFile("site/exes/file.bin", test::SampleBytes(16 * 1024 * 1024));
    const struct {
        const char* what;
        Fault fault;
        bool slowName;
        bool held;
    } phases[] = {
        {"name lookup", Fault::None, true, false},
        {"headers", Fault::Silent, false, false},
        {"body", Fault::Stall, false, false},
        {"held by Pause", Fault::None, false, true},
    };
    for (const auto& p : phases) {
        SCOPED_TRACE(p.what);
        test::MakerSite site(folder_, p.fault);
        const std::string host = p.slowName ? std::string(kSlowName) + ":" + std::to_string(site.Server().Port())
                                            : site.Host();
        thttpAccess web(host, "", "");
        std::atomic<int> reports{0};
        web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool&) { ++reports; };
        if (p.held) web.OnHold = [&] { return reports > 0; };
        const int lookupsBefore = gLookupsStarted;
        Clock::time_point stoppedAt{};
        std::thread stopper([&] {
            // The phase is reached: the lookup started, the request is in,
            // or the first bytes have come.
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < until) {
                const bool reached = p.slowName ? gLookupsStarted > lookupsBefore
                                     : p.held || p.fault == Fault::Stall ? reports > 0
                                                                         : !site.Requests().empty();
                if (reached) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stoppedAt = Clock::now();
            StopAllTransfers();
        });
        const std::string got = web.GetFile(host + "/exes/file.bin");
        const auto ended = Clock::now();
        stopper.join();
        if (p.slowName) {
            EXPECT_GT(gLookupsStarted, lookupsBefore);
        }
        EXPECT_EQ(got, "");
        EXPECT_EQ(web.LastResult().status, WebStatus::Cancelled);
        // Ended by the stop, not at the end of the phase (20 s or more).
        EXPECT_LT(ended - stoppedAt, std::chrono::seconds(3));
        AllowTransfers();
    }
    // The held lookup is let go and has ended before the test does, so no
    // thread of libcurl's is left running.
    {
        std::lock_guard<std::mutex> hold(gLookupLock);
        gLookupReleased = true;
    }
    gLookupWake.notify_all();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (gLookupsEnded < gLookupsStarted && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gLookupsEnded.load(), gLookupsStarted.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// A length the server announces is not memory taken up front: the body
// grows as the bytes come. Measured with the address sanitizer's count of
// allocated bytes at the first report of a download that announces 64 MiB.
TEST_F(HandOverTest, AnAnnouncedLengthTakesNoMemoryUpFront) {
#if defined(__SANITIZE_ADDRESS__)
    platform_.WriteFile("site/exes/file.bin", test::SampleBytes(64 * 1024 * 1024));
    test::MakerSite site(folder_, Fault::Trickle);
    thttpAccess web(site.Host(), "", "");
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
    std::size_t atFirstReport = 0;
    web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool& cancel) {
        if (atFirstReport == 0) atFirstReport = __sanitizer_get_current_allocated_bytes();
        cancel = true;
    };
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/file.bin"), "");
    ASSERT_GT(atFirstReport, 0u);
    EXPECT_LT(atFirstReport - std::min(atFirstReport, before), std::size_t{24} * 1024 * 1024);
#else
    GTEST_SKIP() << "needs the address sanitizer's allocation count";
#endif
}

}  // namespace

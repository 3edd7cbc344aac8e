// The transport's worker against a real local HTTPS server: callbacks run on
// the calling thread, a stop or a cancel while the server sends nothing ends
// a transfer as a cancel instead of at a time limit, a stop refuses later
// transfers, a failure on the worker reaches the caller, and each kind of
// download keeps to its own size bound.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"

using namespace quilo;
using quilo::site::Fault;

namespace {

class WebWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DefaultWebTimeouts();
        // Limits far beyond what any case here may take: a case that ends
        // by a limit instead of its stop or cancel shows as Stalled.
        SetDefaultWebTimeouts({20, 30, 60});
        folder_ = platform_.Root() + "site";
        body_ = std::string(5000, 'b');
        platform_.WriteFile("site/exes/setup.exe", body_);
    }
    void TearDown() override {
        AllowTransfers();
        SetDefaultWebTimeouts(saved_);
    }

    test::TestPlatform platform_;
    std::string folder_;
    std::string body_;
    WebTimeouts saved_;
};

// Once a transfer of this process runs, stops every one from another thread.
std::thread StopWhenRunning() {
    return std::thread([] {
        while (!TransferRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        StopAllTransfers();
    });
}

TEST_F(WebWorkerTest, AStopEndsWhatWaitsForASilentOrStalledServerAndRefusesLaterTransfers) {
    const struct {
        const char* what;
        Fault fault;
        bool query;  // a size query instead of a download
    } cases[] = {
        {"download from a silent server", Fault::Silent, false},
        {"size query to a silent server", Fault::Silent, true},
        {"download whose body stalls", Fault::Stall, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AllowTransfers();
        test::MakerSite site(folder_, c.fault);
        thttpAccess web(site.Host(), "", "");
        const std::string url = site.Host() + "/exes/setup.exe";
        std::thread stopper = StopWhenRunning();
        if (c.query)
            EXPECT_EQ(web.GetFileSize(url), 0);
        else
            EXPECT_EQ(web.GetFile(url), "");
        stopper.join();
        EXPECT_EQ(web.LastResult().status, WebStatus::Cancelled);
        EXPECT_FALSE(web.Busy());
        EXPECT_FALSE(TransferRunning());

        // Stopped: nothing more is sent, by this transport or a new one.
        const std::size_t requests = site.Requests().size();
        EXPECT_EQ(web.GetFile(url), "");
        EXPECT_EQ(web.LastResult().status, WebStatus::Cancelled);
        thttpAccess other(site.Host(), "", "");
        EXPECT_FALSE(other.RemoteFileExists(url));
        EXPECT_EQ(site.Requests().size(), requests);
    }
    // Allowed again, the same transport fetches the file.
    AllowTransfers();
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
}

// OnWaiting runs on the calling thread while the server sends nothing, like
// OnProgress for every piece; its cancel ends the download there and then.
TEST_F(WebWorkerTest, CallbacksRunOnTheCallingThreadAndOnWaitingCancelsAStalledDownload) {
    test::MakerSite site(folder_, Fault::Stall);
    thttpAccess web(site.Host(), "", "");
    const std::thread::id caller = std::this_thread::get_id();
    bool progressHere = true, waitingHere = true;
    std::uint32_t received = 0;
    int waits = 0;
    web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t, bool&) {
        progressHere = progressHere && std::this_thread::get_id() == caller;
        received = position;
    };
    web.OnWaiting = [&](bool& cancel) {
        waitingHere = waitingHere && std::this_thread::get_id() == caller;
        ++waits;
        // The first piece is in and nothing follows: the user cancels.
        cancel = received > 0;
    };
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), "");
    EXPECT_EQ(web.LastResult().status, WebStatus::Cancelled);
    EXPECT_EQ(web.LastResult().received, received);
    EXPECT_GT(received, 0u);
    EXPECT_GT(waits, 0);
    EXPECT_TRUE(progressHere);
    EXPECT_TRUE(waitingHere);
    // A cancelled download is never asked for again.
    int gets = 0;
    for (const auto& r : site.Requests()) gets += r.method == "GET" ? 1 : 0;
    EXPECT_EQ(gets, 1);
}

// What a transfer's work throws on the worker is thrown to the caller, as
// if the work had run on the caller's thread; the transport is free again.
class ThrowingAccess : public thttpAccess {
public:
    using thttpAccess::thttpAccess;
    DownloadResult Run() {
        return Transfer([]() -> DownloadResult { throw std::runtime_error("failed on the worker"); });
    }
};

TEST_F(WebWorkerTest, AnExceptionOnTheWorkerReachesTheCaller) {
    test::MakerSite site(folder_);
    ThrowingAccess web(site.Host(), "", "");
    try {
        web.Run();
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed on the worker");
    }
    EXPECT_FALSE(web.Busy());
    EXPECT_FALSE(TransferRunning());
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
}

// Each kind of download has its bound: a file announced longer is refused
// on its header, before any byte is kept, and the next download has the
// installer's bound again.
TEST_F(WebWorkerTest, EachDownloadKeepsToItsOwnBound) {
    platform_.WriteFile("site/exes/setup.exe.sig", std::string(kMaxSignatureBytes + 1, 's'));
    platform_.WriteFile("site/exes/small.sig", std::string(64, 's'));
    const struct {
        const char* what;
        Fault fault;
        const char* path;
        std::uint32_t bound;
        bool whole;
    } cases[] = {
        {"a signature one byte beyond its bound", Fault::None, "/exes/setup.exe.sig", kMaxSignatureBytes, false},
        {"a signature within its bound", Fault::None, "/exes/small.sig", kMaxSignatureBytes, true},
        {"a versions file announced as a gigabyte", Fault::HugeLength, "/exes/setup.exe", kMaxFormatFileBytes,
         false},
        {"an installer announced as a gigabyte", Fault::HugeLength, "/exes/setup.exe", kMaxDownloadBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MakerSite site(folder_, c.fault);
        thttpAccess web(site.Host(), "", "");
        int pieces = 0;
        web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool&) { ++pieces; };
        const std::string got = web.GetFileAtMost(site.Host() + c.path, c.bound);
        if (c.whole) {
            EXPECT_EQ(got, test::ReadFile(folder_ + c.path));
            EXPECT_EQ(web.LastResult().status, WebStatus::Ok);
        } else {
            EXPECT_EQ(got, "");
            EXPECT_EQ(web.LastResult().status, WebStatus::TooLarge);
            EXPECT_EQ(pieces, 0);
            EXPECT_EQ(web.LastResult().received, 0u);
        }
    }
    // The bound was the download's own.
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    EXPECT_EQ(web.GetFileAtMost(site.Host() + "/exes/setup.exe", 100), "");
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
}

}  // namespace

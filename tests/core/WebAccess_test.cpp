// The HTTPS transport against a real local HTTPS server (tools/site): bodies,
// sizes, dates and existence, progress and cancel, the faults of a real
// server, each of which must end as the operation's failure value, calls made
// from inside a running download's callback, and downloads resumed after a
// dropped connection.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MakerSite.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"

using namespace quilo;
using quilo::site::Fault;
namespace site = quilo::site;

namespace {


// The GET requests a site has served (size queries are HEAD requests).
std::vector<site::SeenRequest> Gets(const test::MakerSite& site) {
    std::vector<site::SeenRequest> gets;
    for (const auto& r : site.Requests())
        if (r.method == "GET") gets.push_back(r);
    return gets;
}

// N of a "bytes=N-" Range header; -1 for anything else.
long long RangeStart(const std::string& range) {
    const std::string prefix = "bytes=";
    if (range.rfind(prefix, 0) != 0 || range.size() < prefix.size() + 2 || range.back() != '-') return -1;
    const std::string digits = range.substr(prefix.size(), range.size() - prefix.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(digits);
}

struct ProgressCall {
    std::string name;
    std::uint32_t position, total;
};

class WebAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DefaultWebTimeouts();
        // A stalled transfer ends after two quiet seconds here.
        SetDefaultWebTimeouts({5, 2});
        folder_ = platform_.Root() + "site";
        body_ = test::SampleBytes(5000);
        platform_.WriteFile("site/exes/setup.exe", body_);
        platform_.WriteFile("site/exes/empty.dat", "");
    }
    void TearDown() override { SetDefaultWebTimeouts(saved_); }

    test::TestPlatform platform_;
    std::string folder_;
    std::string body_;
    WebTimeouts saved_;
};

}  // namespace

TEST(WebAccessTextTest, UrlFormDisplayNameAndErrorPages) {
    EXPECT_EQ(HttpsUrl("www.example.com/exes/mbvers.dat"), "https://www.example.com/exes/mbvers.dat");
    EXPECT_EQ(HttpsUrl("https://www.example.com/a"), "https://www.example.com/a");
    EXPECT_EQ(HttpsUrl("http://www.example.com/a"), "https://http://www.example.com/a");

    EXPECT_EQ(DownloadDisplayName("host/exes/setup.exe?x=1"), "setup.exe");
    EXPECT_EQ(DownloadDisplayName("https://host/exes/mbvers.dat"), "mbvers.dat");
    EXPECT_EQ(DownloadDisplayName("setup.exe"), "setup.exe");

    const struct {
        const char* text;
        bool page;
    } pages[] = {
        {"<!DOCTYPE html><title>404 Not Found</title>", true},
        {"<!doctype HTML>\n<h1>NOT FOUND</h1>", true},
        {"<!DOCTYPE html><h1>Welcome</h1>", false},
        {"<html><h1>Not Found</h1></html>", false},
        {"#MBV not found in the payload", false},
        {"", false},
    };
    for (const auto& p : pages) EXPECT_EQ(IsErrorPage(p.text), p.page) << p.text;
}

TEST_F(WebAccessTest, AgentIsTheExecutablesFileNameAndFtpModeFollowsTheUserName) {
    thttpAccess http("host/a", "", "");
    EXPECT_EQ(http.Agent(), "quilo.exe");
    EXPECT_FALSE(http.FtpMode());
    tftpAccess ftp("127.0.0.1", "user", "secret");
    EXPECT_TRUE(ftp.FtpMode());
}

TEST_F(WebAccessTest, GetFileReturnsTheWholeBodyWithOrWithoutScheme) {
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
    EXPECT_EQ(web.GetFile("https://" + site.Host() + "/exes/setup.exe"), body_);
    // The same session serves one request after another.
    EXPECT_EQ(web.GetFileSize(site.Host() + "/exes/setup.exe"), 5000);
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);

    const auto seen = site.Requests();
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& r : seen) {
        EXPECT_EQ(r.userAgent, "quilo.exe");
        EXPECT_EQ(r.path, "/exes/setup.exe");
    }
    EXPECT_EQ(seen[0].method, "GET");
    // Size queries reach the server, never a cache.
    EXPECT_EQ(seen[2].method, "HEAD");
    EXPECT_EQ(seen[2].cacheControl, "no-cache");
}

// The calling thread sees the position grow and always sees the end.
TEST_F(WebAccessTest, ProgressGrowsUpToExactlyTheTotal) {
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    std::vector<ProgressCall> calls;
    web.OnProgress = [&](const std::string& name, std::uint32_t pos, std::uint32_t total, bool&) {
        calls.push_back({name, pos, total});
    };
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe?x=1"), body_);

    ASSERT_FALSE(calls.empty());
    std::uint32_t previous = 0;
    for (const auto& c : calls) {
        EXPECT_EQ(c.name, "setup.exe");
        EXPECT_EQ(c.total, 5000u);
        EXPECT_GT(c.position, previous);
        previous = c.position;
    }
    EXPECT_EQ(calls.back().position, 5000u);
}

// A cancel set by the progress callback is read by the download at its next
// piece: a body that trickles in ends long before its end, is not asked for
// again and holds what had arrived.
TEST_F(WebAccessTest, CancelEndsTheDownloadAtItsNextPieceAndIsNeverRetried) {
    for (const int cancelAt : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "cancel at call " << cancelAt);
        test::MakerSite site(folder_, Fault::Trickle);
        thttpAccess web(site.Host(), "", "");
        int calls = 0;
        std::uint32_t last = 0;
        web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t, bool& cancel) {
            last = position;
            if (++calls == cancelAt) cancel = true;
        };
        EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), "");
        EXPECT_GE(calls, cancelAt);
        EXPECT_LT(last, 5000u);
        // A cancelled download is not asked for again.
        EXPECT_EQ(Gets(site).size(), 1u);
        EXPECT_EQ(web.LastResult().status, WebStatus::Cancelled);
        EXPECT_GE(web.LastResult().received, last);
        EXPECT_LT(web.LastResult().received, 5000u);
    }
}

TEST_F(WebAccessTest, ACallbackThatThrowsFailsTheDownloadOnly) {
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    web.OnProgress = [](const std::string&, std::uint32_t, std::uint32_t, bool&) {
        throw std::runtime_error("dialog gone");
    };
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), "");
    EXPECT_EQ(web.LastResult().status, WebStatus::Aborted);
    // The object is free again after the failed download.
    EXPECT_FALSE(web.Busy());
    web.OnProgress = nullptr;
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
    EXPECT_EQ(web.LastResult().status, WebStatus::Ok);
}

TEST_F(WebAccessTest, SizeDateAndExistenceOfPresentAndMissingFiles) {
    // 2 March 2021 10:30:00 UTC.
    const std::time_t stamp = 1614681000;
    struct utimbuf times {stamp, stamp};
    ASSERT_EQ(utime((folder_ + "/exes/setup.exe").c_str(), &times), 0);
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    const std::string present = site.Host() + "/exes/setup.exe";
    const std::string missing = site.Host() + "/exes/nothing.exe";

    EXPECT_EQ(web.GetFileSize(present), 5000);
    EXPECT_EQ(web.GetFileSize(missing), 0);
    EXPECT_EQ(web.GetFileSize(site.Host() + "/exes/empty.dat"), 0);
    EXPECT_TRUE(web.RemoteFileExists(present));
    EXPECT_FALSE(web.RemoteFileExists(missing));
    EXPECT_DOUBLE_EQ(web.GetFileDate(present), 44257.4375);  // days since 30 Dec 1899
    EXPECT_EQ(web.GetFileDate(missing), 0);
    // An empty body and the server's not-found page both give empty text.
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/empty.dat"), "");
    EXPECT_EQ(web.GetFile(missing), "");
}

// A server that refuses HEAD is asked again with a GET whose headers are
// read: sizes, dates and existence come out as from any other server.
TEST_F(WebAccessTest, AServerThatRefusesHeadStillGivesSizeDateAndExistence) {
    const std::time_t stamp = 1614681000;  // 2 March 2021 10:30:00 UTC
    struct utimbuf times {stamp, stamp};
    ASSERT_EQ(utime((folder_ + "/exes/setup.exe").c_str(), &times), 0);
    test::MakerSite site(folder_, Fault::NoHead);
    thttpAccess web(site.Host(), "", "");
    const std::string present = site.Host() + "/exes/setup.exe";
    const std::string missing = site.Host() + "/exes/nothing.exe";

    EXPECT_EQ(web.GetFileSize(present), 5000);
    EXPECT_TRUE(web.RemoteFileExists(present));
    EXPECT_DOUBLE_EQ(web.GetFileDate(present), 44257.4375);
    EXPECT_EQ(web.GetFileSize(missing), 0);
    EXPECT_FALSE(web.RemoteFileExists(missing));
    EXPECT_EQ(web.GetFileDate(missing), 0);
    // Each query: the refused HEAD, then the GET, both past any cache.
    const auto seen = site.Requests();
    ASSERT_EQ(seen.size(), 12u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].method, i % 2 == 0 ? "HEAD" : "GET") << i;
        EXPECT_EQ(seen[i].cacheControl, "no-cache") << i;
    }
    // The same session downloads the file afterwards.
    EXPECT_EQ(web.GetFile(present), body_);
}

// A server that trickles holds a transfer nothing on screen follows no longer
// than the total limit; a download with a progress callback (the upgrade's,
// with its window) is held only by the stall limit and completes.
TEST_F(WebAccessTest, ATransferWithoutAProgressCallbackHasATotalTimeLimit) {
    // About four seconds at the trickle's pace; the limit is one second.
    const std::string slow = test::SampleBytes(8 * 1024);
    platform_.WriteFile("site/exes/slow.dat", slow);
    SetDefaultWebTimeouts({5, 2, 1});
    test::MakerSite site(folder_, Fault::Trickle);
    const std::string url = site.Host() + "/exes/slow.dat";
    thttpAccess web(site.Host(), "", "");
    EXPECT_EQ(web.GetFile(url), "");
    EXPECT_EQ(web.LastResult().status, WebStatus::TimedOut);
    // No resume is asked for once the limit has passed.
    EXPECT_EQ(Gets(site).size(), 1u);

    std::uint32_t last = 0;
    web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t, bool&) { last = position; };
    EXPECT_TRUE(web.GetFile(url) == slow);
    EXPECT_EQ(last, slow.size());
}

// A server that drops every connection after a few bytes moves the download
// on with each request, but not for ever: it ends after the bounded number
// of requests.
TEST_F(WebAccessTest, ResumesAreBoundedInAll) {
    const std::string big(400 * 1024, 'b');
    platform_.WriteFile("site/exes/big.dat", big);
    test::MakerSite site(folder_, Fault::Crumbs);
    thttpAccess web(site.Host(), "", "");
    std::uint32_t last = 0;
    web.OnProgress = [&](const std::string&, std::uint32_t pos, std::uint32_t, bool&) { last = pos; };
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/big.dat"), "");
    EXPECT_EQ(Gets(site).size(), std::size_t(1 + kMaxResumeRequests));
    EXPECT_EQ(web.LastResult().status, WebStatus::ShortBody);
    EXPECT_EQ(web.LastResult().requests, 1 + kMaxResumeRequests);
    EXPECT_EQ(web.LastResult().received, last);
    EXPECT_GT(last, 4096u * kMaxResumeRequests) << "every request brought new bytes";
    // The same server with a small file: two requests make it whole.
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
}

// Every fault of a real server ends as the failure value of each operation.
TEST_F(WebAccessTest, ServerFaultsGiveTheFailureValues) {
    const struct {
        Fault fault;
        const char* what;
        std::int32_t size;  // what GetFileSize gives
        bool exists;        // what RemoteFileExists gives (status 200)
        std::size_t gets;   // GET requests of the download, resumes included
    } cases[] = {
        {Fault::NoContentLength, "no Content-Length", 0, true, 1},
        {Fault::NotFoundPage, "404 page", 0, false, 1},
        // Every resume of the second half is dropped at once: the download
        // gives up after the bounded number of tries without a new byte.
        {Fault::CutShort, "body cut short", 5000, true, 1 + kResumeAttemptsWithoutProgress},
        // The stall timeout ends the first request after its first bytes;
        // the resume request stalls too and ends the download.
        {Fault::Stall, "stalled body", 5000, true, 2},
        {Fault::RedirectToHttp, "redirect to http", 0, false, 1},
        {Fault::WrongNameCertificate, "certificate for another name", 0, false, 0},
        // Beyond the download bound a size cannot be had either.
        {Fault::HugeLength, "announced length beyond the bound", 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MakerSite site(folder_, c.fault);
        thttpAccess web(site.Host(), "", "");
        int progress = 0;
        web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool&) { ++progress; };
        const std::string url = site.Host() + "/exes/setup.exe";
        EXPECT_EQ(web.GetFile(url), "");
        // Refused on the header alone: nothing was received into a buffer.
        if (c.fault == Fault::HugeLength) {
            EXPECT_EQ(progress, 0);
        }
        const auto gets = Gets(site);
        EXPECT_EQ(gets.size(), c.gets);
        // Every resume asks for the rest from the byte the first request reached.
        for (std::size_t i = 1; i < gets.size(); ++i) {
            EXPECT_GT(RangeStart(gets[i].range), 0) << gets[i].range;
            EXPECT_EQ(gets[i].range, gets[1].range);
        }
        EXPECT_EQ(web.GetFileSize(url), c.size);
        EXPECT_EQ(web.RemoteFileExists(url), c.exists);
        if (c.fault == Fault::RedirectToHttp) {
            // The plain-http target was never asked: only the https request came.
            for (const auto& r : site.Requests()) EXPECT_EQ(r.path, "/exes/setup.exe");
        }
        if (c.fault == Fault::WrongNameCertificate) {
            EXPECT_TRUE(site.Requests().empty());
        }
    }
}

TEST_F(WebAccessTest, RedirectsToHttpsAreFollowed) {
    test::MakerSite site(folder_, Fault::RedirectToHttps);
    thttpAccess web(site.Host(), "", "");
    const std::string url = site.Host() + "/exes/setup.exe";
    EXPECT_EQ(web.GetFile(url), body_);
    EXPECT_EQ(web.GetFileSize(url), 5000);
    EXPECT_TRUE(web.RemoteFileExists(url));
}

TEST_F(WebAccessTest, AnUntrustedCertificateOrAnUnreachableServerFails) {
    test::MakerSite site(folder_);
    const std::string url = site.Host() + "/exes/setup.exe";
    {
        // Without the site's authority its certificate is not trusted.
        const std::string ca = std::getenv("QUILO_CA_FILE");
        unsetenv("QUILO_CA_FILE");
        thttpAccess web(site.Host(), "", "");
        EXPECT_EQ(web.GetFile(url), "");
        EXPECT_EQ(web.LastResult().status, WebStatus::TlsError);
        EXPECT_EQ(web.GetFileSize(url), 0);
        EXPECT_EQ(web.LastResult().status, WebStatus::TlsError);
        setenv("QUILO_CA_FILE", ca.c_str(), 1);
        // The same object trusts it once the variable names the authority.
        EXPECT_EQ(web.GetFile(url), body_);
    }
    const std::string host = site.Host();
    site.Server().Stop();
    thttpAccess web(host, "", "");
    EXPECT_EQ(web.GetFile(host + "/exes/setup.exe"), "");
    EXPECT_EQ(web.GetFileSize(host + "/exes/setup.exe"), 0);
    EXPECT_EQ(web.GetFileDate(host + "/exes/setup.exe"), 0);
    EXPECT_FALSE(web.RemoteFileExists(host + "/exes/setup.exe"));
}

TEST_F(WebAccessTest, FtpOperationsFailOnAnHttpTransport) {
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    EXPECT_FALSE(web.DeleteRemoteFile("exes/setup.exe"));
    EXPECT_EQ(web.LastResult().status, WebStatus::NotAllowed);
    EXPECT_FALSE(web.PutFile("data", "exes/new.dat"));
    EXPECT_EQ(web.LastResult().status, WebStatus::NotAllowed);
    EXPECT_FALSE(web.SetRemoteDir("exes"));
    EXPECT_EQ(web.LastResult().status, WebStatus::NotAllowed);
    EXPECT_EQ(web.GetRemoteDir(), "");
    EXPECT_EQ(web.LastResult().status, WebStatus::NotAllowed);
    EXPECT_TRUE(site.Requests().empty());
}

// A call made from inside the progress callback of a running download (the
// GUI's event loop runs there: the Settings menu, a second start-up check)
// fails at once with the operation's failure value, never reaches the server
// and leaves the download alone. The same call succeeds once it is over.
TEST_F(WebAccessTest, CallsFromInsideTheProgressCallbackFailAndLeaveTheDownloadAlone) {
    const std::string big = test::SampleBytes(3 * 1024 * 1024 + 123);
    platform_.WriteFile("site/exes/big.bin", big);
    test::MakerSite site(folder_);
    const std::string url = site.Host() + "/exes/big.bin";
    const std::string other = site.Host() + "/exes/setup.exe";
    const struct {
        const char* what;
        // Calls the operation and tells whether it gave its failure value.
        std::function<bool(thttpAccess&)> failed;
    } cases[] = {
        {"GetFile", [&](thttpAccess& w) { return w.GetFile(other).empty(); }},
        {"GetFileSize", [&](thttpAccess& w) { return w.GetFileSize(other) == 0; }},
        {"RemoteFileExists", [&](thttpAccess& w) { return !w.RemoteFileExists(other); }},
        {"GetFileDate", [&](thttpAccess& w) { return w.GetFileDate(other) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        thttpAccess web(site.Host(), "", "");
        const std::size_t before = site.Requests().size();
        int calls = 0;
        int nestedFailures = 0;
        int refusedAsBusy = 0;
        bool busyInside = true;
        std::uint32_t last = 0;
        web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t, bool&) {
            ++calls;
            last = position;
            busyInside = busyInside && web.Busy();
            nestedFailures += c.failed(web) ? 1 : 0;
            refusedAsBusy += web.LastResult().status == WebStatus::Busy ? 1 : 0;
        };
        EXPECT_FALSE(web.Busy());
        const std::string got = web.GetFile(url);
        EXPECT_TRUE(got == big) << "got " << got.size() << " bytes";
        ASSERT_GE(calls, 1);
        EXPECT_EQ(nestedFailures, calls);
        EXPECT_EQ(refusedAsBusy, calls);
        // The download's own result replaces the refused calls' when it ends.
        EXPECT_EQ(web.LastResult().status, WebStatus::Ok);
        EXPECT_EQ(web.LastResult().received, big.size());
        EXPECT_TRUE(busyInside);
        EXPECT_FALSE(web.Busy());
        EXPECT_EQ(last, big.size());
        // Only the download itself reached the server.
        EXPECT_EQ(site.Requests().size() - before, 1u);
        web.OnProgress = nullptr;
        EXPECT_FALSE(c.failed(web));
    }
}

// The upgrade clears OnProgress on every way out, also from inside the
// callback; the running download keeps calling the callback it started with
// (whose captures are still alive: AddressSanitizer would catch a callback
// that ran on after its own destruction) and the next one calls the new one.
TEST_F(WebAccessTest, TheProgressCallbackMayClearOrReplaceItselfWhileItRuns) {
    test::MakerSite site(folder_);
    const std::string url = site.Host() + "/exes/setup.exe";
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "cleared");
        thttpAccess web(site.Host(), "", "");
        int calls = 0;
        int newCalls = 0;
        std::size_t tagBytes = 0;
        web.OnProgress = [&web, &calls, &newCalls, &tagBytes, replace, tag = std::string(4096, 'q')](
                             const std::string&, std::uint32_t, std::uint32_t, bool&) {
            if (++calls == 1) {
                if (replace)
                    web.OnProgress = [&newCalls](const std::string&, std::uint32_t, std::uint32_t, bool&) {
                        ++newCalls;
                    };
                else
                    web.OnProgress = nullptr;
            }
            tagBytes += tag.size();
        };
        EXPECT_EQ(web.GetFile(url), body_);
        const int firstCalls = calls;
        EXPECT_GE(firstCalls, 1);
        EXPECT_EQ(tagBytes, static_cast<std::size_t>(firstCalls) * 4096);
        EXPECT_EQ(newCalls, 0);
        EXPECT_EQ(static_cast<bool>(web.OnProgress), replace);
        EXPECT_EQ(web.GetFile(url), body_);
        EXPECT_EQ(calls, firstCalls);
        EXPECT_EQ(newCalls >= 1, replace);
    }
}

// A connection dropped midway: the rest is asked for by byte range. A server
// that honours it continues the body, one that ignores it sends the whole
// file again and the download starts over; both give exactly the file.
TEST_F(WebAccessTest, ADroppedDownloadIsResumedAndGivesExactlyTheFile) {
    const std::string file = test::SampleBytes(300 * 1024 + 17);
    platform_.WriteFile("site/exes/big.bin", file);
    const struct {
        Fault fault;
        const char* what;
        bool startsOver;
    } cases[] = {
        {Fault::DropOnce, "the server honours the range", false},
        {Fault::DropOnceIgnoreRange, "the server ignores the range", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MakerSite site(folder_, c.fault);
        thttpAccess web(site.Host(), "", "");
        const std::string url = site.Host() + "/exes/big.bin";
        // As the upgrade does: the size first, then the download.
        EXPECT_EQ(web.GetFileSize(url), static_cast<std::int32_t>(file.size()));
        std::vector<std::uint32_t> positions;
        web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t total, bool&) {
            positions.push_back(position);
            EXPECT_EQ(total, file.size());
        };
        const std::string got = web.GetFile(url);
        EXPECT_TRUE(got == file) << "got " << got.size() << " bytes";
        EXPECT_EQ(web.LastResult().status, WebStatus::Ok);
        EXPECT_EQ(web.LastResult().requests, 2);

        const auto gets = Gets(site);
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_EQ(gets[0].range, "");
        const long long from = RangeStart(gets[1].range);
        EXPECT_GT(from, 0) << gets[1].range;
        EXPECT_LT(from, static_cast<long long>(file.size()));
        // Positions grow; a start over can show as the one step back (the
        // calling thread may also see only a later position), never more.
        ASSERT_FALSE(positions.empty());
        int stepsBack = 0;
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (positions[i] <= positions[i - 1]) ++stepsBack;
        EXPECT_LE(stepsBack, c.startsOver ? 1 : 0);
        EXPECT_EQ(positions.back(), file.size());
    }
}

// A resume answer that does not fit what was announced ends the download;
// the error-page check covers the whole body, not each answer alone.
TEST_F(WebAccessTest, AResumeThatDoesNotFitTheFirstAnswerFails) {
    const std::string file = test::SampleBytes(300 * 1024 + 17);
    // The doctype lies in the first half, the words in the second.
    const std::string page = "<!DOCTYPE html>\n" + std::string(200000, ' ') + "<h1>Not Found</h1>\n";
    const struct {
        Fault fault;
        const char* what;
        const std::string* content;
        bool grows;  // the file grows once the download has begun
        WebStatus reason;
    } cases[] = {
        {Fault::DropOnce, "206 with another total", &file, true, WebStatus::BadResume},
        {Fault::DropOnceIgnoreRange, "200 with another length", &file, true, WebStatus::BadResume},
        {Fault::DropOnce, "a not-found page in two parts", &page, false, WebStatus::ErrorPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform_.WriteFile("site/exes/big.bin", *c.content);
        test::MakerSite site(folder_, c.fault);
        // Grown between the cut answer and the request that resumes it.
        if (c.grows)
            site.Server().SetAfterDrop(
                [&](const std::string&) { platform_.WriteFile("site/exes/big.bin", *c.content + "more"); });
        thttpAccess web(site.Host(), "", "");
        EXPECT_EQ(web.GetFile(site.Host() + "/exes/big.bin"), "");
        EXPECT_EQ(web.LastResult().status, c.reason);
        const auto gets = Gets(site);
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_GT(RangeStart(gets[1].range), 0) << gets[1].range;
    }
}

// The user holds the download paused longer than the server waits for a
// reader: the download stops reading, the server drops the connection, and
// after Resume the download resumes from the byte reached and gives exactly
// the file. The hold comes with the first report, while the receive buffers
// are still small (they grow to megabytes once reading is under way, and
// would hold the whole file), so the server is held up at once; it gives up
// after two or three of its half-second send timeouts. The site sends at
// 4 MiB/s, so the file takes the better part of a second and the first
// report comes long before its end however busy the machine.
TEST_F(WebAccessTest, APauseLongerThanTheServersWriteTimeoutIsSurvived) {
    const std::string big = test::SampleBytes(3 * 1024 * 1024 + 123);
    platform_.WriteFile("site/exes/big.bin", big);
    test::MakerSite site(folder_, Fault::None, std::chrono::milliseconds(500), 4 * 1024 * 1024);
    thttpAccess web(site.Host(), "", "");
    int calls = 0;
    std::uint32_t last = 0;
    bool growing = true;
    std::chrono::steady_clock::time_point heldSince{};
    web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t, bool&) {
        growing = growing && position > last;
        last = position;
        if (++calls == 1) heldSince = std::chrono::steady_clock::now();
    };
    web.OnHold = [&] {
        return calls > 0 && std::chrono::steady_clock::now() - heldSince < std::chrono::seconds(3);
    };
    const std::string got = web.GetFile(site.Host() + "/exes/big.bin");
    EXPECT_TRUE(got == big) << "got " << got.size() << " bytes";
    EXPECT_TRUE(growing);
    EXPECT_EQ(last, big.size());
    // The server dropped the paused connection: the rest came by range
    // requests, each from further on.
    const auto gets = Gets(site);
    ASSERT_GE(gets.size(), 2u);
    long long previous = 0;
    for (std::size_t i = 1; i < gets.size(); ++i) {
        const long long from = RangeStart(gets[i].range);
        EXPECT_GT(from, previous) << gets[i].range;
        previous = from;
    }
}

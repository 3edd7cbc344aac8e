// The HTTPS transport against a real local HTTPS server (tools/site): bodies,
// sizes, dates and existence, progress and cancel, and the faults of a real
// server, each of which must end as the operation's failure value.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"

using namespace quilo;
using quilo::site::Fault;

namespace {

// Every byte value, in a length that is no multiple of 1024.
std::string Sample(std::size_t n) {
    std::string s(n, '\0');
    // For example, i = 7 gives 7 * 131 + 1 = 918, and 918 & 0xFF = 150; a length of 5000 leaves a
    // last piece of 904 bytes.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

// Each call records the arguments passed to OnProgress, so the tests can check names, positions
// and totals afterwards.
struct ProgressCall {
    std::string name;
    std::uint32_t position, total;
};

class WebAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The timeouts are process-wide, so TearDown restores the values saved here.
        saved_ = DefaultWebTimeouts();
        // A stalled transfer ends after two quiet seconds here.
        SetDefaultWebTimeouts({5, 2});
        folder_ = platform_.Root() + "site";
        body_ = Sample(5000);
        // These paths are relative to the platform root, which places both files inside folder_,
        // the folder the site serves.
        platform_.WriteFile("site/exes/setup.exe", body_);
        // A zero-length file checks that an empty body is not mistaken for a failure by the size
        // and existence queries.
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

    // The name is the last path segment with any query string removed; text with no slash is
    // returned as it is.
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
    // Going by these cases, text counts as an error page only when it starts with an HTML doctype
    // in any letter case and also says "not found" in any case.
    for (const auto& p : pages) EXPECT_EQ(IsErrorPage(p.text), p.page) << p.text;
}

TEST_F(WebAccessTest, AgentIsTheExecutablesFileNameAndFtpModeFollowsTheUserName) {
    thttpAccess http("host/a", "", "");
    // The agent is the executable's file name, which the server sees in every request.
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
    // Four calls produce exactly four requests, so no call retries or adds requests of its own.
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

TEST_F(WebAccessTest, ProgressReportsEveryPieceUpToExactlyTheTotal) {
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    std::vector<ProgressCall> calls;
    web.OnProgress = [&](const std::string& name, std::uint32_t pos, std::uint32_t total, bool&) {
        calls.push_back({name, pos, total});
    };
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe?x=1"), body_);

    ASSERT_EQ(calls.size(), 5u);  // 4 x 1024 + 904
    std::uint32_t previous = 0;
    for (const auto& c : calls) {
        EXPECT_EQ(c.name, "setup.exe");
        EXPECT_EQ(c.total, 5000u);
        // Positions strictly increase, and each step is at most 1024 bytes.
        EXPECT_GT(c.position, previous);
        EXPECT_LE(c.position - previous, 1024u);
        previous = c.position;
    }
    EXPECT_EQ(calls.back().position, 5000u);
}

TEST_F(WebAccessTest, CancelEndsTheDownloadAfterTheCurrentPiece) {
    test::MakerSite site(folder_);
    // The download is cancelled at the first piece and again, in a fresh session, at the third.
    for (int cancelAt : {1, 3}) {
        thttpAccess web(site.Host(), "", "");
        int calls = 0;
        web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool& cancel) {
            if (++calls == cancelAt) cancel = true;
        };
        // A cancelled download returns empty text, never a partial body.
        EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), "") << cancelAt;
        // The callback is not called again after it sets cancel.
        EXPECT_EQ(calls, cancelAt);
    }
}

TEST_F(WebAccessTest, ACallbackThatThrowsFailsTheDownloadOnly) {
    test::MakerSite site(folder_);
    thttpAccess web(site.Host(), "", "");
    web.OnProgress = [](const std::string&, std::uint32_t, std::uint32_t, bool&) {
        throw std::runtime_error("dialog gone");
    };
    // The callback's exception is caught inside GetFile and becomes the empty failure value.
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), "");
    web.OnProgress = nullptr;
    // Once the callback is removed, the same object downloads normally again.
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/setup.exe"), body_);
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
    // A missing file and an empty one both give size 0; RemoteFileExists is what tells them apart.
    EXPECT_EQ(web.GetFileSize(missing), 0);
    EXPECT_EQ(web.GetFileSize(site.Host() + "/exes/empty.dat"), 0);
    EXPECT_TRUE(web.RemoteFileExists(present));
    EXPECT_FALSE(web.RemoteFileExists(missing));
    // 10:30 is 10.5 / 24 = 0.4375 of a day, added to the 44257 whole days.
    EXPECT_DOUBLE_EQ(web.GetFileDate(present), 44257.4375);  // days since 30 Dec 1899
    EXPECT_EQ(web.GetFileDate(missing), 0);
    // An empty body and the server's not-found page both give empty text.
    EXPECT_EQ(web.GetFile(site.Host() + "/exes/empty.dat"), "");
    EXPECT_EQ(web.GetFile(missing), "");
}

// Every fault of a real server ends as the failure value of each operation.
TEST_F(WebAccessTest, ServerFaultsGiveTheFailureValues) {
    const struct {
        Fault fault;
        const char* what;
        std::int32_t size;  // what GetFileSize gives
        bool exists;        // what RemoteFileExists gives (status 200)
    } cases[] = {
        {Fault::NoContentLength, "no Content-Length", 0, true},
        {Fault::NotFoundPage, "404 page", 0, false},
        {Fault::CutShort, "body cut short", 5000, true},
        {Fault::Stall, "stalled body", 5000, true},
        {Fault::RedirectToHttp, "redirect to http", 0, false},
        {Fault::WrongNameCertificate, "certificate for another name", 0, false},
        // Beyond the download bound a size cannot be had either.
        {Fault::HugeLength, "announced length beyond the bound", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each fault gets a fresh server and session, so no case affects the next.
        test::MakerSite site(folder_, c.fault);
        thttpAccess web(site.Host(), "", "");
        int progress = 0;
        web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool&) { ++progress; };
        const std::string url = site.Host() + "/exes/setup.exe";
        // Every fault makes GetFile return empty text.
        EXPECT_EQ(web.GetFile(url), "");
        // Refused on the header alone: nothing was received into a buffer.
        if (c.fault == Fault::HugeLength) {
            EXPECT_EQ(progress, 0);
        }
        // The size comes from the HEAD headers, so body faults (cut short, stalled) still report
        // the announced 5000.
        EXPECT_EQ(web.GetFileSize(url), c.size);
        EXPECT_EQ(web.RemoteFileExists(url), c.exists);
        if (c.fault == Fault::RedirectToHttp) {
            // The plain-http target was never asked: only the https request came.
            for (const auto& r : site.Requests()) EXPECT_EQ(r.path, "/exes/setup.exe");
        }
        if (c.fault == Fault::WrongNameCertificate) {
            // The certificate is refused during the handshake, before any request reaches the
            // server.
            EXPECT_TRUE(site.Requests().empty());
        }
    }
}

TEST_F(WebAccessTest, RedirectsToHttpsAreFollowed) {
    test::MakerSite site(folder_, Fault::RedirectToHttps);
    thttpAccess web(site.Host(), "", "");
    const std::string url = site.Host() + "/exes/setup.exe";
    // A redirect to an https target is followed by all three operations.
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
        // Removing the variable leaves the session without the site's authority, so its
        // certificate is not trusted.
        unsetenv("QUILO_CA_FILE");
        thttpAccess web(site.Host(), "", "");
        EXPECT_EQ(web.GetFile(url), "");
        EXPECT_EQ(web.GetFileSize(url), 0);
        setenv("QUILO_CA_FILE", ca.c_str(), 1);
        // The same object trusts it once the variable names the authority.
        EXPECT_EQ(web.GetFile(url), body_);
    }
    const std::string host = site.Host();
    // With the server stopped, each of the four operations must return its failure value.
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
    EXPECT_FALSE(web.PutFile("data", "exes/new.dat"));
    EXPECT_FALSE(web.SetRemoteDir("exes"));
    EXPECT_EQ(web.GetRemoteDir(), "");
    // The FTP calls return false or empty text without sending any request to the server.
    EXPECT_TRUE(site.Requests().empty());
}

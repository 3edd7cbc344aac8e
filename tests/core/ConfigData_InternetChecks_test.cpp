// The Internet checks of the configuration store against a real local HTTPS
// maker site: the upgrade window, reuse of the versions service, what stays
// when the data is invalid, automatic checks off, and forced reloads. The
// site counts the downloads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MakerSite.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "net/WebAccess.h"
#include "support/uLogging.h"
#include "versions/Inflate.h"
#include "versions/mbVers.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

using test::ClosedLocalHost;

std::string VersionsFile(const std::string& text) { return test::CompressedVersionsFile(text); }

// The log entries without their nesting.
std::vector<std::string> LogTexts(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& e : test::LogEntries(path)) texts.push_back(test::WithoutNesting(e));
    return texts;
}

// A versions file listing this program between lowest and newest.
std::string Listing(const std::string& lowest, const std::string& newest) {
    return VersionsFile("[upgrades=exes]\r\nqvmenu=1.0.0.0,9.0.0.0,x,qv.exe\r\nquilo=" + lowest + "," + newest +
                        ",x,quilosetup.exe\r\n[r]\r\n[alerts=msgs]\r\n[end]\r\n");
}

// The lines the checks themselves write.
std::vector<std::string> CheckLines(const std::vector<std::string>& log) {
    static const char* const prefixes[] = {"InternetChecks", "mbVers.done", "mbvers.alert", "mbvers.upgrade"};
    std::vector<std::string> lines;
    for (const std::string& e : log)
        for (const char* p : prefixes)
            if (e.rfind(p, 0) == 0) lines.push_back(e);
    return lines;
}

class InternetChecksTest : public ::testing::Test {
protected:
    InternetChecksTest() {
        saved_ = DefaultWebTimeouts();
        SetDefaultWebTimeouts({5, 2});
        platform.SetLocal({2026, 12, 13, 10, 0, 0, 0});
        platform.version = "3.55.1.22";
        fs::create_directories(platform.Root() + "docs/marrowby");
        Serve(Listing("3.50.0.0", "3.56.0.1"));
    }
    ~InternetChecksTest() override {
        if (ConfigData) FreeConfig();
        ResetLogging();
        SetDefaultWebTimeouts(saved_);
    }

    void Serve(const std::string& file) { platform.WriteFile("site/exes/mbvers.dat", file); }
    // Starts a run of the program: logging and the store.
    tConfigData& Start() {
        ResetLogging();
        CreateConfig(platform.exePath);
        seen_ = LogTexts(LogPath()).size();
        return *ConfigData;
    }
    std::string LogPath() const { return platform.Root() + "qv/quilo.log"; }
    // The log entries written since the last call (or since the start).
    std::vector<std::string> NewLog() {
        std::vector<std::string> all = LogTexts(LogPath());
        std::vector<std::string> fresh(all.begin() + std::ptrdiff_t(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return fresh;
    }
    int Downloads() const {
        int n = 0;
        for (const auto& r : site.Requests()) n += r.method == "GET" && r.path == "/exes/mbvers.dat";
        return n;
    }
    void SetModified(const std::string& path, int y, int m, int d, int hour) {
        using namespace std::chrono;
        sys_days day = year_month_day{year{y}, month{unsigned(m)}, std::chrono::day{unsigned(d)}};
        fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(day + hours(hour))));
    }

    test::TestPlatform platform;
    test::MakerSite site{platform.Root() + "site"};
    const std::string copy = platform.Root() + "docs/marrowby/mbvers.dat";

private:
    WebTimeouts saved_;
    std::size_t seen_ = 0;
};

TEST_F(InternetChecksTest, TheUpgradeWindowIsHalfOpen) {
    struct Case {
        const char* running;
        const char* lowest;
        const char* newest;
        std::string upgrade;
        const char* logged;
    } cases[] = {
        {"3.55.1.22", "3.50.0.0", "3.56.0.1", "3.56.0.1", "Available"},
        {"3.50.0.0", "3.50.0.0", "3.56.0.1", "3.56.0.1", "Available"},
        {"3.56.0.1", "3.50.0.0", "3.56.0.1", "", "No"},
        {"3.57.0.0", "3.50.0.0", "3.56.0.1", "", "No"},
        {"3.49.9.9", "3.50.0.0", "3.56.0.1", "", "No"},
        // Compared as version numbers, not as texts.
        {"3.9.0.0", "3.8.0.0", "3.10.0.0", "3.10.0.0", "Available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        platform.version = c.running;
        Serve(Listing(c.lowest, c.newest));
        fs::remove(copy);
        tConfigData& config = Start();
        EXPECT_FALSE(config.VersionsValid());
        EXPECT_TRUE(config.InternetChecks());
        EXPECT_TRUE(config.VersionsValid());
        EXPECT_EQ(config.FUpgradeVersion, c.upgrade);
        EXPECT_EQ(config.FNewestVersion, c.newest);
        EXPECT_FALSE(config.FMessageAvailable);
        const std::vector<std::string> expected = {
            "InternetChecks-mbVers.create",
            "mbVers.done [Accessed]",
            "mbvers.alert.available: No",
            std::string("mbvers.upgrade: ") + c.logged,
            "InternetChecks.done: True",
        };
        EXPECT_EQ(CheckLines(NewLog()), expected);
        FreeConfig();
    }
}

// A versions file stored as text (size field 0), byte for byte as given.
std::string StoredVersionsFile(const std::string& text) { return "#MBV00000000" + text; }

TEST_F(InternetChecksTest, DamagedNumbersInTheDataSkipTheirEntryAndTheChecksGoOn) {
    // Alert records and upgrade entries whose numbers do not fit: each is
    // skipped, the other records are still looked at and the upgrade check
    // still runs.
    const std::string good = "Good=12/1/2026,30,T,,,";
    struct Case {
        const char* name;
        std::string file;
        bool message;
        std::string upgrade;
        std::string newest;
    } cases[] = {
        // Found by fuzzing: 99 bytes, a start date with leading zeros.
        {"leading zeros, found file",
         StoredVersionsFile("[upgrades=exes]\nquilo=1,2,3,4\n[r]\n[alerts=a]\n"
                            "x=0000000000000000001/1/2026,1,t,,,\n[end]\n"),
         false, "", "2"},
        {"leading zeros in the month",
         VersionsFile("[upgrades=exes]\r\nquilo=3.50.0.0,3.56.0.1,x,q.exe\r\n[r]\r\n[alerts=msgs]\r\n"
                      "x=0000000000000000012/1/2026,30,T,,,\r\n" + good + "\r\n[end]\r\n"),
         true, "3.56.0.1", "3.56.0.1"},
        {"leading zeros in the year",
         VersionsFile("[upgrades=exes]\r\nquilo=3.50.0.0,3.56.0.1,x,q.exe\r\n[r]\r\n[alerts=msgs]\r\n"
                      "x=12/1/00000000000000002026,30,T,,,\r\n" + good + "\r\n[end]\r\n"),
         true, "3.56.0.1", "3.56.0.1"},
        {"too many digits in the days",
         VersionsFile("[upgrades=exes]\r\nquilo=3.50.0.0,3.56.0.1,x,q.exe\r\n[r]\r\n[alerts=msgs]\r\n"
                      "x=12/1/2026,0000000000000000000030,T,,,\r\n" + good + "\r\n[end]\r\n"),
         true, "3.56.0.1", "3.56.0.1"},
        {"a newest version beyond the version numbers",
         VersionsFile("[upgrades=exes]\r\nquilo=3.50.0.0,2147483648,x,q.exe\r\n[r]\r\n[alerts=msgs]\r\n" +
                      good + "\r\n[end]\r\n"),
         true, "", ""},
        {"a lowest version beyond the version numbers",
         VersionsFile("[upgrades=exes]\r\nquilo=2147483648.0.0.0,3.56.0.1,x,q.exe\r\n[r]\r\n"
                      "[alerts=msgs]\r\n" + good + "\r\n[end]\r\n"),
         true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.file);
        fs::remove(copy);
        tConfigData& config = Start();
        bool valid = false;
        EXPECT_NO_THROW(valid = config.InternetChecks());
        EXPECT_TRUE(valid);
        EXPECT_EQ(config.FMessageAvailable, c.message);
        EXPECT_EQ(config.FUpgradeVersion, c.upgrade);
        EXPECT_EQ(config.FNewestVersion, c.newest);
        const std::vector<std::string> lines = CheckLines(NewLog());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "InternetChecks.done: True");
        FreeConfig();
    }
}

TEST_F(InternetChecksTest, ASecondCheckReusesTheServiceWithoutADownload) {
    tConfigData& config = Start();
    ASSERT_TRUE(config.InternetChecks());
    ASSERT_EQ(Downloads(), 1);
    const TmbVers* service = config.FVersions.get();
    NewLog();
    Serve(Listing("3.50.0.0", "3.58.0.0"));
    EXPECT_TRUE(config.InternetChecks());
    EXPECT_EQ(Downloads(), 1);
    EXPECT_EQ(config.FVersions.get(), service);
    EXPECT_EQ(config.FUpgradeVersion, "3.56.0.1") << "the data held is evaluated again";
    EXPECT_EQ(CheckLines(NewLog()),
              (std::vector<std::string>{"mbvers.alert.available: No", "mbvers.upgrade: Available",
                                        "InternetChecks.done: True"}));
}

TEST_F(InternetChecksTest, WithoutAnEntryForThisProgramTheNewestVersionStays) {
    tConfigData& config = Start();
    ASSERT_TRUE(config.InternetChecks());
    ASSERT_EQ(config.FUpgradeVersion, "3.56.0.1");
    Serve(VersionsFile("[upgrades=exes]\r\nqvmenu=1.0.0.0,9.0.0.0,x,qv.exe\r\n[r]\r\n[alerts=msgs]\r\n[end]\r\n"));
    config.ReloadVersions();
    NewLog();
    EXPECT_TRUE(config.InternetChecks());
    EXPECT_EQ(config.FUpgradeVersion, "");
    EXPECT_EQ(config.FNewestVersion, "3.56.0.1");
    EXPECT_EQ(CheckLines(NewLog()),
              (std::vector<std::string>{"mbvers.alert.available: No", "InternetChecks.done: True"}));
}

TEST_F(InternetChecksTest, InvalidDataKeepsTheResultsOfTheLastGoodCheck) {
    tConfigData& config = Start();
    ASSERT_TRUE(config.InternetChecks());
    // Three sections only: the file unpacks but is not valid.
    Serve(VersionsFile("[upgrades=exes]\r\nquilo=3.50.0.0,3.58.0.0,x,a.exe\r\n[r]\r\n[alerts=msgs]\r\n"));
    config.ReloadVersions();
    NewLog();
    EXPECT_FALSE(config.InternetChecks());
    EXPECT_FALSE(config.VersionsValid());
    EXPECT_EQ(config.FUpgradeVersion, "3.56.0.1");
    EXPECT_EQ(config.FNewestVersion, "3.56.0.1");
    EXPECT_EQ(CheckLines(NewLog()), std::vector<std::string>{"InternetChecks.done: False"});
}

TEST_F(InternetChecksTest, NoServerAndNoCopy) {
    const ClosedLocalHost down;
    ::setenv("QUILO_MAKER_HOST", down.Host().c_str(), 1);
    tConfigData& config = Start();
    EXPECT_FALSE(config.InternetChecks());
    ASSERT_NE(config.FVersions, nullptr);
    EXPECT_FALSE(config.VersionsValid());
    EXPECT_EQ(config.FUpgradeVersion, "");
    EXPECT_EQ(config.FNewestVersion, "");
    EXPECT_FALSE(config.FMessageAvailable);
    EXPECT_EQ(CheckLines(NewLog()),
              (std::vector<std::string>{"InternetChecks-mbVers.create", "mbVers.done [No Access]",
                                        "InternetChecks.done: False"}));
}

TEST_F(InternetChecksTest, StartupChecksFollowTheAutomaticChecksSetting) {
    platform.WriteFile(platform.Root() + "qv/quilo.ini", "[quilo]\r\ncheckinternet=0\r\n");
    tConfigData& config = Start();
    config.StartupChecks();
    EXPECT_EQ(config.FVersions, nullptr);
    EXPECT_TRUE(NewLog().empty());
    EXPECT_EQ(Downloads(), 0);

    config.SetCheckInternet(true);
    config.StartupChecks();
    EXPECT_TRUE(config.VersionsValid());
    EXPECT_EQ(config.FUpgradeVersion, "3.56.0.1");
    EXPECT_EQ(Downloads(), 1);
}

TEST_F(InternetChecksTest, ReloadAsTheFirstCheckWithYesterdaysCopyDownloadsTwice) {
    platform.WriteFile(copy, "stale bytes");
    SetModified(copy, 2026, 12, 12, 9);
    tConfigData& config = Start();
    config.ReloadVersions();
    EXPECT_EQ(Downloads(), 2);
    EXPECT_TRUE(config.VersionsValid());
    EXPECT_EQ(CheckLines(NewLog()),
              (std::vector<std::string>{"InternetChecks-mbVers.create", "mbVers.done [Accessed]",
                                        "mbvers.alert.available: No", "mbvers.upgrade: Available",
                                        "InternetChecks.done: True"}));
    // With the service in place a reload is one download.
    config.ReloadVersions();
    EXPECT_EQ(Downloads(), 3);
}

// A payload that does not inflate raises "Error" to the caller and leaves no
// service; the next check tries to create it again.
// A damaged download is neither used nor kept: the check finds no data, and
// a reload downloads the repaired file. A copy damaged on disk still raises
// the decompression error to the caller, which leaves no service behind; once
// that copy is from an earlier day, the next check downloads the file again.
TEST_F(InternetChecksTest, ABrokenDownloadIsNotKeptAndABrokenCopyReachesTheCaller) {
    std::string broken = Listing("3.50.0.0", "3.56.0.1");
    broken.resize(broken.size() - 4);
    Serve(broken);
    tConfigData& config = Start();
    EXPECT_FALSE(config.InternetChecks());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(config.FUpgradeVersion.empty());

    Serve(Listing("3.50.0.0", "3.56.0.1"));
    config.ReloadVersions();
    EXPECT_TRUE(config.InternetChecks());
    EXPECT_EQ(config.FUpgradeVersion, "3.56.0.1");
    EXPECT_EQ(Downloads(), 2);
    FreeConfig();

    // The copy loses its last bytes on disk; being today's, it is read
    // without a download.
    std::string damaged = test::ReadFile(copy);
    damaged.resize(damaged.size() - 4);
    platform.WriteFile("docs/marrowby/mbvers.dat", damaged);
    SetModified(copy, 2026, 12, 13, 9);
    tConfigData& again = Start();
    EXPECT_THROW(again.InternetChecks(), DecompressionError);
    EXPECT_EQ(again.FVersions, nullptr);
    EXPECT_EQ(Downloads(), 2);

    SetModified(copy, 2026, 12, 12, 9);
    NewLog();
    EXPECT_TRUE(again.InternetChecks());
    EXPECT_EQ(again.FUpgradeVersion, "3.56.0.1");
    EXPECT_EQ(Downloads(), 3);
    EXPECT_EQ(CheckLines(NewLog()).front(), "InternetChecks-mbVers.create");
}

// A versions file stored as text listing this program between lowest and
// newest, with enough other entries (about 4 KiB) that a server trickling it
// at 2 KB a second outlasts the total time limit of the test below.
std::string PaddedListing(const std::string& lowest, const std::string& newest) {
    std::string text = "[upgrades=exes]\r\nquilo=" + lowest + "," + newest + ",x,quilosetup.exe\r\n";
    for (int i = 0; i < 80; ++i)
        text += "tool" + std::to_string(i) + "=1.0.0.0,9.0.0.0,x,tool" + std::to_string(i) + ".exe\r\n";
    return StoredVersionsFile(text + "[r]\r\n[alerts=msgs]\r\n[end]\r\n");
}

// A server behaviour met by the checks, and why the transport gave up.
struct ServerBehaviour {
    const char* name;
    site::Fault fault;
    bool refused;      // nothing listens at the maker's address
    WebStatus reason;  // the transport's reason for the failed download
    bool rejected;     // a body came, and the versions service would not use it
};

const ServerBehaviour kServerBehaviours[] = {
    {"Refused", site::Fault::None, true, WebStatus::Unreachable, false},
    {"NoLength", site::Fault::NoContentLength, false, WebStatus::NoLength, false},
    {"NotFoundWithDoctype", site::Fault::NotFoundPage, false, WebStatus::ErrorPage, false},
    {"NotFoundWithoutDoctype", site::Fault::NotFoundPlainPage, false, WebStatus::HttpError, true},
    {"BadGateway", site::Fault::BadGatewayPage, false, WebStatus::HttpError, true},
    {"ShortBody", site::Fault::CutShort, false, WebStatus::ShortBody, false},
    // No progress window follows the versions file: a server that stops or
    // crawls holds the check no longer than the total limit.
    {"Stall", site::Fault::Stall, false, WebStatus::TimedOut, false},
    {"Trickle", site::Fault::Trickle, false, WebStatus::TimedOut, false},
    {"RedirectToHttp", site::Fault::RedirectToHttp, false, WebStatus::Redirected, false},
    {"WrongCertificateName", site::Fault::WrongNameCertificate, false, WebStatus::TlsError, false},
    {"HugeLength", site::Fault::HugeLength, false, WebStatus::TooLarge, false},
};

class InternetChecksServerFaultTest : public InternetChecksTest,
                                      public ::testing::WithParamInterface<ServerBehaviour> {};

// The start-up check with yesterday's copy and then the menu's forced
// reload, against a server that fails: both go on with the copy, which stays
// byte for byte as it was and keeps its date, so the next load tries again.
TEST_P(InternetChecksServerFaultTest, TheChecksGoOnWithTheDiskCopyAndLeaveItIntact) {
    const ServerBehaviour& b = GetParam();
    // The total limit (1 s) lies below the stall limit (2 s): no check waits
    // on a silent server for longer than that.
    SetDefaultWebTimeouts({5, 2, 1});
    // A good day: the copy is downloaded and saved; it dates from yesterday.
    Serve(PaddedListing("3.50.0.0", "3.56.0.1"));
    Start();
    ASSERT_TRUE(ConfigData->InternetChecks());
    FreeConfig();
    SetModified(copy, 2026, 12, 12, 9);
    const std::string before = test::ReadFile(copy);
    const auto modified = fs::last_write_time(copy);
    ASSERT_FALSE(before.empty());

    // What the site would give today if it worked.
    Serve(PaddedListing("3.50.0.0", "3.58.0.0"));
    std::optional<test::MakerSite> wrongName;
    if (b.fault == site::Fault::WrongNameCertificate)
        wrongName.emplace(platform.Root() + "site", b.fault);  // names itself as the maker's host
    else
        site.SetFault(b.fault);
    std::optional<ClosedLocalHost> down;
    if (b.refused) {
        down.emplace();
        ::setenv("QUILO_MAKER_HOST", down->Host().c_str(), 1);
    }

    tConfigData& config = Start();
    const std::vector<std::string> notUsed = {
        "Mbvers.Download not used: it does not begin with the header of a versions file"};
    auto check = [&](const char* which) {
        SCOPED_TRACE(which);
        EXPECT_TRUE(config.InternetChecks());
        EXPECT_EQ(config.FUpgradeVersion, "3.56.0.1") << "the copy's data";
        ASSERT_NE(config.FVersions, nullptr);
        EXPECT_EQ(config.FVersions->FWeb->LastResult().status, b.reason);
        EXPECT_TRUE(test::ReadFile(copy) == before) << "the copy changed";
        EXPECT_EQ(fs::last_write_time(copy), modified);
        std::vector<std::string> restored, rejected, saved;
        for (const std::string& e : NewLog()) {
            if (e.rfind("DownloadVerionsFile.", 0) == 0) restored.push_back(e);
            if (e.rfind("Mbvers.Download not used: ", 0) == 0) rejected.push_back(e);
            if (e.rfind("Mbvers.SaveToDisk", 0) == 0) saved.push_back(e);
        }
        EXPECT_EQ(restored, std::vector<std::string>{"DownloadVerionsFile.Download file restored"});
        EXPECT_EQ(rejected, b.rejected ? notUsed : std::vector<std::string>{});
        EXPECT_TRUE(saved.empty());
    };
    check("start-up check");
    config.ReloadVersions();
    check("forced reload");
}

INSTANTIATE_TEST_SUITE_P(Table, InternetChecksServerFaultTest, ::testing::ValuesIn(kServerBehaviours),
                         [](const ::testing::TestParamInfo<ServerBehaviour>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quilo

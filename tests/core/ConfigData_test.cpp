// The configuration store: what a run records at start and at exit, the
// timer delay and Internet check settings, and the maker's host.
#include "config/ConfigData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "TestPlatform.h"
#include "config/MakerSite.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "tips/WebWinManager.h"

namespace {

using quilo::ConfigData;
using quilo::IniFile;
using quilo::test::ReadFile;
using quilo::test::TestPlatform;

// Fourteen entries between semicolons, matching nr_tips=14 in every expected file; a start writes
// tip_index=14, and the first NextTipFile after it yields tip0001.
const std::string kTipList =
    ";tip0001.htm;tip0002.htm;tip0003.htm;tip0004.htm;tip0005.htm;tip0006.htm;tip0007.htm;"
    "tip0008.htm;tip0009.htm;tip0010.htm;tip0011.htm;tip0012.htm;tip0013.htm;welcome.mht;";

// Each test plays whole runs of the program against one quilo.ini under platform.Root() and checks
// the file between runs.
class ConfigDataTest : public ::testing::Test {
protected:
    // The maker host variable is cleared so the URL comes from the ini or the built-in host; some
    // tests set it, and TearDown clears it again.
    void SetUp() override {
        ::unsetenv("QUILO_MAKER_HOST");
        quilo::ResetLogging();
        platform.SetLocal({2026, 12, 13, 10, 0, 0, 0});
    }
    void TearDown() override {
        if (ConfigData) quilo::FreeConfig();
        quilo::ResetLogging();
        ::unsetenv("QUILO_MAKER_HOST");
    }

    // One run of the program: start, what the test does meanwhile, exit.
    template <typename F>
    void Run(F during) {
        // One program run: start, the test's callback while the configuration is live, then exit,
        // which writes the exit keys; afterwards the global pointer must be null again.
        quilo::ResetLogging();
        quilo::CreateConfig(platform.exePath);
        ASSERT_NE(ConfigData, nullptr);
        during(*ConfigData);
        quilo::FreeConfig();
        EXPECT_EQ(ConfigData, nullptr);
    }
    void Run() {
        Run([](quilo::tConfigData&) {});
    }
    // Returns "<absent>" for a missing key, so a test can tell a missing key from an empty value.
    std::string Key(const std::string& section, const std::string& key) {
        return IniFile(ini).ReadString(section, key, "<absent>");
    }

    TestPlatform platform;
    // Initialized after platform, which is declared first, because it calls platform.Root().
    std::string ini = platform.Root() + "qv/quilo.ini";
};

// A first run, with no lastversion stored, counts as just updated: lastversion and the tips are
// written at start, timerdelay and lastrundate only at exit, and installed is not written.
TEST_F(ConfigDataTest, FirstRunRecordsVersionAndExitKeys) {
    Run([&](quilo::tConfigData& c) {
        EXPECT_TRUE(c.FJustUpdated);
        EXPECT_EQ(c.FileName(), ini);
        EXPECT_EQ(c.FExeFolder, platform.Root() + "qv/");
        EXPECT_FALSE(c.ValueExists("quilo", "installed"));
        EXPECT_EQ(ReadFile(ini), "[quilo]\r\nlastversion=3.56.0.4\r\n"
                                 "[tips]\r\nnr_tips=14\r\ntip_index=14\r\ntiplist=" + kTipList + "\r\n");
        EXPECT_FALSE(c.FMessageAvailable);
        EXPECT_TRUE(c.FUpgradeVersion.empty());
        EXPECT_TRUE(c.FNewestVersion.empty());
        EXPECT_EQ(c.FVersions, nullptr);
    });
    // 13 December 2026 is day 46369 counted from 30 December 1899.
    EXPECT_EQ(ReadFile(ini), "[quilo]\r\nlastversion=3.56.0.4\r\ntimerdelay=10\r\nlastrundate=46369\r\n"
                             "[tips]\r\nnr_tips=14\r\ntip_index=14\r\ntiplist=" + kTipList + "\r\n");
}

TEST_F(ConfigDataTest, SecondRunRewritesInstalledWithTheLocalDate) {
    Run();
    // Late evening in UTC is already the next day locally.
    platform.utcOffsetMinutes = 120;
    // With a 120-minute offset, 23:00 UTC on 31 December is 01:00 local on 1 January 2027, so
    // installed reads 1/1/2027 (month/day/year) and lastrundate is 46369 + 19 = 46388.
    platform.SetUtc({2026, 12, 31, 23, 0, 0, 0});
    Run([](quilo::tConfigData& c) { EXPECT_FALSE(c.FJustUpdated); });
    EXPECT_EQ(ReadFile(ini), "[quilo]\r\nlastversion=3.56.0.4\r\ntimerdelay=10\r\nlastrundate=46388\r\n"
                             "installed=1/1/2027\r\n"
                             "[tips]\r\nnr_tips=14\r\ntip_index=14\r\ntiplist=" + kTipList + "\r\n");
}

// The stored version is compared as text: a space, a change of case or a leading zero each counts
// as an update, and lastversion is always rewritten to the running version.
TEST_F(ConfigDataTest, LastVersionComparedExactly) {
    struct Case {
        std::string stored, running;
        bool justUpdated;
    } cases[] = {
        {"3.56.0.4", "3.56.0.4", false},
        {"3.56.0.3", "3.56.0.4", true},
        {"3.56. 0.4", "3.56.0.4", true},
        {"3.56.0.4-beta", "3.56.0.4-Beta", true},
        {"03.56.0.4", "3.56.0.4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored + " / " + c.running);
        platform.WriteFile(ini, "[quilo]\r\nlastversion=" + c.stored + "\r\n");
        platform.version = c.running;
        Run([&](quilo::tConfigData& data) { EXPECT_EQ(data.FJustUpdated, c.justUpdated); });
        EXPECT_EQ(Key("quilo", "lastversion"), c.running);
    }
}

// The key is read as seconds and returned in milliseconds: 30 gives 30000; 31 reads as the default
// 10000 and is rewritten as 10; unparsable text reads the default but stays in the file; 0x10
// reads as 16000; zero and -5 pass through, and the lowest int comes back as INT_MIN.
TEST_F(ConfigDataTest, TimerDelay) {
    struct Case {
        const char* stored;  // null: no key
        int ms;
        const char* afterRun;
    } cases[] = {
        {nullptr, 10000, "10"}, {"30", 30000, "30"},  {"31", 10000, "10"},
        {"abc", 10000, "abc"},  {"0", 0, "0"},        {"-5", -5000, "-5"},
        {"0x10", 16000, "0x10"}, {"-2147483648", INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        platform.WriteFile(ini, c.stored ? std::string("[quilo]\r\ntimerdelay=") + c.stored + "\r\n" : "");
        Run([&](quilo::tConfigData& data) { EXPECT_EQ(data.GetTimerDelay(), c.ms); });
        EXPECT_EQ(Key("quilo", "timerdelay"), c.afterRun);
    }
}

// Only "0" turns the checks off; a missing key or any other stored text reads as on. The setter
// stores 0 or 1, and the value carries into the next run.
TEST_F(ConfigDataTest, CheckInternet) {
    struct Case {
        const char* stored;
        bool expected;
    } cases[] = {{nullptr, true}, {"0", false}, {"2", true}, {"1", true}, {"abc", true}, {"-1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        platform.WriteFile(ini, c.stored ? std::string("[quilo]\r\ncheckinternet=") + c.stored + "\r\n" : "");
        Run([&](quilo::tConfigData& data) { EXPECT_EQ(data.GetCheckInternet(), c.expected); });
    }
    Run([](quilo::tConfigData& data) { data.SetCheckInternet(false); });
    EXPECT_EQ(Key("quilo", "checkinternet"), "0");
    Run([](quilo::tConfigData& data) {
        EXPECT_FALSE(data.GetCheckInternet());
        data.SetCheckInternet(true);
    });
    EXPECT_EQ(Key("quilo", "checkinternet"), "1");
}

// With no key the size reads as empty; the value set during the run is in the file after exit.
TEST_F(ConfigDataTest, DosboxSize) {
    Run([](quilo::tConfigData& data) {
        EXPECT_EQ(data.GetDosboxSize(), "");
        data.SetDosboxSize("1280x960");
        EXPECT_EQ(data.GetDosboxSize(), "1280x960");
    });
    EXPECT_EQ(Key("quilo", "dosboxsize"), "1280x960");
}

TEST_F(ConfigDataTest, TipsGoThroughTheStoreAndRecordTheirPosition) {
    Run([&](quilo::tConfigData& data) {
        ASSERT_NE(data.FTips, nullptr);
        EXPECT_EQ(data.NextTipFile(), platform.Root() + "qv/tips/tip0001.htm");
        EXPECT_EQ(data.NextTipFile(), platform.Root() + "qv/tips/tip0002.htm");
        EXPECT_EQ(data.PrevTipFile(), platform.Root() + "qv/tips/tip0001.htm");
        // Stepping back and forward again ends on tip0002, index 1 in the list, which is the
        // position the exit writes.
        EXPECT_EQ(data.NextTipFile(), platform.Root() + "qv/tips/tip0002.htm");
    });
    // The manager's destructor wrote while ConfigData still held the store.
    EXPECT_EQ(Key("tips", "tip_index"), "1");
}

// A start records "installed" and the tips' state, an exit the tips'
// position and "lastrundate": each as one write of the file.
TEST_F(ConfigDataTest, StartAndExitRecordsReachTheFileAsOneWriteEach) {
    // This first run moves tip_index away from 14, so the next start's rewrite back to 14 can be
    // seen.
    Run([](quilo::tConfigData& data) { data.NextTipFile(); });
    platform.SetLocal({2026, 12, 14, 9, 0, 0, 0});
    platform.replaced.clear();
    quilo::ResetLogging();
    quilo::CreateConfig(platform.exePath);
    // platform.replaced lists each file that was replaced; a single ini entry means installed and
    // the tips state arrived in one write.
    EXPECT_EQ(platform.replaced, std::vector<std::string>{ini});
    EXPECT_EQ(Key("quilo", "installed"), "12/14/2026");
    EXPECT_EQ(Key("tips", "tip_index"), "14");
    ConfigData->NextTipFile();
    ConfigData->NextTipFile();
    platform.replaced.clear();
    quilo::FreeConfig();
    // The exit likewise writes tip_index 1 (two steps on from 14) and lastrundate 46370, for 14
    // December, in a single replacement.
    EXPECT_EQ(platform.replaced, std::vector<std::string>{ini});
    EXPECT_EQ(Key("tips", "tip_index"), "1");
    EXPECT_EQ(Key("quilo", "lastrundate"), "46370");
}

// A non-empty QUILO_MAKER_HOST wins over the makerhost key; an empty variable falls back to the
// key, and an empty key falls back to the built-in host; the URL is the host followed by
// /exes/mbvers.dat.
TEST_F(ConfigDataTest, VersionsUrlFollowsTheMakerHost) {
    struct Case {
        const char* what;
        const char* env;         // null: unset
        const char* configured;  // null: no key
        std::string url;
    } cases[] = {
        {"built in", nullptr, nullptr, "www.marrowby.com/exes/mbvers.dat"},
        {"configured", nullptr, "127.0.0.1:8443", "127.0.0.1:8443/exes/mbvers.dat"},
        {"empty key", nullptr, "", "www.marrowby.com/exes/mbvers.dat"},
        {"environment wins", "localhost:9443", "127.0.0.1:8443", "localhost:9443/exes/mbvers.dat"},
        {"empty environment", "", "127.0.0.1:8443", "127.0.0.1:8443/exes/mbvers.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.env) ::setenv("QUILO_MAKER_HOST", c.env, 1);
        else ::unsetenv("QUILO_MAKER_HOST");
        platform.WriteFile(ini, c.configured ? std::string("[quilo]\r\nmakerhost=") + c.configured + "\r\n" : "");
        Run([&](quilo::tConfigData& data) { EXPECT_EQ(data.FVersionsUrl, c.url); });
        // The key is read only: a run never writes it.
        EXPECT_EQ(Key("quilo", "makerhost"), c.configured ? c.configured : "<absent>");
    }
}

// The file's bytes are kept as they were and a fresh [quilo] section is appended after them, so
// neither timerdelay=99 nor checkinternet=0 is taken as a setting; unlike a first run on an empty
// file, installed is written here too.
TEST_F(ConfigDataTest, GarbageFileKeepsItsBytesAndReadsDefaults) {
    static constexpr char kBytes[] = "\x01\x02\0\xff timerdelay=99\r\n\x80\x81=\x82\r\n";
    const std::string garbage =
        std::string(kBytes, sizeof kBytes - 1) + "checkinternet=0\r\n; [quilo]\r\n\r\n";
    platform.WriteFile(ini, garbage);
    Run([](quilo::tConfigData& data) {
        EXPECT_TRUE(data.FJustUpdated);
        EXPECT_EQ(data.GetTimerDelay(), 10000);
        EXPECT_TRUE(data.GetCheckInternet());
        EXPECT_EQ(data.GetDosboxSize(), "");
    });
    std::string after = ReadFile(ini);
    EXPECT_EQ(after.substr(0, garbage.size()), garbage);
    EXPECT_EQ(after.substr(garbage.size()),
              "[quilo]\r\ninstalled=12/13/2026\r\nlastversion=3.56.0.4\r\ntimerdelay=10\r\n"
              "lastrundate=46369\r\n"
              "[tips]\r\nnr_tips=14\r\ntip_index=14\r\ntiplist=" + kTipList + "\r\n");
}

// With the executable under programFiles, CreateConfig throws AssertionError before the store
// exists, so ConfigData stays null and no ini is created beside it.
TEST_F(ConfigDataTest, BadLogLocationStopsBeforeTheStore) {
    platform.exePath = platform.programFiles + "/quilo/quilo.exe";
    EXPECT_THROW(quilo::CreateConfig(platform.exePath), quilo::AssertionError);
    EXPECT_EQ(ConfigData, nullptr);
    EXPECT_FALSE(quilo::FileExists(platform.programFiles + "/quilo/quilo.ini"));
}

}  // namespace

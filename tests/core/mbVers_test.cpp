// The versions service against a real local HTTPS maker site: the shared
// folder, the once-a-day download, the scrambled disk copy, the fall-back to
// it when the server fails, forced loads, and the log of all that.
#include "versions/mbVers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "MakerSite.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "versions/Inflate.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

using site::Fault;
using test::ClosedLocalHost;

std::string VersionsFile(const std::string& text) { return test::CompressedVersionsFile(text); }
std::vector<std::string> LogTexts(const std::string& path) { return test::LogEntries(path); }

std::string Text(const std::string& newest) {
    return "[upgrades=exes]\r\nquilo=3.50.0.0," + newest + ",x,quilosetup.exe\r\n[r]\r\n[alerts=msgs]\r\n[end]\r\n";
}

std::string Scrambled(std::string bytes) {
    ScrambleAdd(CacheKey(), reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return bytes;
}

// The log entries that start with the given text (nesting ignored).
std::vector<std::string> Entries(const std::vector<std::string>& log, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& e : log) {
        const std::string text = test::WithoutNesting(e);
        if (text.rfind(start, 0) == 0) found.push_back(text);
    }
    return found;
}

class VersionsAcquisitionTest : public ::testing::Test {
protected:
    VersionsAcquisitionTest() {
        saved_ = DefaultWebTimeouts();
        SetDefaultWebTimeouts({5, 2});
        ResetLogging();
        platform.SetLocal({2026, 12, 13, 10, 0, 0, 0});
        InitLogging("", true, false);
        fs::create_directories(shared);
        platform.WriteFile("site/exes/mbvers.dat", VersionsFile(Text("3.56.0.1")));
    }
    ~VersionsAcquisitionTest() override {
        ResetLogging();
        SetDefaultWebTimeouts(saved_);
    }

    std::vector<std::string> Log() const { return LogTexts(platform.Root() + "qv/quilo.log"); }
    // Log entries written from now on.
    std::vector<std::string> NewLog() {
        std::vector<std::string> all = Log();
        std::vector<std::string> fresh(all.begin() + std::ptrdiff_t(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return fresh;
    }
    int Downloads() const {
        int n = 0;
        for (const auto& r : site.Requests()) n += r.method == "GET" && r.path == "/exes/mbvers.dat";
        return n;
    }
    // Sets a file's modification time to a local moment of the test clock.
    void SetModified(const std::string& path, const DateTime& local) {
        using namespace std::chrono;
        sys_days d = year_month_day{year{local.year}, month{unsigned(local.month)}, day{unsigned(local.day)}};
        auto utc = system_clock::time_point(d + hours(local.hour) + minutes(local.minute) -
                                            minutes(platform.utcOffsetMinutes));
        fs::last_write_time(path, file_clock::from_sys(utc));
    }
    void WriteCopy(const std::string& raw, const DateTime& modified) {
        platform.WriteFile(copy, Scrambled(raw));
        SetModified(copy, modified);
    }
    std::unique_ptr<TmbVers> Open(const std::string& at = "") {
        return std::make_unique<TmbVers>(at.empty() ? location : at, "", "");
    }

    test::TestPlatform platform;
    test::MakerSite site{platform.Root() + "site"};
    const std::string shared = platform.Root() + "docs/marrowby/";
    const std::string copy = shared + "mbvers.dat";
    const std::string location = site.Host() + "/exes/mbvers.dat";
    // A server that is down, held for the test's life.
    ClosedLocalHost closed;
    const std::string down = closed.Host() + "/exes/mbvers.dat";
    const DateTime today{2026, 12, 13, 8, 0, 0, 0};
    const DateTime yesterday{2026, 12, 12, 23, 0, 0, 0};

private:
    WebTimeouts saved_;
    std::size_t seen_ = 0;
};

TEST_F(VersionsAcquisitionTest, TodaysCopyIsUsedWithoutADownload) {
    WriteCopy(VersionsFile(Text("3.57.0.0")), today);
    NewLog();
    auto vers = Open();
    EXPECT_EQ(Downloads(), 0);
    EXPECT_TRUE(vers->FValid);
    EXPECT_EQ(vers->GetField(vers->FindKey("quilo"), 2), "3.57.0.0");
    EXPECT_FALSE(vers->FStale);
    EXPECT_EQ(vers->FFileDate.day, 13);
    EXPECT_EQ(vers->FFileDate.hour, 8);
    const std::vector<std::string> expected = {
        "Mbversion opening",
        "--InitSharedDir: Shared=<{Docs}/marrowby/>",
        "--InstallerUpdateRunParms=</dir=\"" + platform.Root() + "qv/\">",
        "--fwww is open",
        "--fWWW = <T><" + site.Host() + "><>",
        "--LoadFromDisk: Success",
        "--DownloadVerionsFile.Disk File found={Docs}/marrowby/mbvers.dat.",
        "--LoadFile: decompress",
        "--InitializeData.done: [UG:56, BS:0, FZ:13]",
        "--LoadFile.InitializeData",
        "Mbvers is open.",
    };
    EXPECT_EQ(NewLog(), expected);
}

TEST_F(VersionsAcquisitionTest, ServiceFieldsAfterConstruction) {
    WriteCopy(VersionsFile(Text("3.57.0.0")), today);
    auto vers = Open();
    EXPECT_EQ(vers->FUrl, location);
    EXPECT_EQ(vers->FHost, site.Host());
    EXPECT_TRUE(vers->FHttpMode);
    EXPECT_FALSE(vers->FFtpMode);
    EXPECT_EQ(vers->FUrlSuffix, "");
    EXPECT_EQ(vers->FSharedDir, shared);
    EXPECT_EQ(vers->FCacheFile, copy);
    EXPECT_EQ(vers->FSharedIni, shared + "MBCommon.ini");
    EXPECT_EQ(vers->FCacheKey, CacheKey());
    EXPECT_EQ(vers->FCacheKey.size(), 25u);
    EXPECT_EQ(vers->FAlertIndex, -1);
    EXPECT_EQ(vers->FAlertCount, 0);
    ASSERT_NE(vers->FWeb, nullptr);
    EXPECT_EQ(vers->FWeb->Server(), location);
    EXPECT_FALSE(vers->FWeb->FtpMode());
}

// With a password the service talks FTP: the server is the location up to
// its first "?", the rest is the file. Nothing here gives one, but the class
// keeps the mode.
TEST_F(VersionsAcquisitionTest, PasswordMeansFtpMode) {
    const std::string server = closed.Host();
    NewLog();
    TmbVers vers(server + "?exes/mbvers.dat", "maker", "secret");
    EXPECT_TRUE(vers.FFtpMode);
    EXPECT_FALSE(vers.FHttpMode);
    EXPECT_EQ(vers.FFtpServer, server);
    EXPECT_EQ(vers.FUrl, "exes/mbvers.dat");
    EXPECT_EQ(vers.FUser, "maker");
    EXPECT_EQ(vers.FPassword, "secret");
    EXPECT_EQ(vers.FHost, "");
    ASSERT_NE(vers.FWeb, nullptr);
    EXPECT_TRUE(vers.FWeb->FtpMode());
    EXPECT_EQ(vers.FWeb->Server(), server);
    EXPECT_FALSE(vers.FValid);
    EXPECT_EQ(Entries(NewLog(), "fWWW"), std::vector<std::string>{"fWWW = <F><><>"});
}

TEST_F(VersionsAcquisitionTest, YesterdaysCopyIsReplacedByADownload) {
    const std::string served = VersionsFile(Text("3.56.0.1"));
    WriteCopy(VersionsFile(Text("3.55.0.0")), yesterday);
    NewLog();
    auto vers = Open();
    EXPECT_EQ(Downloads(), 1);
    EXPECT_TRUE(vers->FValid);
    EXPECT_EQ(vers->GetField(vers->FindKey("quilo"), 2), "3.56.0.1");
    // The copy holds the downloaded bytes scrambled; unscrambled with the
    // same key they are the file as served.
    std::string onDisk = test::ReadFile(copy);
    EXPECT_EQ(onDisk, Scrambled(served));
    ScrambleSub(vers->FCacheKey, reinterpret_cast<unsigned char*>(onDisk.data()), onDisk.size());
    EXPECT_EQ(onDisk, served);
    // The data is dated by the download.
    EXPECT_EQ(vers->FFileDate.day, 13);
    EXPECT_EQ(vers->FFileDate.hour, 10);
    std::vector<std::string> log = NewLog();
    EXPECT_EQ(Entries(log, "DownloadVerionsFile."),
              std::vector<std::string>{"DownloadVerionsFile.New File Downloaded and saved ({Docs}/marrowby/mbvers.dat)."});
    EXPECT_EQ(Entries(log, "Mbvers.SaveToDisk").size(), 1u);
}

TEST_F(VersionsAcquisitionTest, TheDayIsTheLocalCalendarDay) {
    // 01:00 local on the 13th is 23:00 UTC on the 12th.
    platform.utcOffsetMinutes = 120;
    platform.SetLocal({2026, 12, 13, 1, 0, 0, 0});
    struct Case {
        DateTime modified;  // local
        int downloads;
    } cases[] = {
        {{2026, 12, 13, 0, 30, 0, 0}, 0},
        {{2026, 12, 12, 23, 59, 0, 0}, 1},
        {{2025, 12, 13, 9, 0, 0, 0}, 1},
        // A copy dated after today: the clock was set back. Only a copy from
        // an earlier day is replaced, so this one is used as it is rather
        // than downloaded again at every start until the clock catches up.
        {{2026, 12, 14, 0, 0, 0, 0}, 0},
        {{2027, 3, 1, 12, 0, 0, 0}, 0},
    };
    int before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.modified.day) + " " + std::to_string(c.modified.hour));
        WriteCopy(VersionsFile(Text("3.57.0.0")), c.modified);
        auto vers = Open();
        EXPECT_EQ(Downloads() - before, c.downloads);
        EXPECT_TRUE(vers->FValid);
        before = Downloads();
    }
}

// A download that fails in any way keeps yesterday's copy, its bytes and its
// date, so the next load tries again.
TEST_F(VersionsAcquisitionTest, FailedDownloadRestoresTheDiskCopy) {
    const std::string old = VersionsFile(Text("3.55.0.0"));
    struct Case {
        const char* what;
        Fault fault;
        bool serverDown;
    } cases[] = {
        {"not-found page", Fault::NotFoundPage, false},
        {"body cut short", Fault::CutShort, false},
        {"no length", Fault::NoContentLength, false},
        {"server down", Fault::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site.SetFault(c.fault);
        WriteCopy(old, yesterday);
        const auto modified = fs::last_write_time(copy);
        NewLog();
        auto vers = Open(c.serverDown ? down : location);
        EXPECT_TRUE(vers->FValid);
        EXPECT_EQ(vers->GetField(vers->FindKey("quilo"), 2), "3.55.0.0");
        EXPECT_EQ(test::ReadFile(copy), Scrambled(old));
        EXPECT_EQ(fs::last_write_time(copy), modified);
        EXPECT_TRUE(vers->FStale);
        std::vector<std::string> log = NewLog();
        EXPECT_EQ(Entries(log, "DownloadVerionsFile."),
                  std::vector<std::string>{"DownloadVerionsFile.Download file restored"});
        EXPECT_TRUE(Entries(log, "Mbvers.SaveToDisk").empty());
    }
}

TEST_F(VersionsAcquisitionTest, NoCopyAndNoServerLeavesTheDataInvalid) {
    NewLog();
    auto vers = Open(down);
    EXPECT_FALSE(vers->FValid);
    EXPECT_EQ(vers->FLastError, "No file: " + down + ".");
    EXPECT_FALSE(fs::exists(copy));
    const std::vector<std::string> expected = {
        "--LoadFromDisk: No File",
        "--DownloadVerionsFile.No Download file available.",
        "--LoadFile.Error No file: " + down + ".",
        "Mbvers is open.",
    };
    std::vector<std::string> log = NewLog();
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()), expected);
}

TEST_F(VersionsAcquisitionTest, ForcedLoadDownloadsEvenWithTodaysCopy) {
    WriteCopy(VersionsFile(Text("3.57.0.0")), today);
    auto vers = Open();
    ASSERT_EQ(Downloads(), 0);
    NewLog();
    vers->Reload();
    EXPECT_EQ(Downloads(), 1);
    EXPECT_EQ(vers->GetField(vers->FindKey("quilo"), 2), "3.56.0.1");
    EXPECT_EQ(Entries(NewLog(), "DownloadVerionsFile."),
              std::vector<std::string>{"DownloadVerionsFile.New File Downloaded and saved ({Docs}/marrowby/mbvers.dat)."});

    // When the forced download fails, the service goes on with the copy.
    WriteCopy(VersionsFile(Text("3.57.0.0")), today);
    site.SetFault(Fault::NotFoundPage);
    vers->Reload();
    EXPECT_TRUE(vers->FValid);
    EXPECT_EQ(vers->GetField(vers->FindKey("quilo"), 2), "3.57.0.0");
    EXPECT_EQ(Entries(NewLog(), "DownloadVerionsFile."),
              std::vector<std::string>{"DownloadVerionsFile.Download file restored"});
}

TEST_F(VersionsAcquisitionTest, ForcedLoadWithoutCopyOrServer) {
    auto vers = Open(down);
    NewLog();
    vers->LoadFile(true);
    EXPECT_EQ(Entries(NewLog(), "DownloadVerionsFile."),
              std::vector<std::string>{"DownloadVerionsFile.No Download file available."});
}

// A copy changed on disk unscrambles to bytes without the magic. Being
// today's, it is not replaced until a forced load.
TEST_F(VersionsAcquisitionTest, AlteredCopyIsRejectedUntilAForcedLoad) {
    std::string altered = Scrambled(VersionsFile(Text("3.57.0.0")));
    altered[1] = char(altered[1] + 1);
    platform.WriteFile(copy, altered);
    SetModified(copy, today);
    NewLog();
    auto vers = Open();
    EXPECT_EQ(Downloads(), 0);
    EXPECT_FALSE(vers->FValid);
    EXPECT_EQ(vers->FLastError, "Data is not in correct format");
    EXPECT_EQ(Entries(NewLog(), "LoadFile.Error"),
              std::vector<std::string>{"LoadFile.Error Data is not in correct format"});

    vers->Reload();
    EXPECT_EQ(Downloads(), 1);
    EXPECT_TRUE(vers->FValid);
    EXPECT_EQ(test::ReadFile(copy), Scrambled(VersionsFile(Text("3.56.0.1"))));
}

// A download that is no versions file (a proxy's error page, a not-found
// page without a doctype, a damaged payload) never replaces the disk copy:
// the service goes on with the copy, the log says why, and the copy keeps its
// date, so the next load tries again.
TEST_F(VersionsAcquisitionTest, ADownloadThatIsNoVersionsFileKeepsTheDiskCopy) {
    const std::string old = VersionsFile(Text("3.55.0.0"));
    std::string cut = VersionsFile(Text("3.57.0.0"));
    cut.resize(cut.size() - 6);
    std::string longer = VersionsFile(Text("3.57.0.0"));
    longer.replace(4, 8, "6D2B91C4");  // announces 1 byte
    const struct {
        const char* what;
        std::string body;
        std::string reason;
    } cases[] = {
        {"a proxy's 502 page", "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>",
         "it does not begin with the header of a versions file"},
        {"a 404 page without a doctype", "<html><body><h1>Not Found</h1></body></html>",
         "it does not begin with the header of a versions file"},
        {"a payload cut short", cut, "its payload is no complete zlib stream"},
        {"a payload longer than announced", longer, "its payload does not unpack to the announced length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.WriteFile("site/exes/mbvers.dat", c.body);
        WriteCopy(old, yesterday);
        const auto modified = fs::last_write_time(copy);
        const int before = Downloads();
        NewLog();
        auto vers = Open();
        EXPECT_EQ(Downloads(), before + 1);
        EXPECT_TRUE(vers->FValid);
        EXPECT_EQ(vers->GetField(vers->FindKey("quilo"), 2), "3.55.0.0");
        EXPECT_EQ(test::ReadFile(copy), Scrambled(old));
        EXPECT_EQ(fs::last_write_time(copy), modified);
        const std::vector<std::string> log = NewLog();
        EXPECT_EQ(Entries(log, "Mbvers.Download not used: "),
                  std::vector<std::string>{"Mbvers.Download not used: " + c.reason});
        EXPECT_EQ(Entries(log, "DownloadVerionsFile."),
                  std::vector<std::string>{"DownloadVerionsFile.Download file restored"});
        EXPECT_TRUE(Entries(log, "Mbvers.SaveToDisk").empty());
    }
}

// Without a disk copy, a damaged download leaves the data invalid and writes
// no copy; a damaged copy on disk still raises "Error" out of the
// construction, and nothing of the service is left.
TEST_F(VersionsAcquisitionTest, BrokenPayloadIsNotSavedAndABrokenCopyEndsTheConstruction) {
    std::string raw = VersionsFile(Text("3.57.0.0"));
    raw.resize(raw.size() - 6);
    platform.WriteFile("site/exes/mbvers.dat", raw);
    auto vers = Open();
    EXPECT_EQ(Downloads(), 1);
    EXPECT_FALSE(vers->FValid);
    EXPECT_EQ(vers->FLastError, "No file: " + location + ".");
    EXPECT_FALSE(fs::exists(copy));

    WriteCopy(raw, today);
    try {
        Open();
        ADD_FAILURE() << "no error raised";
    } catch (const DecompressionError& e) {
        EXPECT_STREQ(e.what(), "Error");
    }
    EXPECT_EQ(Downloads(), 1);
}

TEST_F(VersionsAcquisitionTest, MissingSharedFolderIsMadeSoTheCopyIsKept) {
    fs::remove_all(shared);
    for (int i = 1; i <= 2; ++i) {
        auto vers = Open();
        EXPECT_TRUE(vers->FValid);
        EXPECT_EQ(Downloads(), 1) << "the copy of the first start serves the second";
    }
    EXPECT_TRUE(fs::is_directory(shared));
}

// The shared folder of an installation of the DOS product is its "qv"
// folder, spelled as the system spells it; other programs share a folder in
// the common documents.
TEST_F(VersionsAcquisitionTest, SharedFolderOfAProductInstallation) {
    const std::string root = platform.Root();
    struct Case {
        const char* exe;
        const char* menu;  // the product's menu program, or null
        std::string sharedDir;
        std::string shown;
    } cases[] = {
        // The menu in the qv folder, as the product installs it.
        {"QV/Quilo/quilo.exe", "QV/qvmenu.exe", root + "QV/", LowerCase(root) + "qv/"},
        {"qv/quilo/quilo.exe", "qv/qvmenu.exe", root + "qv/", LowerCase(root) + "qv/"},
        // The menu beside the qv folder.
        {"Qv/quilo.exe", "qvmenu.exe", root + "Qv/", "{Exe}/"},
        // The menu program itself, outside a qv folder.
        {"apps/QVMenu.exe", nullptr, root + "apps/qv/", "{Exe}/qv/"},
        {"apps/quilo/quilo.exe", nullptr, root + "docs/marrowby/", "{Docs}/marrowby/"},
        {"apps/QV/quilo.exe", nullptr, root + "docs/marrowby/", "{Docs}/marrowby/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        platform.exePath = platform.WriteFile(c.exe, "");
        if (c.menu) platform.WriteFile(c.menu, "");
        fs::create_directories(c.sharedDir);
        NewLog();
        auto vers = Open();
        EXPECT_EQ(vers->FSharedDir, c.sharedDir);
        EXPECT_EQ(vers->FCacheFile, c.sharedDir + "mbvers.dat");
        EXPECT_EQ(vers->FSharedIni, c.sharedDir + "MBCommon.ini");
        EXPECT_EQ(vers->FInstallerParams, "/dir=\"" + ExtractFilePath(platform.exePath) + "\"");
        EXPECT_TRUE(fs::exists(vers->FCacheFile)) << "the copy is written where it is read";
        EXPECT_EQ(Entries(NewLog(), "InitSharedDir:"),
                  std::vector<std::string>{"InitSharedDir: Shared=<" + c.shown + ">"});
        if (c.menu) fs::remove(root + c.menu);
    }
}

}  // namespace
}  // namespace quilo

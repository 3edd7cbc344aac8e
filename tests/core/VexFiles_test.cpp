// Path, URL, whole-file and process helpers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "TestPlatform.h"
#include "support/VexFiles.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

// Each test gets its own test platform and scripted dialogs. Tests build paths under
// platform.Root() and check dialogs.infoBoxes to confirm that no message box was raised.
class VexFilesTest : public ::testing::Test {
protected:
    test::TestPlatform platform;
    test::ScriptedDialogs dialogs;
};

// Both helpers leave an empty path empty and collapse any run of trailing slashes to exactly one,
// so "/a/b///" becomes "/a/b/". WithTrailingBackslash appends a forward slash in these cases.
TEST(VexPaths, TrailingSeparators) {
    EXPECT_EQ(WithTrailingBackslash(""), "");
    EXPECT_EQ(WithTrailingBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingBackslash("/a/b/"), "/a/b/");
    EXPECT_EQ(WithTrailingBackslash("/a/b///"), "/a/b/");
    EXPECT_EQ(WithTrailingBackslash("/"), "/");
    EXPECT_EQ(WithTrailingSlash(""), "");
    EXPECT_EQ(WithTrailingSlash("https://host/dir"), "https://host/dir/");
    EXPECT_EQ(WithTrailingSlash("https://host/dir/"), "https://host/dir/");
}

// ExtractFilePath keeps everything up to and including the last '/' or '\', and ExtractFileName
// takes what follows it or a drive colon ("c:quilo.exe"). ChangeFileExt only replaces a dot in the
// final name, so the dot in the folder "v1.2" is left alone, and an empty extension strips just
// the last one.
TEST(VexPaths, FileNameParts) {
    EXPECT_EQ(ExtractFilePath("/x/qv/quilo.exe"), "/x/qv/");
    EXPECT_EQ(ExtractFilePath("quilo.exe"), "");
    EXPECT_EQ(ExtractFilePath("c:\\qv\\quilo.exe"), "c:\\qv\\");
    EXPECT_EQ(ExtractFileName("/x/qv/quilo.exe"), "quilo.exe");
    EXPECT_EQ(ExtractFileName("c:\\qv\\quilo.exe"), "quilo.exe");
    EXPECT_EQ(ExtractFileName("c:quilo.exe"), "quilo.exe");
    EXPECT_EQ(ExtractFileName("/x/qv/"), "");
    EXPECT_EQ(ChangeFileExt("/x/qv/Quilo.exe", ".log"), "/x/qv/Quilo.log");
    EXPECT_EQ(ChangeFileExt("/x/qv/quilo", ".log"), "/x/qv/quilo.log");
    EXPECT_EQ(ChangeFileExt("/x/v1.2/quilo", ".log"), "/x/v1.2/quilo.log");
    EXPECT_EQ(ChangeFileExt("/x/a.b.c", ""), "/x/a.b");
}

// ParentFolder drops trailing separators before cutting back to the previous one, so "/a/b//"
// gives "/a/"; a bare name has no parent and gives "". FileStem lower-cases the name and cuts at
// its first dot ("Msg.2009.RTF" gives "msg"), ignoring dots in folder names.
TEST(VexPaths, ParentFolderAndStem) {
    EXPECT_EQ(ParentFolder("/a/b/"), "/a/");
    EXPECT_EQ(ParentFolder("/a/b//"), "/a/");
    EXPECT_EQ(ParentFolder("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ParentFolder("c:\\qv\\"), "c:\\");
    EXPECT_EQ(ParentFolder("name"), "");
    EXPECT_EQ(FileStem("/X/Msg.2009.RTF"), "msg");
    EXPECT_EQ(FileStem("/X/README"), "readme");
    EXPECT_EQ(FileStem("c:\\Docs\\Guide.PDF"), "guide");
    EXPECT_EQ(FileStem("/x.d/Name"), "name");
}

// UrlFileName removes a query, drops a trailing '/' and takes the last segment, so "server/a/b/"
// yields "b" and a '/' inside "?a=/b" is not a segment break. UrlRoot keeps scheme, host and port
// and cuts at the next '/'.
TEST(VexPaths, UrlParts) {
    EXPECT_EQ(UrlFileName(""), "");
    EXPECT_EQ(UrlFileName("server/exes/mbvers.dat"), "mbvers.dat");
    EXPECT_EQ(UrlFileName("server/a/b/"), "b");
    EXPECT_EQ(UrlFileName("server/x.exe?v=2"), "x.exe");
    EXPECT_EQ(UrlFileName("https://h/d/x.exe?a=/b"), "x.exe");
    EXPECT_EQ(UrlFileName("?name"), "?name");  // a "?" at the start is no query
    EXPECT_EQ(UrlFileName("plain"), "plain");
    EXPECT_EQ(UrlRoot("https://server/exes/mbvers.dat"), "https://server");
    EXPECT_EQ(UrlRoot("https://server:8443"), "https://server:8443");
    EXPECT_EQ(UrlRoot("server/exes"), "server");
    EXPECT_EQ(UrlRoot("server"), "server");
}

// The path is passed by reference; an absolute path comes back unchanged, and a second call on an
// existing directory still succeeds.
TEST_F(VexFilesTest, EnsureDirExistsCreatesParentsAndGivesTheAbsolutePath) {
    std::string path = platform.Root() + "a/b/c";
    EXPECT_TRUE(EnsureDirExists(path));
    EXPECT_EQ(path, platform.Root() + "a/b/c");
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(EnsureDirExists(path));  // already there
}

// A relative path is resolved against the current directory, so the test switches there and
// restores it right after the call. The variable comes back as the canonical absolute path with
// the trailing "//" removed.
TEST_F(VexFilesTest, EnsureDirExistsResolvesRelativePaths) {
    fs::path old = fs::current_path();
    fs::current_path(platform.Root());
    std::string path = "rel/sub//";
    bool ok = EnsureDirExists(path);
    fs::current_path(old);
    EXPECT_TRUE(ok);
    EXPECT_EQ(path, fs::canonical(platform.Root()).string() + "/rel/sub");
    EXPECT_TRUE(fs::is_directory(path));
}

// A regular file in the way makes creation fail, and on failure the caller's string is left as
// given; an empty path also fails.
TEST_F(VexFilesTest, EnsureDirExistsFailsWithoutChangingTheVariable) {
    std::string blocker = platform.WriteFile("file", "x");
    std::string path = blocker + "/sub";
    EXPECT_FALSE(EnsureDirExists(path));
    EXPECT_EQ(path, blocker + "/sub");
    std::string empty;
    EXPECT_FALSE(EnsureDirExists(empty));
}

// SpecialFolder(38) returns the value set here unchanged. ProgramFilesFolder and CommonDocsFolder
// lower-case it and end it with a single '/', and give "" rather than "/" when the platform value
// is empty.
TEST_F(VexFilesTest, SpecialFoldersAreLowerCasedWithOneSeparator) {
    platform.programFiles = "/Opt/Apps//";
    platform.commonDocs = "/Home/Shared/Docs";
    EXPECT_EQ(SpecialFolder(38), "/Opt/Apps//");
    EXPECT_EQ(ProgramFilesFolder(), "/opt/apps/");
    EXPECT_EQ(CommonDocsFolder(), "/home/shared/docs/");
    platform.programFiles = "";
    platform.commonDocs = "";
    EXPECT_EQ(ProgramFilesFolder(), "");
    EXPECT_EQ(CommonDocsFolder(), "");
}

// Unlike the special folders, ExeFolder keeps the case of the executable path, along with its
// trailing separator.
TEST_F(VexFilesTest, ExecutableFacts) {
    platform.exePath = "/Games/QV/Quilo.exe";
    EXPECT_EQ(ExeFolder(), "/Games/QV/");
    EXPECT_EQ(ExeVersionText(), "3.56.0.4");
}

// PathWithMacros lower-cases the whole path and replaces a leading known folder, matched ignoring
// case, with {Docs}, {Progs} or {Exe}. A match must end at a separator, so "/optional" is not read
// as "/opt" plus "ional".
TEST_F(VexFilesTest, PathWithMacrosNamesTheKnownFolders) {
    platform.commonDocs = "/Shared/Docs";
    platform.programFiles = "/Opt";
    platform.exePath = "/Games/QV/quilo.exe";
    EXPECT_EQ(PathWithMacros("/shared/docs/Quillon/Guide.PDF"), "{Docs}/quillon/guide.pdf");
    EXPECT_EQ(PathWithMacros("/OPT/Tool/x.exe"), "{Progs}/tool/x.exe");
    EXPECT_EQ(PathWithMacros("/Games/QV/Manuals/a.pdf"), "{Exe}/manuals/a.pdf");
    EXPECT_EQ(PathWithMacros("/Elsewhere/A.txt"), "/elsewhere/a.txt");
    EXPECT_EQ(PathWithMacros("/optional/a"), "/optional/a");  // a folder, not a text prefix
}

// An empty special folder must not match every path as a prefix, so here only the exe folder can
// be replaced.
TEST_F(VexFilesTest, PathWithMacrosIgnoresEmptyFolders) {
    platform.commonDocs = "";
    platform.programFiles = "";
    platform.exePath = "/Games/QV/quilo.exe";
    EXPECT_EQ(PathWithMacros("/Data/X"), "/data/x");
    EXPECT_EQ(PathWithMacros("/games/qv/x"), "{Exe}/x");
}

// A file named QVMenu.exe in any case counts at once. Otherwise qvmenu.exe must exist one folder
// above the exe, and the exe must sit in a folder named QV: the qvx case fails even though the
// menu is present beside it.
TEST_F(VexFilesTest, IsQvInstallLooksForTheMenuBesideTheQvFolder) {
    EXPECT_TRUE(IsQvInstall("/anything/QVMenu.EXE"));
    const std::string exe = platform.Root() + "Games/QV/quilo.exe";
    EXPECT_FALSE(IsQvInstall(exe));
    platform.WriteFile("Games/qvmenu.exe", "MZ");
    EXPECT_TRUE(IsQvInstall(exe));
    // The prefix is looked up as spelled: a differently cased folder is another folder.
    EXPECT_FALSE(IsQvInstall(platform.Root() + "GAMES/QV/quilo.exe"));
    EXPECT_FALSE(IsQvInstall(platform.Root() + "Games/quilo.exe"));
    EXPECT_FALSE(IsQvInstall(platform.Root() + "Games/qvx/quilo.exe"));
}

// Savestring writes the bytes as given (NUL, CR LF and 0xFF included), and a shorter second save
// truncates. The folder count shows no temporary file is left beside the target.
TEST_F(VexFilesTest, LoadstringKeepsBytesAndSavestringReplacesTheFile) {
    const std::string path = platform.Root() + "data.bin";
    const std::string bytes("a\0b\r\n\xFF", 6);
    Savestring(path, bytes);
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(Loadstring(path), bytes);
    Savestring(path, "short");
    EXPECT_EQ(Loadstring(path), "short");
    EXPECT_EQ(std::distance(fs::directory_iterator(platform.Root()), fs::directory_iterator()), 2)
        << "only qv/ and the file: no temporary left behind";
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

// Saving empty text removes the file instead of writing an empty one; when the file is already
// gone the call stays silent.
TEST_F(VexFilesTest, SavestringOfEmptyTextDeletesTheFile) {
    const std::string path = platform.WriteFile("gone.txt", "old");
    Savestring(path, "");
    EXPECT_FALSE(FileExists(path));
    Savestring(path, "");  // nothing to delete: no complaint
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

// No folder is created for the target, and no dialog appears.
TEST_F(VexFilesTest, SavestringIntoAMissingFolderDoesNothing) {
    Savestring(platform.Root() + "missing/x.txt", "text");
    EXPECT_FALSE(fs::exists(platform.Root() + "missing"));
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

TEST_F(VexFilesTest, SavestringReportsAShortWriteAndKeepsTheOldFile) {
    const std::string path = platform.WriteFile("big.txt", "old contents");
    // A file-size limit makes the write stop part-way with EFBIG.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Savestring(path, std::string(100, 'x'));
    // Limit and handler are restored before any ASSERT, so a failed assertion cannot leave the
    // 16-byte limit on later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // Exactly one info box names the path and errno. The old contents survive, so a failed write
    // leaves the original file untouched.
    ASSERT_EQ(dialogs.infoBoxes.size(), 1u);
    EXPECT_EQ(dialogs.infoBoxes[0], "VexUtils: Savestring: " + path +
                                        "\r\nFailed to write with error code=" + std::to_string(EFBIG));
    EXPECT_EQ(Loadstring(path), "old contents");
}

// Missing paths, folders and the empty path all count as no file, and Loadstring gives "" for them
// instead of failing.
TEST_F(VexFilesTest, FileExistsAndLoadstringOfMissingThings) {
    EXPECT_FALSE(FileExists(platform.Root() + "none"));
    EXPECT_FALSE(FileExists(platform.Root() + "qv"));  // a folder is no file
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(Loadstring(platform.Root() + "none"), "");
    EXPECT_EQ(Loadstring(platform.Root() + "qv"), "");
}

// ReadWholeFile returns a status together with the bytes. With a limit, a larger file yields
// TooLarge plus the first limit bytes, while a file of exactly the limit size reads normally.
TEST_F(VexFilesTest, ReadWholeFileTellsWhatItFound) {
    const std::string bytes("head\0tail\r\n\xFF", 12);
    const std::string path = platform.WriteFile("whole.bin", bytes);
    FileRead r = ReadWholeFile(path);
    EXPECT_EQ(r.status, FileReadStatus::Read);
    EXPECT_EQ(r.bytes, bytes);

    r = ReadWholeFile(path, 4);
    EXPECT_EQ(r.status, FileReadStatus::TooLarge);
    EXPECT_EQ(r.bytes, "head");
    r = ReadWholeFile(path, bytes.size());  // exactly the limit
    EXPECT_EQ(r.status, FileReadStatus::Read);
    EXPECT_EQ(r.bytes, bytes);

    // A file longer than one read of the reader's buffer arrives whole.
    std::string large(200000, '\0');
    // Cycling letters make a misplaced or repeated chunk show up as a mismatch.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = char('a' + i % 26);
    r = ReadWholeFile(platform.WriteFile("large.txt", large));
    EXPECT_EQ(r.status, FileReadStatus::Read);
    EXPECT_EQ(r.bytes, large);

    r = ReadWholeFile(platform.WriteFile("empty.txt", ""));
    EXPECT_EQ(r.status, FileReadStatus::Read);
    EXPECT_EQ(r.bytes, "");

    // A missing path and the empty path are Missing, while a folder is NotAFile with no bytes.
    EXPECT_EQ(ReadWholeFile(platform.Root() + "none").status, FileReadStatus::Missing);
    EXPECT_EQ(ReadWholeFile("").status, FileReadStatus::Missing);
    r = ReadWholeFile(platform.Root() + "qv");
    EXPECT_EQ(r.status, FileReadStatus::NotAFile);
    EXPECT_EQ(r.bytes, "");
    const std::string fifo = platform.Root() + "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(fifo).status, FileReadStatus::NotAFile);  // and does not block

    if (geteuid() != 0) {  // the superuser reads files without rights
        // With all rights removed the open fails, giving Unreadable and no bytes; rights are then
        // restored.
        fs::permissions(path, fs::perms::none);
        r = ReadWholeFile(path);
        EXPECT_EQ(r.status, FileReadStatus::Unreadable);
        EXPECT_EQ(r.bytes, "");
        fs::permissions(path, fs::perms::owner_all);
    }
}

// 23:30 UTC on 31 Dec 2009 plus a 60-minute offset is 00:30 on 1 Jan 2010. The day, month and year
// all roll over, so every field is checked, not just the hour.
TEST_F(VexFilesTest, FileAgeDateIsTheLocalModificationTime) {
    const std::string path = platform.WriteFile("dated.txt", "x");
    using namespace std::chrono;
    sys_days day = year_month_day{year{2009}, month{12}, std::chrono::day{31}};
    auto utc = day + hours(23) + minutes(30);
    fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(utc)));
    platform.utcOffsetMinutes = 60;

    DateTime local;
    ASSERT_TRUE(FileAgeDate(path, local));
    EXPECT_EQ(local.year, 2010);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 0);
    EXPECT_EQ(local.minute, 30);
    // A missing file makes FileAgeDate return false.
    EXPECT_FALSE(FileAgeDate(platform.Root() + "none", local));
}

// A plain text file yields its modification date as month/day/year without leading zeros, after
// "date: ". Noon UTC keeps the day unchanged for any offset under twelve hours.
TEST_F(VexFilesTest, FileVersionTextOfANonImageIsItsDate) {
    const std::string path = platform.WriteFile("readme.txt", "not an image");
    using namespace std::chrono;
    sys_days day = year_month_day{year{2011}, month{3}, std::chrono::day{4}};
    fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(day + hours(12))));
    EXPECT_EQ(FileVersionText(path), "date: 3/4/2011");
}

// With false the file is simply removed and nothing reaches platform.trashed; with true the path
// is handed to the platform trash. Either way, a missing file gives false.
TEST_F(VexFilesTest, RecycleFileDeletesOrTrashes) {
    const std::string deleted = platform.WriteFile("a.txt", "a");
    EXPECT_TRUE(RecycleFile(deleted, false));
    EXPECT_FALSE(fs::exists(deleted));
    EXPECT_TRUE(platform.trashed.empty());

    const std::string trashed = platform.WriteFile("b.txt", "b");
    EXPECT_TRUE(RecycleFile(trashed, true));
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_EQ(platform.trashed, std::vector<std::string>{trashed});

    EXPECT_FALSE(RecycleFile(platform.Root() + "none.txt", false));
    EXPECT_FALSE(RecycleFile(platform.Root() + "none.txt", true));
}

// Only the file-name parts of the query and of each process path are compared, ignoring case and
// separator style. A name must match whole, so "qvmenu" without ".exe" fails, and a folder-only
// query has an empty name that matches nothing.
TEST_F(VexFilesTest, IsProcessRunningComparesFileNamesIgnoringCase) {
    platform.processes = {"/usr/bin/bash", "C:\\Windows\\System32\\NOTEPAD.EXE",
                          "/home/u/.wine/drive_c/qv/QVMenu.exe"};
    EXPECT_TRUE(IsProcessRunning("notepad.exe"));
    EXPECT_TRUE(IsProcessRunning("c:\\other\\place\\Notepad.exe"));
    EXPECT_TRUE(IsProcessRunning("/x/qvmenu.EXE"));
    EXPECT_TRUE(IsProcessRunning("bash"));
    EXPECT_FALSE(IsProcessRunning("qvmenu"));
    EXPECT_FALSE(IsProcessRunning("/usr/bin/"));
}

}  // namespace
}  // namespace quilo

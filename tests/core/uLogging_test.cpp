// The diagnostic log: daily file, line format, nesting, lost entries and the
// checks of the log's location.
#include "support/uLogging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "TestPlatform.h"
#include "support/VexFiles.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

// kFirst is the text of the first entry of every new log. kMem is the suffix every stamped line
// carries with the platform's default heap figure and separator.
const std::string kFirst = "Logging Initialized. Build 3.56.0.4";
const std::string kMem = "[Mem: 2,345,678]";

// The log as another program holds it: its own open of the file with an
// exclusive flock (a lock of that open file description, not of this one).
class HeldLock {
public:
    // flock works on a read-only descriptor. LOCK_NB makes the attempt fail at once instead of
    // waiting, which is what lets the tests detect a held lock without blocking.
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        // Stays false if either the open or the lock fails.
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    // This descriptor is the only one on its open file description, so closing it also releases
    // the flock.
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

// Whether another program could take the file's lock at once.
bool FreeToLock(const std::string& path) { return HeldLock(path).Locked(); }

// Logging is reset on both entry and exit, so no log state passes between tests.
class LoggingTest : public ::testing::Test {
protected:
    LoggingTest() { ResetLogging(); }
    ~LoggingTest() override { ResetLogging(); }

    std::string LogPath() const { return platform.Root() + "qv/quilo.log"; }
    std::string Log() const { return test::ReadFile(LogPath()); }

    // Sets a file's modification time to a UTC moment.
    static void SetModified(const std::string& path, int y, int m, int d, int hour) {
        using namespace std::chrono;
        // The local variable is itself named day, and inside its own initializer that name already
        // refers to the variable, so the type has to be qualified.
        sys_days day = year_month_day{year{y}, month{unsigned(m)}, std::chrono::day{unsigned(d)}};
        // from_sys converts the UTC time point to the filesystem clock that last_write_time
        // expects.
        fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(day + hours(hour))));
    }

    // Starts logging on a fresh file.
    void Start(bool fullDateStamps = false) { InitLogging("", true, fullDateStamps); }

    test::TestPlatform platform;  // clock: 13 Dec 2026 10:00:00.000 UTC, local = UTC
};

// A new file starts with a full stamp, yymmdd followed by hh:mm:ss.mmm. With no path given, the
// log sits beside the platform's exe. LogFileName is reported in lower case.
TEST_F(LoggingTest, ANewLogBeginsWithTheFullFormFirstLine) {
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
    EXPECT_EQ(LogFilePath(), LogPath());
    EXPECT_EQ(LogFileName(), LowerCase(LogPath()));
    EXPECT_TRUE(platform.sleeps.empty());
}

// The file is dated the 12th while the clock reads the 13th, so it is truncated rather than
// continued.
TEST_F(LoggingTest, YesterdaysLogIsReplaced) {
    platform.WriteFile(LogPath(), "yesterday's entry\r\n");
    SetModified(LogPath(), 2026, 12, 12, 23);
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

// A file dated today is appended to, with one empty line separating the sessions.
TEST_F(LoggingTest, TodaysLogIsContinuedAfterABlankLine) {
    platform.WriteFile(LogPath(), "earlier\r\n");
    SetModified(LogPath(), 2026, 12, 13, 8);
    InitLogging("", true, false);
    // Appending to an existing file costs no pause: the clock has not moved.
    EXPECT_EQ(Log(), "earlier\r\n\r\n261213 10:00:00.000 " + kFirst + kMem + "\r\n");
    EXPECT_TRUE(platform.sleeps.empty());
}

// With an offset of -600 minutes, the file's 05:00 UTC on the 13th is 19:00 local on the 12th, so
// the file is replaced. The first stamp also shows local time, 00:00.
TEST_F(LoggingTest, TheDayIsTheLocalDay) {
    // 10:00 UTC on the 13th is midnight local; the file's 05:00 UTC is the 12th local.
    platform.utcOffsetMinutes = -600;
    platform.WriteFile(LogPath(), "earlier\r\n");
    SetModified(LogPath(), 2026, 12, 13, 5);
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 00:00:00.000 " + kFirst + kMem + "\r\n");
}

// A disabled log returns "" and leaves even a years-old file untouched, yet LogFileName is still
// set.
TEST_F(LoggingTest, ADisabledLogWritesNothingAndKeepsOldFiles) {
    platform.WriteFile(LogPath(), "old\r\n");
    SetModified(LogPath(), 2020, 1, 1, 0);
    InitLogging("", false, false);
    EXPECT_EQ(LogStr("entry"), "");
    EXPECT_EQ(Log(), "old\r\n");
    EXPECT_EQ(LogFileName(), LowerCase(LogPath()));
}

// Before InitLogging, both calls return "", no file is created and no name is known.
TEST_F(LoggingTest, NothingIsWrittenBeforeInitialisation) {
    EXPECT_EQ(LogStr("early", 1), "");
    EXPECT_EQ(LogFmt("%d", {1}), "");
    EXPECT_EQ(LogFileName(), "");
    EXPECT_FALSE(fs::exists(LogPath()));
}

// After the first line, stamps show time elapsed since the start, without a date. 12307890 ms
// gives 03:25:07.890. Another 24 h gives the same stamp, because hours wrap at a day.
TEST_F(LoggingTest, LaterLinesShowTheTimeSinceTheStart) {
    Start();
    EXPECT_EQ(LogStr("Second"), "Second");
    platform.Advance(3 * 3600000 + 25 * 60000 + 7000 + 890);
    EXPECT_EQ(LogStr("Third"), "Third");
    platform.Advance(24 * 3600000);  // hours wrap at a day
    LogStr("Fourth");
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n" +
                         "00:00:00.000 Second" + kMem + "\r\n" +
                         "03:25:07.890 Third" + kMem + "\r\n" +
                         "03:25:07.890 Fourth" + kMem + "\r\n");
    EXPECT_TRUE(platform.sleeps.empty()) << "no entry waits";
}

// The 123 ms advance happens before Start, so the start is stamped .123. With full stamps, every
// line shows the current clock, including after the jump to 2027.
TEST_F(LoggingTest, FullDateStampsWhenAsked) {
    platform.Advance(123);
    Start(true);
    LogStr("Entry");
    platform.SetUtc(DateTime{2027, 1, 2, 3, 4, 5, 6});
    LogStr("Next");
    EXPECT_EQ(Log(), "261213 10:00:00.123 " + kFirst + kMem + "\r\n" +
                         "261213 10:00:00.123 Entry" + kMem + "\r\n" +
                         "270102 03:04:05.006 Next" + kMem + "\r\n");
}

// Empty text at level 0 writes just CRLF, with no stamp or heap figure.
TEST_F(LoggingTest, AnEmptyEntryIsABareLineBreak) {
    Start();
    const std::string before = Log();
    EXPECT_EQ(LogStr(""), "");
    EXPECT_EQ(Log(), before + "\r\n");
}

// At level 1 the text becomes "--", which is no longer empty, so it is stamped and gets the heap
// figure.
TEST_F(LoggingTest, AnEmptyTextWithIndentIsStillStamped) {
    Start();
    LogStr("Open", 1);
    const std::string before = Log();
    EXPECT_EQ(LogStr(""), "--");
    EXPECT_EQ(Log(), before + "00:00:00.000 --" + kMem + "\r\n");
}

// A positive change takes effect after its own line, a negative one before it. Each level adds two
// dashes: after +1 and +2 the depth is 3, giving 6 dashes; -2 then leaves 1.
TEST_F(LoggingTest, LevelsOpenAfterAndCloseBeforeTheLine) {
    Start();
    EXPECT_EQ(LogStr("Begin", 1), "Begin");
    EXPECT_EQ(LogStr("Inside"), "--Inside");
    EXPECT_EQ(LogStr("Deeper", 2), "--Deeper");
    EXPECT_EQ(LogStr("Deepest"), "------Deepest");
    EXPECT_EQ(LogStr("Back", -2), "--Back");
    EXPECT_EQ(LogStr("End", -1), "End");
    EXPECT_NE(Log().find("00:00:00.000 ------Deepest" + kMem + "\r\n"), std::string::npos) << Log();
}

// Closing more levels than are open clamps the depth at zero.
TEST_F(LoggingTest, ClosingMoreLevelsThanOpenStopsAtNone) {
    Start();
    LogStr("a", 1);
    EXPECT_EQ(LogStr("b", -5), "b");
    EXPECT_EQ(LogStr("c"), "c");
}

// Asking for 30 levels in one step yields only 44 dashes. A later step of 1 still adds 2, giving
// 46.
TEST_F(LoggingTest, OneStepOpensAtMostFortyFourDashes) {
    Start();
    LogStr("a", 30);
    EXPECT_EQ(LogStr("b"), std::string(44, '-') + "b");
    LogStr("c", 1);
    EXPECT_EQ(LogStr("d"), std::string(46, '-') + "d");
}

// LogStr does no formatting, so percent sequences are written as given.
TEST_F(LoggingTest, LogStrTakesPercentSignsLiterally) {
    Start();
    EXPECT_EQ(LogStr("100% done %s %d"), "100% done %s %d");
    EXPECT_NE(Log().find("100% done %s %d" + kMem), std::string::npos);
}

// The level change of LogFmt also takes effect after its own line, which is why the next entry
// gets "--".
TEST_F(LoggingTest, LogFmtFillsInTheArguments) {
    Start();
    EXPECT_EQ(LogFmt("Size %dx%d of %s", {800, 600, "screen"}, 1), "Size 800x600 of screen");
    EXPECT_EQ(LogStr("x"), "--x");
}

// A mismatched argument throws FormatError to the caller and nothing is written. The file is not
// left open, as the next LogStr succeeds.
TEST_F(LoggingTest, AFormatErrorReachesTheCallerAndWritesNothing) {
    Start();
    const std::string before = Log();
    EXPECT_THROW(LogFmt("%d files", {"many"}), FormatError);
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(LogStr("after"), "after") << "the file was closed again";
}

// While another descriptor holds the flock, entries are dropped at once and return "". The +1 from
// "lost" still applies, as "--kept" shows.
TEST_F(LoggingTest, EntriesAreLostWhileAnotherProgramHoldsTheFile) {
    Start();
    const std::string before = Log();
    {
        HeldLock held(LogPath());
        ASSERT_TRUE(held.Locked());
        EXPECT_EQ(LogStr("lost", 1), "");
        EXPECT_EQ(LogFmt("lost %d", {2}), "");
        EXPECT_EQ(LogStr(""), "");
    }
    EXPECT_EQ(Log(), before);
    EXPECT_TRUE(platform.sleeps.empty()) << "a held lock is not waited for";
    EXPECT_EQ(LogStr("kept"), "--kept") << "the level still changed";
    EXPECT_EQ(Log(), before + "00:00:00.000 --kept" + kMem + "\r\n");
}

// The lock is held only while an entry is being written, never between entries.
TEST_F(LoggingTest, TheFileIsFreeBetweenEntries) {
    Start();
    EXPECT_TRUE(FreeToLock(LogPath()));
    LogStr("Open", 1);
    EXPECT_TRUE(FreeToLock(LogPath()));
    EXPECT_EQ(LogStr("Entry"), "--Entry");
    EXPECT_TRUE(FreeToLock(LogPath()));
}

// The link is dated today, so an append would be attempted, yet its target stays unchanged.
TEST_F(LoggingTest, ALinkInTheLogsPlaceIsNeverFollowed) {
    platform.WriteFile("elsewhere/victim.txt", "not a log\r\n");
    fs::create_directories(platform.Root() + "qv");
    fs::create_symlink(platform.Root() + "elsewhere/victim.txt", LogPath());
    SetModified(LogPath(), 2026, 12, 13, 8);
    InitLogging("", true, false);
    LogStr("entry");
    EXPECT_EQ(test::ReadFile(platform.Root() + "elsewhere/victim.txt"), "not a log\r\n");
}

// The heap figure is grouped in threes with the platform's separator: 999 gets none, and
// 1234567890 with '.' becomes 1.234.567.890.
TEST_F(LoggingTest, TheHeapFigureIsGroupedByTheLocale) {
    Start();
    platform.heap = 999;
    LogStr("small");
    platform.heap = 1234567890;
    platform.thousandsSeparator = '.';
    LogStr("large");
    EXPECT_NE(Log().find("small[Mem: 999]\r\n"), std::string::npos);
    EXPECT_NE(Log().find("large[Mem: 1.234.567.890]\r\n"), std::string::npos);
}

// The log name is the exe path with its extension changed to ".log", keeping the case as spelled.
// Only the reported name is in lower case.
TEST_F(LoggingTest, TheFileIsOpenedAsSpelledAndShownInLowerCase) {
    const std::string base = platform.Root() + "Games/QV/Quilo.EXE";
    InitLogging(base, true, false);
    EXPECT_EQ(LogFilePath(), platform.Root() + "Games/QV/Quilo.log");
    EXPECT_EQ(LogFileName(), LowerCase(platform.Root() + "Games/QV/Quilo.log"));
    EXPECT_EQ(test::ReadFile(LogFilePath()), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

// Where the log may live. "<r>" stands for the test's temporary root, which is
// also the system root unless the case names another one.
struct LocationCase {
    const char* exe;           // the program's path
    const char* programFiles;  // the program-files folder
    const char* systemRoot;    // the system root, with its separator
    bool refused;
};

// Program files are matched by whole path components, without regard to case, after "//" and "./"
// are collapsed, and with or without a trailing slash. A name that merely contains "opt" passes.
// An exe directly in the system root or in "/" is refused, but a one-letter folder below the root
// is accepted.
const LocationCase kLocations[] = {
    // The program-files folder and everything below it, by whole components.
    {"/opt/qv/quilo.exe", "/opt", "<r>", true},
    {"/opt/quilo.exe", "/opt", "<r>", true},
    {"/opt/Quillon/QV/quilo.exe", "/opt/", "<r>", true},
    {"<r>Opt/QV/quilo.exe", "<r>opt", "<r>", true},
    {"<r>opt//qv/./quilo.exe", "<r>opt", "<r>", true},
    // Folders that only contain the program-files folder's name.
    {"<r>var/opt/qv/quilo.exe", "/opt", "<r>", false},
    {"<r>home/ann/opt/quillon/quilo.exe", "/opt", "<r>", false},
    {"<r>optional/qv/quilo.exe", "<r>opt", "<r>", false},
    {"<r>opt-qv/quilo.exe", "<r>opt", "<r>", false},
    // The system root, and the top of the file system; folders below them
    // are fine however short their names.
    {"<r>quilo.exe", "/opt", "<r>", true},
    {"<r>Sys/quilo.exe", "/opt", "<r>sys/", true},
    {"<r>sys/qv/quilo.exe", "/opt", "<r>sys/", false},
    {"/quilo.exe", "/opt", "<r>", true},
    {"<r>q/quilo.exe", "/opt", "<r>", false},
};

// A leading "<r>" becomes the test root. Other text such as "/opt" is an absolute path and is kept
// as it is.
std::string Rooted(const std::string& text, const std::string& root) {
    return text.rfind("<r>", 0) == 0 ? root + text.substr(3) : text;
}

TEST_F(LoggingTest, TheLogFolderIsRefusedOnlyAtTheRootOrInProgramFiles) {
    for (const LocationCase& c : kLocations) {
        SCOPED_TRACE(c.exe);
        // Each case resets logging so the name and state of the previous case do not carry over.
        ResetLogging();
        platform.programFiles = Rooted(c.programFiles, platform.Root());
        platform.systemRoot = Rooted(c.systemRoot, platform.Root());
        const std::string exe = Rooted(c.exe, platform.Root());
        // The error message shows the folder in lower case, so the expectation does too.
        const std::string folder = LowerCase(ExtractFilePath(exe));
        if (c.refused) {
            try {
                InitLogging(exe, true, false);
                ADD_FAILURE() << "accepted";
            } catch (const AssertionError& e) {
                EXPECT_EQ(std::string(e.what()), "Invalid log file location - " + folder);
            }
            EXPECT_EQ(LogFileName(), LowerCase(ChangeFileExt(exe, ".log")))
                << "the name is kept for the error report";
            EXPECT_FALSE(fs::exists(ChangeFileExt(exe, ".log")));
        } else {
            EXPECT_NO_THROW(InitLogging(exe, true, false));
            EXPECT_EQ(test::ReadFile(ChangeFileExt(exe, ".log")),
                      "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
        }
    }
}

// A folder with a short name is no drive root: the program started by a
// relative path "q/quilo" logs into "q/".
TEST_F(LoggingTest, AShortFolderNameIsAccepted) {
    // EXPECT_NO_THROW catches any exception, so the working directory is always restored on the
    // line after it.
    const fs::path before = fs::current_path();
    fs::current_path(platform.Root());
    EXPECT_NO_THROW(InitLogging("q/quilo.exe", true, false));
    fs::current_path(before);
    EXPECT_EQ(test::ReadFile(platform.Root() + "q/quilo.log"),
              "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

// The location is checked before any folder is made, and "Opt" did not exist beforehand.
TEST_F(LoggingTest, ARefusedFolderIsNotCreated) {
    platform.programFiles = platform.Root() + "Opt";
    EXPECT_THROW(InitLogging(platform.Root() + "Opt/QV/quilo.exe", true, false), AssertionError);
    EXPECT_FALSE(fs::exists(platform.Root() + "Opt")) << "the folder was not created";
}

// With an empty program-files folder there is no such check, and the log starts as usual.
TEST_F(LoggingTest, AnEmptyProgramFilesFolderIsNotChecked) {
    platform.programFiles = "";
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

}  // namespace
}  // namespace quilo

// The diagnostic log: daily file, line format, nesting, lost entries and the
// checks of the log's location.
#include "support/uLogging.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestPlatform.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

// Each new log opens with this text after a full yymmdd date stamp, so on the fixture clock the
// first line reads "261213 10:00:00.000 " followed by it.
const std::string kFirst = "Logging Initialized. Build 3.56.0.4";
// Every stamped line ends with this heap figure, with no space before it; it is the fixture
// platform's default heap grouped by its default separator, which the heap-figure test changes.
const std::string kMem = "[Mem: 2,345,678]";

class LoggingTest : public ::testing::Test {
protected:
    // Resetting in both the constructor and the destructor keeps the level, the open file and the
    // initialised state from leaking from one test into the next.
    LoggingTest() { ResetLogging(); }
    ~LoggingTest() override { ResetLogging(); }

    // An empty base path puts the log here, as LogFilePath confirms in the first test.
    std::string LogPath() const { return platform.Root() + "qv/quilo.log"; }
    std::string Log() const { return test::ReadFile(LogPath()); }

    // Sets a file's modification time to a UTC moment.
    static void SetModified(const std::string& path, int y, int m, int d, int hour) {
        using namespace std::chrono;
        // For example, (2026, 12, 12, 23) gives the day 12 Dec 2026 plus 23 hours, which is 23:00
        // UTC, one day before the fixture clock.
        sys_days day = year_month_day{year{y}, month{unsigned(m)}, std::chrono::day{unsigned(d)}};
        fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(day + hours(hour))));
    }

    // Starts logging on a fresh file and forgets the probe waits so far.
    void Start(bool fullDateStamps = false) {
        // The arguments are an empty base path (the default location), logging on, and the
        // date-stamp choice for later lines.
        InitLogging("", true, fullDateStamps);
        platform.sleeps.clear();
    }

    // Each probe wait also advances this clock, which is why stamps move on by 100 ms per append.
    test::TestPlatform platform;  // clock: 13 Dec 2026 10:00:00.000 UTC, local = UTC
};

TEST_F(LoggingTest, ANewLogBeginsWithTheFullFormFirstLine) {
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
    EXPECT_EQ(LogFilePath(), LogPath());
    EXPECT_EQ(LogFileName(), LowerCase(LogPath()));
    // A file that does not exist yet is written with no wait, so its stamp stays at exactly
    // 10:00:00.000.
    EXPECT_TRUE(platform.sleeps.empty()) << "a new file is created without the probe";
}

TEST_F(LoggingTest, YesterdaysLogIsReplaced) {
    platform.WriteFile(LogPath(), "yesterday's entry\r\n");
    // The file dates from the 12th while the clock reads the 13th, so the old contents are dropped
    // rather than continued.
    SetModified(LogPath(), 2026, 12, 12, 23);
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

TEST_F(LoggingTest, TodaysLogIsContinuedAfterABlankLine) {
    platform.WriteFile(LogPath(), "earlier\r\n");
    SetModified(LogPath(), 2026, 12, 13, 8);
    InitLogging("", true, false);
    // Each append to an existing file waits out the probe (100 ms here).
    EXPECT_EQ(Log(), "earlier\r\n\r\n261213 10:00:00.200 " + kFirst + kMem + "\r\n");
    // The blank line and the first line are two appends with one 100 ms wait each, so the first
    // line is stamped .200.
    EXPECT_EQ(platform.sleeps, (std::vector<int>{100, 100}));
}

TEST_F(LoggingTest, TheDayIsTheLocalDay) {
    // 10:00 UTC on the 13th is midnight local; the file's 05:00 UTC is the 12th local.
    platform.utcOffsetMinutes = -600;
    platform.WriteFile(LogPath(), "earlier\r\n");
    SetModified(LogPath(), 2026, 12, 13, 5);
    InitLogging("", true, false);
    // The date is the local 13th, and the time is local midnight.
    EXPECT_EQ(Log(), "261213 00:00:00.000 " + kFirst + kMem + "\r\n");
}

TEST_F(LoggingTest, ADisabledLogWritesNothingAndKeepsOldFiles) {
    platform.WriteFile(LogPath(), "old\r\n");
    SetModified(LogPath(), 2020, 1, 1, 0);
    InitLogging("", false, false);
    // A disabled log returns empty text and leaves even a years-old file in place.
    EXPECT_EQ(LogStr("entry"), "");
    EXPECT_EQ(Log(), "old\r\n");
    EXPECT_EQ(LogFileName(), LowerCase(LogPath()));
}

TEST_F(LoggingTest, NothingIsWrittenBeforeInitialisation) {
    // The trailing 1 is a level change; with nothing initialised, both calls return empty text and
    // create no file.
    EXPECT_EQ(LogStr("early", 1), "");
    EXPECT_EQ(LogFmt("%d", {1}), "");
    EXPECT_EQ(LogFileName(), "");
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(LoggingTest, LaterLinesShowTheTimeSinceTheStart) {
    Start();
    EXPECT_EQ(LogStr("Second"), "Second");
    // This adds 3 h 25 min 7.890 s to the 0.100 s already elapsed, and the probe adds 0.100 s
    // more, so the stamp reads 03:25:08.090.
    platform.Advance(3 * 3600000 + 25 * 60000 + 7000 + 890);
    EXPECT_EQ(LogStr("Third"), "Third");
    // Now 27:25:08.190 has elapsed, which is stamped 03:25:08.190.
    platform.Advance(24 * 3600000);  // hours wrap at a day
    LogStr("Fourth");
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n" +
                         "00:00:00.100 Second" + kMem + "\r\n" +
                         "03:25:08.090 Third" + kMem + "\r\n" +
                         "03:25:08.190 Fourth" + kMem + "\r\n");
    EXPECT_EQ(platform.sleeps, (std::vector<int>{100, 100, 100}));
}

TEST_F(LoggingTest, FullDateStampsWhenAsked) {
    platform.Advance(123);
    Start(true);
    LogStr("Entry");
    // The probe's 100 ms wait comes after the new time is set, so the stamp reads .106.
    platform.SetUtc(DateTime{2027, 1, 2, 3, 4, 5, 6});
    LogStr("Next");
    EXPECT_EQ(Log(), "261213 10:00:00.123 " + kFirst + kMem + "\r\n" +
                         "261213 10:00:00.223 Entry" + kMem + "\r\n" +
                         "270102 03:04:05.106 Next" + kMem + "\r\n");
}

TEST_F(LoggingTest, AnEmptyEntryIsABareLineBreak) {
    Start();
    const std::string before = Log();
    // With no text and no open level, only CRLF is written: no stamp and no heap figure.
    EXPECT_EQ(LogStr(""), "");
    EXPECT_EQ(Log(), before + "\r\n");
}

TEST_F(LoggingTest, AnEmptyTextWithIndentIsStillStamped) {
    Start();
    LogStr("Open", 1);
    const std::string before = Log();
    // One open level makes the text "--", so the line is not empty and gets a full stamp.
    EXPECT_EQ(LogStr(""), "--");
    EXPECT_EQ(Log(), before + "00:00:00.200 --" + kMem + "\r\n");
}

TEST_F(LoggingTest, LevelsOpenAfterAndCloseBeforeTheLine) {
    Start();
    // A positive change applies after this line, so "Begin" is not indented while the lines after
    // it are.
    EXPECT_EQ(LogStr("Begin", 1), "Begin");
    EXPECT_EQ(LogStr("Inside"), "--Inside");
    // Two more levels open after this line, giving three levels, or six dashes, for the next line.
    EXPECT_EQ(LogStr("Deeper", 2), "--Deeper");
    EXPECT_EQ(LogStr("Deepest"), "------Deepest");
    // A negative change applies before the line, so "Back" is shown at the single remaining level.
    EXPECT_EQ(LogStr("Back", -2), "--Back");
    EXPECT_EQ(LogStr("End", -1), "End");
    // "Deepest" is the fourth entry after Start, so it is stamped 0.400.
    EXPECT_NE(Log().find("00:00:00.400 ------Deepest" + kMem + "\r\n"), std::string::npos) << Log();
}

TEST_F(LoggingTest, ClosingMoreLevelsThanOpenStopsAtNone) {
    Start();
    LogStr("a", 1);
    // Closing five levels when only one is open clamps the depth at zero instead of going
    // negative.
    EXPECT_EQ(LogStr("b", -5), "b");
    EXPECT_EQ(LogStr("c"), "c");
}

TEST_F(LoggingTest, OneStepOpensAtMostFortyFourDashes) {
    Start();
    // A 30-level step adds only 44 dashes, but a later one-level step adds two more, reaching 46,
    // so the limit applies to each step, not to the total.
    LogStr("a", 30);
    EXPECT_EQ(LogStr("b"), std::string(44, '-') + "b");
    LogStr("c", 1);
    EXPECT_EQ(LogStr("d"), std::string(46, '-') + "d");
}

TEST_F(LoggingTest, LogStrTakesPercentSignsLiterally) {
    Start();
    EXPECT_EQ(LogStr("100% done %s %d"), "100% done %s %d");
    EXPECT_NE(Log().find("100% done %s %d" + kMem), std::string::npos);
}

TEST_F(LoggingTest, LogFmtFillsInTheArguments) {
    Start();
    // The arguments are formatted first, and the level opens after the line.
    EXPECT_EQ(LogFmt("Size %dx%d of %s", {800, 600, "screen"}, 1), "Size 800x600 of screen");
    EXPECT_EQ(LogStr("x"), "--x");
}

TEST_F(LoggingTest, AFormatErrorReachesTheCallerAndWritesNothing) {
    Start();
    const std::string before = Log();
    // The error propagates out of LogFmt before anything is appended.
    EXPECT_THROW(LogFmt("%d files", {"many"}), FormatError);
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(LogStr("after"), "after") << "the file was closed again";
}

TEST_F(LoggingTest, EntriesAreLostWhileAnotherProgramHoldsTheFile) {
    Start();
    const std::string before = Log();
    {
        // While another handle holds the file exclusively, appends fail and both calls return
        // empty text.
        auto held = ThePlatform().OpenExclusive(LogPath(), false);
        ASSERT_TRUE(held);
        EXPECT_EQ(LogStr("lost", 1), "");
        EXPECT_EQ(LogFmt("lost %d", {2}), "");
    }
    EXPECT_EQ(Log(), before);
    // The +1 from the lost entry still took effect, so "kept" is indented.
    EXPECT_EQ(LogStr("kept"), "--kept") << "the level still changed";
}

TEST_F(LoggingTest, TheProbeWaitIsSettable) {
    Start();
    SetLogProbeWait(5);
    LogStr("x");
    EXPECT_EQ(platform.sleeps, std::vector<int>{5});
    EXPECT_NE(Log().find("00:00:00.005 x"), std::string::npos);
}

TEST_F(LoggingTest, TheHeapFigureIsGroupedByTheLocale) {
    Start();
    // A figure below 1000 has no separator at all.
    platform.heap = 999;
    LogStr("small");
    platform.heap = 1234567890;
    // The separator comes from the platform's locale setting, read at the time each line is
    // written.
    platform.thousandsSeparator = '.';
    LogStr("large");
    EXPECT_NE(Log().find("small[Mem: 999]\r\n"), std::string::npos);
    EXPECT_NE(Log().find("large[Mem: 1.234.567.890]\r\n"), std::string::npos);
}

TEST_F(LoggingTest, TheFileIsOpenedAsSpelledAndShownInLowerCase) {
    const std::string base = platform.Root() + "Games/QV/Quilo.EXE";
    // The log takes the executable's folder and stem with a .log extension, keeping the original
    // spelling; only LogFileName is lowercased.
    InitLogging(base, true, false);
    EXPECT_EQ(LogFilePath(), platform.Root() + "Games/QV/Quilo.log");
    EXPECT_EQ(LogFileName(), LowerCase(platform.Root() + "Games/QV/Quilo.log"));
    EXPECT_EQ(test::ReadFile(LogFilePath()), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

TEST_F(LoggingTest, ADriveRootIsNoPlaceForTheLog) {
    try {
        // A log directly in the root folder "/" is rejected with an AssertionError naming the
        // folder.
        InitLogging("/quilo.exe", true, false);
        FAIL() << "no exception";
    } catch (const AssertionError& e) {
        EXPECT_STREQ(e.what(), "Invalid log file location - /");
    }
    EXPECT_EQ(LogFileName(), "/quilo.log") << "the name is kept for the error report";
    // A drive-letter root in Windows form is rejected too.
    EXPECT_THROW(InitLogging("c:\\Quilo.exe", true, false), AssertionError);
}

TEST_F(LoggingTest, TheProgramFilesFolderIsNoPlaceForTheLog) {
    // With the program-files folder set, a log anywhere below it is refused.
    platform.programFiles = platform.Root() + "Opt";
    const std::string folder = LowerCase(platform.Root() + "Opt/QV/");
    try {
        InitLogging(platform.Root() + "Opt/QV/quilo.exe", true, false);
        FAIL() << "no exception";
    } catch (const AssertionError& e) {
        // The message names the lowercased folder with its trailing slash.
        EXPECT_EQ(std::string(e.what()), "Invalid log file location - " + folder);
    }
    EXPECT_FALSE(fs::exists(platform.Root() + "Opt")) << "the folder was not created";
}

TEST_F(LoggingTest, AnEmptyProgramFilesFolderIsNotChecked) {
    // An empty program-files setting skips that check, so the default location is accepted.
    platform.programFiles = "";
    InitLogging("", true, false);
    EXPECT_EQ(Log(), "261213 10:00:00.000 " + kFirst + kMem + "\r\n");
}

}  // namespace
}  // namespace quilo

// "Contact Us": Eastern time from the UTC clock with its daylight-time rule,
// the open and closed lines with the wait until opening, and the message.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "TestPlatform.h"
#include "support/ContactInfo.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

namespace {

// Splits the text at each newline with getline, so blank lines inside stay as empty strings while
// a trailing newline adds no empty last element; the tests rely on this to find the status lines
// at indexes 5 and 10.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// One row of the parameterised clock test: a UTC instant to set on the platform, and the texts
// expected on the first line and on the two status lines.
struct ClockCase {
    const char* what;
    DateTime utc;
    int localOffsetMinutes;  // the computer's own time zone, which must not matter
    const char* time;        // first line's time text
    const char* tech;
    const char* orders;
};

// The closed text names Monday, so Saturday and Sunday cases expect the same words.
const char* kClosed = "OFFICE is CLOSED UNTIL MONDAY";
const char* kTechOpen = "TECH SUPPORT line is OPEN";
const char* kOrdersOpen = "ORDERS LINE is OPEN*";

class ContactClockTest : public ::testing::TestWithParam<ClockCase> {
protected:
    TestPlatform platform;
};

TEST_P(ContactClockTest, TimeAndLineStatus) {
    const ClockCase& c = GetParam();
    // The computer's own offset is varied between cases; the Eastern result must come out the same
    // whatever it is.
    platform.utcOffsetMinutes = c.localOffsetMinutes;
    platform.SetUtc(c.utc);
    // EasternNow reads the platform's UTC clock, and ContactMessage turns that Eastern time into
    // the message checked below.
    std::vector<std::string> lines = Lines(ContactMessage(EasternNow()));
    // ASSERT rather than EXPECT, so a short message stops the test before lines[10] is read.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], std::string("MARROWBY OFFICE TIME NOW IS   ") + c.time);
    EXPECT_EQ(lines[5], std::string("     ") + c.tech);
    EXPECT_EQ(lines[10], std::string("     ") + c.orders);
}

// The lambda at the end turns each case's what into the test name, so names must stay unique and
// made only of letters, digits or underscores. Example, TuesdayMorning: 14:30:45 UTC in July is
// daylight time, UTC-4, so 10:30 Eastern; tech opens at 13:00, giving "2 hour, 30 minutes", with
// the 45 seconds not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactClockTest,
    ::testing::Values(
        // Weekends are judged by the Eastern date, not the computer's.
        ClockCase{"SaturdayEasternFridayInCalifornia", {2025, 1, 4, 5, 30}, -480, "12:30 AM", kClosed, kClosed},
        ClockCase{"SundayEasternMondayInEurope", {2025, 1, 6, 4, 30}, 60, "11:30 PM", kClosed, kClosed},
        ClockCase{"FridayEasternSaturdayInEurope", {2025, 1, 4, 4, 59}, 60, "11:59 PM",
                  "Will open in 13 hour, 1 minutes", "Will open in 8 hour, 1 minutes"},
        ClockCase{"MondayMidnight", {2025, 1, 6, 5, 0}, 0, "12:00 AM",
                  "Will open in 13 hour, 0 minutes", "Will open in 8 hour, 0 minutes"},
        ClockCase{"TuesdayMorning", {2025, 7, 15, 14, 30, 45}, 0, "10:30 AM",
                  "Will open in 2 hour, 30 minutes", kOrdersOpen},
        ClockCase{"TuesdayTechOpens", {2025, 7, 15, 17, 0}, 0, "01:00 PM", kTechOpen, kOrdersOpen},
        ClockCase{"TuesdayLastOpenSecond", {2025, 7, 15, 20, 59, 59, 999}, 0, "04:59 PM", kTechOpen, kOrdersOpen},
        ClockCase{"TuesdayClosing", {2025, 7, 15, 21, 0}, 0, "05:00 PM",
                  "Will open in 20 hour, 0 minutes", "Will open in 15 hour, 0 minutes"},
        ClockCase{"WednesdayJustBeforeOrders", {2025, 7, 16, 11, 59, 30}, 0, "07:59 AM",
                  "Will open in 5 hour, 1 minutes", "Will open in 0 hour, 1 minutes"},
        // The wait runs to the next day's opening even when that is a Saturday.
        ClockCase{"FridayEvening", {2025, 7, 18, 22, 30}, 0, "06:30 PM",
                  "Will open in 18 hour, 30 minutes", "Will open in 13 hour, 30 minutes"},
        // New Year's Eve in Eastern time while the UTC date is already January 1.
        ClockCase{"NewYearsEve", {2026, 1, 1, 3, 0}, 0, "10:00 PM",
                  "Will open in 15 hour, 0 minutes", "Will open in 10 hour, 0 minutes"},
        // Daylight time ends on the first Sunday of November once standard
        // time reaches 02:00, that is at 07:00 UTC.
        ClockCase{"NovemberDaylight", {2025, 11, 2, 5, 59}, 0, "01:59 AM", kClosed, kClosed},
        ClockCase{"NovemberLastDaylightHour", {2025, 11, 2, 6, 30}, 0, "02:30 AM", kClosed, kClosed},
        ClockCase{"NovemberStandard", {2025, 11, 2, 7, 0}, 0, "02:00 AM", kClosed, kClosed},
        // Daylight time starts on the second Sunday of March at 07:00 UTC.
        ClockCase{"MarchStandard", {2025, 3, 9, 6, 59}, 0, "01:59 AM", kClosed, kClosed},
        ClockCase{"MarchDaylight", {2025, 3, 9, 7, 0}, 0, "03:00 AM", kClosed, kClosed},
        ClockCase{"MarchFirstSundayStillStandard", {2026, 3, 1, 7, 0}, 0, "02:00 AM", kClosed, kClosed}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.what); });

// A UTC instant, the Eastern date and time it must become, and the DayOfWeek expected; the rows
// use 3 for a Wednesday and 4 for a Thursday.
struct EasternCase {
    DateTime utc;
    DateTime eastern;
    int dayOfWeek;
};

TEST(EasternTime, DatesAcrossMonthAndYearEnds) {
    const EasternCase cases[] = {
        {{2026, 1, 1, 3, 0, 0, 0}, {2025, 12, 31, 22, 0, 0, 0}, 3},
        {{2024, 3, 1, 3, 15, 7, 250}, {2024, 2, 29, 22, 15, 7, 250}, 4},  // leap day
        {{2025, 8, 1, 2, 0, 0, 0}, {2025, 7, 31, 22, 0, 0, 0}, 4},        // daylight time
        {{2025, 12, 31, 23, 59, 59, 999}, {2025, 12, 31, 18, 59, 59, 999}, 3},
    };
    // One platform serves every row; each SetUtc replaces the clock before EasternNow reads it.
    TestPlatform platform;
    for (const EasternCase& c : cases) {
        platform.SetUtc(c.utc);
        DateTime e = EasternNow();
        // The rows have no names, so the UTC date is added to any failure message.
        SCOPED_TRACE(std::to_string(c.utc.year) + "-" + std::to_string(c.utc.month) + "-" +
                     std::to_string(c.utc.day));
        EXPECT_EQ(e.year, c.eastern.year);
        EXPECT_EQ(e.month, c.eastern.month);
        EXPECT_EQ(e.day, c.eastern.day);
        EXPECT_EQ(e.hour, c.eastern.hour);
        EXPECT_EQ(e.minute, c.eastern.minute);
        EXPECT_EQ(e.second, c.eastern.second);
        EXPECT_EQ(e.millisecond, c.eastern.millisecond);
        // The day comes from the Eastern date: 2026-01-01 03:00 UTC is still Wednesday 31 December
        // in Eastern time.
        EXPECT_EQ(DayOfWeek(e), c.dayOfWeek);
    }
}

TEST(EasternTime, TwelveHourClockText) {
    TestPlatform platform;
    // Hours 0 and 12 both print as 12, and the hour is zero-padded, so 14 gives "02"; a default
    // TestPlatform supplies AM and PM.
    EXPECT_EQ(TimeText({2025, 1, 1, 0, 5}), "12:05 AM");
    EXPECT_EQ(TimeText({2025, 1, 1, 11, 59}), "11:59 AM");
    EXPECT_EQ(TimeText({2025, 1, 1, 12, 0}), "12:00 PM");
    EXPECT_EQ(TimeText({2025, 1, 1, 14, 5}), "02:05 PM");
    EXPECT_EQ(TimeText({2025, 1, 1, 23, 9}), "11:09 PM");
}

// The designators are the locale's, as the platform gives them.
TEST(EasternTime, TwelveHourClockUsesTheLocalesDesignators) {
    TestPlatform platform;
    const struct {
        const char* am;
        const char* pm;
        int hour;
        const char* text;
    } cases[] = {
        {"vorm.", "nachm.", 9, "09:30 vorm."},
        {"vorm.", "nachm.", 21, "09:30 nachm."},
        {"a.m.", "p.m.", 0, "12:30 a.m."},
        {"a.m.", "p.m.", 12, "12:30 p.m."},
    };
    // Each row sets both designators before formatting, so no row depends on the one before it.
    for (const auto& c : cases) {
        platform.amDesignator = c.am;
        platform.pmDesignator = c.pm;
        EXPECT_EQ(TimeText({2025, 1, 1, c.hour, 30}), c.text);
    }
    // ContactMessage is given the time directly, so no clock is read; 22:30 takes the pm
    // designator left by the last row, "p.m.".
    EXPECT_EQ(Lines(ContactMessage({2025, 7, 15, 22, 30, 45})).at(0), "MARROWBY OFFICE TIME NOW IS   10:30 p.m.");
}

TEST(ContactMessageText, WholeMessageWithItsBlanks) {
    TestPlatform platform;
    const std::string expected =
        "MARROWBY OFFICE TIME NOW IS   10:30 AM\n"
        "     (Eastern Time Zone)\n"
        "\n"
        "TECH SUPPORT:  (555) 014-2731\n"
        "     Hours:  1pm to 5pm, Mon to Fri\n"
        "     Will open in 2 hour, 30 minutes\n"
        "\n"
        "ORDERS:  1-800-555-0163\n"
        "     Hours:  8am to 5pm, Mon to Fri\n"
        "     (* NO TECH SUPPORT ON ORDER LINE)\n"
        "     ORDERS LINE is OPEN*\n"
        "\n"
        "EMAIL CONTACTS:\n"
        "     Technical Support: support@marrowby.com\n"
        "     Bugreports: bugs@marrowby.com\n"
        "     Suggestions: suggestions@marrowby.com\n"
        "\n"
        "     or go to www.marrowby.com then \n"
        "     click \"Contact Us\" at the top of\n"
        "     any page.\n"
        "\n"
        "Note: Our offices are closed on USA postal holidays.";
    // The argument is already Eastern time: Tuesday 10:30 is between 8am and 5pm, so orders is
    // open while tech waits until 13:00; the expected text has no newline after its last line.
    EXPECT_EQ(ContactMessage({2025, 7, 15, 10, 30, 45}), expected);
}

TEST(ContactMessageText, ShownInATitledBox) {
    TestPlatform platform;
    ScriptedDialogs dialogs;
    // 17:00 is the first closed minute, so both lines wait for the next day: 20 hours to 13:00 for
    // tech and 15 hours to 08:00 for orders.
    platform.SetUtc({2025, 7, 15, 21, 0});  // Tuesday 17:00 Eastern
    ShowContactInfo();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Marrowby Contact Information");
    // The message arrives as the instruction text of the single dialog recorded in dialogs.
    std::vector<std::string> lines = Lines(dialogs.dialogs[0].instruction);
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "MARROWBY OFFICE TIME NOW IS   05:00 PM");
    EXPECT_EQ(lines[5], "     Will open in 20 hour, 0 minutes");
    EXPECT_EQ(lines[10], "     Will open in 15 hour, 0 minutes");
}

}  // namespace

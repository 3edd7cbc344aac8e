// The message viewer's rules without a window: listing ".rtf" files with
// their local day, the exchange sort, finding a named message, the
// parameter trailer, the window title and hint texts, stepping and
// deleting, and which links may be opened.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "messages/MessageList.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

using test::TestPlatform;

// Sets a file's last-write time to a UTC moment.
void SetModified(const std::string& path, const DateTime& utc) {
    using namespace std::chrono;
    // Builds the calendar day through chrono's civil-date types, then adds the hour and minute;
    // DateTime{2012, 3, 20, 22, 30} becomes 22:30 UTC on March 20.
    const sys_days d = year_month_day{year{utc.year}, month{unsigned(utc.month)}, day{unsigned(utc.day)}};
    const auto t = d + hours(utc.hour) + minutes(utc.minute);
    // The filesystem clock may use a different epoch from the system clock, so the moment is
    // converted with file_clock::from_sys before it is written.
    fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(t)));
}

class MessageFolder : public ::testing::Test {
protected:
    // Writes a message into the folder "msgs/" modified on a day (UTC noon).
    std::string Add(const std::string& name, int year, int month, int day, const std::string& text = "x") {
        // Noon UTC stays on the same calendar day under any offset smaller than twelve hours, so
        // the day each test expects does not depend on the platform's offset.
        const std::string path = platform.WriteFile("msgs/" + name, text);
        SetModified(path, DateTime{year, month, day, 12, 0});
        return path;
    }
    std::string Folder() const { return platform.Root() + "msgs/"; }

    TestPlatform platform;
};

// Only names ending in ".rtf" in any letter case count; "old.rtf.bak", the bare "rtf" and the file
// one folder down are left out, and each entry holds the lower-cased name, the day and the name as
// stored.
TEST_F(MessageFolder, ListsRtfFilesInAnyLetterCaseWithTheirLocalDay) {
    Add("ALERT7.RTF", 2012, 3, 15);
    Add("b.rtf", 2012, 3, 16);
    Add("Mixed.Rtf", 2012, 3, 17);
    Add("notes.txt", 2012, 3, 18);
    Add("old.rtf.bak", 2012, 3, 18);
    Add("rtf", 2012, 3, 18);
    fs::create_directories(Folder() + "sub");
    Add("sub/deeper.rtf", 2012, 3, 18);
    // Late in the evening UTC is the next day three hours east.
    const std::string late = Add("late.rtf", 2012, 3, 20);
    SetModified(late, DateTime{2012, 3, 20, 22, 30});
    // This is set after writing but before listing: 22:30 UTC on the 20th plus 180 minutes is
    // 01:30 on the 21st, the day the entry must carry.
    platform.utcOffsetMinutes = 180;

    const std::vector<MessageEntry> entries = ListMessageFiles(Folder());
    // The expected order is by lower-cased name, not by day, so the listing itself does not sort
    // by day.
    const std::vector<MessageEntry> expected = {
        {"alert7.rtf", DayNumber(2012, 3, 15), "ALERT7.RTF"},
        {"b.rtf", DayNumber(2012, 3, 16), "b.rtf"},
        {"late.rtf", DayNumber(2012, 3, 21), "late.rtf"},
        {"mixed.rtf", DayNumber(2012, 3, 17), "Mixed.Rtf"},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(MessageFolder, AMissingFolderHasNoMessages) {
    EXPECT_TRUE(ListMessageFiles(platform.Root() + "nowhere/").empty());
    EXPECT_TRUE(ListMessageFiles(platform.Root() + "qv/quilo.exe/").empty());
}

TEST_F(MessageFolder, EmptyFolderIsTheWorkingDirectory) {
    Add("here.rtf", 2020, 1, 2);
    const fs::path before = fs::current_path();
    // The working directory is restored right after Open and before any assertion, since a failed
    // ASSERT returns early and would leave it changed for later tests.
    fs::current_path(Folder());
    MessageList list;
    list.Open("");
    fs::current_path(before);
    EXPECT_EQ(list.Folder(), "");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.CurrentPath(), "here.rtf");
}

// ---- the exchange sort --------------------------------------------------------

// The sort exactly as the viewer describes it, recursion and all.
void Reference(std::vector<MessageEntry>& e, int lo, int hi) {
    // Picks the middle day as pivot and stops both scans on days equal to it, so equal days are
    // swapped too; for {5, 5} both scans stop at once and the two entries trade places.
    const int pivot = e[std::size_t((lo + hi) / 2)].day;
    int i = lo, j = hi;
    do {
        while (e[std::size_t(i)].day < pivot) ++i;
        while (e[std::size_t(j)].day > pivot) --j;
        if (i <= j) {
            std::swap(e[std::size_t(i)], e[std::size_t(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) Reference(e, lo, j);
    if (i < hi) Reference(e, i, hi);
}

// Names each entry by its input index, so the sorted names show where every input went; the stored
// name is left empty.
std::vector<MessageEntry> Entries(const std::vector<int>& days) {
    std::vector<MessageEntry> e;
    for (std::size_t i = 0; i < days.size(); ++i)
        e.push_back(MessageEntry{"m" + std::to_string(i) + ".rtf", days[i], ""});
    return e;
}

std::vector<std::string> Names(const std::vector<MessageEntry>& e) {
    std::vector<std::string> n;
    for (const MessageEntry& m : e) n.push_back(m.name);
    return n;
}

struct SortCase {
    const char* name;
    std::vector<int> days;
    std::vector<std::string> order;
};

class ExchangeSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(ExchangeSort, OrdersByDayTheWayTheSortExchanges) {
    std::vector<MessageEntry> e = Entries(GetParam().days);
    SortMessagesByDay(e);
    EXPECT_EQ(Names(e), GetParam().order);
}

// Trace of ThreeDays {3, 1, 2}: the pivot is 1, m0 and m1 swap to give {1, 3, 2}, then the right
// part {3, 2} has pivot 3 and swaps, ending m1, m2, m0.
INSTANTIATE_TEST_SUITE_P(
    MessageList, ExchangeSort,
    ::testing::Values(
        SortCase{"Empty", {}, {}},
        SortCase{"One", {5}, {"m0.rtf"}},
        SortCase{"ThreeDays", {3, 1, 2}, {"m1.rtf", "m2.rtf", "m0.rtf"}},
        SortCase{"AlreadySorted", {1, 2, 3}, {"m0.rtf", "m1.rtf", "m2.rtf"}},
        // Messages of one day are exchanged, not kept in name order.
        SortCase{"TwoOfOneDay", {5, 5}, {"m1.rtf", "m0.rtf"}},
        SortCase{"ThreeOfOneDay", {5, 5, 5}, {"m2.rtf", "m1.rtf", "m0.rtf"}},
        SortCase{"SameDayAmongOthers", {7, 5, 5, 9, 5}, {"m2.rtf", "m4.rtf", "m1.rtf", "m0.rtf", "m3.rtf"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// A fixed seed keeps the 500 rounds repeatable; each round has 1 to 40 entries over six possible
// days, so ties are frequent and the exchange order of equal days is checked against Reference.
TEST(ExchangeSortRandom, MatchesTheSortAsDescribed) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<int> days(1 + rng() % 40);
        for (int& d : days) d = 40000 + int(rng() % 6);  // many messages share a day
        std::vector<MessageEntry> ours = Entries(days), theirs = Entries(days);
        SortMessagesByDay(ours);
        if (theirs.size() > 1) Reference(theirs, 0, int(theirs.size()) - 1);
        ASSERT_EQ(Names(ours), Names(theirs)) << "round " << round;
    }
}

// ---- names, trailer, texts -----------------------------------------------------

TEST(MessageTexts, IndexOfMessageComparesTheLowerCasedFileName) {
    // Two entries share "alert7.rtf", so a match must give the first of them, index 1.
    const std::vector<MessageEntry> e = {{"a.rtf", 1, "a.rtf"}, {"alert7.rtf", 2, "ALERT7.RTF"}, {"alert7.rtf", 3, "x"}};
    // Only the last path part, after "/" or "\", is lower-cased and compared whole, so the partial
    // "alert7" and the empty name both give -1.
    const std::pair<std::string, int> cases[] = {
        {"alert7.rtf", 1},         {"ALERT7.RTF", 1},           {"/home/u/msgs/Alert7.Rtf", 1},
        {"c:\\msgs\\alert7.rtf", 1}, {"a.rtf", 0},                {"missing.rtf", -1},
        {"alert7", -1},            {"", -1}};
    for (const auto& [name, index] : cases) EXPECT_EQ(IndexOfMessage(e, name), index) << name;
}

// Everything from "|Parameters|" on is cut from the text; the title is the third comma-separated
// field, where quotes keep "Big, news" together and are removed, and later fields are ignored.
TEST(MessageTexts, TrailerIsCutOffAndGivesTheTitle) {
    struct Case {
        std::string content, text, title;
    };
    const Case cases[] = {
        {"{\\rtf1 Hi}|Parameters|3/15/2012,30,News", "{\\rtf1 Hi}", "News"},
        {"{\\rtf1 Hi}|Parameters|3/15/2012,30,\"Big, news\",more", "{\\rtf1 Hi}", "Big, news"},
        {"{\\rtf1 Hi}", "{\\rtf1 Hi}", ""},
        {"|Parameters|a,b,c", "", "c"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SavedMessage m = SplitSavedMessage(c.content);
        EXPECT_EQ(m.text, c.text) << c.content;
        EXPECT_EQ(m.title, c.title) << c.content;
    }
}

// A target naming a message gives the folder up to and including its last "/", which is empty for
// a bare name; any other target is taken whole as the folder.
TEST(MessageTexts, TargetsNameAFolderOrAMessage) {
    struct Case {
        std::string target, folder;
        bool names;
    };
    const Case cases[] = {
        {"", "", false},
        {"/home/u/msgs/", "/home/u/msgs/", false},
        {"/home/u/msgs/alert7.rtf", "/home/u/msgs/", true},
        {"alert7.rtf", "", true},
        {"/home/u/msgs/ALERT7.RTF", "/home/u/msgs/ALERT7.RTF", false},  // only ".rtf" names one
        {"77", "77", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TargetNamesMessage(c.target), c.names) << c.target;
        EXPECT_EQ(MessageFolderOf(c.target), c.folder) << c.target;
    }
}

TEST(MessageTexts, WindowTitleAndDeleteHint) {
    TestPlatform platform;
    // The title lower-cases the name and cuts it at its first dot, so "x.y.rtf" becomes "x"; the
    // day is written month/day/year without zero padding, and an empty title leaves a trailing
    // blank.
    EXPECT_EQ(MessageWindowTitle("/m/ALERT7.RTF", DayNumber(2012, 3, 15), "News"),
              "Message alert7, 3/15/2012 News");
    EXPECT_EQ(MessageWindowTitle("x.y.rtf", DayNumber(1999, 12, 31), ""), "Message x, 12/31/1999 ");
    EXPECT_EQ(DeleteHint("/m/ALERT7.RTF"), "Delete this message file (alert7.rtf will be recycled).");
    EXPECT_STREQ(kDeleteHintStart, "Delete this message file (will be sent to recycle bin).");
}

TEST(MessageTexts, OnlyWebAndMailLinksAreOpened) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://a.com/x", "http://a.com/x"},
        {"HTTPS://A.COM", "HTTPS://A.COM"},
        {"mailto:me@a.com", "mailto:me@a.com"},
        {"www.a.com", "http://www.a.com"},
        {"WWW.A.COM/p", "http://WWW.A.COM/p"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://a.com", ""},
        {"#top", ""},
        {"C:\\Windows\\notepad.exe", ""},
        {"/usr/bin/xterm", ""},
        {"http://", ""},
        {"www.", ""},
        {"", ""},
        // Some mail programs attach the local file an attachment field names.
        {"mailto:me@a.com?subject=Hi&body=x", "mailto:me@a.com?subject=Hi&body=x"},
        {"mailto:me@a.com?attach=/home/u/.ssh/id_rsa", ""},
        {"mailto:me@a.com?subject=Hi&attachment=file:///etc/passwd", ""},
        {"MAILTO:me@a.com?ATTACH=x", ""},
        {"mailto:me@a.com?%61ttach=x", ""},
        {"mailto:me@a.com?subject=a;attachment=x", ""},
        // Blanks and control characters: no program opens such a link.
        {"http://x y/", ""},
        {"https://a.com/\tb", ""},
        {"www.a.com/\r\n", ""},
        {"http://a.com/x%20y", "http://a.com/x%20y"},
    };
    for (const auto& [url, open] : cases) EXPECT_EQ(LinkToOpen(url), open) << url;
}

// ---- stepping and deleting ------------------------------------------------------

TEST_F(MessageFolder, OpensOnTheNewestAndStepsBetweenMessages) {
    // The dates are given out of name order, so the sorted list, a then c then b, shows day order.
    Add("b.rtf", 2012, 3, 17);
    Add("a.rtf", 2012, 3, 15);
    Add("c.rtf", 2012, 3, 16);
    MessageList list;
    // Open on a folder starts on the last entry, the newest, and Next or Prev at either end leaves
    // the position as it is.
    list.Open(Folder());
    EXPECT_EQ(Names(list.Entries()), (std::vector<std::string>{"a.rtf", "c.rtf", "b.rtf"}));
    EXPECT_EQ(list.Current(), 2);
    EXPECT_EQ(list.CurrentPath(), Folder() + "b.rtf");
    EXPECT_TRUE(list.CanPrev());
    EXPECT_FALSE(list.CanNext());
    list.Next();  // cannot move: stays
    EXPECT_EQ(list.Current(), 2);
    list.Prev();
    list.Prev();
    EXPECT_EQ(list.Current(), 0);
    EXPECT_FALSE(list.CanPrev());
    list.Prev();
    EXPECT_EQ(list.Current(), 0);
}

TEST_F(MessageFolder, NamedMessageIsShownFirstByItsSystemName) {
    Add("ALERT7.RTF", 2012, 3, 15);
    Add("b.rtf", 2012, 3, 16);
    MessageList list;
    // The lower-case request finds ALERT7.RTF, the folder part becomes Folder(), and the entry
    // keeps the lower-cased name.
    list.Open(Folder() + "alert7.rtf");
    EXPECT_EQ(list.Folder(), Folder());
    EXPECT_EQ(list.Current(), 0);
    // The file is opened by the name the folder holds.
    EXPECT_EQ(list.CurrentPath(), Folder() + "ALERT7.RTF");
    EXPECT_EQ(list.CurrentEntry()->name, "alert7.rtf");
}

TEST_F(MessageFolder, MissingNamedMessageShowsNoneAndNextLeadsToTheOldest) {
    Add("a.rtf", 2012, 3, 15);
    Add("b.rtf", 2012, 3, 16);
    MessageList list;
    // A named message that is missing leaves position -1 with nothing shown; Next from there goes
    // to index 0, the oldest, while Prev is not offered.
    list.Open(Folder() + "gone.rtf");
    EXPECT_EQ(list.Current(), -1);
    EXPECT_FALSE(list.HasMessage());
    EXPECT_EQ(list.CurrentPath(), "");
    EXPECT_FALSE(list.CanPrev());
    EXPECT_TRUE(list.CanNext());
    list.RemoveCurrent();  // nothing shown: nothing removed
    EXPECT_EQ(list.Count(), 2);
    list.Next();
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(list.CurrentEntry()->name, "a.rtf");
}

TEST_F(MessageFolder, EmptyFolderShowsNone) {
    fs::create_directories(Folder());
    MessageList list;
    list.Open(Folder());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Current(), -1);
    EXPECT_FALSE(list.CanPrev());
    EXPECT_FALSE(list.CanNext());
}

// One deletion scenario on three messages a, b and c, dated in that order; the list starts on c.
struct DeleteCase {
    const char* name;
    int steps_back;      // "<" presses before deleting
    int deletes;
    int current;         // position afterwards
    std::vector<std::string> left;
};

// Combines the folder fixture with a parameter, so each case gets its own TestPlatform and folder.
class DeleteRule : public MessageFolder, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRule, NextNewerTakesThePlace) {
    Add("a.rtf", 2012, 3, 15);
    Add("b.rtf", 2012, 3, 16);
    Add("c.rtf", 2012, 3, 17);
    MessageList list;
    list.Open(Folder());
    // After a removal the next newer message takes the place: deleting b at 1 shows c, now at 1,
    // while deleting the newest, c, has no newer one and shows b at 1.
    for (int i = 0; i < GetParam().steps_back; ++i) list.Prev();
    for (int i = 0; i < GetParam().deletes; ++i) list.RemoveCurrent();
    EXPECT_EQ(list.Current(), GetParam().current);
    EXPECT_EQ(Names(list.Entries()), GetParam().left);
}

// Extra deletions once the list is empty change nothing, leaving position -1 and no entries.
INSTANTIATE_TEST_SUITE_P(
    MessageList, DeleteRule,
    ::testing::Values(DeleteCase{"Newest", 0, 1, 1, {"a.rtf", "b.rtf"}},
                      DeleteCase{"Middle", 1, 1, 1, {"a.rtf", "c.rtf"}},
                      DeleteCase{"Oldest", 2, 1, 0, {"b.rtf", "c.rtf"}},
                      DeleteCase{"All", 0, 3, -1, {}},
                      DeleteCase{"MoreThanThere", 0, 5, -1, {}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quilo

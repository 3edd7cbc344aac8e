// Alert records, the choice of the message to offer, the message log in
// MBCommon.ini, the message container and its download from the local
// maker site.
#include "messages/Alerts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MakerSite.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "config/IniFile.h"
#include "messages/Eligibility.h"
#include "messages/MessageContainer.h"
#include "messages/MessageList.h"
#include "net/WebAccess.h"
#include "support/uLogging.h"
#include "versions/Inflate.h"
#include "versions/mbVers.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

// The container key worked out here from the generator's definition: state
// := state * 134775813 + 1, and a draw below 256 is the top byte of the state.
std::string ExpectedKey() {
    // The state starts at the seed and is stepped before each draw, so the first key byte comes
    // from the seed's successor; uint32 arithmetic wraps modulo 2^32, as the generator requires.
    std::uint32_t state = kCacheKeySeed;
    std::string key;
    // Fifty draws make a 50-byte key. Container reuses it from its start every 50 bytes.
    for (int i = 0; i < 50; ++i) {
        state = state * 134775813u + 1u;
        // The shift keeps the top 8 bits, so each key byte lies in 0..255.
        key += char(state >> 24);
    }
    return key;
}

std::string Compressed(const std::string& text) {
    // compressBound gives the largest size compress2 can produce, so the buffer cannot be too
    // small. compress2 then overwrites size with the number of bytes it wrote.
    uLongf size = compressBound(uLong(text.size()));
    std::string out(size, '\0');
    // Level 9 is maximum compression. EXPECT_EQ records a failure, but the helper still returns
    // whatever the buffer holds.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9),
              Z_OK);
    // Trims the buffer to the length compress2 reported.
    out.resize(size);
    return out;
}

std::string U32(std::uint32_t v) {
    // Little-endian, lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A message file as the maker publishes it: header, zlib payload, the whole
// scrambled by adding the key.
std::string Container(const std::string& payload, std::uint32_t sizeField) {
    std::string name = "news.rtf";
    // The header is a 4-byte tag, the size field, two further 32-bit words, a length byte and the
    // name padded with zeros to 30 bytes. For "news.rtf" that is 8 name bytes and 22 zeros, and
    // 4+4+4+4+1+30 = 47.
    std::string file = "QMSG" + U32(sizeField) + U32(0x01020304) + U32(0xCAFEBABE) +
                       char(name.size()) + name + std::string(30 - name.size(), '\0');
    EXPECT_EQ(file.size(), 47u);
    file += payload;
    const std::string key = ExpectedKey();
    // The key is added to every byte, header included, wrapping modulo 256 through char. Byte i
    // takes key[i % 50], so byte 53 takes key[3].
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = char(file[i] + key[i % key.size()]);
    return file;
}

std::string Message(const std::string& content) {
    // Here the size field states the true content length; other tests pass sizes that disagree
    // with it.
    return Container(Compressed(content), std::uint32_t(content.size()));
}

const std::string kRtf = "{\\rtf1\\ansi Dear user, version 4 is out. https://example.com/\\par}";

// A transport that records what was asked and answers with a fixed body.
class RecordingWeb : public tAbstractWebAccess {
public:
    // The base gets the host "host" and two empty strings; only GetFile is overridden.
    RecordingWeb() : tAbstractWebAccess("host", "", "") {}
    // Every name gets the same body. requests keeps the names in the order they were asked for, so
    // a test can check both the URL built and that nothing was fetched.
    std::string GetFile(const std::string& name) override {
        requests.push_back(name);
        return body;
    }
    std::vector<std::string> requests;
    std::string body;
};

class AlertsTest : public ::testing::Test {
protected:
    AlertsTest() {
        // Logging and the product inventory are reset on entry and again on exit, so no state
        // passes between tests. The docs/marrowby folder is made so MBCommon.ini can be written at
        // iniPath.
        ResetLogging();
        ResetProductInventory();
        iniPath = platform.Root() + "docs/marrowby/MBCommon.ini";
        fs::create_directories(platform.Root() + "docs/marrowby");
    }
    ~AlertsTest() override {
        ResetProductInventory();
        ResetLogging();
    }

    // Lines of the log after its first, without stamps and heap figures.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts = test::LogEntries(platform.Root() + "qv/quilo.log");
        if (!texts.empty()) texts.erase(texts.begin());  // "Logging Initialized. ..."
        return texts;
    }

    // The day number of the platform's date. MarkAlertHandled writes it as the first field of a
    // log value.
    int Today() const { return DayNumber(2026, 12, 13); }

    test::TestPlatform platform;  // 13 December 2026
    std::string iniPath;
};

// Two records whose window holds 13 December 2026 and that name no products.
const std::string kTwo = "[alerts=msgs]First=12/1/2026,30,\"Hello there\",,,;Second=12/1/2026,30,Second news,,,;";

// ---- records ----------------------------------------------------------------

TEST(AlertRecords, CountAndRecordsOfASection) {
    // The count takes the pieces that an "=" follows somewhere later; the
    // records are the pieces between the first "]" and each ";".
    struct Case { std::string alerts; int count; std::vector<std::string> records; } cases[] = {
        {"[a=msgs]A=1;B=2;", 2, {"A=1", "B=2"}},
        {"[a=msgs]A=1;B=2", 2, {"A=1", "B=2"}},
        {"[a=msgs]A=1;", 1, {"A=1"}},
        {"[a=msgs]junk;C=3", 2, {"junk", "C=3"}},
        {"[a=msgs]A=1;junk", 1, {"A=1", "junk"}},
        {"[a=msgs]", 0, {}},
        {"[a=msgs];;", 0, {"", ""}},
        {"A=1;B=2", 0, {"A=1", "B=2"}},  // no "]": nothing counted
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alerts);
        // "[a=msgs]junk;C=3" counts 2 because the "=" of C=3 follows junk; "A=1;junk" counts 1
        // because nothing after junk has an "=".
        EXPECT_EQ(CountAlertRecords(c.alerts), c.count);
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(GetAlertRecord(c.alerts, int(i)), c.records[i]) << i;
        // Reading is bounded by the records, not by the count: "[a=msgs];;" counts 0 yet has two
        // empty records, and index 2 gives "".
        EXPECT_EQ(GetAlertRecord(c.alerts, int(c.records.size())), "");
        EXPECT_EQ(GetAlertRecord(c.alerts, -1), "");
    }
}

TEST(AlertRecords, FolderAndFileNames) {
    EXPECT_EQ(AlertFolder("[alerts=msgs]A=1"), "msgs/");
    EXPECT_EQ(AlertFolder("[alerts=ab]A=1"), "ab/");
    // A folder name of a single character gives no folder.
    EXPECT_EQ(AlertFolder("[alerts=a]A=1"), "") << "a folder of one character";
    EXPECT_EQ(AlertFolder(""), "");

    const std::string alerts = "[alerts=msgs]MsgA=1/1/2026,9,T,,,;NoEquals;";
    EXPECT_EQ(AlertFileName(alerts, 0), "msgs/MsgA.dat") << "the id as written";
    // Record 1 has no "=", so it has no id. Record 2 is the empty piece after the final ";".
    EXPECT_EQ(AlertFileName(alerts, 1), "");
    EXPECT_EQ(AlertFileName(alerts, 2), "");
}

TEST(AlertRecords, IdsThatAreNoPlainFileNameGiveNoFileName) {
    // The rejected ids include path separators, "." and "..", a drive colon, the URL marks ?, #
    // and %, control, space and non-ASCII bytes, and other punctuation.
    for (const char* id : {"../exes/mbvers", "a/b", "a\\b", "..", ".", "c:boot", "x?y=1", "x#y",
                           "..%2fexes", "a\tb", "", "spring sale", "caf\xE9", "a+b", "a&b", "a'b",
                           "a\"b", "<b>", "a~b", "a@b", "a!b"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(IsSafeAlertId(id));
        // The same id placed in a record yields no file name, so no request can be built from it.
        EXPECT_EQ(AlertFileName(std::string("[alerts=msgs]") + id + "=1/1/2026,9,T,,,", 0), "");
    }
    // Letters, digits, ".", "-" and "_" pass, and "..x" passes although "." and ".." alone are
    // refused.
    for (const char* id : {"Msg2026", "spring.sale", "news-1_b", "..x", "A-Z_a-z.0-9"})
        EXPECT_TRUE(IsSafeAlertId(id)) << id;
}

TEST(AlertRecords, TitleAndIdOfARecord) {
    EXPECT_EQ(AlertTitle(kTwo, 0), "Hello there");
    EXPECT_EQ(AlertId(kTwo, 0), "First");
    EXPECT_EQ(AlertTitle(kTwo, 1), "Second news");
    EXPECT_EQ(AlertId(kTwo, 1), "Second");
    // Indices before the first record or past the last give an empty title and id.
    EXPECT_EQ(AlertTitle(kTwo, -1), "");
    EXPECT_EQ(AlertId(kTwo, -1), "");
    EXPECT_EQ(AlertTitle(kTwo, 2), "");
}

// The trailer of a saved message gives the viewer the record's own title,
// also one in quotes with a comma in it.
TEST(AlertRecords, TheSavedMessagesTrailerCarriesTheTitle) {
    // Third's title holds a comma inside quotes; Fourth's title is empty.
    const std::string alerts =
        kTwo + "Third=3/15/2012,30,\"Draws, and more\",,,;Fourth=3/15/2012,30,,,,;";
    const char* titles[] = {"Hello there", "Second news", "Draws, and more", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string trailer = SavedMessageTrailer(alerts, i);
        // rfind at position 0 checks that the trailer begins with its own record's date and days:
        // those of the first two records, or those of Third and Fourth.
        EXPECT_EQ(trailer.rfind(i < 2 ? "|Parameters|12/1/2026,30," : "|Parameters|3/15/2012,30,", 0), 0u);
        // SplitSavedMessage separates the text from the trailer and gives back the title without
        // its quotes.
        const SavedMessage saved = SplitSavedMessage("{\\rtf1 Text}" + trailer);
        EXPECT_EQ(saved.text, "{\\rtf1 Text}");
        EXPECT_EQ(saved.title, titles[i]);
    }
    EXPECT_EQ(SavedMessageTrailer(alerts, -1), "");
}

// ---- the message log -------------------------------------------------------------

TEST_F(AlertsTest, LogValuesThatCountAsHandled) {
    // Logging is started so that AlertHandled's verdict lines reach the log LogTexts reads.
    InitLogging("", true, false);
    struct Case { const char* value; bool handled; } cases[] = {
        {"46000,1,Hello", true},
        {"46000,0,Hello", true},
        {"46000,2,Hello", false},
        {"46000,10", true},      // begins with "1"
        {"46000,,Hello", false},
        {"1", true},             // one field: that field
        {"0", true},
        {"2", false},
        {"", false},
        {"\"46000,1,Hello\"", true},  // quotes are read off
    };
    IniFile log(iniPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case overwrites the same key before it is checked.
        ASSERT_TRUE(log.WriteString("messagelog", "msgA", c.value));
        // The value is written under msgA and looked up through a record whose id is MSGA. The
        // second field decides: one starting with 1 or 0 counts as handled, so "10" counts, and
        // "2" or an empty field does not.
        EXPECT_EQ(AlertHandled(log, "MSGA=1/1/2026,9,T,,,"), c.handled) << "keys ignore letter case";
        EXPECT_EQ(LogTexts().back(), std::string("AlertHandled: <MSGA> ") + (c.handled ? "T" : "F"));
    }
    EXPECT_FALSE(AlertHandled(log, "Other=1/1/2026,9,T,,,"));
    // A record with an empty id is never handled, and the log shows its id as "<>".
    EXPECT_FALSE(AlertHandled(log, "=1/1/2026,9,T,,,"));
    EXPECT_EQ(LogTexts().back(), "AlertHandled: <> F");
}

TEST_F(AlertsTest, TheFirstEligibleUnhandledRecordIsOfferedThenTheNext) {
    std::int32_t count = 0;
    // FirstAvailableAlert fills count with the number of records it found (2 here) and returns the
    // index of the first record to offer.
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, iniPath), 0);
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(MarkAlertHandled(kTwo, 0, iniPath));
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, iniPath), 1);
    ASSERT_TRUE(MarkAlertHandled(kTwo, 1, iniPath));
    // With both ids logged with state 1, no record remains and the answer is -1.
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, iniPath), -1);
}

TEST_F(AlertsTest, RecordsOutsideTheirWindowOrRulesAreSkipped) {
    const std::string alerts =
        "[alerts=msgs]Old=1/1/2020,30,Old,,,;ForOthers=12/1/2026,30,T,q+,,;Open=12/1/2026,30,T,,,";
    std::int32_t count = 0;
    EXPECT_EQ(FirstAvailableAlert(alerts, count, iniPath), 2);
}

TEST_F(AlertsTest, AMessageLoggedWithStateTwoIsOfferedAgain) {
    // State 2 counts as not handled, so the record is offered again.
    IniFile(iniPath).WriteString("messagelog", "First", "46000,2,Hello there");
    std::int32_t count = 0;
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, iniPath), 0);
}

TEST_F(AlertsTest, AnEligibleRecordWhoseIdLeavesTheFolderIsNeverOffered) {
    InitLogging("", true, false);
    const std::string alerts = "[alerts=msgs]../exes/mbvers=12/1/2026,30,T,,,;Fine=12/1/2026,30,T,,,";
    std::int32_t count = 0;
    // The unsafe id is skipped even though its window holds the day, and a log line names it.
    EXPECT_EQ(FirstAvailableAlert(alerts, count, iniPath), 1);
    const std::vector<std::string> texts = LogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "AlertAvailable: <../exes/mbvers> is not a file name, skipped"),
              texts.end());
}

TEST_F(AlertsTest, TheCountIsKeptOnceItIsPositive) {
    const std::string one = "[alerts=msgs]First=12/1/2026,30,T,,,";
    std::int32_t count = 0;
    // A zero count takes the section's count, 1 here.
    EXPECT_EQ(AlertCount(one, count), 1);
    MarkAlertHandled(one, 0, iniPath);
    // A reload brings a second record; it waits for the next run.
    EXPECT_EQ(AlertCount(kTwo, count), 1);
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, iniPath), -1);

    // A first load without records is counted again after the reload.
    std::int32_t none = 0;
    EXPECT_EQ(AlertCount("[alerts=msgs]", none), 0);
    EXPECT_EQ(AlertCount(kTwo, none), 2);
    // none was still 0 after the empty section, so it takes 2. Record 0 was marked above, so
    // record 1 is offered.
    EXPECT_EQ(FirstAvailableAlert(kTwo, none, iniPath), 1);
}

TEST_F(AlertsTest, LargeSectionsAreWalkedWithTheirNumberingAndCount) {
    // Hundreds of thousands of empty records, then many handled ones, then
    // the one to offer: the answer is its number, and the count kept from
    // the first look still limits the records that are looked at.
    const int empty = 300000;
    const int handled = 2000;
    // 300000 ";" make as many empty records. Each one counts, because an "=" follows later in the
    // section.
    std::string alerts = "[alerts=msgs]" + std::string(std::size_t(empty), ';');
    std::string log = "[messagelog]\r\n";
    for (int i = 0; i < handled; ++i) {
        alerts += "M" + std::to_string(i) + "=12/1/2026,30,T,,,;";
        // The log keys are lowercase while the record ids are uppercase. Case is ignored, so every
        // M record is handled.
        log += "m" + std::to_string(i) + "=46000,1,T\r\n";
    }
    alerts += "Offer=12/1/2026,30,T,,,";
    platform.WriteFile(iniPath, log);
    const int offer = empty + handled;

    std::int32_t count = 0;
    EXPECT_EQ(FirstAvailableAlert(alerts, count, iniPath), offer);
    // The count includes the empty records: 300000 + 2000 + 1 = 302001.
    EXPECT_EQ(count, offer + 1);
    EXPECT_EQ(GetAlertRecord(alerts, offer), "Offer=12/1/2026,30,T,,,");
    EXPECT_EQ(GetAlertRecord(alerts, empty), "M0=12/1/2026,30,T,,,");
    EXPECT_EQ(GetAlertRecord(alerts, offer + 1), "");

    std::int32_t kept = offer;  // counted before the last record came
    // With kept at 302000, the offer at index 302000 lies outside the count, so nothing is
    // offered. The positive count is not replaced.
    EXPECT_EQ(FirstAvailableAlert(alerts, kept, iniPath), -1);
    EXPECT_EQ(kept, offer);
}

TEST_F(AlertsTest, MarkingWritesTheDayAndTitleAndKeepsTheRestOfTheFile) {
    const std::string before =
        "; shared by the maker's programs\r\n[wheels]\r\nlast=7\r\n\r\n[messagelog]\r\nFIRST=45000,2,Hello there\r\n";
    // The file mixes a comment, another section and an old FIRST entry with state 2.
    platform.WriteFile(iniPath, before);
    ASSERT_TRUE(MarkAlertHandled(kTwo, 0, iniPath));
    ASSERT_TRUE(MarkAlertHandled(kTwo, 1, iniPath));
    const std::string d = std::to_string(Today());
    EXPECT_EQ(test::ReadFile(iniPath),
              "; shared by the maker's programs\r\n[wheels]\r\nlast=7\r\n\r\n[messagelog]\r\n"
              "FIRST=" + d + ",1,Hello there\r\nSecond=" + d + ",1,Second news\r\n");
}

TEST_F(AlertsTest, AMissingSharedFolderIsMadeForTheMessageLog) {
    // Nothing in the fixture creates the nowhere folder.
    const std::string missing = platform.Root() + "nowhere/MBCommon.ini";
    EXPECT_TRUE(MarkAlertHandled(kTwo, 0, missing));
    std::int32_t count = 0;
    // The mark was written there, so record 0 is handled and record 1 is offered.
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, missing), 1);
}

TEST_F(AlertsTest, AMessageLogThatCannotBeWrittenIsLeftAlone) {
    // MBCommon.ini is a folder.
    fs::create_directories(iniPath);
    platform.WriteFile(iniPath + "/keep.txt", "kept");
    EXPECT_FALSE(MarkAlertHandled(kTwo, 0, iniPath));
    EXPECT_EQ(test::ReadFile(iniPath + "/keep.txt"), "kept");
    // And the message stays on offer.
    std::int32_t count = 0;
    EXPECT_EQ(FirstAvailableAlert(kTwo, count, iniPath), 0);
}

TEST_F(AlertsTest, NothingIsMarkedWithoutASelectedRecord) {
    // Index -1 and an index past the two records are refused before the file is touched, so the
    // file is never created.
    EXPECT_FALSE(MarkAlertHandled(kTwo, -1, iniPath));
    EXPECT_FALSE(MarkAlertHandled(kTwo, 5, iniPath));
    EXPECT_FALSE(fs::exists(iniPath));
}

// ---- the message container ---------------------------------------------------------

TEST(MessageContainer, TheKeyFollowsFromTheSeedAlone) {
    EXPECT_EQ(MakeKeystream(), ExpectedKey());
    // Draws made between two key builds must not change the key, because MakeKeystream reseeds
    // first.
    RandomBelow(1000);
    RandomLetters(7, 3);
    EXPECT_EQ(MakeKeystream(), ExpectedKey()) << "earlier draws do not matter";
    // The 51st state of the generator gives the next draw.
    std::uint32_t state = kCacheKeySeed;
    // Fifty steps made the key; the 51st state gives the first draw after it.
    for (int i = 0; i < 51; ++i) state = state * 134775813u + 1u;
    // RandomBelow(256) yields the top byte of the state, as ExpectedKey computes it.
    EXPECT_EQ(RandomBelow(256), state >> 24)
        << "later draws continue from the reseeded generator";
}

TEST(MessageContainer, UnpacksTheContentWhateverTheSizeFieldSays) {
    // The exact size, 1, 0 and the largest uint32 all unpack to the same text, so the output
    // length comes from the zlib stream and not from the header.
    for (std::uint32_t size : {std::uint32_t(kRtf.size()), 1u, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        const std::string content = UnpackAlertMessage(Container(Compressed(kRtf), size));
        EXPECT_EQ(content, kRtf);
        // Memory follows the content: a claim of 4 GiB costs no 32 MiB buffer.
        EXPECT_LE(content.capacity(), std::size_t(256) * 1024);
    }
}

TEST(MessageContainer, FilesTooShortForAContainerGiveNothing) {
    const std::string file = Message(kRtf);
    // 47 bytes is the header alone. Shorter files, and a header with no payload, give "".
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(8), std::size_t(47)}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(UnpackAlertMessage(file.substr(0, n)), "");
    }
}

TEST(MessageContainer, APayloadThatIsNoCompleteZlibStreamRaisesError) {
    const std::string full = Message(kRtf);
    // Each case passes the length check but carries no complete zlib stream: one payload byte, a
    // stream missing its last 5 bytes, plain text, and 200 zero bytes. Each must throw
    // DecompressionError with the message "Error".
    const std::string cases[] = {
        full.substr(0, 48),                  // one byte of payload
        full.substr(0, full.size() - 5),     // cut short
        Container("plain text, not zlib", 20),
        Container(std::string(200, '\0'), 200),
    };
    for (const std::string& file : cases) {
        try {
            UnpackAlertMessage(file);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "no error for a file of " << file.size() << " bytes";
        } catch (const DecompressionError& e) {
            EXPECT_STREQ(e.what(), "Error");
        }
    }
}

TEST(MessageContainer, ContentIsBoundedWhateverTheHeaderClaims) {
    const std::string limit(kMaxMessageContent, ' ');
    // Content of exactly kMaxMessageContent bytes is returned whole.
    EXPECT_EQ(UnpackAlertMessage(Message(limit)).size(), kMaxMessageContent);
    // One byte over the limit yields "" rather than an exception.
    EXPECT_EQ(UnpackAlertMessage(Message(limit + ' ')), "") << "one byte more is refused";
}

// ---- download ---------------------------------------------------------------------------

TEST_F(AlertsTest, TheMessageFileIsAskedForBelowTheAlertFolder) {
    RecordingWeb web;
    web.body = Message(kRtf);
    // The request is the host, "/", the folder, and the id with ".dat", followed by the suffix as
    // given.
    EXPECT_EQ(GetAlertMessage(web, "127.0.0.1:4443", kTwo, 1, "?v=1"), kRtf);
    EXPECT_EQ(web.requests, (std::vector<std::string>{"127.0.0.1:4443/msgs/Second.dat?v=1"}));

    web.requests.clear();
    // A host ending in "/" gets no second slash, and an empty suffix adds nothing.
    EXPECT_EQ(GetAlertMessage(web, "127.0.0.1:4443/", kTwo, 0, ""), kRtf);
    EXPECT_EQ(web.requests, (std::vector<std::string>{"127.0.0.1:4443/msgs/First.dat"}));
}

TEST_F(AlertsTest, NoRecordOrNoFileGivesNothing) {
    RecordingWeb web;
    web.body = Message(kRtf);
    EXPECT_EQ(GetAlertMessage(web, "h", kTwo, -1, ""), "");
    // A record without an id, an id leaving the folder, and index -1 all fail before any request
    // is made.
    EXPECT_EQ(GetAlertMessage(web, "h", "[alerts=msgs]NoEquals;", 0, ""), "");
    EXPECT_EQ(GetAlertMessage(web, "h", "[alerts=msgs]../up=1,2,3,,,", 0, ""), "");
    EXPECT_TRUE(web.requests.empty()) << "nothing is fetched for these";
    web.body.clear();
    // An empty body after a request also yields "".
    EXPECT_EQ(GetAlertMessage(web, "h", kTwo, 0, ""), "");
}

// The versions service against the local maker site: the versions file
// lists two messages; the first is fetched, shown and marked, then the
// second is offered.
class AlertsOnSiteTest : public AlertsTest {
protected:
    AlertsOnSiteTest() {
        // Sections end with CRLF. The alert section lists First and Second, each open for 30 days
        // from 1 December 2026.
        const std::string text =
            "[quilo=exes]\r\nquilo=3.0.0.0,3.56.0.4,x,setup.exe\r\n[reserved]\r\n[alerts=msgs]\r\n"
            "First=12/1/2026,30,\"Hello there\",,,\r\nSecond=12/1/2026,30,Second news,,,\r\n[end]\r\n";
        // "#MBV00000000", with its zero size field, stores the versions text as it is, without
        // compression.
        platform.WriteFile(SiteFile("exes/mbvers.dat"), "#MBV00000000" + text);
        // The message files lie below msgs/, the folder the alert section names.
        platform.WriteFile(SiteFile("msgs/First.dat"), Message(kRtf));
        platform.WriteFile(SiteFile("msgs/Second.dat"), Message("{\\rtf1 second}"));
    }
    std::string SiteFile(const std::string& path) const { return platform.Root() + "site/" + path; }
    std::string SiteFolder() const { return platform.Root() + "site"; }
};

TEST_F(AlertsOnSiteTest, OfferFetchMarkAndOfferTheNext) {
    test::MakerSite site(SiteFolder());
    // The versions service reads the file from the local site. FSharedIni must equal iniPath so
    // that marks land where the fixture reads them.
    TmbVers vers(site.Host() + "/exes/mbvers.dat", "", "");
    ASSERT_TRUE(vers.FValid) << vers.FLastError;
    ASSERT_EQ(vers.FSharedIni, iniPath);

    EXPECT_EQ(AlertCount(vers), 2);
    // AlertAvailable stores the chosen index in FAlertIndex, which the vers overloads of
    // AlertTitle, AlertId, GetAlertMessage and MarkAlertHandled then use.
    ASSERT_TRUE(AlertAvailable(vers));
    EXPECT_EQ(vers.FAlertIndex, 0);
    EXPECT_EQ(AlertTitle(vers), "Hello there");
    EXPECT_EQ(AlertId(vers), "First");
    EXPECT_EQ(AlertFileName(vers, vers.FAlertIndex), "msgs/First.dat");
    EXPECT_EQ(GetAlertMessage(vers), kRtf);
    ASSERT_TRUE(MarkAlertHandled(vers));
    // The mark holds today's day number, state 1, and the title without quotes.
    EXPECT_EQ(IniFile(iniPath).ReadString("messagelog", "First", ""),
              std::to_string(Today()) + ",1,Hello there");

    // After the mark, a second AlertAvailable moves on to Second.
    ASSERT_TRUE(AlertAvailable(vers));
    EXPECT_EQ(AlertId(vers), "Second");
    EXPECT_EQ(GetAlertMessage(vers), "{\\rtf1 second}");
    ASSERT_TRUE(MarkAlertHandled(vers));
    // With both marked, FAlertIndex becomes -1, and the title and message are empty.
    EXPECT_FALSE(AlertAvailable(vers));
    EXPECT_EQ(vers.FAlertIndex, -1);
    EXPECT_EQ(AlertTitle(vers), "");
    EXPECT_EQ(GetAlertMessage(vers), "");
}

TEST_F(AlertsOnSiteTest, AMessageTheSiteCannotDeliverGivesNothing) {
    test::MakerSite site(SiteFolder());
    TmbVers vers(site.Host() + "/exes/mbvers.dat", "", "");
    ASSERT_TRUE(AlertAvailable(vers));
    // A not-found page, a body cut short and a reply without a length each make the download fail,
    // so each gives "".
    for (site::Fault fault : {site::Fault::NotFoundPage, site::Fault::CutShort, site::Fault::NoContentLength}) {
        site.SetFault(fault, "/msgs/First.dat");
        EXPECT_EQ(GetAlertMessage(vers), "") << int(fault);
    }
    // With the fault cleared but the file removed, the site has nothing to deliver.
    fs::remove(SiteFile("msgs/First.dat"));
    site.SetFault(site::Fault::None);
    EXPECT_EQ(GetAlertMessage(vers), "");
}

}  // namespace
}  // namespace quilo

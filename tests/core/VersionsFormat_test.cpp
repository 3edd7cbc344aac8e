// The versions file: header, unpacking, the split into sections and the
// lookups on the upgrade section. Files are built here by a small builder.
#include "versions/VersionsFormat.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "TestPlatform.h"
#include "support/uLogging.h"
#include "versions/Inflate.h"

namespace quilo {
namespace {

// Reads the log file at the given path back as a list of entries, so tests can compare log lines
// exactly.
std::vector<std::string> LogTexts(const std::string& path) { return test::LogEntries(path); }

// zlib stream of a text (RFC 1950).
std::string Deflate(const std::string& text) {
    // compressBound gives the largest size compress2 can produce for this input; compress2 then
    // overwrites n with the real stream length, and the resize trims the spare bytes.
    uLongf n = compressBound(uLong(text.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), Z_BEST_COMPRESSION);
    out.resize(n);
    return out;
}

// Writes the size field as exactly eight hex digits, in upper case by default or lower case on
// request. Both cases must be accepted by the reader.
std::string SizeField(std::uint32_t s, bool lower = false) {
    char buf[16];
    std::snprintf(buf, sizeof buf, lower ? "%08x" : "%08X", s);
    return buf;
}

// A versions file as the maker publishes it: header and a compressed text
// announcing its own length, or the text as it is with a zero size field.
std::string VersionsFile(const std::string& text, bool compressed = true) {
    // An uncompressed file is the four-byte magic followed by eight zeros, giving a 12-byte
    // header, then the plain text.
    if (!compressed) return "#MBV00000000" + text;
    // The announced length is the text size combined by XOR with the test mask, so the reader must
    // undo the mask before comparing it with the inflated size.
    return "#MBV" + SizeField(std::uint32_t(text.size()) ^ test::kVersionsSizeMask) + Deflate(text);
}

// Four sections: upgrades (a header plus two entries), reserved (two lines), alerts (one entry)
// and a closing line in mixed case. Every line ends in CRLF.
const std::string kText =
    "[quilo programs=exes]\r\n"
    "quilo=3.50.0.0,3.56.0.1,x,quilosetup.exe\r\n"
    "qvmenu=2.1.0.0,2.2.0.0,,qvsetup.exe\r\n"
    "[reserved]\r\n"
    "abc\r\n"
    "def\r\n"
    "[alerts=msgs]\r\n"
    "A1=46000,30,Hello,any,none,any\r\n"
    "[END Of File]\r\n";

class VersionsFormatTest : public ::testing::Test {
protected:
    // Logging is reset before it is initialised so that each test's log starts empty. FUrl is set
    // because the "No file" error quotes it.
    VersionsFormatTest() {
        ResetLogging();
        InitLogging("", true, false);
        // Kept identical to the URL quoted in the "nothing" case of the malformed-file test.
        data.FUrl = "127.0.0.1:8443/exes/mbvers.dat";
    }
    ~VersionsFormatTest() override { ResetLogging(); }

    // The log is read from the test platform's root, so each fixture instance looks at its own
    // file.
    std::vector<std::string> Log() const { return LogTexts(platform.Root() + "qv/quilo.log"); }
    // Unpacks and, on success, parses; the error text.
    std::string Load(const std::string& raw) {
        // Same order as a real load: InitializeData runs only when unpacking returned an empty
        // error text.
        std::string error = data.UnpackVersions(raw);
        if (error.empty()) data.InitializeData();
        return error;
    }
    // Parses a text given directly.
    void Parse(const std::string& text) {
        // Skips unpacking entirely, so section parsing can be tested on texts that no header could
        // describe.
        data.FData = text;
        data.InitializeData();
    }

    test::TestPlatform platform;
    TmbVersData data;
};

TEST_F(VersionsFormatTest, CompressedFileUnpacksAndSplitsIntoSections) {
    EXPECT_EQ(Load(VersionsFile(kText)), "");
    EXPECT_EQ(data.FData, kText);
    // The header is the first 12 bytes of the file: the magic plus the eight-digit size field.
    EXPECT_EQ(data.FHeader, VersionsFile(kText).substr(0, 12));
    EXPECT_TRUE(data.FValid);
    // Section lines are joined with ";" after each entry line, but the header line gets no ";"
    // after it.
    EXPECT_EQ(data.FUpgrades,
              "[quilo programs=exes]quilo=3.50.0.0,3.56.0.1,x,quilosetup.exe;"
              "qvmenu=2.1.0.0,2.2.0.0,,qvsetup.exe;");
    EXPECT_EQ(data.FAlerts, "[alerts=msgs]A1=46000,30,Hello,any,none,any;");
    // The closing section is stored in lower case, "[END Of File]" becomes "[end of file]", and it
    // keeps its separator.
    EXPECT_EQ(data.FSection4, "[end of file];");
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "LoadFile: decompress");
    // UG and FZ are the lengths of FUpgrades and FAlerts: 21 + 41 + 36 = 98 and 13 + 31 = 44. BS
    // is 0 because the reserved section is not kept.
    EXPECT_EQ(log[2], "InitializeData.done: [UG:98, BS:0, FZ:44]");
}

TEST_F(VersionsFormatTest, ZeroSizeFieldMeansTheTextIsStoredAsItIs) {
    EXPECT_EQ(Load(VersionsFile(kText, false)), "");
    EXPECT_EQ(data.FData, kText);
    EXPECT_TRUE(data.FValid);
    EXPECT_EQ(Log().at(1), "LoadFile: Data not compressed");
}

TEST_F(VersionsFormatTest, SizeFieldReadsInEitherCase) {
    // The value written into the header, computed once for both letter cases.
    const std::uint32_t announced = std::uint32_t(kText.size()) ^ test::kVersionsSizeMask;
    for (bool lower : {false, true}) {
        SCOPED_TRACE(lower ? "lower case" : "upper case");
        // Clearing between iterations stops the first pass's text from satisfying the second
        // pass's check.
        data.ClearData();
        EXPECT_EQ(Load("#MBV" + SizeField(announced, lower) + Deflate(kText)), "");
        EXPECT_EQ(data.FData, kText);
    }
}

// The worked example of the formats page: a text of 165 bytes is announced
// by the size field 6D2B9160. The header is written out as the page gives it.
TEST_F(VersionsFormatTest, TheFormatsPageExampleHeaderIsRead) {
    const std::string head =
        "[quilo programs=exes]\r\nquilo=3.50.0.0,3.56.0.1,x,quilosetup.exe\r\n[reserved]\r\n";
    const std::string tail = "\r\n[alerts=msgs]\r\nA1=46000,30,Hello,any,none,any\r\n[END Of File]\r\n";
    // Guards the subtraction on the next line, which would wrap around as an unsigned size if head
    // and tail together exceeded 165.
    ASSERT_LT(head.size() + tail.size(), 165u);
    // The text is padded with 'r' inside the reserved section until it is exactly 165 bytes, the
    // length the quoted header announces.
    const std::string text = head + std::string(165 - head.size() - tail.size(), 'r') + tail;
    // The quoted header in both upper and lower case hex must decode to the same announced length.
    for (const char* header : {"#MBV6D2B9160", "#MBV6d2b9160"}) {
        SCOPED_TRACE(header);
        data.ClearData();
        EXPECT_EQ(Load(header + Deflate(text)), "");
        EXPECT_EQ(data.FData, text);
        EXPECT_TRUE(data.FValid);
    }
}

// Everything a server or a damaged file can hand over that is not a
// versions file: each gets its error text and leaves no text behind.
TEST_F(VersionsFormatTest, MalformedFilesAreRejectedWithTheirErrorText) {
    // The error text for a size mismatch or an out-of-range announcement, as opposed to the format
    // error for a bad header.
    const std::string bad = "Error decompressing file mbvers.dat.";
    const std::string format = "Data is not in correct format";
    const std::string text = "[a=bb]\n[r]\n[c=dd]\n[e]\n";
    // The real length; the cases below announce n+1, n-1, the maximum 32-bit value, or the bound
    // plus one.
    const std::uint32_t n = std::uint32_t(text.size());
    struct Case {
        const char* what;
        std::string raw;
        std::string error;
    } cases[] = {
        {"nothing", "", "No file: 127.0.0.1:8443/exes/mbvers.dat."},
        {"shorter than the magic", "#MB", format},
        {"header cut short", "#MBV0000000", format},
        {"header without payload", "#MBV00000000", format},
        {"header of a compressed file without payload", "#MBV" + SizeField(n ^ test::kVersionsSizeMask), format},
        {"wrong magic", "#MBW00000000" + text, format},
        {"an HTML page", "<!DOCTYPE html><html>Not Found</html>", format},
        {"one byte short of the announced length", "#MBV" + SizeField((n + 1) ^ test::kVersionsSizeMask) + Deflate(text), bad},
        {"one byte more than announced", "#MBV" + SizeField((n - 1) ^ test::kVersionsSizeMask) + Deflate(text), bad},
        {"announces 4 GiB", "#MBV" + SizeField(0xFFFFFFFFu ^ test::kVersionsSizeMask) + Deflate(text), bad},
        {"announces just over the bound",
         "#MBV" + SizeField(std::uint32_t(kMaxInflatedText + 1) ^ test::kVersionsSizeMask) + Deflate(text), bad},
        {"stored text just over the bound", "#MBV00000000" + std::string(kMaxInflatedText + 1, '['), format},
    };
    // FData is preset before each case so the check below can tell whether a rejected file wrote
    // any of its text into it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data.FData = "left over";
        EXPECT_EQ(data.UnpackVersions(c.raw), c.error);
        // Either the old value survives or FData is emptied; neither may hold the rejected file's
        // text.
        EXPECT_TRUE(data.FData.empty() || data.FData == "left over") << "no text of a bad file is kept";
        EXPECT_NE(data.FData, text);
        // The check of a download refuses the same bytes.
        EXPECT_NE(TmbVersData::VersionsFileProblem(c.raw), "");
    }
}

// A stored text of exactly the bound is taken.
TEST_F(VersionsFormatTest, StoredTextUpToTheBoundIsTaken) {
    // The header is all zeros, so the text is stored as it is; at exactly kMaxInflatedText bytes
    // it is still accepted.
    EXPECT_EQ(data.UnpackVersions("#MBV00000000" + std::string(kMaxInflatedText, '[')), "");
    EXPECT_EQ(data.FData.size(), kMaxInflatedText);
    EXPECT_EQ(TmbVersData::VersionsFileProblem("#MBV00000000" + std::string(kMaxInflatedText, '[')), "");
}

// A payload that is no complete zlib stream raises the decompression error;
// the service does not catch it.
TEST_F(VersionsFormatTest, BrokenZlibPayloadRaisesError) {
    // Different texts and corruptions are tried here, and each must make UnpackVersions throw
    // rather than return an error text.
    const std::string text = "[a=bb]\n[r]\n[c=dd]\n[e]\n";
    const std::string header = "#MBV" + SizeField(std::uint32_t(text.size()) ^ test::kVersionsSizeMask);
    std::string stream = Deflate(text);
    std::string wrongCheck = stream;
    // A zlib stream ends with an Adler-32 check value. Flipping its lowest bit keeps the data
    // intact but makes the check fail.
    wrongCheck.back() ^= 0x01;
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"plain text", text},
        {"stream cut short", stream.substr(0, stream.size() - 5)},
        {"wrong check value", wrongCheck},
        {"only the zlib header", stream.substr(0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check of a download refuses it without raising.
        EXPECT_EQ(TmbVersData::VersionsFileProblem(header + c.payload), "its payload is no complete zlib stream");
        // UnpackVersions must throw DecompressionError with the text "Error"; returning normally
        // counts as a failure.
        try {
            data.UnpackVersions(header + c.payload);
            ADD_FAILURE() << "no error raised";
        } catch (const DecompressionError& e) {
            EXPECT_STREQ(e.what(), "Error");
        }
    }
}

TEST_F(VersionsFormatTest, LineEndingsDoNotChangeTheSections) {
    std::string lf = kText, cr = kText, blank = kText;
    // Replaces every CRLF with LF. The search restarts from the start each time, which is fine
    // because the replacement contains no CRLF.
    for (std::size_t i; (i = lf.find("\r\n")) != std::string::npos;) lf.replace(i, 2, "\n");
    for (std::size_t i; (i = cr.find("\r\n")) != std::string::npos;) cr.replace(i, 2, "\r");
    // Each CRLF becomes CRLF CRLF LF, adding blank lines. Advancing by the five inserted bytes
    // skips the CRLF just written, which would otherwise be found again forever.
    for (std::size_t i = 0; (i = blank.find("\r\n", i)) != std::string::npos; i += 5) blank.replace(i, 2, "\r\n\r\n\n");
    // The CRLF parse is the reference that the LF-only, CR-only and blank-line variants must
    // reproduce exactly.
    Parse(kText);
    const std::string upgrades = data.FUpgrades, alerts = data.FAlerts, closing = data.FSection4;
    for (const std::string& text : {lf, cr, blank}) {
        Parse(text);
        EXPECT_EQ(data.FUpgrades, upgrades);
        EXPECT_EQ(data.FAlerts, alerts);
        EXPECT_EQ(data.FSection4, closing);
        EXPECT_TRUE(data.FValid);
    }
}

TEST_F(VersionsFormatTest, SectionsAssembleByTheirOwnRules) {
    // One-line sections keep their separators; without a final line break
    // the last section gets no trailing ";".
    Parse("[u=exes]quilo=1.0.0.0,2.0.0.0,x,a.exe;\n[r]\nx\ny\n[a=m]\n[Z]");
    EXPECT_EQ(data.FUpgrades, "[u=exes]quilo=1.0.0.0,2.0.0.0,x,a.exe;");
    EXPECT_EQ(data.FAlerts, "[a=m]");
    EXPECT_EQ(data.FSection4, "[z]");
    EXPECT_TRUE(data.FValid);

    // The reserved section is joined without separators and not kept.
    int pos = 1;
    data.FData = "[r]\nx\ny\n[a]";
    EXPECT_EQ(data.ReadSection(pos, false), "[r]xy");
    EXPECT_EQ(pos, 9);
    // With the second argument true, the one-line section "[a]" is read. pos then moves to 12, one
    // past the 11-byte text.
    EXPECT_EQ(data.ReadSection(pos, true), "[a]");
    EXPECT_EQ(pos, 12);
    // Reading at the end returns an empty string and leaves pos unchanged.
    EXPECT_EQ(data.ReadSection(pos, true), "") << "past the end";
    EXPECT_EQ(pos, 12);

    // A NUL ends the text: what follows is not read.
    Parse(std::string("[u=exes]\n[r]\n[a=m]\n[e]\0\n[x]", 27));
    EXPECT_EQ(data.FSection4, "[e]");
    EXPECT_TRUE(data.FValid);
    // Here the NUL comes right after the alerts header, so the text holds only three sections and
    // is invalid.
    Parse(std::string("[u=exes]\n[r]\n[a=m]\0\n[e]", 23));
    EXPECT_FALSE(data.FValid);
}

TEST_F(VersionsFormatTest, MissingOrHeaderlessSectionsLeaveTheDataInvalid) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"three sections", "[u=exes]\nq=1,2,3,4\n[r]\n[a=m]\nid=1,2,t,any,none,any\n"},
        {"no reserved section", "[u=exes]\n[a=m]\n[e]\n"},
        {"upgrade section without header", "u=exes\n[r]\n[a=m]\n[e]\n"},
        {"first line empty", "\n[u=exes]\n[r]\n[a=m]\n[e]\n"},
        {"empty text", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Parse(c.text);
        EXPECT_FALSE(data.FValid);
    }
    // The lengths are logged all the same.
    EXPECT_EQ(Log().at(1), "InitializeData.done: [UG:18, BS:0, FZ:28]");
}

TEST_F(VersionsFormatTest, FindKeyMatchesOnlyTheFirstOccurrenceAtAnEntryStart) {
    struct Case {
        std::string upgrades;
        const char* key;
        int pos;
    } cases[] = {
        {"[u=exes]quilo=1,2,3,a.exe;", "quilo", 9},
        {"[u=exes]x=1,2,3,b;quilo=1,2,3,a.exe;", "quilo", 19},
        {"[u=exes]x=1,2,3,b;quilo=1,2,3,a.exe;", "QUILO", 19},
        {"[u=exes]QUILO=1,2,3,a.exe;", "quilo", -1},
        {"[u=exes]myquilo=1,2,3,b;quilo=1,2,3,a.exe;", "quilo", -1},
        {"quilo=1,2,3,a.exe;", "quilo", -1},
        {"[u=exes]quilox=1,2,3,a.exe;", "quilo", -1},
        {"", "quilo", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upgrades);
        data.FUpgrades = c.upgrades;
        EXPECT_EQ(data.FindKey(c.key), c.pos);
    }
}

TEST_F(VersionsFormatTest, GetFieldSplitsAtCommasAndEndsAtTheSemicolon) {
    data.FUpgrades = "[u=exes]quilo=3.50.0.0,3.56.0.1,x,setup.exe;q=1.0,2.0,,s.exe;last=a,b";
    // quilo starts at 9; its entry is 36 bytes long, so q starts at 45. The 17 bytes of
    // "q=1.0,2.0,,s.exe;" put last at 62.
    const int quilo = 9, q = 45, last = 62;
    ASSERT_EQ(data.FindKey("quilo"), quilo);
    ASSERT_EQ(data.FindKey("q"), q);
    struct Case {
        int pos, n;
        std::string field;
    } cases[] = {
        {quilo, 1, "3.50.0.0"}, {quilo, 2, "3.56.0.1"}, {quilo, 3, "x"}, {quilo, 4, "setup.exe"},
        {quilo, 5, ""},         {quilo, 0, ""},         {quilo, -1, ""},
        // An empty field swallows the next one.
        {q, 2, "2.0"},          {q, 3, ",s.exe"},       {q, 4, ""},
        // No ";" after the entry: no fields.
        {last, 1, ""},
        // Not the start of an entry.
        {quilo + 1, 1, ""},     {1, 1, ""},             {0, 1, ""},           {-3, 1, ""},  {1000, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + "/" + std::to_string(c.n));
        EXPECT_EQ(data.GetField(c.pos, c.n), c.field);
    }
}

// The folder is the text between "=" and "]" of the section header, followed by "/". It is kept
// only when that text is at least two characters long.
TEST_F(VersionsFormatTest, UpgradeFolderNeedsTwoCharactersBetweenEqualsAndBracket) {
    struct Case {
        std::string upgrades;
        std::string folder;
    } cases[] = {
        {"[u=exes]quilo=1,2,3,setup.exe;", "exes/"},
        {"[u=ab]quilo=1,2,3,setup.exe;", "ab/"},
        {"[u=a]quilo=1,2,3,setup.exe;", ""},
        {"[u=]quilo=1,2,3,setup.exe;", ""},
        {"[u=exes quilo=1,2,3,setup.exe;", ""},
        {"[upgrades]quilo=1,2,3,setup.exe;", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upgrades);
        data.FUpgrades = c.upgrades;
        EXPECT_EQ(data.UpgradeFolder(), c.folder);
    }
    data.FUpgrades = "[u=exes]quilo=1,2,3,sub/setup.exe;";
    // GetUpgradePath joins the folder with the entry's fourth field, so a subfolder written in
    // that field survives: "exes/" + "sub/setup.exe".
    EXPECT_EQ(data.GetUpgradePath(data.FindKey("quilo")), "exes/sub/setup.exe");
}

TEST_F(VersionsFormatTest, SetErrorAndClearData) {
    ASSERT_EQ(Load(VersionsFile(kText)), "");
    // SetError both records the text and marks the data invalid.
    data.SetError("boom");
    EXPECT_FALSE(data.FValid);
    EXPECT_EQ(data.FLastError, "boom");
    data.ClearData();
    EXPECT_EQ(data.FData, "");
    EXPECT_EQ(data.FUpgrades, "");
    EXPECT_EQ(data.FAlerts, "");
    EXPECT_EQ(data.FSection4, "");
    // ClearData empties every section but fills the header with 12 NUL bytes rather than emptying
    // it.
    EXPECT_EQ(data.FHeader, std::string(12, '\0'));
    EXPECT_EQ(data.FLastError, "boom") << "the error text is not data";
}

TEST(InflateTest, StopsAtTheLimitAndGrowsPastTheExpectedSize) {
    const std::string text(100000, 'q');
    const std::string stream = Deflate(text);
    // The second argument is only an expected size. Output keeps growing past it, here 10 against
    // 100000 bytes.
    EXPECT_EQ(InflateZlib(stream, 10), text) << "grows past a small expectation";
    // The third argument is a hard limit: output stops at 5000 bytes even though the stream holds
    // 100000.
    EXPECT_EQ(InflateZlib(stream, 100000, 5000).size(), 5000u) << "never beyond the limit";
    EXPECT_EQ(InflateZlib(Deflate(""), 0), "");
    EXPECT_EQ(InflateZlib(stream + "trailing", 100000), text) << "bytes after the stream are ignored";
    // An empty input is no zlib stream at all and throws DecompressionError.
    EXPECT_THROW(InflateZlib("", 10), DecompressionError);
}

TEST(InflateTest, MemoryFollowsTheContentNotTheAnnouncedSize) {
    // A few bytes of stream whose header claims up to 4 GiB: the result is
    // the content, and the buffer stays far below the 32 MiB limit.
    const std::string text = "{\\rtf1 hi}";
    const std::string stream = Deflate(text);
    for (std::size_t claim : {std::size_t(0xFFFFFFFFu), kMaxInflatedText, kMaxInflatedText + 1,
                              std::size_t(1) << 20}) {
        SCOPED_TRACE(claim);
        // Each claimed size, up to the maximum 32-bit value, must still yield only the 10-byte
        // content.
        const std::string out = InflateZlib(stream, claim, kMaxInflatedText + 1);
        EXPECT_EQ(out, text);
        // Capacity is capped at 256 KiB, so the buffer is not sized by the claim.
        EXPECT_LE(out.capacity(), std::size_t(256) * 1024);
    }
    // A large content still comes out whole when the claim is small or huge.
    const std::string big(3u << 20, 'z');
    const std::string bigStream = Deflate(big);
    EXPECT_EQ(InflateZlib(bigStream, 0xFFFFFFFFu, kMaxInflatedText + 1), big);
    EXPECT_EQ(InflateZlib(bigStream, 1, kMaxInflatedText + 1), big);
}

}  // namespace
}  // namespace quilo

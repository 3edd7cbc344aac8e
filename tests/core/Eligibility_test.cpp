// Product table, inventory (product files, its cache, desktop shortcuts)
// and the eligibility of alert records: date window, rules and log lines.
#include "messages/Eligibility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "TestPlatform.h"
#include "support/Shortcut.h"
#include "support/VexFiles.h"
#include "support/uLogging.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

// Builds a ProductSet with one bit per row, so Rows({11, 21}) sets bits 11 and 21. A repeated row
// sets the same bit, and an empty list gives 0.
ProductSet Rows(std::initializer_list<int> rows) {
    ProductSet set = 0;
    for (int r : rows) set |= ProductSet(1) << r;
    return set;
}

// Two bytes, low byte first: U16(0x4C) is 4C 00. U32 puts the low half before the high half, so
// U32(0x1234) is 34 12 00 00, the little-endian order of the shell link format.
std::string U16(std::uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A shell link whose LinkInfo holds the target as its local base path.
std::string ShellLink(const std::string& target) {
    // The header starts with its own size 0x4C, then the 16-byte class id and the link flags. It
    // is padded with zeros to 0x4C bytes, so LinkInfo follows at once, with no item list between
    // them.
    std::string header = U32(0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    header.append(reinterpret_cast<const char*>(clsid), 16);
    header += U32(0x2);  // HasLinkInfo
    header.resize(0x4C, '\0');
    // Volume ID: size 0x11 (four 32-bit fields plus the empty label's NUL), drive type 3, serial
    // 0x1234 and label offset 0x10.
    const std::string volume = U32(0x11) + U32(3) + U32(0x1234) + U32(0x10) + std::string(1, '\0');
    // Offsets count from the start of LinkInfo. The volume ID sits just after LinkInfo's seven
    // 32-bit header fields (0x1C bytes), so with a 14-byte target baseAt is 45, suffixAt is 60 and
    // size is 61.
    const std::uint32_t volumeAt = 0x1C;
    const std::uint32_t baseAt = volumeAt + std::uint32_t(volume.size());
    const std::uint32_t suffixAt = baseAt + std::uint32_t(target.size()) + 1;
    // The target ends in its NUL, and the second NUL is the empty common path suffix that suffixAt
    // points to.
    const std::string body = volume + target + '\0' + '\0';
    const std::uint32_t size = 0x1C + std::uint32_t(body.size());
    return header + U32(size) + U32(0x1C) + U32(0x1) + U32(volumeAt) + U32(baseAt) + U32(0) +
           U32(suffixAt) + body;
}

// A .pif: the program path in the 63 bytes at offset 36.
std::string Pif(const std::string& target) {
    // replace swaps exactly target.size() bytes, so the file stays 368 bytes and the zeros after
    // the path end it.
    std::string bytes(368, '\0');
    bytes.replace(36, target.size(), target);
    return bytes;
}

class EligibilityTest : public ::testing::Test {
protected:
    // Both ends reset the inventory because a non-empty inventory is kept for the run. Without the
    // reset, a test would see the products of the one before it.
    EligibilityTest() {
        ResetLogging();
        ResetProductInventory();
        // Program folder <root>app/bin/, so that it differs from every
        // other search folder.
        platform.exePath = platform.Root() + "app/bin/quilo.exe";
        // Noon on 2012-03-15, the start date most records below carry, so a record with 0 days is
        // inside its window.
        platform.SetLocal(DateTime{2012, 3, 15, 12, 0, 0, 0});
    }
    ~EligibilityTest() override {
        ResetProductInventory();
        ResetLogging();
    }

    // Writes below the test root and returns the full path, which tests use to remove the file
    // again.
    std::string Put(const std::string& relative, const std::string& bytes = "x") {
        return platform.WriteFile(relative, bytes);
    }

    // Call this before AlertEligible in any test that reads the log. LogTexts reads the file at
    // the program path with its extension changed to .log.
    void StartLog() { InitLogging("", true, false); }
    // The texts of the entries after the first line, without stamp and heap figure.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts = test::LogEntries(ChangeFileExt(platform.exePath, ".log"));
        if (!texts.empty()) texts.erase(texts.begin());  // "Logging Initialized. ..."
        return texts;
    }

    test::TestPlatform platform;
};

// ---- product table ------------------------------------------------------------

TEST(ProductTable, CodesFromTheLastRowDown) {
    // Codes match exactly and case-sensitively. "q" is no code though "q*" and "q+" are, and a
    // trailing space makes "u " unknown.
    struct Case { const char* code; int row; } cases[] = {
        {"q*", 0}, {"e", 7}, {"u", 9}, {"m", 10}, {"q+", 11}, {"5#", 14},
        {"k", 18}, {"g+", 20}, {"s", 21}, {"Q+", -1}, {"", -1}, {"q", -1}, {"u ", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ProductByCode(c.code), c.row) << c.code;
}

TEST(ProductTable, ProductLists) {
    // "company" yields every product because "any" is found inside it. Unknown codes add nothing
    // rather than failing the list.
    struct Case { const char* list; ProductSet set; } cases[] = {
        {"any", kAllProducts},
        {"none", 0},
        {"any none", kAllProducts},
        {"none any", kAllProducts},
        {"company", kAllProducts},  // "any" anywhere
        {"q+ s", Rows({11, 21})},
        {"q+   s ", Rows({11, 21})},  // repeated spaces give empty pieces
        {"u", Rows({9})},
        {"zz yy", 0},
        {"", 0},
        {"Q+ ANY", 0},  // case-sensitive: the caller lower-cases the record
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProductList(c.list), c.set) << c.list;
}

TEST(ProductTable, ShortcutTargets) {
    // Targets are lower-case here, and both backslash and slash separate folders.
    struct Case { const char* target; int row; } cases[] = {
        {"c:\\marrowby\\hupdater\\mbhhttp.exe", 8},  // row 8's file lies inside row 9's
        {"c:\\marrowby\\mbhhttp.exe", 8},
        {"c:\\program files\\marrowby\\mbhedit\\mbhedit.exe", 7},
        {"c:\\mbhedit.exe", -1},                      // row 7 needs its folder
        {"c:\\marrowby\\qvmenu.exe", 10},
        {"c:\\qv\\quen.exe", 11},
        {"d:\\games\\quilo\\start.exe", 11},          // "quilo" anywhere
        {"c:\\qv\\quenkw.exe", 18},
        {"c:\\qv\\quenbrel.exe", -1},                 // not recognised from shortcuts
        {"c:\\qv\\quenw4.wlb", -1},
        {"/opt/marrowby/mbhedit/mbhedit.exe", 7},     // native separators too
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ProductOfShortcut(c.target), c.row) << c.target;
}

// ---- search folders and inventory ---------------------------------------------------

TEST_F(EligibilityTest, SearchFoldersFollowThePlatformRoots) {
    const std::string r = platform.Root();
    // Every folder is built from the platform roots and ends in a slash. The program folder is the
    // folder of exePath, and parent is the folder above it.
    ProductFolders f = SearchFolders();
    EXPECT_EQ(f.maker, r + "opt/marrowby/");
    EXPECT_EQ(f.sharedData, r + "docs/marrowby/wvale/");
    EXPECT_EQ(f.program, r + "app/bin/");
    EXPECT_EQ(f.parent, r + "app/");
    EXPECT_EQ(f.product, r + "marrowby/qv/");
    EXPECT_EQ(f.shortProduct, r + "qv/");
    EXPECT_EQ(f.makerRoot, r + "marrowby/");
    EXPECT_EQ(f.desktop, r + "desktop/");
}

TEST_F(EligibilityTest, EachRowIsLookedForInItsOwnFolders) {
    struct Case { const char* file; int row; bool found; } cases[] = {
        // five folders
        {"docs/marrowby/wvale/quenw4.wlg", 1, true},
        {"app/bin/quenw5.wlg", 2, true},
        {"app/quenw6.wlg", 3, true},
        {"marrowby/qv/quenw7.wlg", 4, true},
        {"opt/marrowby/quenkw.wlg", 5, true},
        {"opt/marrowby/ovale/quenvale.exe", 0, true},     // a file with a folder part
        {"opt/marrowby/quenvale.exe", 0, false},
        {"qv/quenw4.wlg", 1, false},                      // not a place of the five
        // three folders
        {"app/quenw4.wlb", 12, true},
        {"qv/quenw5.wlb", 13, true},
        {"marrowby/qv/hupdater/mbhhttp.exe", 9, true},
        {"app/bin/quenw4.wlb", 12, false},               // program folder: not for these
        {"docs/marrowby/wvale/quen.exe", 11, false},
        {"opt/marrowby/1207.wlb", 17, false},
        // fixed places
        {"marrowby/qvmenu.exe", 10, true},
        {"marrowby/qv/qvmenu.exe", 10, false},
        {"qv/mbdosmon.exe", 21, true},
        {"marrowby/qv/mbdosmon.exe", 21, false},
    };
    // Each case removes all searched folders and the cached inventory, then writes one file. The
    // result must be that row alone or nothing, which shows a file counts only in its row's own
    // folders.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(platform.Root() + "app");
        for (const char* dir : {"docs", "opt", "marrowby", "qv"}) fs::remove_all(platform.Root() + dir);
        ResetProductInventory();
        Put(c.file);
        EXPECT_EQ(ProductInventory(), c.found ? Rows({c.row}) : 0u);
    }
}

TEST_F(EligibilityTest, FoldersAreOpenedAsTheSystemSpellsThem) {
    // Folders with spaces and capitals still find rows 1 and 7, so the search uses the names the
    // platform returns.
    platform.commonDocs = platform.Root() + "Public Documents";
    platform.programFiles = platform.Root() + "Program Files";
    Put("Public Documents/marrowby/wvale/quenw4.wlg");
    Put("Program Files/marrowby/mbhedit/mbhedit.exe");
    EXPECT_EQ(ProductInventory(), Rows({1, 7}));
}

TEST_F(EligibilityTest, TheRunningProgramCountsAsItsOwnProduct) {
    // No file exists at this path. The running program's own name, in capitals, is enough, and it
    // marks both rows that name mbhhttp.exe.
    platform.exePath = platform.Root() + "Hupdater/MBHHTTP.EXE";
    EXPECT_EQ(ProductInventory(), Rows({8, 9})) << "both rows name mbhhttp.exe";
}

TEST_F(EligibilityTest, AnInventoryThatFoundProductsIsKeptForTheRun) {
    // After a result with products, removing quen.exe and adding quenkw.exe (row 18) changes
    // nothing.
    const std::string file = Put("qv/quen.exe");
    EXPECT_EQ(ProductInventory(), Rows({11}));
    fs::remove(file);
    Put("qv/quenkw.exe");
    EXPECT_EQ(ProductInventory(), Rows({11}));
}

TEST_F(EligibilityTest, AnEmptyInventoryIsComputedAgain) {
    // An empty result is not kept, so the file added after it is found on the next call.
    EXPECT_EQ(ProductInventory(), 0u);
    Put("qv/quen.exe");
    EXPECT_EQ(ProductInventory(), Rows({11}));
}

TEST_F(EligibilityTest, ShortcutsOfBothKindsOnTheDesktop) {
    // Counted: .lnk in any case, a .pif, and a hidden name, giving rows 10, 8, 7 and 18.
    Put("desktop/Quillon.lnk", ShellLink("C:\\Marrowby\\QV\\QVMENU.EXE"));
    Put("desktop/Updater.LNK", ShellLink("C:\\Marrowby\\Hupdater\\MbhHttp.exe"));
    Put("desktop/editor.pif", Pif("C:\\MARROWBY\\MBHEDIT\\MBHEDIT.EXE"));
    Put("desktop/.hidden.lnk", ShellLink("C:\\QV\\QUENKW.EXE"));
    // Not shortcuts, or shortcuts to nothing known: they add nothing.
    Put("desktop/cut.lnk", ShellLink("C:\\QV\\QUEN.EXE").substr(0, 0x50));
    Put("desktop/notes.lnk", "C:\\QV\\QUEN.EXE is where it lives");
    Put("desktop/short.pif", std::string(30, 'q'));
    Put("desktop/quen.exe.txt", ShellLink("C:\\QV\\QUEN.EXE"));
    Put("desktop/other.lnk", ShellLink("C:\\Windows\\notepad.exe"));
    fs::create_directories(platform.Root() + "desktop/folder.lnk");
    EXPECT_EQ(ProductInventory(), Rows({7, 8, 10, 18}));
}

TEST_F(EligibilityTest, AShortcutToQuiloMarksTheDosProduct) {
    Put("desktop/Start.lnk", ShellLink("C:\\Quillon\\QUILO.EXE"));
    EXPECT_EQ(ProductInventory(), Rows({11}));
}

TEST_F(EligibilityTest, ADesktopThatIsMissingOrUnknownAddsNothing) {
    // This first call finds nothing, so it is not cached and the call below runs the search again
    // after the platform folders are cleared.
    EXPECT_EQ(ProductInventory(), 0u);
    platform.desktop.clear();
    platform.programFiles.clear();
    platform.commonDocs.clear();
    Put("qv/quen.exe");
    EXPECT_EQ(ProductInventory(), Rows({11}));
}

// ---- date window ----------------------------------------------------------------------

TEST_F(EligibilityTest, TheDateWindowIncludesBothEnds) {
    // Today is set to 23:59 in each case, and the window still includes the last day. Start 3/15
    // plus 10 days runs through 3/25.
    StartLog();
    struct Case { DateTime today; const char* record; bool eligible; } cases[] = {
        {{2012, 3, 15}, "Msg=3/15/2012,10,T,,,", true},     // first day
        {{2012, 3, 25}, "Msg=3/15/2012,10,T,,,", true},     // start + days
        {{2012, 3, 26}, "Msg=3/15/2012,10,T,,,", false},
        {{2012, 3, 14}, "Msg=3/15/2012,10,T,,,", false},
        {{2012, 3, 15}, "Msg=03/15/12,0,T,,,", true},       // eight characters, year 2012
        {{2012, 3, 15}, "Msg=3/15/12,0,T,,,", false},       // seven: no date, start 0
        {{2012, 3, 15}, "Msg=3/15/12,50000,T,,,", true},    // ... unless days reach today
        {{2012, 3, 15}, "Msg=3/20/2012,-10,T,,,", false},   // ends before it starts
        {{2012, 3, 15}, "Msg=02/30/2012,50000,T,,,", true}, // no such date: start 0
        {{2012, 3, 15}, "Msg=3/15/2012", true},             // days missing: 0
        {{2012, 3, 16}, "Msg=3/15/2012", false},
        {{2012, 3, 15}, "Msg", false},
        // A month that would wrap to 3 in 31 bits, and one of 20 digits.
        {{2012, 3, 15}, "Msg=4294967299/15/2012,10,T,,,", false},
        {{2012, 3, 15}, "Msg=3/99999999999999999999/2012,99999,T,,,", false},
        {{2012, 3, 15}, "Msg=3/15/2012,99999999999999999999,T,,,", false},
        {{2012, 3, 15}, "Msg=3/15/2012,2147483647,T,,,", true},
        // Leading zeros: small values, but more digits than a number reads.
        // Such a record is damaged and skipped like the ones above.
        {{2012, 3, 15}, "Msg=0000000000000000003/15/2012,10,T,,,", false},
        {{2012, 3, 15}, "Msg=3/0000000000000000015/2012,10,T,,,", false},
        {{2012, 3, 15}, "Msg=3/15/0000000000000002012,10,T,,,", false},
        {{2012, 3, 15}, "Msg=3/15/2012,0000000000000000010,T,,,", false},
        {{2012, 3, 15}, "Msg=003/015/2012,10,T,,,", true},  // a few are read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        platform.SetLocal(DateTime{c.today.year, c.today.month, c.today.day, 23, 59, 0, 0});
        // An eligible record gives its name before "=" in lower case plus ".dat", otherwise an
        // empty string.
        EXPECT_EQ(AlertEligible(c.record), c.eligible ? "msg.dat" : "");
    }
}

TEST_F(EligibilityTest, OutsideTheWindowNothingIsLogged) {
    // The date is checked before any logging, so a record outside its window leaves the log
    // untouched.
    StartLog();
    platform.SetLocal(DateTime{2012, 3, 26, 0, 0, 0, 0});
    EXPECT_EQ(AlertEligible("Msg=3/15/2012,10,T,,,"), "");
    EXPECT_TRUE(LogTexts().empty());
}

// ---- rules and log lines ---------------------------------------------------------------

TEST_F(EligibilityTest, RulesDecideInOrderAndLogTheirReason) {
    // Rows 11 and 8, which the log prints as 12 and 9 because it numbers rows from 1.
    Put("qv/quen.exe");      // row 11
    Put("qv/mbhhttp.exe");   // row 8
    StartLog();
    // After the title come three comma-separated lists: RequireAll, RequireNone, RequireOne. They
    // are checked in that order, and the first that fails gives the reason.
    struct Case { const char* lists; const char* result; const char* reason; } cases[] = {
        {",,", "msgid.dat", "Result = msgid.dat"},
        {"q+ s,,", "", "Missing one of RequireAll=12,22"},
        {"q+,,", "msgid.dat", "Result = msgid.dat"},
        {",ANY,", "", "Has ReqireNone: 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22"},
        {",s,", "msgid.dat", "Result = msgid.dat"},
        {",,u", "", "Does not have ReqireOne: 10"},       // "u" is row 9 only
        {",,u Q+", "msgid.dat", "Result = msgid.dat"},     // capitals work
        {",,zz yy", "msgid.dat", "Result = msgid.dat"},    // names nothing: passes
        {",,any", "msgid.dat", "Result = msgid.dat"},
        {"any,,", "", "Missing one of RequireAll=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22"},
        {"q+,q+,", "", "Has ReqireNone: 12"},              // RequireAll first, then RequireNone
        {",,s, q+", "msgid.dat", "Result = msgid.dat"},    // RequireOne takes the rest, commas and all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lists);
        // The log grows across cases, so each case compares against the count it found before its
        // own call.
        const std::size_t before = LogTexts().size();
        EXPECT_EQ(AlertEligible(std::string("MsgID=3/15/2012,1,A title,") + c.lists), c.result);
        std::vector<std::string> texts = LogTexts();
        // Each call adds exactly two lines, the inventory and then the reason or result.
        ASSERT_EQ(texts.size(), before + 2);
        EXPECT_EQ(texts[before], "AlertEligible: Inventory=9,12");
        EXPECT_EQ(texts[before + 1], c.reason);
    }
}

TEST_F(EligibilityTest, RequireAllOfTwoProductsPassesWhenBothAreThere) {
    Put("qv/quen.exe");
    Put("qv/mbdosmon.exe");
    StartLog();
    // RequireAll passes only when both of its rows, 11 and 21, are in the inventory.
    EXPECT_EQ(AlertEligible("A=3/15/2012,0,T,q+ s,,"), "a.dat");
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"AlertEligible: Inventory=12,22", "Result = a.dat"}));
}

TEST_F(EligibilityTest, RequireNoneAnyExcludesEveryInstallationWithAProduct) {
    EXPECT_EQ(AlertEligible("A=3/15/2012,0,T,,any,"), "a.dat") << "nothing installed";
    Put("qv/quenw.wlb");
    // The empty inventory of the first call was not kept, so the new file is found, and "any" then
    // excludes the record.
    EXPECT_EQ(AlertEligible("A=3/15/2012,0,T,,any,"), "");
}

TEST_F(EligibilityTest, LaterRecordsReuseTheInventory) {
    const std::string file = Put("qv/quen.exe");
    EXPECT_EQ(AlertEligible("A=3/15/2012,0,T,q+,,"), "a.dat");
    fs::remove(file);
    // The first call's non-empty inventory is reused, so row 11 still counts after its file is
    // removed.
    EXPECT_EQ(AlertEligible("B=3/15/2012,0,T,q+,,"), "b.dat");
}

}  // namespace
}  // namespace quilo

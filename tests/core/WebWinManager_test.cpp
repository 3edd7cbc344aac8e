// The tips manager: rotation through the list, its record in the
// configuration file, and paths for tips that are missing.
#include "tips/WebWinManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "support/VexFiles.h"

namespace {

using quilo::ConfigData;
using quilo::IniFile;
using quilo::tWebWinManager;
using quilo::test::TestPlatform;

// Each test gets a fresh TestPlatform whose exePath decides where the configuration file and the
// tips folder lie. The store is built only when a test calls Open, so a test can first write an
// earlier configuration file for the store to find.
class WebWinManagerTest : public ::testing::Test {
protected:
    // A store bound to the configuration file, set as ConfigData the way
    // the program's start does it.
    void Open() {
        store = std::make_unique<quilo::tConfigData>(ini());
        // The global is set only once the store exists, and TearDown clears it before freeing the
        // store, so the global never points at a destroyed store.
        ConfigData = store.get();
    }
    void TearDown() override {
        ConfigData = nullptr;
        store.reset();
    }
    std::string ini() { return quilo::ExtractFilePath(platform.exePath) + "quilo.ini"; }
    std::string Tips(const std::string& name) {
        return quilo::ExtractFilePath(platform.exePath) + "tips/" + name;
    }
    // Reads the file from disk afresh on every call, so it sees only what has been written, not
    // what the store holds in memory. "<absent>" marks a key that is missing.
    std::string Key(const std::string& key) { return IniFile(ini()).ReadString("tips", key, "<absent>"); }

    TestPlatform platform;
    std::unique_ptr<quilo::tConfigData> store;
};

// The default list has 14 names, and the index starts at 14, one past the last valid index 13. So
// the first NextTip wraps to 0 (tip0001.htm) and the first PrevTip lands on 13 (welcome.mht).
TEST_F(WebWinManagerTest, CreationRecordsTheDefaultList) {
    Open();
    tWebWinManager tips(*store);
    EXPECT_EQ(tips.CurrentIndex(), 14);
    EXPECT_EQ(IniFile(ini()).ReadSection("tips"),
              (std::vector<std::string>{"nr_tips", "tip_index", "tiplist"}));
    EXPECT_EQ(Key("nr_tips"), "14");
    EXPECT_EQ(Key("tip_index"), "14");
    EXPECT_EQ(Key("tiplist"),
              ";tip0001.htm;tip0002.htm;tip0003.htm;tip0004.htm;tip0005.htm;tip0006.htm;"
              "tip0007.htm;tip0008.htm;tip0009.htm;tip0010.htm;tip0011.htm;tip0012.htm;"
              "tip0013.htm;welcome.mht;");
}

// Creation ignores any recorded index (see the test of an earlier record), so each case starts
// from 14 even though the previous case's destructor wrote its own position. Trace of "PPN": P
// gives 13 welcome, P gives 12 tip0013, N gives 13 welcome. Fifteen N steps walk 0..13 and wrap to
// 0.
TEST_F(WebWinManagerTest, Rotation) {
    struct Case {
        const char* steps;  // N next, P previous
        std::vector<std::string> names;
        int finalIndex;
    } cases[] = {
        {"N", {"tip0001.htm"}, 0},
        {"P", {"welcome.mht"}, 13},
        {"NP", {"tip0001.htm", "welcome.mht"}, 13},
        {"PN", {"welcome.mht", "tip0001.htm"}, 0},
        {"NNPP", {"tip0001.htm", "tip0002.htm", "tip0001.htm", "welcome.mht"}, 13},
        {"PPN", {"welcome.mht", "tip0013.htm", "welcome.mht"}, 13},
        {"NNNNNNNNNNNNNNN",
         {"tip0001.htm", "tip0002.htm", "tip0003.htm", "tip0004.htm", "tip0005.htm", "tip0006.htm",
          "tip0007.htm", "tip0008.htm", "tip0009.htm", "tip0010.htm", "tip0011.htm", "tip0012.htm",
          "tip0013.htm", "welcome.mht", "tip0001.htm"},
         0},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        tWebWinManager tips(*store);
        std::vector<std::string> got;
        // Any step letter other than 'N' counts as previous.
        for (const char* s = c.steps; *s; ++s) got.push_back(*s == 'N' ? tips.NextTip() : tips.PrevTip());
        std::vector<std::string> expected;
        for (const auto& n : c.names) expected.push_back(Tips(n));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(tips.CurrentIndex(), c.finalIndex);
    }
}

// Only indices 0..13 name a tip. Anything outside gives an empty string, including 14 (the
// starting index), negatives and both int extremes.
TEST_F(WebWinManagerTest, TipNameStaysInsideTheList) {
    Open();
    tWebWinManager tips(*store);
    struct Case {
        std::int32_t index;
        const char* name;
    } cases[] = {{0, "tip0001.htm"}, {12, "tip0013.htm"}, {13, "welcome.mht"},
                 {14, ""},           {-1, ""},            {INT_MAX, ""},  {INT_MIN, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(tips.TipName(c.index), c.name);
    }
}

// The file already holds a three-name list and index 1. The manager still writes its own 14 names
// and index 14, and the first NextTip gives the first default tip, not "b.htm".
TEST_F(WebWinManagerTest, EarlierRecordHasNoInfluenceAndIsOverwritten) {
    platform.WriteFile(ini(), "[Tips]\r\nnr_tips=3\r\ntip_index=1\r\ntiplist=;a.htm;b.htm;c.htm;\r\n");
    Open();
    tWebWinManager tips(*store);
    EXPECT_EQ(Key("nr_tips"), "14");
    EXPECT_EQ(Key("tip_index"), "14");
    EXPECT_EQ(Key("tiplist").substr(0, 13), ";tip0001.htm;");
    EXPECT_EQ(tips.NextTip(), Tips("tip0001.htm"));
}

// From 14, five NextTip calls visit 0, 1, 2, 3 and 4, ending on tip0005.htm. The file keeps 14
// until the block ends, and then the destructor writes 4.
TEST_F(WebWinManagerTest, DestructionRecordsTheLastPosition) {
    Open();
    {
        tWebWinManager tips(*store);
        std::string last;
        for (int i = 0; i < 5; ++i) last = tips.NextTip();
        EXPECT_EQ(last, Tips("tip0005.htm"));
        EXPECT_EQ(Key("tip_index"), "14");  // only the destructor records moves
    }
    EXPECT_EQ(Key("tip_index"), "4");
}

// The exe lies in a folder whose name has a blank. TipsFolder is the exe's folder plus "tips/".
// NextTip returns a path even though no tip file exists there; no existence check is made on it.
TEST_F(WebWinManagerTest, FolderAsReportedAndMissingFilesStillGiven) {
    platform.exePath = platform.WriteFile("Quillon Dir/QV/Quilo.exe", "MZ");
    Open();
    tWebWinManager tips(*store);
    EXPECT_EQ(tips.TipsFolder(), platform.Root() + "Quillon Dir/QV/tips/");
    std::string path = tips.NextTip();
    EXPECT_EQ(path, platform.Root() + "Quillon Dir/QV/tips/tip0001.htm");
    EXPECT_FALSE(quilo::FileExists(path));
    EXPECT_EQ(Key("nr_tips"), "14");
}

}  // namespace

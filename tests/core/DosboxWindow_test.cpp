// The DOSBox window size: reading WxH texts, the picker's arithmetic, and
// what choosing and resetting the size do to dosbox.conf and "dosboxsize".
#include "dosbox/DosboxWindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <optional>
#include <string>

#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "config/IniFile.h"
#include "support/VexFiles.h"
#include "support/uLogging.h"

namespace {

using namespace quilo;
using quilo::test::ReadFile;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

// ---- arithmetic --------------------------------------------------------------

TEST(DosboxArithmetic, ReadWxH) {
    TestPlatform platform;  // the locale's thousands separator: ","
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {
        {"1024x768", 1024, 768},
        {"original", 0, 0},           // DOSBox also takes a word here
        {"1280X960", 1280, 0},        // only a lower-case x separates
        {"", 0, 0},
        {"800x600x5", 800, 600},      // the height stops at the next non-digit
        {" 1,280x 960", 1280, 960},   // thousands separator ignored, leading blanks skipped
        {"99999999999999999999x768", 0, 0},  // too long to read: unreadable as a whole
    };
    for (const Case& c : cases) {
        DosboxSize s = ReadWxH(c.text);
        EXPECT_EQ(s.width, c.width) << c.text;
        EXPECT_EQ(s.height, c.height) << c.text;
    }
}

TEST(DosboxArithmetic, SavedSizesAreFourThirdsByIntegerDivision) {
    struct Case {
        int position;
        const char* saved;
    } cases[] = {{1000, "1333x1000"}, {768, "1024x768"}, {480, "640x480"}, {1040, "1386x1040"}};
    for (const Case& c : cases) EXPECT_EQ(FormatWxH(SavedSize(c.position)), c.saved) << c.position;
}

TEST(DosboxArithmetic, PickerLayoutForAFullHdWorkArea) {
    // 1920 x 1040: a 1920 x 1080 screen less a 40-pixel task bar.
    PickerLayout l = ComputePickerLayout(1920, 1040, {1024, 768}, 110);
    EXPECT_EQ(l.screenWidth, 489);
    EXPECT_EQ(l.clientWidth, 499);
    EXPECT_EQ(l.label1Left, (499 - 110) / 2);
    EXPECT_EQ(l.cancelLeft, 499 - 75 - 5);
    EXPECT_EQ(l.saveLeft, 499 - 75 - 5 - 75 - 10);
    EXPECT_EQ(l.dosbox.height, 195);
    EXPECT_EQ(l.dosbox.width, 260);
    EXPECT_EQ(l.dosbox.top, (265 - 195) / 2);
    EXPECT_EQ(l.dosbox.left, (489 - 260) / 2);
    EXPECT_EQ(l.label3Left, 2);
    EXPECT_EQ(l.label3Top, 10);
    EXPECT_EQ(l.barMin, 480);
    EXPECT_EQ(l.barMax, 1040);
    EXPECT_EQ(l.barWidth, 489);
    EXPECT_EQ(l.barPosition, 768);
    EXPECT_EQ(l.result.width, 1024);
    EXPECT_EQ(l.result.height, 768);
}

TEST(DosboxArithmetic, PickerLayoutOtherWorkAreasAndHeights) {
    struct Case {
        int a, b, h;
        int screenWidth, dosboxHeight, barMax, barPosition;
    } cases[] = {
        // A height above the work area starts the bar at the work area's height.
        {1920, 1040, 1200, 489, 305, 1040, 1040},
        {1366, 728, 768, 497, 279, 728, 728},
        {1024, 738, 480, 367, 172, 738, 480},
        // Lower than the smallest DOSBox window: taken as 480 high, so the
        // bar's range is 480..480 and only 480 can be picked.
        {800, 400, 768, 441, 424, 480, 480},
        {640, 0, 480, 353, 265, 480, 480},
    };
    for (const Case& c : cases) {
        PickerLayout l = ComputePickerLayout(c.a, c.b, {c.h * 4 / 3, c.h}, 110);
        SCOPED_TRACE(std::to_string(c.a) + "x" + std::to_string(c.b) + " H=" + std::to_string(c.h));
        EXPECT_EQ(l.screenWidth, c.screenWidth);
        EXPECT_EQ(l.clientWidth, c.screenWidth + 10);
        EXPECT_EQ(l.dosbox.height, c.dosboxHeight);
        EXPECT_EQ(l.dosbox.width, c.dosboxHeight * 640 / 480);
        EXPECT_EQ(l.barMin, 480);
        EXPECT_EQ(l.barMax, c.barMax);
        EXPECT_EQ(l.barPosition, c.barPosition);
        EXPECT_LE(l.barMin, l.barMax);
    }
}

// Scaled screens: the picker works in the device pixels of the launcher's
// screen, so at x2 it offers what the same screen offers at x1.
TEST(DosboxArithmetic, PickerSizesInDevicePixelsAtEachScale) {
    const struct {
        int logicalWidth, logicalHeight;
        double ratio;
        int deviceWidth, deviceHeight;
        const char* largest;  // Label3 with the bar at its end
    } cases[] = {
        {2560, 1600, 1.0, 2560, 1600, "2133 x 1600"},
        {1706, 1066, 1.5, 2559, 1599, "2132 x 1599"},
        {1280, 800, 2.0, 2560, 1600, "2133 x 1600"},
        {1920, 1040, 1.0, 1920, 1040, "1386 x 1040"},
        {1280, 693, 1.5, 1920, 1040, "1386 x 1040"},
        {960, 520, 2.0, 1920, 1040, "1386 x 1040"},
        // A ratio below 1 (or none) is taken as 1.
        {1920, 1040, 0.0, 1920, 1040, "1386 x 1040"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.logicalWidth) + "x" + std::to_string(c.logicalHeight) + " at " +
                     std::to_string(c.ratio));
        const DosboxSize device = DeviceWorkArea(c.logicalWidth, c.logicalHeight, c.ratio);
        EXPECT_EQ(device.width, c.deviceWidth);
        EXPECT_EQ(device.height, c.deviceHeight);
        const PickerLayout l = ComputePickerLayout(device.width, device.height, {1024, 768}, 110);
        EXPECT_EQ(l.barMax, c.deviceHeight);
        EXPECT_EQ(l.barPosition, 768);
        EXPECT_EQ(ComputeBarView(l.barMax, l.barMax, l.screenWidth, kScreenHeight).caption, c.largest);
        EXPECT_EQ(SavedSize(l.barMax).height, c.deviceHeight);
    }
}

// "Drag to Resize" never runs under Save, and nothing leaves the dialog,
// on wide, 4:3, 5:4 and portrait work areas.
TEST(DosboxArithmetic, PickerControlsNeverOverlap) {
    const struct {
        int a, b, labelWidth;
        int clientWidth, screenLeft, label1Left;
    } cases[] = {
        {1920, 1040, 110, 499, 5, 194},
        {800, 600, 118, 363, 5, 8},  // centred, the label would reach into Save
        {1280, 1024, 118, 341, 5, 8},
        {1080, 1920, 118, 299, 75, 8},  // portrait: widened, pnScreen centred
        {1080, 1920, 200, 381, 116, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "x" + std::to_string(c.b) + " label " + std::to_string(c.labelWidth));
        const PickerLayout l = ComputePickerLayout(c.a, c.b, {1024, 768}, c.labelWidth);
        EXPECT_EQ(l.clientWidth, c.clientWidth);
        EXPECT_EQ(l.screenLeft, c.screenLeft);
        EXPECT_EQ(l.label1Left, c.label1Left);
        EXPECT_GE(l.label1Left, kLabelMargin);
        EXPECT_LE(l.label1Left + c.labelWidth + kLabelMargin, l.saveLeft);
        EXPECT_EQ(l.saveLeft + kButtonWidth + kButtonGap, l.cancelLeft);
        EXPECT_EQ(l.cancelLeft + kButtonWidth + kScreenLeft, l.clientWidth);
        EXPECT_LE(l.screenLeft + l.screenWidth, l.clientWidth);
    }
}

TEST(DosboxArithmetic, AnAbsurdStoredHeightDoesNotOverflow) {
    PickerLayout l = ComputePickerLayout(1920, 1040, {640, 2000000000}, 110);
    EXPECT_EQ(l.barPosition, 1040);
    EXPECT_EQ(l.dosbox.height, int(265LL * 2000000000 / 1040));
    EXPECT_GT(l.dosbox.width, l.dosbox.height);  // held at the int range, not wrapped
}

TEST(DosboxArithmetic, BarView) {
    struct Case {
        int p, m, screenWidth;
        Rect dosbox;
        const char* caption;
    } cases[] = {
        {768, 1040, 489, {114, 35, 260, 195}, "1024 x 768"},
        {1040, 1040, 489, {68, 0, 353, 265}, "1386 x 1040"},
        {480, 1040, 489, {163, 71, 162, 122}, "640 x 480"},
        {1000, 1040, 489, {75, 5, 338, 254}, "1333 x 1000"},
        // 792 / 1060 x 265 is exactly 198; a floating-point quotient would
        // come out just below and lose the pixel.
        {792, 1060, 480, {108, 33, 264, 198}, "1056 x 792"},
    };
    for (const Case& c : cases) {
        DosboxView v = ComputeBarView(c.p, c.m, c.screenWidth, 265);
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(v.dosbox.left, c.dosbox.left);
        EXPECT_EQ(v.dosbox.top, c.dosbox.top);
        EXPECT_EQ(v.dosbox.width, c.dosbox.width);
        EXPECT_EQ(v.dosbox.height, c.dosbox.height);
        EXPECT_EQ(v.caption, c.caption);
    }
}

// ---- dosbox.conf and the stored size -----------------------------------------

std::string Lines(std::initializer_list<const char*> lines, const std::string& le) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + le;
    return s;
}

// A dosbox.conf as DOSBox writes it: comments, [sdl] with the key, other
// sections, and [autoexec] with lines that are not key=value pairs.
std::string Conf(const std::string& value, const std::string& le) {
    return Lines({"# This is the configuration file for DOSBox 0.74-3.",
                  "# Lines starting with a # are comment lines and are ignored by DOSBox.",
                  "",
                  "[sdl]",
                  "# windowresolution: Scale the window to this size IF the output device supports "
                  "hardware scaling.",
                  "fullscreen=false",
                  "fullresolution=original"},
                 le) +
           "windowresolution=" + value + le +
           Lines({"output=opengl", "", "[dosbox]", "memsize=16", "", "[autoexec]",
                  "# Lines in this section will be run at startup.", "@echo off", "mount c . -t dir",
                  "set PATH=Z:\\;C:\\QV", "c:", "if exist qvmenu.exe qvmenu.exe"},
                 le);
}

class DosboxConfTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLogging(); }
    void TearDown() override {
        if (ConfigData) FreeConfig();
        ResetLogging();
    }
    void Start(const std::string& storedSize = "") {
        CreateConfig(platform.exePath);
        if (!storedSize.empty()) ConfigData->SetDosboxSize(storedSize);
    }
    void PutConf(const std::string& bytes) { platform.WriteFile("qv/dosbox.conf", bytes); }
    std::string ConfBytes() const { return ReadFile(conf); }
    std::string Stored() const { return ConfigData->GetDosboxSize(); }
    std::string Log() const { return ReadFile(platform.Root() + "qv/quilo.log"); }

    // Runs the command with a picker that records what it was given and,
    // when chosen is set, picks that size and reports a change.
    // Without a store (no Start) the command works on dosbox.conf alone.
    void Adjust(std::optional<DosboxSize> chosen) {
        calls = 0;
        const DosboxSizePicker picker = [&](DosboxSize& s) {
            ++calls;
            given = s;
            if (!chosen) return false;
            s = *chosen;
            return true;
        };
        if (ConfigData)
            AdjustDosboxWindowSize(*ConfigData, picker);
        else
            AdjustDosboxConf(ExeFolder(), "", picker);
    }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::string conf = platform.Root() + "qv/dosbox.conf";
    int calls = 0;
    DosboxSize given;
};

TEST_F(DosboxConfTest, TheStoredSizeWinsOverDosboxConf) {
    PutConf(Conf("1024x768", "\r\n"));
    Start("1280x960");
    Adjust(std::nullopt);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(given.width, 1280);
    EXPECT_EQ(given.height, 960);
    EXPECT_EQ(ConfBytes(), Conf("1024x768", "\r\n")) << "no change reported, nothing written";
}

TEST_F(DosboxConfTest, StartingSizesFromDosboxConf) {
    struct Case {
        std::string conf;
        int width, height;
    } cases[] = {
        {Conf("1280x960", "\n"), 1280, 960},
        {Conf("original", "\n"), 640, 480},  // a word: the minimum sizes
        {Conf("1280X960", "\n"), 1280, 480},
        {Conf("320x200", "\n"), 640, 480},
        {"[sdl]\nfullscreen=false\n[autoexec]\nc:\n", 1024, 768},  // key missing
        {"# nothing else\n", 1024, 768},                          // section missing
    };
    Start();
    for (const Case& c : cases) {
        PutConf(c.conf);
        Adjust(std::nullopt);
        SCOPED_TRACE(c.conf);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(given.width, c.width);
        EXPECT_EQ(given.height, c.height);
        EXPECT_EQ(ConfBytes(), c.conf);
    }
    EXPECT_EQ(Stored(), "");
}

TEST_F(DosboxConfTest, AWordValueOpensAtTheMinimumAndASaveWritesBoth) {
    PutConf(Conf("original", "\r\n"));
    Start();
    Adjust(DosboxSize{800, 600});
    EXPECT_EQ(given.width, 640);
    EXPECT_EQ(given.height, 480);
    EXPECT_EQ(ConfBytes(), Conf("800x600", "\r\n"));
    EXPECT_EQ(Stored(), "800x600");
}

// Every byte of dosbox.conf but the one value stays as it was.
TEST_F(DosboxConfTest, ASaveChangesOnlyTheOneValue) {
    std::string longAutoexec;
    for (int i = 0; i < 20000; ++i) longAutoexec += "echo line " + std::to_string(i) + "\r\n";
    struct Case {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"CR LF", Conf("1024x768", "\r\n"), Conf("1333x1000", "\r\n")},
        {"LF", Conf("1024x768", "\n"), Conf("1333x1000", "\n")},
        {"word value", Conf("original", "\n"), Conf("1333x1000", "\n")},
        {"blanks around =", "[sdl]\r\n  windowresolution = 1024x768  \r\n[autoexec]\r\nc:\r\n",
         "[sdl]\r\nwindowresolution=1333x1000\r\n[autoexec]\r\nc:\r\n"},
        {"duplicate keys: the first changes",
         "[SDL]\nwindowresolution=800x600\nWindowResolution=1024x768\n",
         "[SDL]\nwindowresolution=1333x1000\nWindowResolution=1024x768\n"},
        {"commented-out key is left alone",
         "[sdl]\n#windowresolution=800x600\nwindowresolution=original\n[autoexec]\nc:\n",
         "[sdl]\n#windowresolution=800x600\nwindowresolution=1333x1000\n[autoexec]\nc:\n"},
        {"key missing: added after the section's last line",
         "[sdl]\r\n# comment\r\nfullscreen=false\r\n\r\n[autoexec]\r\nc:\r\n",
         "[sdl]\r\n# comment\r\nfullscreen=false\r\nwindowresolution=1333x1000\r\n\r\n[autoexec]\r\nc:\r\n"},
        {"section missing: added at the end",
         "# comment\n[autoexec]\nmount c . -t dir\nc:",
         "# comment\n[autoexec]\nmount c . -t dir\nc:\n[sdl]\nwindowresolution=1333x1000\n"},
        {"long file", Conf("1024x768", "\r\n") + longAutoexec,
         Conf("1333x1000", "\r\n") + longAutoexec},
    };
    Start();
    for (const Case& c : cases) {
        PutConf(c.before);
        Adjust(SavedSize(1000));
        EXPECT_EQ(ConfBytes(), c.after) << c.name;
        EXPECT_EQ(Stored(), "1333x1000") << c.name;
    }
}

TEST_F(DosboxConfTest, MissingConfShowsTheMessageAndRunsNoPicker) {
    Start("1280x960");
    Adjust(DosboxSize{800, 600});
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(dialogs.infoBoxes.size(), 1u);
    EXPECT_EQ(dialogs.infoBoxes[0], "The dosbox configuration file cannot be found.");
    EXPECT_FALSE(FileExists(conf));
    EXPECT_EQ(Stored(), "1280x960");
}

TEST_F(DosboxConfTest, AFailedWriteIsReportedAndNothingStored) {
    std::string before = Conf("1024x768", "\r\n") + std::string(8192, '#') + "\r\n";
    PutConf(before);
    Start("1280x960");
    // A file size limit, set while the picker is open, makes the write fail
    // the way a full disk does, for any user.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    AdjustDosboxWindowSize(*ConfigData, [&](DosboxSize& s) {
        rlimit small = old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        s = SavedSize(600);
        return true;
    });
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ConfBytes(), before);
    EXPECT_EQ(Stored(), "1280x960");
    ASSERT_EQ(dialogs.infoBoxes.size(), 1u);
    EXPECT_EQ(dialogs.infoBoxes[0], "Unable to write to " + conf);
}

TEST_F(DosboxConfTest, WithoutAStoreTheProgramFolderIsUsedAndNothingStored) {
    PutConf(Conf("1024x768", "\n"));
    ASSERT_EQ(ConfigData, nullptr);
    Adjust(DosboxSize{1056, 792});
    EXPECT_EQ(given.height, 768);
    EXPECT_EQ(ConfBytes(), Conf("1056x792", "\n"));
}

TEST_F(DosboxConfTest, ResetWritesTheStoredSizeBack) {
    PutConf(Conf("1024x768", "\r\n"));
    Start("1280x960");
    ResetDosboxWindowSize(*ConfigData);
    EXPECT_EQ(ConfBytes(), Conf("1280x960", "\r\n"));
    EXPECT_EQ(Stored(), "1280x960");
}

TEST_F(DosboxConfTest, ResetWithoutAStoredSizeKeepsTheFileOrAddsTheDefault) {
    struct Case {
        std::string before, after;
    } cases[] = {
        {Conf("1024x768", "\n"), Conf("1024x768", "\n")},
        {Conf("original", "\r\n"), Conf("original", "\r\n")},  // no check of the form here
        {"[sdl]\nfullscreen=false\n\n[autoexec]\nc:\n",
         "[sdl]\nfullscreen=false\nwindowresolution=1024x768\n\n[autoexec]\nc:\n"},
    };
    Start();
    for (const Case& c : cases) {
        PutConf(c.before);
        ResetDosboxWindowSize(*ConfigData);
        EXPECT_EQ(ConfBytes(), c.after) << c.before;
    }
    EXPECT_EQ(Stored(), "");
}

TEST_F(DosboxConfTest, ResetWithoutConfOnlyLogs) {
    Start("1280x960");
    ResetDosboxWindowSize(*ConfigData);
    EXPECT_FALSE(FileExists(conf));
    EXPECT_NE(Log().find("ResetDosboxWindowSize - no conf file found."), std::string::npos) << Log();
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

}  // namespace

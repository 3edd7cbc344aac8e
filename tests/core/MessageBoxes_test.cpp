// The message functions: what each asks the dialog service to show, and how
// the answers come back to the callers.
#include <gtest/gtest.h>

#include "TestPlatform.h"
#include "support/MessageBoxes.h"
#include "support/uLogging.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;

// The table expects the low bits of the flags to pick the buttons and the 0x10 to 0x40 bits to
// pick the icon: 0x24 splits into 0x20, a question icon, and 0x04, Yes and No, and 68 (0x44) gives
// the information icon with the same buttons.
TEST(TaskMessageBox, FlagsChooseIconAndButtons) {
    struct Case {
        unsigned flags;
        int icon, buttons;
    } cases[] = {
        {0x00, IconNone, BtnOk},
        {0x01, IconNone, BtnOk | BtnCancel},
        {0x03, IconNone, BtnYes | BtnNo | BtnCancel},
        {0x10, IconError, BtnOk},
        {0x24, IconQuestion, BtnYes | BtnNo},
        {0x30, IconWarning, BtnOk},
        {64, IconInformation, BtnOk},
        {68, IconInformation, BtnYes | BtnNo},
    };
    for (const Case& c : cases) {
        // A fresh ScriptedDialogs for each case starts with an empty record, so index 0 is always
        // this call's dialog.
        ScriptedDialogs dialogs;
        TaskMessageBox(nullptr, "Install the new version now?", "Upgrade Available", c.flags);
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        EXPECT_EQ(dialogs.dialogs[0].icon, c.icon) << c.flags;
        EXPECT_EQ(dialogs.dialogs[0].buttons, c.buttons) << c.flags;
        EXPECT_EQ(dialogs.dialogs[0].title, "Upgrade Available");
        EXPECT_EQ(dialogs.dialogs[0].instruction, "Install the new version now?");
    }
}

TEST(TaskMessageBox, ReturnsThePressedButton) {
    ScriptedDialogs dialogs;
    // Each scripted answer pairs the pressed button with whether the check box was ticked; only
    // two are given, so the third call below finds none left.
    dialogs.answers = {{IdYes, false}, {IdNo, false}};
    EXPECT_EQ(TaskMessageBox(nullptr, "?", "Upgrade Available", 68), IdYes);
    EXPECT_EQ(TaskMessageBox(nullptr, "?", "Upgrade Available", 68), IdNo);
    // Closed without a button.
    EXPECT_EQ(TaskMessageBox(nullptr, "?", "Upgrade Available", 68), IdCancel);
}

// The returned button is negated when the box was ticked: the ticked Ok comes back as -1, the
// unticked Cancel as 2 and the unticked Ok as 1.
TEST(AskWithCheckBox, TheSignCarriesTheCheckBox) {
    ScriptedDialogs dialogs;
    dialogs.answers = {{IdOk, true}, {IdCancel, false}, {IdOk, false}};
    EXPECT_EQ(AskWithCheckBox("t", "i", "c", IconInformation, IdOk, BtnOk | BtnCancel,
                              "Don't offer this message again.\n"),
              -1);
    EXPECT_EQ(AskWithCheckBox("t", "i", "c", IconInformation, IdOk, 12, ""), 2);
    EXPECT_EQ(AskWithCheckBox("t", "i", "", IconInformation, IdOk, 12, ""), 1);
    ASSERT_EQ(dialogs.dialogs.size(), 3u);
    EXPECT_EQ(dialogs.dialogs[0].checkBoxText, "Don't offer this message again.\n");
    EXPECT_EQ(dialogs.dialogs[0].defaultButton, IdOk);
    EXPECT_EQ(dialogs.dialogs[0].buttons, BtnOk | BtnCancel);
    // Without a text of its own the box has the standard label.
    EXPECT_EQ(dialogs.dialogs[1].checkBoxText, "Don't show this message again\n ");
}

// The first call gets a ticked answer yet returns false, because an empty check box text leaves
// the dialog without a box to tick.
TEST(ShowTaskMessage, TrueOnlyWhenABoxWasOfferedAndTicked) {
    ScriptedDialogs dialogs;
    dialogs.answers = {{IdOk, true}, {IdOk, true}};
    EXPECT_FALSE(ShowTaskMessage("Update Failed", "error text", "", IconError, ""));
    EXPECT_TRUE(ShowTaskMessage("t", "i", "", IconInformation, "Remember"));
    EXPECT_EQ(dialogs.dialogs[0].buttons, BtnOk);
    EXPECT_EQ(dialogs.dialogs[0].icon, IconError);
    EXPECT_TRUE(dialogs.dialogs[0].checkBoxText.empty());
}

TEST(ShowInstructionAndTitled, InformationIconAndTexts) {
    ScriptedDialogs dialogs;
    ShowInstruction("Unable to locate Change Notes.");
    ShowTitled("Marrowby Contact Information", "lines");
    // InfoBox goes to the separate infoBoxes record, which is why only two dialogs are counted.
    InfoBox("Error occurred when trying to start x");
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[0].title, "");
    EXPECT_EQ(dialogs.dialogs[0].instruction, "Unable to locate Change Notes.");
    EXPECT_EQ(dialogs.dialogs[0].icon, IconInformation);
    EXPECT_EQ(dialogs.dialogs[1].title, "Marrowby Contact Information");
    EXPECT_EQ(dialogs.dialogs[1].instruction, "lines");
    EXPECT_EQ(dialogs.infoBoxes, (std::vector<std::string>{"Error occurred when trying to start x"}));
}

TEST(MessageFunctions, WithoutADialogServiceTheyAnswerCancel) {
    // No ScriptedDialogs exists here, so each call finds no dialog service and answers as if
    // cancelled, even ShowTaskMessage, which offers a box.
    EXPECT_EQ(TaskMessageBox(nullptr, "?", "c", 68), IdCancel);
    EXPECT_EQ(AskWithCheckBox("t", "i", "c", 4, 1, 12, ""), IdCancel);
    EXPECT_FALSE(ShowTaskMessage("t", "i", "c", 4, "x"));
}

// The general error report (the flows' errors that reach the top) is in
// the log while its box is up.
TEST(ReportError, LogsTheErrorBeforeItsBoxShows) {
    test::TestPlatform platform;
    ResetLogging();
    InitLogging("", true, false);  // beside the test platform's executable
    ScriptedDialogs dialogs;
    std::string logWhileUp;
    // The hook runs while the info box is up, so the log read here holds only what was written
    // before the box appeared.
    dialogs.onInfoBox = [&](const std::string&) { logWhileUp = test::ReadFile(LogFilePath()); };
    ReportError("Error");
    EXPECT_EQ(dialogs.infoBoxes, std::vector<std::string>{"Error"});
    EXPECT_NE(logWhileUp.find("Error reported: Error"), std::string::npos) << logWhileUp;
    // Resetting again leaves no log open on this test's platform for the tests that follow.
    ResetLogging();
}

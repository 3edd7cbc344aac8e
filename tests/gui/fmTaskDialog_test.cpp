// The task dialog form: its texts, buttons in order, default button, check
// box and the answers it gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "forms/fmTaskDialog.h"

using namespace quilo;

namespace {

// Each spec keeps the same title, texts and information icon, so a test varies only the button
// mask, the default button's id and the check box text; a test that needs other texts changes them
// on the returned copy.
TaskDialogSpec Spec(int buttons, int defaultButton, const std::string& check) {
    TaskDialogSpec spec;
    spec.title = "Check for Message from Marrowby";
    spec.instruction = "There is a new message.\nSecond line of the text.";
    spec.content = "More about it.";
    spec.icon = IconInformation;
    spec.buttons = buttons;
    spec.defaultButton = defaultButton;
    spec.checkBoxText = check;
    return spec;
}

TEST(TaskDialog, ShowsTextsButtonsAndDefault) {
    // The check box text ends in a newline, yet the box is expected to show it without one.
    TTaskDialogForm form(Spec(BtnOk | BtnCancel, IdCancel, "Don't offer this message again.\n"));
    EXPECT_EQ(form.windowTitle(), "Check for Message from Marrowby");
    auto* instruction = form.findChild<QLabel*>(QStringLiteral("instruction"));
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->text(), "There is a new message.\nSecond line of the text.");
    // The label must be at least as wide as its widest line, here the second, so that neither line
    // wraps.
    EXPECT_GE(instruction->minimumWidth(),
              instruction->fontMetrics().horizontalAdvance(QStringLiteral("Second line of the text.")));
    ASSERT_NE(form.findChild<QLabel*>(QStringLiteral("content")), nullptr);
    ASSERT_NE(form.findChild<QLabel*>(QStringLiteral("icon")), nullptr);
    ASSERT_NE(form.Button(IdOk), nullptr);
    ASSERT_NE(form.Button(IdCancel), nullptr);
    // Only the buttons whose bit is in the mask exist; Yes was not asked for, so Button gives
    // null.
    EXPECT_EQ(form.Button(IdYes), nullptr);
    EXPECT_TRUE(form.Button(IdCancel)->isDefault());
    EXPECT_FALSE(form.Button(IdOk)->isDefault());
    ASSERT_NE(form.CheckBox(), nullptr);
    EXPECT_EQ(form.CheckBox()->text(), "Don't offer this message again.");
}

TEST(TaskDialog, EveryKindOfLineBreakBreaksTheLine) {
    TaskDialogSpec spec = Spec(BtnOk, 0, "");
    // A lone \r and the pair \r\n are both expected to come out as a single \n, in the instruction
    // and in the content alike.
    spec.instruction = "Update item was found\rbut not the file.\r\nAsk Marrowby.";
    spec.content = "one\rtwo";
    TTaskDialogForm form(spec);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("instruction"))->text(), "Update item was found\nbut not the file.\nAsk Marrowby.");
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("content"))->text(), "one\ntwo");
}

TEST(TaskDialog, AnswersWithThePressedButtonAndTheBox) {
    TTaskDialogForm form(Spec(BtnYes | BtnNo, IdYes, "Remember"));
    form.show();
    form.CheckBox()->setChecked(true);
    // Clicking No hides the form and records both the pressed button and the box's state in
    // Answer.
    QTest::mouseClick(form.Button(IdNo), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Answer().button, IdNo);
    EXPECT_TRUE(form.Answer().checked);
}

TEST(TaskDialog, ClosingWithoutAButtonIsCancelAndAnEmptyTitleIsTheApplications) {
    // A default of 0 names no button; with only OK present, OK still ends up as the default, as
    // the last check shows.
    TTaskDialogForm form(Spec(BtnOk, 0, ""));
    TaskDialogSpec untitled = Spec(BtnOk, 0, "");
    untitled.title.clear();
    TTaskDialogForm plain(untitled);
    EXPECT_EQ(plain.windowTitle(), "Quillon Start Program");
    form.show();
    // Escape closes without a button; the answer is IdCancel although no Cancel button exists, and
    // checked stays false because there is no box.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.Answer().button, IdCancel);
    EXPECT_FALSE(form.Answer().checked);
    EXPECT_EQ(form.CheckBox(), nullptr);
    EXPECT_TRUE(form.Button(IdOk)->isDefault());
}

// A box over an owner that hangs off the screen stays inside the screen's
// work area, its title bar reachable.
TEST(TaskDialog, StaysInsideTheWorkAreaWhenItsOwnerDoesNot) {
    QWidget owner;
    owner.setGeometry(0, 0, 700, 520);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect area = owner.screen()->availableGeometry();
    // The owner is moved past the right edge, past the bottom, and 600 by 400 pixels beyond the
    // top-left corner; each time the form's whole frame must lie inside the available area.
    for (const QPoint& at : {QPoint(area.right() - 100, 40), QPoint(40, area.bottom() - 60),
                             QPoint(area.left() - 600, area.top() - 400)}) {
        owner.move(at);
        // A new form is made for each owner position and closed before the next, so only one
        // dialog is on screen at a time.
        TTaskDialogForm form(Spec(BtnOk, IdOk, ""), &owner);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().x() << "," << form.frameGeometry().y();
        form.close();
    }
}

}  // namespace

// The text viewer under the offscreen platform: it covers its owner, wraps
// the rebuilt paragraphs to the width of its text area, wraps again only
// when that width changes, copies the text as shown, and closes with Esc
// and OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "GuiTestSupport.h"
#include "support/TextWrap.h"
#include "forms/viewmemo.h"

using namespace quilo;

namespace {

// The notes mix the cases the rebuild and the wrap must handle: CRLF line ends, an underline,
// blank lines, bullets whose continuation lines are indented two blanks, a line wider than most
// widths, and a last line with no line end.
const std::string kNotes =
    "Quillon Start Program - Change Notes\r\n"
    "====================================\r\n"
    "\r\n"
    "Version 3.56.0.4\r\n"
    "\r\n"
    "- The DOS window size you chose under Settings is now put back into\r\n"
    "  dosbox.conf after every update of the Start Program, so an update never\r\n"
    "  resets Quillon to a small window.\r\n"
    "- Fixed a problem with the\r\n"
    "  window size.\r\n"
    "* See http://www.example.com/quillon/change-notes/a-rather-long-address.htm\r\n"
    "x";

// Each test gets a shown owner of 700 by 520 at a fixed place, and Open lays the viewer over it.
class ViewerTest : public ::testing::Test {
protected:
    // The owner must be exposed before any viewer opens, because the viewer takes over the owner's
    // geometry.
    void SetUp() override {
        owner = std::make_unique<QWidget>();
        owner->setGeometry(120, 60, 700, 520);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    }
    // The viewer is freed before its owner; resetting an empty form, in a test that never called
    // Open, does nothing.
    void TearDown() override {
        form.reset();
        owner.reset();
    }
    // The viewer must be exposed and active before key clicks are sent. An ASSERT in this void
    // helper only returns from the helper, so the calling test goes on after a failure here.
    void Open(const std::string& text = kNotes) {
        form = CreateTextViewer(owner.get(), "Quillon Change Notes", text);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Whole columns of the text area: the viewport width divided by the advance of 'W', rounded
    // down. For example, a 687-pixel viewport with 10-pixel glyphs gives 68.
    int ExpectedColumns() const {
        return form->Memo1->viewport()->width() /
               QFontMetrics(form->Memo1->font()).horizontalAdvance(QLatin1Char('W'));
    }
    QString Shown() const { return form->Memo1->toPlainText(); }
    // Each byte becomes one Latin-1 character, and lines are joined by '\n' with none at the end,
    // which matches toPlainText.
    static QString Joined(const std::vector<std::string>& lines) {
        QStringList list;
        for (const auto& line : lines) list << QString::fromLatin1(line);
        return list.join(QLatin1Char('\n'));
    }

    std::unique_ptr<QWidget> owner;
    std::unique_ptr<Tviewform> form;
};

TEST_F(ViewerTest, CoversTheOwnerWithTheLayout) {
    Open();
    EXPECT_EQ(form->geometry(), owner->geometry());
    EXPECT_EQ(form->windowTitle(), "Quillon Change Notes");
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0, 0, 255));

    QPlainTextEdit* memo = form->Memo1;
    // The text area sits 10 pixels in and 3 down. Its width is 700 - 13 = 687 and its height is
    // 520 minus the 44-pixel panel minus 6, which is 470.
    EXPECT_EQ(memo->geometry(), QRect(10, 3, 700 - 13, 520 - 44 - 6));
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(QFontInfo(memo->font()).pixelSize(), 16);
    // Fixed pitch as the wrap needs it: "i" as wide as "W". (A face's own
    // claim, QFontInfo::fixedPitch, is wrong for some monospaced faces.)
    const QFontMetrics metrics(memo->font());
    // A zero advance would make ExpectedColumns divide by zero.
    EXPECT_GT(metrics.horizontalAdvance(QLatin1Char('W')), 0);
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));

    // The panel is a full-width strip 44 pixels high along the bottom. The OK button inside it is
    // centred: (700 - 75) / 2 = 312.
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 520 - 44, 700, 44));
    EXPECT_EQ(form->Panel1->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(form->BtnOK->text(), "OK");
    EXPECT_EQ(form->BtnOK->geometry(), QRect((700 - 75) / 2, 11, 75, 25));
}

TEST_F(ViewerTest, WrapsToTheColumnsOfTheTextArea) {
    Open();
    const int cols = ExpectedColumns();
    // More than 20 columns leaves room for the bullet and continuation checks below.
    ASSERT_GT(cols, 20);
    EXPECT_EQ(form->Columns(), cols);
    EXPECT_EQ(form->LastWidth(), form->Memo1->viewport()->width());
    // The shown text must equal the rebuild-then-wrap of the same notes at the same column count.
    EXPECT_EQ(Shown(), Joined(WrapParagraphs(RebuildParagraphs(kNotes), cols)));

    const QStringList lines = Shown().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(3), "Version 3.56.0.4");
    EXPECT_EQ(lines.value(4), "");
    EXPECT_EQ(lines.value(5).left(2), "- ");
    // The bullet's second line is lined up under its first word.
    EXPECT_TRUE(lines.value(6).startsWith(QLatin1String("  ")));
    // The third character is not a blank, so the continuation starts at the bullet's first word
    // and not deeper.
    EXPECT_NE(lines.value(6).mid(2, 1), QLatin1String(" "));
    // The last line, which has no CRLF, still comes through.
    EXPECT_EQ(lines.last(), "x");
    // Every line fits the text area.
    const QFontMetrics fm(form->Memo1->font());
    // This checks pixel widths directly, so it does not rest on ExpectedColumns being right.
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), form->Memo1->viewport()->width()) << line.toStdString();
}

TEST_F(ViewerTest, WrapsAgainOnlyWhenTheWidthChanges) {
    Open();
    EXPECT_EQ(form->WrapCount(), 1);
    const QString wide = Shown();

    // processEvents delivers the resize. A change of height alone must not count as a new wrap.
    form->resize(700, 400);  // height only
    QApplication::processEvents();
    EXPECT_EQ(form->WrapCount(), 1);
    // Calling FormResize directly while the width is unchanged must not wrap either.
    form->FormResize();
    EXPECT_EQ(form->WrapCount(), 1);

    form->resize(300, 400);
    QApplication::processEvents();
    EXPECT_EQ(form->WrapCount(), 2);
    EXPECT_EQ(form->LastWidth(), form->Memo1->viewport()->width());
    EXPECT_NE(Shown(), wide);
    // The expected text is built from the paragraphs the form kept, at the new column count.
    EXPECT_EQ(Shown(), Joined(WrapParagraphs(form->Paragraphs(), ExpectedColumns())));
    // The button is recentred for the new width: (300 - 75) / 2 = 112.
    EXPECT_EQ(form->BtnOK->x(), (300 - 75) / 2);
}

// One word without a blank, long enough to wrap into far more lines than
// the text area takes at once: the beginning shows at once, the rest is
// added from the event loop, and a width change on the way starts over at
// the new width without mixing the two.
TEST_F(ViewerTest, ALongTextShowsAtOnceAndIsFilledUpFromTheEventLoop) {
    // The word is 4,800,000 characters long. Every 997th character is an 'a', so the wrapped lines
    // are not all alike.
    std::string word(std::size_t(60000) * 80, 'w');
    for (std::size_t i = 0; i < word.size(); i += 997) word[i] = 'a';
    Open(word);
    // Filling stays true while the rest of the wrapped text is still to be added.
    ASSERT_TRUE(form->Filling());
    const int firstLines = form->Memo1->blockCount();
    // More than 1000 lines show at once, but fewer than the whole text wraps into.
    EXPECT_GT(firstLines, 1000);
    EXPECT_LT(firstLines, 60000);
    EXPECT_EQ(form->Memo1->verticalScrollBar()->value(), 0);

    QApplication::processEvents();  // a slice or two
    // This width change comes while the fill is still running.
    form->resize(500, 520);
    QApplication::processEvents();
    EXPECT_EQ(form->WrapCount(), 2);
    // The loop is bounded at 1000 event passes, so a fill that never ends fails the test instead
    // of hanging it.
    for (int i = 0; i < 1000 && form->Filling(); ++i) QApplication::processEvents();
    EXPECT_FALSE(form->Filling());
    EXPECT_EQ(Shown(), Joined(WrapParagraphs(form->Paragraphs(), ExpectedColumns())));
    EXPECT_EQ(form->Memo1->verticalScrollBar()->value(), 0) << "the view stays at the top";
}

TEST_F(ViewerTest, NarrowWindowStillShowsEveryCharacter) {
    Open();
    // At 40 pixels wide fewer than two columns fit. Every non-blank character must still appear
    // once blanks and line breaks are removed.
    form->resize(40, 300);
    QApplication::processEvents();
    EXPECT_LT(form->Columns(), 2);
    QString visible = Shown();
    visible.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
    QString all;
    // The paragraphs are byte strings, read as Latin-1 to match Joined.
    for (const auto& p : form->Paragraphs()) all += QString::fromLatin1(p);
    all.remove(QLatin1Char(' '));
    EXPECT_EQ(visible, all);
}

TEST_F(ViewerTest, SelectAllAndCopyGiveTheTextAsShown) {
    Open();
    QApplication::clipboard()->clear();
    QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, Joined(WrapParagraphs(RebuildParagraphs(kNotes), ExpectedColumns())));
    // More than 10 line breaks shows the copy keeps the wrapped lines rather than the paragraphs.
    EXPECT_GT(copied.count(QLatin1Char('\n')), 10);

    // The same keys reach the text area from the OK button.
    form->resize(400, 400);
    // The copy below is compared with the text wrapped at the new width.
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    form->BtnOK->setFocus();
    QTest::keyClick(form->BtnOK, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->BtnOK, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Shown());
    // The menu texts carry '&' mnemonics.
    EXPECT_EQ(form->EditSelectAll1->text(), "Select &All");
    EXPECT_EQ(form->EditCopy1->text(), "&Copy");
}

TEST_F(ViewerTest, EscCloses) {
    Open();
    QTest::keyClick(form->Memo1, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ViewerTest, OkStaysCentredAndCloses) {
    Open();
    // Widths are odd and small as well: 501 gives (501 - 75) / 2 = 213 by integer division, and
    // 120 gives 22.
    for (int width : {700, 501, 120}) {
        form->resize(width, 300);
        QApplication::processEvents();
        EXPECT_EQ(form->BtnOK->geometry(), QRect((width - 75) / 2, 11, 75, 25)) << width;
        EXPECT_EQ(form->Panel1->geometry(), QRect(0, 300 - 44, width, 44)) << width;
    }
    QTest::mouseClick(form->BtnOK, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // Closing with OK accepts the dialog, unlike Esc.
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// ViewTextFile shows the file modally over its owner and frees the viewer.
struct Seen {
    // These record what the viewer showed, copied out before Esc closes it.
    bool shown = false;
    QString title, text;
    QRect geometry;
};

// Runs open, which shows the viewer, and closes the viewer with Esc once it is up.
void CloseViewerOf(Seen& seen, const std::function<void()>& open) {
    // Everything is read from the viewer before Esc, because the viewer is freed once it closes.
    test::AnswerModal<Tviewform>(open, [&seen](Tviewform* viewer) {
        seen.shown = true;
        seen.title = viewer->windowTitle();
        seen.text = viewer->Memo1->toPlainText();
        seen.geometry = viewer->geometry();
        QTest::keyClick(viewer->Memo1, Qt::Key_Escape);
    });
}

TEST_F(ViewerTest, ViewTextFileShowsTheFileInWindows1252) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("notes.txt")).toStdString();
    {
        // The file is written in binary mode so the CRLF bytes are kept as they are.
        std::ofstream out(path, std::ios::binary);
        out << "Price 5 \x80\r\nnow.";
    }
    Seen seen;
    CloseViewerOf(seen, [&] { ViewTextFile(owner.get(), "Quillon Change Notes", path); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "Quillon Change Notes");
    // The byte 0x80 is read as the euro sign, and the CRLF is joined into one blank by the
    // paragraph rebuild.
    EXPECT_EQ(seen.text, QString::fromUtf8("Price 5 \u20AC now."));
    EXPECT_EQ(seen.geometry, owner->geometry());
    // After closing, no viewer is left among the owner's children.
    EXPECT_TRUE(owner->findChildren<Tviewform*>().isEmpty());
}

TEST_F(ViewerTest, MissingFileShowsAnEmptyViewer) {
    Seen seen;
    // A file that does not exist still opens the viewer, with its title and an empty text.
    CloseViewerOf(seen, [&] { ViewTextFile(owner.get(), "See What's NEW", "/nonexistent/quilover.txt"); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "See What's NEW");
    EXPECT_TRUE(seen.text.isEmpty());
}

}  // namespace

// The message viewer under the offscreen platform: its layout, texts and
// hints, the no-message display, stepping between messages of three days,
// the title taken from a saved message's trailer, deleting to the trash (and
// a move that fails), pictures and plain text in the text area, links that
// open through the shell while the bottom bar says so (and links that are
// refused), the shared label centring, and the modal entry point.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <functional>

#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "messages/RichEditURL.h"
#include "messages/fmViewAlert.h"
#include "support/uLogging.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::ReadFile;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;
namespace fs = std::filesystem;

namespace {

// The viewer's widgets the tests look at, by object name.
struct ViewAlertWidgets {
    const QWidget* form;
    QFrame* Panel2 = test::Child<QFrame>(form, "Panel2");
    TRichEditURL* rtfEdit = test::Child<TRichEditURL>(form, "rtfEdit");
    QFrame* Panel1 = test::Child<QFrame>(form, "Panel1");
    QPushButton* btnPrev = test::Child<QPushButton>(form, "btnPrev");
    QPushButton* BtnNext = test::Child<QPushButton>(form, "BtnNext");
    QToolButton* btnDelete = test::Child<QToolButton>(form, "btnDelete");
    QLabel* lbHyperLink = test::Child<QLabel>(form, "lbHyperLink");
    QPushButton* BtnClose = test::Child<QPushButton>(form, "BtnClose");
};

auto Widgets(const auto& form) { return test::FindWidgets<ViewAlertWidgets>(form); }

// A platform whose shell lets the test look at the window while a link opens.
class WatchingPlatform : public TestPlatform {
public:
    std::function<void()> onShell;
    bool ShellExecute(const ShellRequest& r) override {
        if (onShell) onShell();
        return TestPlatform::ShellExecute(r);
    }
};

std::string PngBytes(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

class ViewAlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        InitLogging("", true, false);
        folder = platform.Root() + "msgs/";
        fs::create_directories(folder);
    }
    void TearDown() override {
        form.reset();
        ResetLogging();
    }
    // Writes a saved message modified on a day (UTC noon; local = UTC).
    std::string Add(const std::string& name, int y, int m, int d, const std::string& content) {
        const std::string path = platform.WriteFile("msgs/" + name, content);
        using namespace std::chrono;
        const sys_days day = year_month_day{year{y}, month{unsigned(m)}, std::chrono::day{unsigned(d)}};
        fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(day + hours(12))));
        return path;
    }
    void AddThree() {
        Add("old.rtf", 2012, 3, 15, "{\\rtf1 The oldest message}");
        Add("mid.rtf", 2012, 3, 16, "{\\rtf1 The middle message}|Parameters|3/16/2012,30,Middle");
        Add("new.rtf", 2012, 3, 17, "{\\rtf1 The newest message}|Parameters|3/17/2012,30,Newest");
    }
    void Open(const std::string& target) {
        form = std::make_unique<TViewAlertForm>(nullptr);
        form->Open(target);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    auto ui() const { return Widgets(form); }
    QString Text() const { return ui()->rtfEdit->toPlainText(); }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Clicks the text area on the first character of a text.
    void ClickText(const QString& text) {
        TRichEditURL* edit = ui()->rtfEdit;
        QTextCursor found = edit->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor at(edit->document());
        at.setPosition(found.selectionStart() + 1);
        const QPoint p = edit->cursorRect(at).center();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, p);
    }

    WatchingPlatform platform;
    ScriptedDialogs dialogs;
    std::string folder;
    std::unique_ptr<TViewAlertForm> form;
};

TEST_F(ViewAlertTest, LayoutTextsAndHints) {
    Open(folder);
    EXPECT_EQ(form->size(), QSize(626, 438));
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(255, 251, 240));
    EXPECT_EQ(form->windowTitle(), "");
    EXPECT_EQ(ui()->Panel2->geometry(), QRect(1, 1, 624, 406));
    EXPECT_EQ(ui()->rtfEdit->geometry(), QRect(0, 0, 624, 406));
    EXPECT_EQ(ui()->rtfEdit->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(ui()->rtfEdit->palette().color(QPalette::Base), QColor(255, 251, 240));
    EXPECT_EQ(ui()->rtfEdit->document()->documentMargin(), 10);
    EXPECT_EQ(ui()->rtfEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(ui()->rtfEdit->isReadOnly());
    EXPECT_EQ(ui()->Panel1->geometry(), QRect(1, 407, 624, 30));

    struct Button {
        QAbstractButton* button;
        QRect geometry;
        QString text, hint;
    };
    const Button buttons[] = {
        {ui()->btnPrev, QRect(56, 3, 25, 25), QStringLiteral("<"), QStringLiteral("View Previous Message")},
        {ui()->BtnNext, QRect(87, 3, 25, 25), QStringLiteral(">"), QStringLiteral("View Next Message")},
        {ui()->btnDelete, QRect(158, 3, 23, 23), QStringLiteral(""), QStringLiteral("Delete this message file (will be sent to recycle bin).")},
        {ui()->BtnClose, QRect(520, 3, 75, 25), QStringLiteral("Close"), QStringLiteral("")},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(b.button->geometry(), b.geometry);
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_EQ(b.button->toolTip(), b.hint);
        EXPECT_EQ(b.button->font().pixelSize(), 11);
    }
    EXPECT_FALSE(ui()->btnDelete->icon().isNull());
    EXPECT_FALSE(ui()->lbHyperLink->isVisible());
    EXPECT_EQ(ui()->lbHyperLink->y(), 9);
}

TEST_F(ViewAlertTest, ResizingKeepsTheBarAndTheCloseButtonAtTheBottomRight) {
    Open(folder);
    form->resize(800, 500);
    EXPECT_EQ(ui()->Panel1->geometry(), QRect(1, 469, 798, 30));
    EXPECT_EQ(ui()->Panel2->geometry(), QRect(1, 1, 798, 468));
    EXPECT_EQ(ui()->rtfEdit->geometry(), QRect(0, 0, 798, 468));
    EXPECT_EQ(ui()->BtnClose->geometry(), QRect(694, 3, 75, 25));
    EXPECT_EQ(ui()->btnDelete->x(), 158);
}

TEST_F(ViewAlertTest, EmptyFolderShowsNoSavedMessagesFound) {
    Open(folder);
    QTextDocument* doc = ui()->rtfEdit->document();
    ASSERT_EQ(doc->blockCount(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(doc->findBlockByNumber(i).text().isEmpty()) << i;
    const QTextBlock line = doc->findBlockByNumber(5);
    EXPECT_EQ(line.text(), "No Saved Messages Found.");
    EXPECT_EQ(line.blockFormat().alignment(), Qt::AlignHCenter);
    const QTextCharFormat f = line.begin().fragment().charFormat();
    EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.property(QTextFormat::FontPixelSize).toInt(), 27);  // 20 point
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{UiFamily()});
    EXPECT_FALSE(ui()->btnPrev->isEnabled());
    EXPECT_FALSE(ui()->BtnNext->isEnabled());
    EXPECT_FALSE(ui()->btnDelete->isEnabled());
    EXPECT_EQ(form->windowTitle(), "");
    // A folder that does not exist looks the same.
    Open(platform.Root() + "nowhere/");
    EXPECT_TRUE(Text().endsWith(QStringLiteral("No Saved Messages Found.")));
    EXPECT_FALSE(ui()->btnDelete->isEnabled());
}

TEST_F(ViewAlertTest, OneMessageIsShownWithBothArrowsOff) {
    Add("only.rtf", 2012, 3, 15, "{\\rtf1 Just {\\b this} one.}");
    Open(folder);
    EXPECT_EQ(Text(), "Just this one.");
    EXPECT_FALSE(ui()->btnPrev->isEnabled());
    EXPECT_FALSE(ui()->BtnNext->isEnabled());
    EXPECT_TRUE(ui()->btnDelete->isEnabled());
    EXPECT_EQ(form->windowTitle(), "Message only, 3/15/2012 ");
    EXPECT_EQ(ui()->btnDelete->toolTip(), "Delete this message file (only.rtf will be recycled).");
}

TEST_F(ViewAlertTest, ThreeDaysNewestFirstAndStepping) {
    AddThree();
    Open(folder);
    EXPECT_EQ(Text(), "The newest message");
    EXPECT_EQ(form->windowTitle(), "Message new, 3/17/2012 Newest");
    EXPECT_TRUE(ui()->btnPrev->isEnabled());
    EXPECT_FALSE(ui()->BtnNext->isEnabled());
    Click(ui()->btnPrev);
    EXPECT_EQ(Text(), "The middle message");
    EXPECT_EQ(form->windowTitle(), "Message mid, 3/16/2012 Middle");
    EXPECT_EQ(ui()->btnDelete->toolTip(), "Delete this message file (mid.rtf will be recycled).");
    EXPECT_TRUE(ui()->BtnNext->isEnabled());
    Click(ui()->btnPrev);
    EXPECT_EQ(Text(), "The oldest message");
    EXPECT_EQ(form->windowTitle(), "Message old, 3/15/2012 ");
    EXPECT_FALSE(ui()->btnPrev->isEnabled());
    EXPECT_TRUE(ui()->BtnNext->isEnabled());
    Click(ui()->BtnNext);
    Click(ui()->BtnNext);
    EXPECT_EQ(Text(), "The newest message");
    EXPECT_FALSE(ui()->BtnNext->isEnabled());
}

TEST_F(ViewAlertTest, TrailerIsHiddenAndGivesTheTitle) {
    // Saved the day before the message's own date: the title shows the file's day.
    Add("ALERT7.RTF", 2012, 3, 14,
        "{\\rtf1\\ansi {\\b Special offer} for you.\\par Second line.}|Parameters|3/15/2012,30,News");
    Open(folder + "alert7.rtf");
    EXPECT_EQ(Text(), "Special offer for you.\nSecond line.");
    EXPECT_FALSE(Text().contains(QStringLiteral("Parameters")));
    EXPECT_EQ(form->windowTitle(), "Message alert7, 3/14/2012 News");
    EXPECT_EQ(ui()->btnDelete->toolTip(), "Delete this message file (alert7.rtf will be recycled).");
}

struct DeleteCase {
    const char* name;
    int stepsBack;
    QString shownAfter;
    int current;
};

class ViewAlertDeleteTest : public ViewAlertTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ViewAlertDeleteTest, MovesTheFileToTheTrashAndShowsTheNextNewer) {
    AddThree();
    Open(folder);
    for (int i = 0; i < GetParam().stepsBack; ++i) Click(ui()->btnPrev);
    const std::string path = platform.Root() + "msgs/" + form->Messages().CurrentEntry()->name;
    Click(ui()->btnDelete);
    EXPECT_EQ(platform.trashed, std::vector<std::string>{path});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Text(), GetParam().shownAfter);
    EXPECT_EQ(form->Messages().Current(), GetParam().current);
    EXPECT_EQ(form->Messages().Count(), 2);
    EXPECT_TRUE(ui()->btnDelete->isEnabled());
    EXPECT_TRUE(dialogs.dialogs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ViewAlertDeleteTest,
    ::testing::Values(DeleteCase{"Newest", 0, QStringLiteral("The middle message"), 1},
                      DeleteCase{"Middle", 1, QStringLiteral("The newest message"), 1},
                      DeleteCase{"Oldest", 2, QStringLiteral("The middle message"), 0}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(ViewAlertTest, DeletingTheOnlyMessageLeavesItsTitle) {
    const std::string path = Add("only.rtf", 2012, 3, 15, "{\\rtf1 Bye}");
    Open(folder);
    Click(ui()->btnDelete);
    EXPECT_EQ(platform.trashed, std::vector<std::string>{path});
    EXPECT_TRUE(Text().endsWith(QStringLiteral("No Saved Messages Found.")));
    EXPECT_FALSE(ui()->btnDelete->isEnabled());
    EXPECT_FALSE(ui()->btnPrev->isEnabled());
    EXPECT_FALSE(ui()->BtnNext->isEnabled());
    EXPECT_EQ(form->windowTitle(), "Message only, 3/15/2012 ");
}

TEST_F(ViewAlertTest, AFailedMoveIsReportedAndTheMessageKept) {
    AddThree();
    Open(folder);
    // Another program took the file away: the trash cannot take it.
    fs::remove(folder + "new.rtf");
    Click(ui()->btnDelete);
    EXPECT_TRUE(platform.trashed.empty());
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Delete Message");
    EXPECT_NE(dialogs.dialogs[0].instruction.find(folder + "new.rtf"), std::string::npos);
    EXPECT_NE(dialogs.dialogs[0].instruction.find("not deleted"), std::string::npos);
    EXPECT_EQ(form->Messages().Count(), 3);
    EXPECT_EQ(form->Messages().Current(), 2);
    EXPECT_EQ(Text(), "The newest message");
    EXPECT_EQ(form->windowTitle(), "Message new, 3/17/2012 Newest");
}

TEST_F(ViewAlertTest, MissingNamedMessageShowsNoneAndNextLeadsToTheOldest) {
    AddThree();
    Open(folder + "gone.rtf");
    EXPECT_TRUE(Text().endsWith(QStringLiteral("No Saved Messages Found.")));
    EXPECT_FALSE(ui()->btnPrev->isEnabled());
    EXPECT_TRUE(ui()->BtnNext->isEnabled());
    EXPECT_TRUE(ui()->btnDelete->isEnabled());
    Click(ui()->btnDelete);  // nothing shown: nothing deleted
    EXPECT_TRUE(platform.trashed.empty());
    EXPECT_TRUE(dialogs.dialogs.empty());
    Click(ui()->BtnNext);
    EXPECT_EQ(Text(), "The oldest message");
}

TEST_F(ViewAlertTest, PicturesAndFormatsReachTheTextArea) {
    const std::string png = PngBytes(4, 3, Qt::green);
    Add("pic.rtf", 2012, 3, 15,
        "{\\rtf1{\\fonttbl{\\f0 Tahoma;}{\\f1 Courier New;}}{\\colortbl;\\red0\\green128\\blue0;}"
        "\\qc\\fs32\\cf1 Green {\\pict\\pngblip\\picwgoal1500\\pichgoal750 " + Hex(png) +
        "}\\par\\pard\\f1\\fs20 code}");
    Open(folder);
    QTextDocument* doc = ui()->rtfEdit->document();
    ASSERT_EQ(doc->blockCount(), 2);
    const QTextBlock first = doc->firstBlock();
    EXPECT_EQ(first.blockFormat().alignment(), Qt::AlignHCenter);
    QTextBlock::iterator it = first.begin();
    const QTextCharFormat text = it.fragment().charFormat();
    EXPECT_EQ(it.fragment().text(), "Green ");
    EXPECT_EQ(text.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(text.property(QTextFormat::FontPixelSize).toInt(), 21);  // 16 point
    ++it;
    ASSERT_TRUE(it.fragment().charFormat().isImageFormat());
    const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
    EXPECT_EQ(image.width(), 100);   // 1500 twips
    EXPECT_EQ(image.height(), 50);
    const QImage stored = doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    EXPECT_EQ(stored.size(), QSize(4, 3));
    EXPECT_EQ(stored.pixelColor(1, 1), QColor(Qt::green));
    const QTextCharFormat code = doc->lastBlock().begin().fragment().charFormat();
    EXPECT_EQ(code.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(doc->lastBlock().blockFormat().alignment(), Qt::AlignLeft);
}

// The pictures and picture placeholders of the text area, in order.
struct ShownPicture {
    bool framed;   // a placeholder
    QSize shown;   // the size it takes in the text
    QSize pixels;  // a decoded picture's own size
};
std::vector<ShownPicture> PicturesOf(QTextDocument* doc) {
    std::vector<ShownPicture> out;
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.objectType() == kPicturePlaceholderObject) {
                for (int k = 0; k < it.fragment().length(); ++k)
                    out.push_back({true,
                                   QSize(f.property(kPlaceholderWidth).toInt(),
                                         f.property(kPlaceholderHeight).toInt()),
                                   QSize()});
            } else if (f.isImageFormat()) {
                const QTextImageFormat image = f.toImageFormat();
                const QPixmap pm =
                    doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QPixmap>();
                for (int k = 0; k < it.fragment().length(); ++k)
                    out.push_back({false, QSize(int(image.width()), int(image.height())), pm.size()});
            }
        }
    }
    return out;
}

TEST_F(ViewAlertTest, PicturesDecodeAtTheirShownSizeWithinTheMessagesBudget) {
    // Pictures of 1500 x 1500 pixels shown at 100 x 100: each decodes whole
    // once (2.25 megapixels) and is kept at its shown size; those beyond the
    // message's budget are framed.
    const std::string big = Hex(PngBytes(1500, 1500, Qt::blue));
    const int fit = int(kMessagePicturePixels / (1500 * 1500));
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < fit + 3; ++i) rtf += "{\\pict\\pngblip\\picwgoal1500\\pichgoal1500 " + big + "}";
    Add("many.rtf", 2012, 3, 15, rtf + "}");
    Open(folder);
    const std::vector<ShownPicture> pictures = PicturesOf(ui()->rtfEdit->document());
    ASSERT_EQ(pictures.size(), std::size_t(fit + 3));
    for (int i = 0; i < fit + 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[std::size_t(i)].framed, i >= fit);
        EXPECT_EQ(pictures[std::size_t(i)].shown, QSize(100, 100));
        if (i < fit) {
            EXPECT_EQ(pictures[std::size_t(i)].pixels, QSize(100, 100));
        }
    }
}

TEST_F(ViewAlertTest, PicturesThatCannotBeDrawnAreFramedAtTheirSize) {
    const std::string png = PngBytes(30, 20, Qt::red);
    std::string broken = png;
    broken.replace(16, 8, std::string(8, '\0'));  // a header of no size
    Add("frames.rtf", 2012, 3, 15,
        "{\\rtf1 metafile {\\pict\\wmetafile8\\picwgoal1500\\pichgoal750 0100}\\par "
        "broken {\\pict\\pngblip " + Hex(broken) + "}\\par "
        "sized {\\pict\\pngblip\\picscalex200 " + Hex(png) + "}}");
    Open(folder);
    const std::vector<ShownPicture> pictures = PicturesOf(ui()->rtfEdit->document());
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_TRUE(pictures[0].framed);
    EXPECT_EQ(pictures[0].shown, QSize(100, 50));
    EXPECT_TRUE(pictures[1].framed);
    EXPECT_EQ(pictures[1].shown, QSize(96, 96));  // no size known: an inch square
    EXPECT_FALSE(pictures[2].framed);
    EXPECT_EQ(pictures[2].shown, QSize(60, 20));
    EXPECT_EQ(pictures[2].pixels, QSize(30, 20));  // never decoded larger than it is

    // The frame takes its room in the text and is drawn.
    TRichEditURL* edit = ui()->rtfEdit;
    const QTextBlock first = edit->document()->firstBlock();
    EXPECT_GE(edit->document()->documentLayout()->blockBoundingRect(first).height(), 50.0);
    QTextCursor at(edit->document());
    at.setPosition(first.position() + int(QStringLiteral("metafile ").size()));
    const QRect caret = edit->cursorRect(at);
    const QImage shot = edit->viewport()->grab().toImage();
    int grey = 0;
    for (int y = caret.bottom() - 40; y <= caret.bottom(); ++y)
        if (shot.pixelColor(caret.left(), y) == QColor(128, 128, 128)) ++grey;
    EXPECT_GE(grey, 30);  // the frame's left edge
}

TEST_F(ViewAlertTest, FontsKeepTheLookOfTheirFamily) {
    // Faces that are not installed fall back to a face of their family's
    // look, not to the viewer's sans-serif face.
    Add("fonts.rtf", 2012, 3, 15,
        "{\\rtf1\\deff1{\\fonttbl{\\f0\\froman No Such Serif;}{\\f1\\fmodern No Such Mono;}"
        "{\\f2\\fswiss No Such Sans;}{\\f3\\fnil No Such Face;}{\\f4\\fscript No Such Hand;}}"
        "default {\\f0 serif }{\\f2 sans }{\\f3 any }{\\f4 hand}}");
    Open(folder);
    QTextDocument* doc = ui()->rtfEdit->document();
    struct Expected {
        const char* text;
        QFont::StyleHint hint;
    };
    const std::vector<Expected> expected = {{"default ", QFont::Monospace}, {"serif ", QFont::Serif},
                                            {"sans ", QFont::SansSerif},    {"any ", QFont::AnyStyle},
                                            {"hand", QFont::Cursive}};
    QTextBlock::iterator it = doc->firstBlock().begin();
    for (const Expected& e : expected) {
        ASSERT_FALSE(it.atEnd());
        EXPECT_EQ(it.fragment().text(), QString::fromLatin1(e.text));
        EXPECT_EQ(it.fragment().charFormat().fontStyleHint(), e.hint) << e.text;
        ++it;
    }
    // The monospaced family's text is drawn in a fixed-pitch face.
    EXPECT_TRUE(QFontInfo(doc->firstBlock().begin().fragment().charFormat().font()).fixedPitch());
}

TEST_F(ViewAlertTest, ALongWordBreaksNearTheLineEndAndIsLaidOutInPieces) {
    const QString word(40000, QLatin1Char('x'));
    Add("word.rtf", 2012, 3, 15, "{\\rtf1 short words then " + word.toStdString() + " end\\par next}");
    Open(folder);
    TRichEditURL* edit = ui()->rtfEdit;
    QTextDocument* doc = edit->document();
    // The paragraph is cut into blocks no longer than a line layout takes
    // at once; the blocks after the first go on with it.
    ASSERT_GE(doc->blockCount(), 4);
    int continued = 0;
    for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next()) {
        EXPECT_LE(b.length(), 16384 + 1);
        if (b.blockFormat().boolProperty(kContinuedBlock)) ++continued;
    }
    EXPECT_EQ(continued, doc->blockCount() - 2);
    // Every line of the word is full to within a few letters, and none is
    // wider than the text area.
    const QTextBlock second = doc->firstBlock().next();
    QTextLayout* layout = second.layout();
    doc->documentLayout()->blockBoundingRect(second);  // laid out now
    ASSERT_GT(layout->lineCount(), 10);
    const qreal width = doc->textWidth() - 2 * doc->documentMargin();
    const qreal letter = QFontMetricsF(second.charFormat().font()).horizontalAdvance(QLatin1Char('x'));
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), width);
        EXPECT_GE(layout->lineAt(i).naturalTextWidth(), width - 5 * letter);
    }
    // Copied, the text is the message's own.
    edit->selectAll();
    edit->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("short words then ") + word + QStringLiteral(" end\nnext"));
}

TEST_F(ViewAlertTest, RaisedStruckAndHighlightedTextReachTheTextArea) {
    Add("marks.rtf", 2012, 3, 15,
        "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}mc{\\super 2} H{\\sub 2}O {\\strike old} "
        "{\\highlight1 new}}");
    Open(folder);
    QTextDocument* doc = ui()->rtfEdit->document();
    EXPECT_EQ(Text(), QStringLiteral("mc2 H2O old new"));
    std::vector<QTextCharFormat> formats;
    for (QTextBlock::iterator it = doc->firstBlock().begin(); !it.atEnd(); ++it)
        formats.push_back(it.fragment().charFormat());
    ASSERT_EQ(formats.size(), 8u);  // mc, 2, " H", 2, "O ", old, " ", new
    EXPECT_EQ(formats[1].verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formats[3].verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formats[4].verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_TRUE(formats[5].fontStrikeOut());
    EXPECT_FALSE(formats[6].fontStrikeOut());
    EXPECT_EQ(formats[7].background().color(), QColor(255, 255, 0));
    EXPECT_EQ(formats[6].background().style(), Qt::NoBrush);
}

TEST_F(ViewAlertTest, AFirstLineThatHangsPastTheMarginStartsAtTheBorder) {
    // First lines hanging out of their paragraph: within the indent (a
    // numbered list), past the margin (a heading), and a paragraph indented
    // to the left of the margin.
    Add("indent.rtf", 2012, 3, 15,
        "{\\rtf1\\pard\\li480\\fi-240 Item\\par\\pard\\li0\\fi-432 Heading\\par\\pard\\li-300 Left\\par}");
    Open(folder);
    TRichEditURL* edit = ui()->rtfEdit;
    QTextDocument* doc = edit->document();
    const int border = int(doc->documentMargin());
    const std::vector<int> expected = {border + 16, border, border};
    const QImage shot = edit->viewport()->grab().toImage();
    QTextBlock b = doc->firstBlock();
    for (int x : expected) {
        ASSERT_TRUE(b.isValid());
        SCOPED_TRACE(b.text().toStdString());
        // The leftmost ink of the block's first letter.
        const QRectF box = doc->documentLayout()->blockBoundingRect(b);
        int left = shot.width();
        for (int y = int(box.top()); y < int(box.bottom()) && y < shot.height(); ++y)
            for (int px = 0; px < left; ++px)
                if (qGray(shot.pixel(px, y)) < 128) left = px;
        EXPECT_GE(left, x);
        EXPECT_LE(left, x + 3);
        b = b.next();
    }
}

TEST_F(ViewAlertTest, TablesAreTablesWithTheirWidthsBordersAndTabStops) {
    Add("table.rtf", 2012, 3, 15,
        "{\\rtf1 Prices\\par"
        "\\trowd\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx1500"
        "\\clbrdrb\\brdrs\\cellx4500\\pard\\intbl Year\\cell Price\\par extra\\cell\\row"
        "\\trowd\\cellx1500\\pard\\intbl Total\\cell\\row"
        "\\pard\\tx1440\\tqr\\tx4320 Name\\tab Qty\\tab 12\\par}");
    Open(folder);
    QTextDocument* doc = ui()->rtfEdit->document();
    QTextTable* table = nullptr;
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(frame)) table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 100));  // 1500 twips
    EXPECT_EQ(widths[1], QTextLength(QTextLength::FixedLength, 200));
    auto cellText = [&](int r, int k) {
        const QTextTableCell cell = table->cellAt(r, k);
        QTextCursor sel = cell.firstCursorPosition();
        sel.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return sel.selection().toPlainText();
    };
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Year"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Price\nextra"));
    EXPECT_EQ(cellText(1, 0), QStringLiteral("Total"));
    EXPECT_EQ(table->cellAt(1, 0).columnSpan(), 2);  // a row of one cell spans the table
    const QTextTableCellFormat boxed = table->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(boxed.leftBorder(), 1);
    EXPECT_EQ(boxed.topBorder(), 1);
    EXPECT_EQ(boxed.rightBorder(), 1);
    EXPECT_EQ(boxed.bottomBorder(), 1);
    EXPECT_EQ(boxed.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    const QTextTableCellFormat underlined = table->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(underlined.bottomBorder(), 1);
    EXPECT_EQ(underlined.topBorder(), 0);
    // The text before and after the table, the latter with its tab stops.
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("Prices"));
    const QTextBlock after = doc->lastBlock();
    EXPECT_EQ(after.text(), QStringLiteral("Name\tQty\t12"));
    const QList<QTextOption::Tab> tabs = after.blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].position, 96);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(tabs[1].position, 288);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
}

TEST_F(ViewAlertTest, ATableTooLargeToTakeInIsShownAsItsParagraphs) {
    // 320 rows of 64 cells: more cells than a table is built of.
    std::string rtf = "{\\rtf1\\trowd";
    for (int k = 1; k <= 64; ++k) rtf += "\\cellx" + std::to_string(100 * k);
    for (int r = 0; r < 320; ++r) {
        rtf += "\\pard\\intbl ";
        for (int k = 0; k < 64; ++k) rtf += "c\\cell ";
        rtf += "\\row";
    }
    Add("huge.rtf", 2012, 3, 15, rtf + "\\pard end}");
    Open(folder);
    QTRY_VERIFY_WITH_TIMEOUT(!ui()->rtfEdit->Loading(), 120000);
    QTextDocument* doc = ui()->rtfEdit->document();
    EXPECT_TRUE(doc->rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(doc->blockCount(), 320 * 64 + 1);
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("end"));
}

TEST_F(ViewAlertTest, LongRunsOfCharactersBeyondAsciiStayWhole) {
    // A run longer than is converted at a time, with a character of four
    // bytes (two UTF-16 units) where a cut by bytes would fall.
    QString word;
    for (int i = 0; i < 32767; ++i) word += QChar(0xE9);
    word += QString::fromUtf8("\xF0\x9F\x98\x80");
    for (int i = 0; i < 1000; ++i) word += QChar(0xE9);
    std::string rtf = "{\\rtf1 ";
    for (QChar ch : word) {
        if (ch == QChar(0xE9)) rtf += "\\u233?";
        else if (ch.isHighSurrogate()) rtf += "\\u-10179?";
        else rtf += "\\u-8704?";
    }
    Add("accents.rtf", 2012, 3, 15, rtf + "}");
    Open(folder);
    TRichEditURL* edit = ui()->rtfEdit;
    edit->selectAll();
    edit->copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == word);
}

// A message of many paragraphs shows its beginning at once and the rest
// follows while the window answers; what follows never lands in another
// message or in the no-message display.
class ViewAlertLoadingTest : public ViewAlertTest {
protected:
    static constexpr int kLines = 20000;
    void SetUp() override {
        ViewAlertTest::SetUp();
        Add("small.rtf", 2012, 3, 15, "{\\rtf1 The small message}");
        std::string rtf = "{\\rtf1 ";
        for (int i = 0; i < kLines; ++i) rtf += "line " + std::to_string(i) + "\\par ";
        Add("long.rtf", 2012, 3, 16, rtf + "}");
        // Opened without showing it, so that no event turns before the
        // first look.
        form = std::make_unique<TViewAlertForm>(nullptr);
        form->Open(folder);
    }
};

TEST_F(ViewAlertLoadingTest, ShowsTheBeginningAtOnceAndTheRestFollows) {
    TRichEditURL* edit = ui()->rtfEdit;
    QTextDocument* doc = edit->document();
    EXPECT_TRUE(edit->Loading());
    EXPECT_LE(doc->blockCount(), 4000 + 1);
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("line 0"));
    form->show();
    QTRY_VERIFY_WITH_TIMEOUT(!edit->Loading(), 120000);
    EXPECT_EQ(doc->blockCount(), kLines);
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("line %1").arg(kLines - 1));
    // The view stayed at the beginning.
    EXPECT_EQ(edit->verticalScrollBar()->value(), 0);
    EXPECT_EQ(edit->textCursor().position(), 0);
}

TEST_F(ViewAlertLoadingTest, SteppingAwayStopsTheRest) {
    ASSERT_TRUE(ui()->rtfEdit->Loading());
    ui()->btnPrev->click();
    QTest::qWait(300);
    EXPECT_FALSE(ui()->rtfEdit->Loading());
    EXPECT_EQ(Text(), QStringLiteral("The small message"));
}

TEST_F(ViewAlertLoadingTest, TheNoMessageDisplayGetsNothingOfIt) {
    ui()->btnPrev->click();
    ui()->btnDelete->click();  // the small one
    ASSERT_TRUE(ui()->rtfEdit->Loading());  // the long one, shown again
    ui()->btnDelete->click();
    QTest::qWait(300);
    EXPECT_FALSE(ui()->rtfEdit->Loading());
    EXPECT_EQ(Text().trimmed(), QStringLiteral("No Saved Messages Found."));
}

// A table of draw results too large to lay out at once is shown as a stack
// of tables of a few rows each (its bands): the first rows at once, the rest
// while the window answers. Together the bands hold the whole table and look
// as one table; what is still to come never lands in another message, and
// the viewer can be closed at any time.
class ViewAlertTableLoadingTest : public ViewAlertTest {
protected:
    static constexpr int kRows = 300;
    static constexpr int kCells = 10;
    // A table of boxed cells, a line before it and one after it.
    static std::string TableRtf(const std::function<std::string(int, int)>& cell) {
        std::string row = "\\trowd";
        for (int k = 1; k <= kCells; ++k)
            row += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + std::to_string(k * 750);
        std::string rtf = "{\\rtf1 Draws\\par";
        for (int r = 0; r < kRows; ++r) {
            rtf += row + "\\pard\\intbl ";
            for (int k = 0; k < kCells; ++k) rtf += cell(r, k) + "\\cell ";
            rtf += "\\row";
        }
        return rtf + "\\pard The end.\\par}";
    }
    static std::string CellText(int r, int k) { return std::to_string(r) + "." + std::to_string(k); }
    void SetUp() override {
        ViewAlertTest::SetUp();
        Add("small.rtf", 2012, 3, 15, "{\\rtf1 The small message}");
        Add("table.rtf", 2012, 3, 16, TableRtf(CellText));
        // Opened without showing it, so that no event turns before the
        // first look.
        form = std::make_unique<TViewAlertForm>(nullptr);
        form->Open(folder);
    }
    // The tables of the document, top to bottom.
    std::vector<QTextTable*> Tables() const {
        std::vector<QTextTable*> tables;
        for (QTextFrame* frame : ui()->rtfEdit->document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(frame)) tables.push_back(t);
        return tables;
    }
    static QString TextOf(QTextTable* table, int r, int k) {
        const QTextTableCell cell = table->cellAt(r, k);
        QTextCursor sel = cell.firstCursorPosition();
        sel.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return sel.selection().toPlainText();
    }
};

TEST_F(ViewAlertTableLoadingTest, TheWholeTableEndsUpShownAsOneTable) {
    TRichEditURL* edit = ui()->rtfEdit;
    QTextDocument* doc = edit->document();
    // The first rows are there at once, and the rest is still to come.
    EXPECT_TRUE(edit->Loading());
    ASSERT_FALSE(Tables().empty());
    EXPECT_EQ(TextOf(Tables().front(), 0, 0), QStringLiteral("0.0"));
    form->show();
    QTRY_VERIFY_WITH_TIMEOUT(!edit->Loading(), 120000);

    const std::vector<QTextTable*> tables = Tables();
    ASSERT_GT(tables.size(), 1u);
    // Every row and cell, in order, with the columns' widths and borders.
    int row = 0, wrong = 0;
    for (QTextTable* table : tables) {
        EXPECT_EQ(table->columns(), kCells);
        EXPECT_EQ(table->format().columnWidthConstraints(), tables.front()->format().columnWidthConstraints());
        for (int r = 0; r < table->rows(); ++r, ++row) {
            for (int k = 0; k < kCells; ++k) {
                if (TextOf(table, r, k).toStdString() != CellText(row, k)) ++wrong;
                const QTextTableCellFormat f = table->cellAt(r, k).format().toTableCellFormat();
                if (f.topBorder() != 1 || f.bottomBorder() != 1 || f.leftBorder() != 1 || f.rightBorder() != 1) ++wrong;
            }
        }
    }
    EXPECT_EQ(row, kRows);
    EXPECT_EQ(wrong, 0);
    QTextTable* last = tables.back();
    EXPECT_EQ(TextOf(last, last->rows() - 1, kCells - 1), QStringLiteral("299.9"));
    // The rows follow one another at one pitch, across the joins of the
    // bands as within a band.
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    std::vector<qreal> tops;
    for (QTextTable* table : tables)
        for (int r = 0; r < table->rows(); ++r)
            tops.push_back(layout->blockBoundingRect(table->cellAt(r, 0).firstCursorPosition().block()).top());
    const qreal pitch = tops[1] - tops[0];
    EXPECT_GT(pitch, 10);
    for (std::size_t i = 1; i + 1 < tops.size(); ++i) EXPECT_EQ(tops[i + 1] - tops[i], pitch) << "row " << i;
    // The text after the table follows it; copied, the text is the
    // message's own.
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("The end."));
    EXPECT_GT(layout->blockBoundingRect(doc->lastBlock()).top(), tops.back());
    QString expected = QStringLiteral("Draws");
    for (int r = 0; r < kRows; ++r)
        for (int k = 0; k < kCells; ++k) expected += u'\n' + QString::fromStdString(CellText(r, k));
    expected += QStringLiteral("\nThe end.");
    edit->selectAll();
    edit->copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == expected);
}

TEST_F(ViewAlertTableLoadingTest, WhereTwoBandsMeetTheRowsLookAsWithinOne) {
    // Every cell alike, so that any two runs of rows look the same.
    Add("table.rtf", 2012, 3, 16, TableRtf([](int, int) { return std::string("7"); }));
    Open(folder);
    TRichEditURL* edit = ui()->rtfEdit;
    QTRY_VERIFY_WITH_TIMEOUT(!edit->Loading(), 120000);
    const std::vector<QTextTable*> tables = Tables();
    ASSERT_GT(tables.size(), 1u);
    const int rows = tables.front()->rows();
    ASSERT_GE(rows, 8);
    QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
    auto rowTop = [&](QTextTable* table, int r) {
        return layout->blockBoundingRect(table->cellAt(r, 0).firstCursorPosition().block()).top();
    };
    // Three rows down from the top of a row, drawn where they are in view.
    auto strip = [&](qreal top) {
        const qreal pitch = rowTop(tables.front(), 1) - rowTop(tables.front(), 0);
        edit->verticalScrollBar()->setValue(int(top) - 40);
        QApplication::processEvents();
        const int y = int(top) - edit->verticalScrollBar()->value() - 8;
        return edit->viewport()->grab(QRect(0, y, edit->viewport()->width(), int(3 * pitch))).toImage();
    };
    // The last row of the first band and the first two of the second,
    // against three rows in the middle of the first band.
    const QImage join = strip(rowTop(tables.front(), rows - 1));
    const QImage inside = strip(rowTop(tables.front(), rows / 2 - 1));
    ASSERT_FALSE(join.isNull());
    EXPECT_TRUE(join == inside);
}

TEST_F(ViewAlertTableLoadingTest, SteppingAwayStopsTheRestOfTheTable) {
    form->show();
    QApplication::processEvents();
    ASSERT_TRUE(ui()->rtfEdit->Loading());
    ui()->btnPrev->click();
    QTest::qWait(300);
    EXPECT_FALSE(ui()->rtfEdit->Loading());
    EXPECT_EQ(Text(), QStringLiteral("The small message"));
    EXPECT_TRUE(Tables().empty());
}

TEST_F(ViewAlertTableLoadingTest, ClosingTheViewerWhileTheTableIsAddedIsSafe) {
    form->show();
    QApplication::processEvents();
    ASSERT_TRUE(ui()->rtfEdit->Loading());
    // Closed, the window keeps what it had; destroyed, nothing of it is
    // touched again (the steps still to come went with it).
    form->close();
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Tables().empty());
    QPointer<TRichEditURL> edit = ui()->rtfEdit;
    form.reset();
    EXPECT_TRUE(edit.isNull());
    QTest::qWait(300);
    // A viewer opened afterwards shows the table from its beginning.
    Open(folder);
    ASSERT_FALSE(Tables().empty());
    EXPECT_EQ(TextOf(Tables().front(), 0, 0), QStringLiteral("0.0"));
}

TEST_F(ViewAlertTest, ATableWithARowTooHeavyToLayOutAtOnceIsShownAsItsParagraphs) {
    // A row is laid out at once with its whole table band: a row of more
    // text or more paragraphs than that is given as paragraphs.
    struct Case {
        const char* name;
        std::string cell;
        int blocks;  // of the row's cell
    };
    std::string words, paragraphs;
    for (int i = 0; i < 8000; ++i) words += "word ";
    for (int i = 0; i < 1100; ++i) paragraphs += "p\\par ";
    const Case cases[] = {{"40,000 bytes of text", words, 3}, {"1,101 paragraphs", paragraphs, 1101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        Add("heavy.rtf", 2012, 3, 15,
            "{\\rtf1 Before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl small\\cell " + c.cell +
                "\\cell\\row\\pard After}");
        Open(folder);
        QTRY_VERIFY_WITH_TIMEOUT(!ui()->rtfEdit->Loading(), 120000);
        QTextDocument* doc = ui()->rtfEdit->document();
        EXPECT_TRUE(doc->rootFrame()->childFrames().isEmpty());
        EXPECT_EQ(doc->firstBlock().next().text(), QStringLiteral("small"));
        EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("After"));
        EXPECT_EQ(doc->blockCount(), 1 + 1 + c.blocks + 1);
    }
}

// A message past the reader's limit of paragraphs shows its beginning,
// ends in the line that says the rest is left out, and the log names it.
TEST_F(ViewAlertTest, AMessageTooLongToShowIsCutWithALineAndLogged) {
    std::string rtf = "{\\rtf1 first";
    for (std::size_t i = 0; i < kRtfMaxParagraphs + 10; ++i) rtf += "\\par ";
    const std::string path = Add("long.rtf", 2012, 3, 15, rtf + "never shown}");
    form = std::make_unique<TViewAlertForm>(nullptr);
    form->Open(folder);
    EXPECT_EQ(ui()->rtfEdit->document()->firstBlock().text(), QStringLiteral("first"));
    EXPECT_NE(ReadFile(platform.Root() + "qv/quilo.log").find("Message too long, shown in part: " + path),
              std::string::npos);
    QTRY_VERIFY_WITH_TIMEOUT(!ui()->rtfEdit->Loading(), 120000);
    EXPECT_EQ(ui()->rtfEdit->document()->lastBlock().text(), QString::fromUtf8(kRtfTooLongNotice));
    EXPECT_FALSE(Text().contains(QStringLiteral("never shown")));
}

TEST_F(ViewAlertTest, TextThatIsNoRichTextIsShownAsItIs) {
    Add("plain.rtf", 2012, 3, 15, "Just plain words,\r\nno rich text \x93" "at all\x94.");
    Open(folder);
    EXPECT_EQ(Text(), QString::fromUtf8("Just plain words,\nno rich text \u201Cat all\u201D."));
}

struct LinkCase {
    const char* name;
    std::string rtf;
    QString clicked;   // text clicked on
    QString url;       // the link as the label shows it
    std::string opened;  // what the shell gets; empty: refused
};

class ViewAlertLinkTest : public ViewAlertTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ViewAlertLinkTest, LeftClickOnALink) {
    const LinkCase& c = GetParam();
    Add("link.rtf", 2012, 3, 15, "{\\rtf1 Please read " + c.rtf + " today.}");
    Open(folder);
    bool labelShown = false;
    QString labelText;
    bool centred = false;
    platform.onShell = [&] {
        QLabel* label = ui()->lbHyperLink;
        labelShown = label->isVisible();
        labelText = label->text();
        centred = label->x() == (ui()->Panel1->width() - label->width()) / 2;
    };
    ClickText(c.clicked);
    if (c.opened.empty()) {
        EXPECT_TRUE(platform.shellCalls.empty());
        EXPECT_NE(ReadFile(platform.Root() + "qv/quilo.log")
                      .find("Refused a link from a message: " + c.url.toStdString()),
                  std::string::npos);
    } else {
        ASSERT_EQ(platform.shellCalls.size(), 1u);
        const ShellRequest& r = platform.shellCalls[0];
        EXPECT_EQ(r.verb, "");
        EXPECT_EQ(r.file, c.opened);
        EXPECT_EQ(r.params, "");
        EXPECT_EQ(r.dir, "");
        EXPECT_EQ(r.show, 0);
        EXPECT_TRUE(labelShown);
        EXPECT_EQ(labelText, QStringLiteral("Opening page: ") + c.url);
        EXPECT_TRUE(centred);
        EXPECT_GE(ui()->lbHyperLink->width(),
                  ui()->lbHyperLink->fontMetrics().horizontalAdvance(labelText));
    }
    EXPECT_FALSE(ui()->lbHyperLink->isVisible());
    // A click beside the link opens nothing.
    platform.shellCalls.clear();
    ClickText(QStringLiteral("Please"));
    EXPECT_TRUE(platform.shellCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ViewAlertLinkTest,
    ::testing::Values(
        LinkCase{"HyperlinkField",
                 "{\\field{\\*\\fldinst HYPERLINK \"https://www.example.com/offer\"}{\\fldrslt our offer}}",
                 QStringLiteral("our offer"), QStringLiteral("https://www.example.com/offer"),
                 "https://www.example.com/offer"},
        LinkCase{"DetectedHttp", "http://example.org/news", QStringLiteral("example.org"),
                 QStringLiteral("http://example.org/news"), "http://example.org/news"},
        LinkCase{"DetectedWww", "www.example.net", QStringLiteral("example.net"),
                 QStringLiteral("www.example.net"), "http://www.example.net"},
        LinkCase{"DetectedMail", "mailto:help@example.com", QStringLiteral("help@"),
                 QStringLiteral("mailto:help@example.com"), "mailto:help@example.com"},
        LinkCase{"FileFieldIsRefused",
                 "{\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt the list}}",
                 QStringLiteral("the list"), QStringLiteral("file:///etc/passwd"), ""},
        LinkCase{"ScriptFieldIsRefused",
                 "{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt a script}}",
                 QStringLiteral("a script"), QStringLiteral("javascript:alert(1)"), ""}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(ViewAlertTest, RightClickOnALinkOpensNothing) {
    Add("link.rtf", 2012, 3, 15, "{\\rtf1 See www.example.com now}");
    Open(folder);
    TRichEditURL* edit = ui()->rtfEdit;
    QTextCursor found = edit->document()->find(QStringLiteral("example"));
    QTextCursor at(edit->document());
    at.setPosition(found.selectionStart() + 1);
    const QPoint p = edit->cursorRect(at).center();
    EXPECT_EQ(edit->LinkAt(p), "www.example.com");
    QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, p);
    EXPECT_TRUE(platform.shellCalls.empty());
    // The control never navigates on its own.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(Text(), "See www.example.com now");
}

// Tab reaches each link of a message; Enter and Space open the one reached,
// as a click does; without a link reached they open nothing.
TEST_F(ViewAlertTest, EnterAndSpaceOpenTheLinkReachedWithTab) {
    Add("links.rtf", 2012, 3, 15,
        "{\\rtf1 Please see {\\field{\\*\\fldinst HYPERLINK \"https://www.example.com/offer\"}{\\fldrslt our offer}}"
        " or write to mailto:help@example.com today.}");
    Open(folder);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TRichEditURL* edit = ui()->rtfEdit;
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_TRUE(platform.shellCalls.empty());

    const struct {
        Qt::Key key;
        const char* opened;
    } cases[] = {{Qt::Key_Return, "https://www.example.com/offer"}, {Qt::Key_Space, "mailto:help@example.com"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        const std::size_t before = platform.shellCalls.size();
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(SelectedLink(*edit).toStdString(), c.opened);
        QTest::keyClick(edit, c.key);
        ASSERT_EQ(platform.shellCalls.size(), before + 1);
        EXPECT_EQ(platform.shellCalls.back().file, c.opened);
    }
    // After the last link Tab goes on to the buttons.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    // The link reached is shown white on navy, which reads on the cream.
    EXPECT_GE(ContrastRatio(edit->palette().color(QPalette::HighlightedText), edit->palette().color(QPalette::Highlight)),
              4.5);
    EXPECT_GE(ContrastRatio(edit->palette().color(QPalette::Highlight), edit->palette().color(QPalette::Base)), 3.0);
}

// What a screen reader finds: every control and the window named, the
// roles, the arrows by what they do rather than "<" and ">", the message
// text by what it is, and its text without the document's frame marks.
TEST_F(ViewAlertTest, ScreenReadersFindNamedControls) {
    AddThree();
    Open(folder);
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {ui()->rtfEdit, QAccessible::Document, "Message"},
        {ui()->btnPrev, QAccessible::Button, "Previous message"},
        {ui()->BtnNext, QAccessible::Button, "Next message"},
        {ui()->btnDelete, QAccessible::Button, "Delete message"},
        {ui()->BtnClose, QAccessible::Button, "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    // The captions stay.
    EXPECT_EQ(ui()->btnPrev->text(), "<");
    EXPECT_EQ(ui()->BtnNext->text(), ">");
    EXPECT_TRUE(test::UnnamedForReaders(form.get()).isEmpty())
        << test::UnnamedForReaders(form.get()).join(QLatin1Char(' ')).toStdString();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    EXPECT_EQ(window->text(QAccessible::Name), form->windowTitle());
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(ui()->rtfEdit);
    ASSERT_NE(text->textInterface(), nullptr);
    const QString said = text->textInterface()->text(0, text->textInterface()->characterCount());
    EXPECT_TRUE(said.contains(QStringLiteral("The newest message"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QChar(0xFDD0)) || said.contains(QChar(0xFDD1)));

    // Without messages the window is named all the same.
    form.reset();
    fs::remove_all(folder);
    fs::create_directories(folder);
    Open(folder);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name), "Past Messages");
    EXPECT_TRUE(test::UnnamedForReaders(form.get()).isEmpty());
}

TEST(CentreLabelTest, PutsTheLabelInTheMiddleOfItsParent) {
    struct Case {
        int parent, label, left;
    };
    for (const Case& c : {Case{624, 100, 262}, Case{624, 101, 261}, Case{100, 100, 0}, Case{100, 150, -25},
                          Case{101, 50, 25}}) {
        QWidget parent;
        parent.resize(c.parent, 30);
        QLabel label(&parent);
        label.setGeometry(7, 9, c.label, 13);
        CentreLabel(&label);
        EXPECT_EQ(label.geometry(), QRect(c.left, 9, c.label, 13)) << c.parent << " " << c.label;
    }
    QLabel orphan;
    orphan.move(5, 6);
    CentreLabel(&orphan);  // no parent: stays
    EXPECT_EQ(orphan.pos(), QPoint(5, 6));
}

TEST_F(ViewAlertTest, ViewMessagesRunsTheViewerModally) {
    AddThree();
    QString title;
    QString text;
    // The viewer must close within the answer's timeout.
    test::AnswerModal<TViewAlertForm>([&] { ViewMessages(nullptr, folder + "mid.rtf"); },
                                      [&](TViewAlertForm* viewer) {
                                          title = viewer->windowTitle();
                                          text = Widgets(viewer)->rtfEdit->toPlainText();
                                          QTest::mouseClick(Widgets(viewer)->BtnClose, Qt::LeftButton);
                                      });
    EXPECT_EQ(title, "Message mid, 3/16/2012 Middle");
    EXPECT_EQ(text, "The middle message");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ViewAlertTest, EmptyTargetIsTheWorkingDirectory) {
    Add("here.rtf", 2012, 3, 15, "{\\rtf1 From here}");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    Open("");
    fs::current_path(before);
    EXPECT_EQ(Text(), "From here");
    EXPECT_EQ(form->windowTitle(), "Message here, 3/15/2012 ");
}

}  // namespace

// The DOSBox window-size picker under the offscreen platform: its layout for
// a work area, the bar redrawing the blue window, and what Save, Cancel, Esc
// and the close box hand back.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "dosbox/fmAdjDbox.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::TestPlatform;

namespace {

// The picker's widgets the tests look at, by object name.
struct AdjWidgets {
    const QWidget* form;
    QLabel* Label2 = test::Child<QLabel>(form, "Label2");
    QFrame* pnScreen = test::Child<QFrame>(form, "pnScreen");
    QFrame* pnDosbox = test::Child<QFrame>(form, "pnDosbox");
    QFrame* pnHeader = test::Child<QFrame>(form, "pnHeader");
    QLabel* Label3 = test::Child<QLabel>(form, "Label3");
    QScrollBar* sb1 = test::Child<QScrollBar>(form, "sb1");
    QLabel* Label1 = test::Child<QLabel>(form, "Label1");
    QPushButton* btnSave = test::Child<QPushButton>(form, "btnSave");
    QPushButton* BtnCancel = test::Child<QPushButton>(form, "BtnCancel");
};

auto Widgets(const auto& form) { return test::FindWidgets<AdjWidgets>(form); }

class AdjFormTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterFonts(); }

    std::unique_ptr<TAdjForm> Open(DosboxSize size) {
        auto form = std::make_unique<TAdjForm>(size);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Runs the modal picker; act drives the form once it is up and must
    // close it.
    bool Run(DosboxSize& size, const std::function<void(TAdjForm*)>& act) {
        bool changed = false;
        const bool found = test::AnswerModal<TAdjForm>([&] { changed = RunAdjForm(nullptr, size); }, act);
        EXPECT_TRUE(found);
        return changed;
    }

    TestPlatform platform;  // work area 1920 x 1040
};

// On small and narrow work areas no control runs into another and none
// leaves the dialog.
TEST_F(AdjFormTest, NoControlOverlapsOnSmallOrNarrowScreens) {
    for (const Rect& area : {Rect{0, 0, 800, 600}, Rect{0, 0, 1280, 1024}, Rect{0, 0, 1080, 1920},
                             Rect{0, 0, 1920, 1040}}) {
        SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height));
        platform.workArea = area;
        auto form = Open({1024, 768});
        auto ui = Widgets(form);
        const QRect label = ui->Label1->geometry(), save = ui->btnSave->geometry(),
                    cancel = ui->BtnCancel->geometry();
        EXPECT_LT(label.right(), save.left());
        EXPECT_LT(save.right(), cancel.left());
        EXPECT_GE(label.left(), 0);
        EXPECT_LE(cancel.right(), form->width() - 1);
        EXPECT_LE(ui->pnScreen->geometry().right(), form->width() - 1);
        EXPECT_GE(ui->pnScreen->x(), 0);
    }
}

TEST_F(AdjFormTest, LayoutForAFullHdWorkArea) {
    auto form = Open({1024, 768});
    auto ui = Widgets(form);
    EXPECT_EQ(form->windowTitle(), "Adjust Dosbox Window Size (in blue)");
    EXPECT_EQ(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form->size(), QSize(499, 360));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(223, 1, 12));

    EXPECT_EQ(ui->pnScreen->geometry(), QRect(5, 25, 489, 265));
    EXPECT_EQ(ui->pnScreen->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(ui->pnDosbox->geometry(), QRect(114, 35, 260, 195));
    EXPECT_EQ(ui->pnDosbox->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(ui->pnHeader->geometry(), QRect(0, 0, 260, 8));
    EXPECT_EQ(ui->pnHeader->palette().color(QPalette::Window), QColor(0, 128, 128));
    EXPECT_EQ(ui->Label3->pos(), QPoint(2, 10));
    EXPECT_EQ(ui->Label3->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    // The bar starts where it stood at design, so no change ran and the
    // design caption stays.
    EXPECT_EQ(ui->Label3->text(), "1024x768");

    QScrollBar* bar = ui->sb1;
    EXPECT_EQ(bar->geometry(), QRect(8, 296, 489, 17));
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 480);
    EXPECT_EQ(bar->maximum(), 1040);
    EXPECT_EQ(bar->value(), 768);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 10);

    EXPECT_EQ(ui->Label2->text(), "1920x1040");
    EXPECT_EQ(ui->Label2->pos(), QPoint(8, 12));
    EXPECT_EQ(ui->Label1->text(), "Drag to Resize");
    EXPECT_EQ(ui->Label1->y(), 327);
    EXPECT_EQ(ui->Label1->x(), (499 - ui->Label1->width()) / 2);
    EXPECT_EQ(ui->btnSave->text(), "Save");
    EXPECT_EQ(ui->btnSave->geometry(), QRect(334, 327, 75, 25));
    EXPECT_EQ(ui->BtnCancel->text(), "Cancel");
    EXPECT_EQ(ui->BtnCancel->geometry(), QRect(419, 327, 75, 25));
    for (QLabel* l : {ui->Label1, ui->Label2})
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::white));

    if (std::filesystem::exists("/usr/share/wine/fonts/tahomabd.ttf")) {
        EXPECT_EQ(QFontInfo(form->font()).family(), "Tahoma");
        struct Font {
            QWidget* widget;
            int pixels;
            bool bold;
        } fonts[] = {{form.get(), 16, true}, {ui->Label1, 16, true}, {ui->Label2, 11, true},
                     {ui->Label3, 11, false}};
        for (const Font& f : fonts) {
            EXPECT_EQ(QFontInfo(f.widget->font()).pixelSize(), f.pixels) << f.widget->objectName().toStdString();
            EXPECT_EQ(QFontInfo(f.widget->font()).bold(), f.bold) << f.widget->objectName().toStdString();
        }
    }
}

// Where the set-up moves the bar, the change redraws the blue window and the
// caption; where the bar keeps its design position nothing is redrawn.
TEST_F(AdjFormTest, SetupForOtherWorkAreasAndSizes) {
    struct Case {
        Rect area;
        int height;
        int position;
        QRect dosbox;
        const char* caption;
    } cases[] = {
        {{0, 0, 1920, 1040}, 600, 600, QRect(143, 56, 202, 152), "800 x 600"},
        // Above the work area: the bar starts at its top.
        {{0, 0, 1920, 1040}, 1200, 1040, QRect(68, 0, 353, 265), "1386 x 1040"},
        // A work area lower than 768: the new maximum itself moves the bar.
        {{0, 0, 1366, 728}, 768, 728, QRect(72, 0, 353, 265), "970 x 728"},
        // Lower than 480: the bar can only stand at 480.
        {{0, 0, 800, 400}, 768, 480, QRect(44, 0, 353, 265), "640 x 480"},
    };
    for (const Case& c : cases) {
        platform.workArea = c.area;
        auto form = Open({c.height * 4 / 3, c.height});
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(Widgets(form)->sb1->value(), c.position);
        EXPECT_EQ(Widgets(form)->pnDosbox->geometry(), c.dosbox);
        EXPECT_EQ(Widgets(form)->pnHeader->width(), c.dosbox.width());
        EXPECT_EQ(Widgets(form)->Label3->text(), QString::fromUtf8(c.caption));
    }
}

// The caption over the black screen names the work area the picker measures
// against, in the device pixels DOSBox counts: twice the figures on a screen
// scaled to 2 (the test runs once more under QT_SCALE_FACTOR=2).
TEST_F(AdjFormTest, CaptionIsTheWorkAreaInDevicePixels) {
    const struct {
        Rect area;
        const char* unscaled;
        const char* scaled2;
    } cases[] = {
        {{0, 0, 800, 600}, "800x600", "1600x1200"},
        {{0, 0, 1280, 800}, "1280x800", "2560x1600"},
        {{0, 0, 2560, 1600}, "2560x1600", "5120x3200"},
        {{0, 0, 1366, 728}, "1366x728", "2732x1456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unscaled);
        platform.workArea = c.area;
        auto form = Open({1024, 768});
        const qreal ratio = form->devicePixelRatio();
        ASSERT_TRUE(ratio == 1.0 || ratio == 2.0) << ratio;
        EXPECT_EQ(Widgets(form)->Label2->text(), QString::fromUtf8(ratio == 1.0 ? c.unscaled : c.scaled2));
        // The whole caption shows.
        EXPECT_GE(Widgets(form)->Label2->width(), Widgets(form)->Label2->sizeHint().width());
    }
}

// The bar, which the picker opens on, and the buttons are named for a
// screen reader, and each shows the focus mark while it has the focus.
TEST_F(AdjFormTest, ControlsAreNamedAndShowTheirFocus) {
    auto form = Open({1024, 768});
    auto ui = Widgets(form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
    } cases[] = {{ui->sb1, QAccessible::ScrollBar, "DOSBox window height"},
                 {ui->btnSave, QAccessible::Button, "Save"},
                 {ui->BtnCancel, QAccessible::Button, "Cancel"}};
    auto* mark = test::Child<QWidget>(form.get(), "focusMark");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
        c.widget->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(mark->geometry(), c.widget->geometry().adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name),
              "Adjust Dosbox Window Size (in blue)");
}

TEST_F(AdjFormTest, DraggingTheBarRedrawsTheWindowAndCaption) {
    auto form = Open({1024, 768});
    QScrollBar* bar = Widgets(form)->sb1;
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->value();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(handle.isValid());

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseMove(bar, handle.center() + QPoint(200, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, handle.center() + QPoint(200, 0));
    const int p = bar->value();
    EXPECT_GT(p, 768);
    DosboxView expected = ComputeBarView(p, 1040, 489, 265);
    EXPECT_EQ(Widgets(form)->Label3->text().toStdString(), expected.caption);
    EXPECT_EQ(Widgets(form)->pnDosbox->geometry(),
              QRect(expected.dosbox.left, expected.dosbox.top, expected.dosbox.width, expected.dosbox.height));
    EXPECT_GT(Widgets(form)->pnDosbox->height(), 195);

    // The keys move the bar as on a Windows scroll bar.
    bar->setValue(768);
    struct Key {
        Qt::Key key;
        int value;
        const char* caption;
    } keys[] = {{Qt::Key_Left, 767, "1022 x 767"}, {Qt::Key_Right, 768, "1024 x 768"},
                {Qt::Key_PageDown, 778, "1037 x 778"}, {Qt::Key_PageUp, 768, "1024 x 768"},
                {Qt::Key_End, 1040, "1386 x 1040"}, {Qt::Key_Home, 480, "640 x 480"}};
    for (const Key& k : keys) {
        QTest::keyClick(bar, k.key);
        EXPECT_EQ(bar->value(), k.value) << k.caption;
        EXPECT_EQ(Widgets(form)->Label3->text(), QString::fromUtf8(k.caption));
    }
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_EQ(Widgets(form)->pnDosbox->geometry(), QRect(162, 70, 165, 124));
}

TEST_F(AdjFormTest, SaveHandsBackTheBarsSize) {
    struct Case {
        int position;
        int width, height;
    } cases[] = {{1000, 1333, 1000}, {600, 800, 600}, {480, 640, 480}};
    for (const Case& c : cases) {
        DosboxSize size{1024, 768};
        bool changed = Run(size, [&](TAdjForm* f) {
            Widgets(f)->sb1->setValue(c.position);
            QTest::mouseClick(Widgets(f)->btnSave, Qt::LeftButton);
        });
        EXPECT_TRUE(changed) << c.position;
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST_F(AdjFormTest, SaveAtTheStartingHeightReportsNoChange) {
    DosboxSize size{1300, 768};
    EXPECT_FALSE(Run(size, [](TAdjForm* f) { QTest::mouseClick(Widgets(f)->btnSave, Qt::LeftButton); }));
    // The saved width is the 4:3 one, but only the height counts as a change.
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(size.height, 768);
}

TEST_F(AdjFormTest, SaveOfAHeightAboveTheWorkAreaReportsAChange) {
    DosboxSize size{1600, 1200};
    EXPECT_TRUE(Run(size, [](TAdjForm* f) { QTest::mouseClick(Widgets(f)->btnSave, Qt::LeftButton); }));
    EXPECT_EQ(size.width, 1386);
    EXPECT_EQ(size.height, 1040);
}

TEST_F(AdjFormTest, CancelEscAndCloseKeepTheGivenSize) {
    const std::function<void(TAdjForm*)> ways[] = {
        [](TAdjForm* f) { QTest::mouseClick(Widgets(f)->BtnCancel, Qt::LeftButton); },
        [](TAdjForm* f) { QTest::keyClick(Widgets(f)->sb1, Qt::Key_Escape); },  // reaches the form
        [](TAdjForm* f) { f->close(); },
    };
    for (const auto& way : ways) {
        DosboxSize size{1280, 960};
        bool changed = Run(size, [&](TAdjForm* f) {
            Widgets(f)->sb1->setValue(1000);
            way(f);
            EXPECT_FALSE(f->isVisible());
        });
        EXPECT_FALSE(changed);
        EXPECT_EQ(size.width, 1280);
        EXPECT_EQ(size.height, 960);
    }
}

TEST_F(AdjFormTest, EnterPressesTheFocusedButtonOnly) {
    DosboxSize size{1024, 768};
    EXPECT_TRUE(Run(size, [](TAdjForm* f) {
        Widgets(f)->sb1->setValue(900);
        QTest::keyClick(Widgets(f)->sb1, Qt::Key_Return);  // the bar has the focus: nothing
        EXPECT_TRUE(f->isVisible());
        Widgets(f)->btnSave->setFocus();
        QTest::keyClick(Widgets(f)->btnSave, Qt::Key_Return);
        EXPECT_FALSE(f->isVisible());
    }));
    EXPECT_EQ(size.height, 900);
    EXPECT_EQ(size.width, 1200);
}

}  // namespace

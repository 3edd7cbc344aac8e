// What assistive technology finds in each form, walked through Qt's
// accessibility interfaces: every window and every control reached with Tab
// has a name and a role of its kind, a window is named as its title bar
// names it, and no text said contains characters a reader cannot say
// (private-use characters, the document frame marks U+FDD0 and U+FDD1 and
// the other noncharacters).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <functional>

#include "AllForms.h"
#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "support/uLogging.h"
#include "widgets/Widgets.h"

using namespace quilo;

namespace {

bool Unsayable(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0xE000 && u <= 0xF8FF) || (u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFE || u == 0xFFFF;
}

// Every text an interface gives a reader: name, description, value and, for
// text, the whole text.
QStringList Said(QAccessibleInterface* a) {
    QStringList said{a->text(QAccessible::Name), a->text(QAccessible::Description), a->text(QAccessible::Value)};
    if (QAccessibleTextInterface* t = a->textInterface()) said << t->text(0, t->characterCount());
    return said;
}

// Calls visit for the interface and every interface below it.
void Walk(QAccessibleInterface* a, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    if (!a || depth > 30) return;
    visit(a);
    for (int i = 0; i < a->childCount(); ++i) Walk(a->child(i), visit, depth + 1);
}

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        test::WriteAllFormsFixtures(platform);
    }
    void TearDown() override { ResetLogging(); }

    test::TestPlatform platform;
    test::ScriptedDialogs dialogs;
};

TEST_F(AccessibilityTest, EveryFormIsNamedWithRolesAndSayableText) {
    for (const test::FormCase& f : test::AllForms(platform)) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> form = f.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

        EXPECT_TRUE(test::UnnamedForReaders(form.get()).isEmpty())
            << test::UnnamedForReaders(form.get()).join(QLatin1Char(' ')).toStdString();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->role() == QAccessible::Window || window->role() == QAccessible::Dialog)
            << int(window->role());
        if (!form->windowTitle().isEmpty()) {
            EXPECT_EQ(window->text(QAccessible::Name), form->windowTitle());
        }

        // Each control reached with Tab says what kind of control it is.
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(form.get()) || !(w->focusPolicy() & Qt::TabFocus)) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            const QAccessible::Role r = a->role();
            EXPECT_TRUE(r != QAccessible::NoRole && r != QAccessible::Client && r != QAccessible::Grouping &&
                        r != QAccessible::Pane)
                << w->objectName().toStdString() << " " << int(r);
        }

        int visited = 0;
        Walk(window, [&](QAccessibleInterface* a) {
            ++visited;
            for (const QString& text : Said(a))
                for (QChar c : text)
                    EXPECT_FALSE(Unsayable(c)) << a->text(QAccessible::Name).toStdString() << ": U+" << std::hex
                                               << int(c.unicode());
        });
        EXPECT_GT(visited, 3);
    }
}

}  // namespace

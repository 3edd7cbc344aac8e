// Accessible interfaces of the launcher's drawn controls and windows.
#include "widgets/AccessibleControls.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "widgets/GradientWidgets.h"

namespace quilo {

namespace {

const char* kRoleProperty = "quiloAccessibleRole";
const char* kMenuProperty = "quiloAccessibleMenu";

// A frame or label that acts as a button or link.
class PressableInterface : public QAccessibleWidget {
public:
    // Built only by Factory, for a widget whose role property is set and is neither Window nor (on
    // a QTextEdit) Document, so the role here is the one MarkPressable stored.
    PressableInterface(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    // Focusable is always set so a reader can move to the control. hasPopup is set only for
    // ButtonMenu, which tells the reader that pressing it opens a menu.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.hasPopup = role() == QAccessible::ButtonMenu;
        return s;
    }

    // Press comes first, then show-menu for a ButtonMenu, then the base actions. For example, a
    // Link reports press followed by Qt's own widget actions.
    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (role() == QAccessible::ButtonMenu) names << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }

    // Both actions post the same Space key, so the widget's key handling alone decides whether a
    // menu opens. Any other action name goes to the base class.
    void doAction(const QString& action) override {
        if (action == pressAction() || action == showMenuAction()) {
            // Posted, not sent: the action may open a modal window, which must
            // not run inside the assistive technology's call.
            QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier,
                                                                QStringLiteral(" ")));
            // The release is posted after the press, and posted events of one receiver are
            // delivered in order, so the widget sees a complete key press.
            QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                                                                QStringLiteral(" ")));
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // Reports no key binding for any action, the press action included.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A borderless top-level window, which Qt would announce as a plain client
// area; it also lists the pop-up menu it has open.
class WindowInterface : public QAccessibleWidget {
public:
    explicit WindowInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    // The menu counts only while it is visible. childCount, child and indexOfChild each check it
    // again, so all three agree while the menu stays open.
    int childCount() const override { return QAccessibleWidget::childCount() + (OpenMenu() ? 1 : 0); }

    // Indices below the widget's own child count go to Qt's children, and the next index is the
    // open menu. For example, with 3 own children and a menu open, index 3 is the menu and index 4
    // gives nullptr.
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        if (index == own)
            if (QMenu* m = OpenMenu()) return QAccessible::queryAccessibleInterface(m);
        return nullptr;
    }

    // Gives the menu the same index that child() returns it under, the widget's own child count.
    int indexOfChild(const QAccessibleInterface* child) const override {
        QMenu* m = OpenMenu();
        if (m && child && child->object() == m) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // Reads the menu stored by MarkAccessibleWindow. Gives null when none was stored, the object
    // is no QMenu, or the menu is hidden.
    QMenu* OpenMenu() const {
        auto* m = qobject_cast<QMenu*>(widget()->property(kMenuProperty).value<QObject*>());
        return m && m->isVisible() ? m : nullptr;
    }
};

// A read-only text browser as a document: its text without the frame
// marks (U+FDD0, U+FDD1) and separators of the raw document text, which
// are no characters a reader should hear.
class DocumentInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DocumentInterface(QTextEdit* w) : QAccessibleWidget(w, QAccessible::Document) {}

    // Without this cast, a reader asking for the text interface would get only the base widget's
    // answer and could not read the text, selection or caret.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.focusable = true;
        return s;
    }

    // The Value text is the whole plain text; name, description and the other texts come from the
    // base class.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Plain();
        return QAccessibleWidget::text(t);
    }

    // Selection and cursor, as the browser's text cursor holds them.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // A QTextEdit has one cursor, so only selection 0 can exist; any other index, or no
        // selection, reports the range 0 to 0.
        const QTextCursor c = Edit()->textCursor();
        if (index == 0 && c.hasSelection()) {
            *start = c.selectionStart();
            *end = c.selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    // Adding a selection replaces the existing one, since the browser holds only one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        QTextCursor c = Edit()->textCursor();
        c.clearSelection();
        Edit()->setTextCursor(c);
    }
    // The anchor goes to start and the position to end, so an end before start gives a backward
    // selection. Both are clamped to the document.
    void setSelection(int, int start, int end) override {
        QTextCursor c = Edit()->textCursor();
        c.setPosition(Clamp(start));
        c.setPosition(Clamp(end), QTextCursor::KeepAnchor);
        Edit()->setTextCursor(c);
    }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c = Edit()->textCursor();
        c.setPosition(Clamp(position));
        Edit()->setTextCursor(c);
    }

    // Offsets are clamped to the length of Plain(). For example, with 10 characters, (8, 20) gives
    // the last 2, and an end before start gives an empty string.
    QString text(int start, int end) const override {
        const QString all = Plain();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(Plain().size()); }

    // The caret rectangle at the offset is in viewport coordinates and is mapped to screen
    // coordinates. Its width is raised to at least 1 so a thin caret still gives a non-empty box.
    QRect characterRect(int offset) const override {
        QTextCursor c(Edit()->document());
        c.setPosition(Clamp(offset));
        QRect r = Edit()->cursorRect(c);
        if (!r.isValid()) return QRect();
        r.setWidth(std::max(1, r.width()));
        return QRect(Edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // A point outside the visible viewport gives -1; otherwise the cursor position nearest the
    // point.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Edit()->viewport()->mapFromGlobal(point);
        if (!Edit()->viewport()->rect().contains(local)) return -1;
        return Edit()->cursorForPosition(local).position();
    }
    // Moves the browser's own caret to start and scrolls it into view; this clears any selection,
    // and the end offset is not used.
    void scrollToSubstring(int start, int) override {
        QTextCursor c(Edit()->document());
        c.setPosition(Clamp(start));
        Edit()->setTextCursor(c);
        Edit()->ensureCursorVisible();
    }
    // No formatting is reported: an empty range at the offset with no attributes.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

private:
    QTextEdit* Edit() const { return static_cast<QTextEdit*>(widget()); }
    // The document's text, one character for each position but the last.
    QString Plain() const { return Edit()->document()->toPlainText(); }
    // characterCount includes the final paragraph separator. For example, "abc" counts 4, so
    // positions are clamped to 0..3, and an empty document clamps to 0.
    int Clamp(int position) const {
        return std::clamp(position, 0, std::max(0, Edit()->document()->characterCount() - 1));
    }
};

// The download window's bar: a progress bar whose value a reader can ask for.
class ProgressInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressInterface(LevelProgressBar* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The Value text is a whole percentage of the range. For example, range 0..2000 at 1500 gives
    // "75%", and an empty range gives "0%".
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const qint64 span = Bar()->maximum() - Bar()->minimum();
            const qint64 percent = span > 0 ? (Bar()->value() - Bar()->minimum()) * 100 / span : 0;
            return QStringLiteral("%1%").arg(percent);
        }
        return QAccessibleWidget::text(t);
    }

    // The value interface reports the raw bar units, unlike the percentage text.
    QVariant currentValue() const override { return Bar()->value(); }
    void setCurrentValue(const QVariant&) override {}  // the download sets it, not the reader
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    LevelProgressBar* Bar() const { return static_cast<LevelProgressBar*>(widget()); }
};

// The progress bar is checked first, so it needs no role property. An unmarked widget returns
// nullptr, leaving it to Qt's own interfaces. A Document role on a widget that is not a QTextEdit
// falls through to a pressable control.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (auto* bar = qobject_cast<LevelProgressBar*>(w)) return new ProgressInterface(bar);
    const QVariant role = w->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    const auto r = QAccessible::Role(role.toInt());
    if (r == QAccessible::Window) return new WindowInterface(w);
    if (r == QAccessible::Document)
        if (auto* edit = qobject_cast<QTextEdit*>(w)) return new DocumentInterface(edit);
    return new PressableInterface(w, r);
}

}  // namespace

// The static flag keeps Factory from being installed more than once, as every Mark function and
// LevelProgressBar call this.
void InstallAccessibleControls() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

namespace {
// Qt keeps the first interface it made for an object; one made before the
// object was marked (a label announcing its new text) is dropped, and the
// next one asked for comes from the factory above.
void ForgetInterface(QWidget* widget) {
    // Deleting the interface by its id makes the next query build a new one, which goes through
    // Factory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
}  // namespace

// The role property is set before the old interface is dropped, so the interface rebuilt on the
// next query sees the role.
void MarkPressable(QWidget* widget, QAccessible::Role role, const QString& name,
                   const QString& description) {
    InstallAccessibleControls();
    widget->setProperty(kRoleProperty, int(role));
    ForgetInterface(widget);
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void MarkAccessibleDocument(QTextEdit* browser, const QString& name) {
    InstallAccessibleControls();
    browser->setProperty(kRoleProperty, int(QAccessible::Document));
    ForgetInterface(browser);
    browser->setAccessibleName(name);
}

// The menu pointer is stored next to the role; WindowInterface reads it on each query, so a null
// menu just adds no child.
void MarkAccessibleWindow(QWidget* window, const QString& name, QMenu* menu) {
    InstallAccessibleControls();
    window->setProperty(kRoleProperty, int(QAccessible::Window));
    window->setProperty(kMenuProperty, QVariant::fromValue<QObject*>(menu));
    ForgetInterface(window);
    window->setAccessibleName(name);
}

}  // namespace quilo

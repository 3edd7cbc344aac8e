// Accessible interfaces of the launcher's drawn controls and windows.
#include "widgets/AccessibleControls.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace quilo {

namespace {

const char* kRoleProperty = "quiloAccessibleRole";
const char* kMenuProperty = "quiloAccessibleMenu";

// A frame or label that acts as a button or link.
class PressableInterface : public QAccessibleWidget {
public:
    PressableInterface(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.hasPopup = role() == QAccessible::ButtonMenu;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (role() == QAccessible::ButtonMenu) names << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction() || action == showMenuAction()) {
            // Posted, not sent: the action may open a modal window, which must
            // not run inside the assistive technology's call.
            QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier,
                                                                QStringLiteral(" ")));
            QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                                                                QStringLiteral(" ")));
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A borderless top-level window, which Qt would announce as a plain client
// area; it also lists the pop-up menu it has open.
class WindowInterface : public QAccessibleWidget {
public:
    explicit WindowInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    int childCount() const override { return QAccessibleWidget::childCount() + (OpenMenu() ? 1 : 0); }

    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        if (index == own)
            if (QMenu* m = OpenMenu()) return QAccessible::queryAccessibleInterface(m);
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        QMenu* m = OpenMenu();
        if (m && child && child->object() == m) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QMenu* OpenMenu() const {
        auto* m = qobject_cast<QMenu*>(widget()->property(kMenuProperty).value<QObject*>());
        return m && m->isVisible() ? m : nullptr;
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    const QVariant role = w->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    const auto r = QAccessible::Role(role.toInt());
    if (r == QAccessible::Window) return new WindowInterface(w);
    return new PressableInterface(w, r);
}

}  // namespace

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
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
}  // namespace

void MarkPressable(QWidget* widget, QAccessible::Role role, const QString& name,
                   const QString& description) {
    InstallAccessibleControls();
    widget->setProperty(kRoleProperty, int(role));
    ForgetInterface(widget);
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

void MarkAccessibleWindow(QWidget* window, const QString& name, QMenu* menu) {
    InstallAccessibleControls();
    window->setProperty(kRoleProperty, int(QAccessible::Window));
    window->setProperty(kMenuProperty, QVariant::fromValue<QObject*>(menu));
    ForgetInterface(window);
    window->setAccessibleName(name);
}

}  // namespace quilo

// What assistive technology (screen readers, switch access) learns about the
// launcher's hand-drawn controls: plain frames and labels that act as
// buttons or links are announced with a role, a name, a description and a
// press action; a borderless top-level window is announced as a window and
// lists the pop-up menu it has open, which Qt otherwise leaves out of the
// tree.
#pragma once

#include <QAccessible>
#include <QString>

class QMenu;
class QWidget;

namespace quilo {

// Makes the accessible interfaces below available; idempotent. Call before
// the first interface of a marked widget is asked for (Qt keeps the first
// interface it makes for an object).
void InstallAccessibleControls();

// Announces widget as a control of the role (QAccessible::Button,
// ButtonMenu or Link) with that name and description. Its press action does
// what pressing Space on it does: a Space key press and release are posted
// to it, so the widget's key handling is the one way it is activated.
void MarkPressable(QWidget* widget, QAccessible::Role role, const QString& name,
                   const QString& description);

// Announces a top-level widget as a window with that name; while menu is
// open it is the window's last accessible child.
void MarkAccessibleWindow(QWidget* window, const QString& name, QMenu* menu = nullptr);

}  // namespace quilo

// What assistive technology (screen readers, switch access) learns about the
// launcher's hand-drawn controls: plain frames and labels that act as
// buttons or links are announced with a role, a name, a description and a
// press action; a borderless top-level window is announced as a window and
// lists the pop-up menu it has open, which Qt otherwise leaves out of the
// tree; a read-only text browser is announced as a named document whose
// text is what the reader sees (the document's frame marks are left out);
// the download window's progress bar is announced with its value.
#pragma once

#include <QAccessible>
#include <QString>

class QMenu;
class QTextEdit;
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

// Announces a read-only text browser as a document with that name. Its text
// is the document's plain text, the same length, with the frame marks of
// tables and the paragraph and line separators given as line breaks and
// non-breaking spaces as spaces.
void MarkAccessibleDocument(QTextEdit* browser, const QString& name);

}  // namespace quilo

// Where the launcher's windows go and how they move: placed within the work
// area (the screen less panels and task bars) of the screen they belong to,
// with their top-left corner visible on screens smaller than they are, and
// dragged by their title strip through the window system, which is the only
// way a window moves under Wayland and works the same under X11.
#pragma once

#include <QPoint>

class QMouseEvent;
class QScreen;
class QWidget;

namespace quilo {

// The screen a window opened for owner belongs to: owner's window's screen;
// without an owner the screen of the window that has the focus, else the
// primary screen. Null only when there is no screen at all.
QScreen* LauncherScreen(const QWidget* owner);

// Centres window (a top-level widget) in the work area of owner's screen
// (of window's own screen without an owner), kept inside that area.
void PlaceCentredOnScreen(QWidget* window, const QWidget* owner);

// Moves window as little as needed to lie inside the work area of the
// screen it overlaps most.
void KeepOnScreen(QWidget* window);

// Makes the window system's record of where window is agree with the
// window's own geometry, the place the window was put and that every move
// since has reported. Under X11 a window manager that frames windows by
// reparenting them (openbox) can leave the toolkit believing the window
// sits where the manager's frame stood while it was being made (the
// screen's corner), with no move ever reported: everything placed from the
// window's screen position (menus, hints) then lands off by the window's
// own position.
// Asking for the position again corrects the record at once, and the
// window manager answers with where it really holds the window. Nothing is
// done where the two agree, nor where windows do not place themselves
// (Wayland).
void ConfirmPosition(QWidget* window);

// Hands a drag of window's title strip to the window system. False when
// the window system cannot move windows itself (the offscreen platform of
// the tests); the caller then moves the window with the pointer.
bool StartSystemMove(QWidget* window);

// The drag of a borderless window by its title strip, as its mouse events
// drive it: a left press in the strip (the window says where its strip is)
// hands the drag to the window system, or, where the system cannot move
// windows, the window follows the pointer until the button is released.
class TitleStripDrag {
public:
    // A left press at a point of window's strip starts the drag.
    void Begin(QWidget* window, const QMouseEvent* press);
    // Moves window with the pointer while the drag lasts; true when the
    // move was the drag's.
    bool Follow(QWidget* window, const QMouseEvent* move);
    void End() { dragging_ = false; }

private:
    QPoint offset_;
    bool dragging_ = false;
};

}  // namespace quilo

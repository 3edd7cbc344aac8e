// An empty caption for a window under an X11 window manager.
//
// Qt never leaves a window's caption empty on X11: a window whose title is
// empty is named after the application ("quilo") in _NET_WM_NAME, which
// window managers show. A window that should read nothing (the message viewer
// before it shows a message) has its caption emptied here once Qt has made
// its native window.
#pragma once

class QWindow;

namespace quilo {

// Empties the caption the window manager shows for the window. Does nothing
// for a window without a native window or off X11 (other platforms show an
// empty title as it is).
void ShowEmptyCaption(QWindow* window);

}  // namespace quilo

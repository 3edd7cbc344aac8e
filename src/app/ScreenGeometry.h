// Where a window goes on the desktop, without a window: which screen a
// window belongs to, a window centred in a screen's work area, and a window
// kept inside it. When the work area is smaller than the window, the
// window's top-left corner (its title strip and, for the launcher's
// windows, what drags them) stays inside the area.
#pragma once

#include <vector>

#include "platform/Platform.h"

namespace quilo {

// The window of size width x height centred in area, kept inside it.
Rect CentredIn(const Rect& area, int width, int height);

// The window moved as little as needed to lie inside area; a window wider
// or taller than area is put at area's left or top edge.
Rect KeptInside(const Rect& area, const Rect& window);

// The index of the screen the window belongs to: the one its rectangle
// overlaps most; when it overlaps none, the one whose rectangle is nearest
// to the window's centre. -1 when there are no screens.
int ScreenOf(const std::vector<Rect>& screens, const Rect& window);

}  // namespace quilo

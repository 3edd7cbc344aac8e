// The main window's rules that need no window: which action panel a pointer
// position highlights, where the borderless window can be dragged, and what
// the tip pane does with a navigation.
#pragma once

#include <string>

namespace quilo {

// Index 0 to 4 of the action panel whose band holds the point, or -1. x is
// measured from the window's left edge, y from the top of the main panel.
int PanelAtPoint(int x, int y);

// Whether a point of the window's own area (not over the main panel)
// drags the window: above the minimise button's bottom and left of it.
bool IsCaptionPoint(int x, int y);

// What the tip pane does with a navigation to url while it shows currentTip.
enum class TipNavigation {
    Proceed,      // the pane loads it (the first blank page, or the current tip itself)
    OpenInShell,  // a web or mail link: the user's own browser or mail program takes it
    Refuse,       // any other scheme: nothing opens and the pane stays on its tip
};
TipNavigation ClassifyTipNavigation(const std::string& currentTip, const std::string& url);

// The local path of a file: URL ("file:///a/b" gives "/a/b"); other text unchanged.
std::string LocalPathOfUrl(const std::string& url);

}  // namespace quilo

// The target of a Windows shortcut file: a .pif or a shell link (.lnk).
#pragma once

#include <string>

namespace quilo {

// The program or document the shortcut points at; empty when the file is
// no shortcut, cannot be read or is damaged.
std::string ShortcutTarget(const std::string& path);

}  // namespace quilo

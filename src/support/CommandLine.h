// Splitting of a Windows-style parameter string into program arguments, the
// way Windows splits everything after the program name of a command line.
// The shell starts programs with such strings (shortcuts, the menu file), so
// they are split here before a program is started on this platform.
#pragma once

#include <string>
#include <vector>

namespace quilo {

// Spaces and tabs separate arguments; double quotes group text with spaces.
// Backslashes are literal unless they precede a double quote: 2n of them
// give n backslashes and the quote groups, 2n+1 give n backslashes and a
// literal quote. Two double quotes inside a quoted stretch give one literal
// quote. A blank string gives no arguments.
std::vector<std::string> SplitCommandLine(const std::string& params);

}  // namespace quilo

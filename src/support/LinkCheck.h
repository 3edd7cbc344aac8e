// Which web and mail links from the maker's tips and messages may be handed
// to the desktop: only well-formed ones that tell the receiving program to
// do nothing beyond opening a page or starting a mail.
#pragma once

#include <string>

namespace quilo {

// False for a link with blanks or control characters (no program can open
// it as written) and for a mailto link with an attachment field (attach=,
// attachment=, also percent-encoded or in other letter case): some mail
// programs attach the local file it names to the new mail.
bool IsLinkSafeToOpen(const std::string& url);

// The text with its %XX escapes decoded; a malformed escape stays as it is.
std::string PercentDecoded(const std::string& s);

}  // namespace quilo

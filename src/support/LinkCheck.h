// Which web and mail links from the maker's tips and messages may be handed
// to the desktop: only well-formed ones that tell the receiving program to
// do nothing beyond opening a page or starting a mail; and the form they
// are handed on in.
#pragma once

#include <string>

namespace quilo {

// False for a link with blanks or control characters (no program can open
// it as written), for one holding an invisible character (a Unicode space
// other than the plain blank, a line or paragraph separator, or a format
// character such as U+200B or the bidirectional controls, which make a link
// read otherwise than it opens), as UTF-8 or as a Windows-1252 byte, also
// percent-encoded; and for a mailto link with an attachment field (attach=,
// attachment=, in any letter case, with blanks before the name, with its
// "?" or its name percent-encoded any number of times): some mail programs
// attach the local file it names to the new mail.
bool IsLinkSafeToOpen(const std::string& url);

// The text with its %XX escapes decoded; a malformed escape stays as it is.
std::string PercentDecoded(const std::string& s);
// The text decoded again and again until no escape is left to decode, as a
// program that decodes the link once more would see it.
std::string FullyPercentDecoded(std::string s);

// The link with its host in ASCII (each label that is not ASCII as
// "xn--" and its Punycode form) when the host mixes letters of several
// scripts, as Cyrillic look-alikes among Latin letters, or holds letters of
// no known script, as browsers show such a host; otherwise, and for links
// without a "//" host, the link as it is. The link is UTF-8; a host that is
// not valid UTF-8 is left as it is.
std::string LinkWithAsciiHost(const std::string& url);

}  // namespace quilo

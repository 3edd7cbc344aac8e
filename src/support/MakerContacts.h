// How users reach Marrowby: the two telephone lines and the three e-mail
// addresses shown by "Contact Us". The web site address is kMakerWebSite
// (config/MakerSite.h), the same one the main window's fifth panel shows.
#pragma once

#include "config/MakerSite.h"

namespace quilo {

// Technical support line (Monday to Friday, 1pm to 5pm Eastern).
inline constexpr const char* kTechSupportPhone = "(555) 014-2731";
// Orders line (Monday to Friday, 8am to 5pm Eastern); no technical support.
inline constexpr const char* kOrdersPhone = "1-800-555-0163";

inline constexpr const char* kTechSupportEmail = "support@marrowby.com";
inline constexpr const char* kBugReportEmail = "bugs@marrowby.com";
inline constexpr const char* kSuggestionsEmail = "suggestions@marrowby.com";

}  // namespace quilo

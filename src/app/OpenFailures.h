// What the user is told when something the launcher opens does not open: a
// manual without a PDF viewer, a web page without a browser, dosbox.conf
// without an editor, a program that is missing or cannot start. The reason
// goes to the log first, then into a box that says what to install or check.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace quilo {

// The box's text: what could not be opened and what to install or check.
std::string OpenFailureText(const OpenFailure& failure);

// The log line's text.
std::string OpenFailureLogText(const OpenFailure& failure);

// Logs the failure and shows its box. While the box of one target is up, a
// further failure of the same target (the user clicked again) is logged
// only, so boxes never stack up.
void ReportFailedOpen(const OpenFailure& failure);

}  // namespace quilo

// The diagnostic log of a run: one file a day beside the executable, one
// line per entry with a time stamp, a nesting prefix and the heap figure.
#pragma once

#include <initializer_list>
#include <string>

#include "support/VexUtils.h"

namespace quilo {

// Starts logging (once per process). Raises AssertionError
// "Invalid log file location - <folder>" for the system root, a folder
// without a name, or the program-files folder and any folder below it (whole
// path components).
void InitLogging(const std::string& baseName, bool forceEnable, bool fullDateStamps);

// Writes one entry; the result is the indent followed by the text, or empty
// when nothing was written. A negative level change closes levels before the
// line, a positive one opens levels after it.
std::string LogStr(const std::string& text, int levelChange = 0);
std::string LogFmt(const std::string& format, std::initializer_list<FormatArg> args,
                   int levelChange = 0);

// The log file's name as the log shows it (lower case).
std::string LogFileName();
// The path the entries are written to (the executable's folder as the
// system spells it).
std::string LogFilePath();

// A full reset of the process-wide state, for tests.
void ResetLogging();

}  // namespace quilo

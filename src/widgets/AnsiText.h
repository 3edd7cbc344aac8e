// Conversion between the launcher's byte strings (Windows-1252 texts) and
// Qt's strings, at the boundary of the forms.
#pragma once

#include <QString>
#include <string>

namespace quilo {

// A Windows-1252 text as a QString.
QString FromAnsi(const std::string& text);
// A QString as Windows-1252 bytes; characters outside it become "?".
std::string ToAnsi(const QString& text);
// A file path (the system's own bytes) as a QString and back.
QString FromPath(const std::string& path);
std::string ToPath(const QString& path);

}  // namespace quilo

// What the GUI tests share: expected texts written as literals, and
// printing Qt values in failure messages.
#pragma once

#include <QString>
#include <cstddef>
#include <ostream>

// A text a test expects, written as a literal in the test's UTF-8 source.
// The program's own byte strings never become a QString without saying how
// (the Qt targets are built with QT_NO_CAST_FROM_ASCII); a literal in a test
// is compared as UTF-8 here, and only a literal: a byte string held in a
// variable still needs QString::fromUtf8 or FromAnsi.
template <std::size_t N>
bool operator==(const QString& text, const char (&utf8)[N]) {
    return text == QString::fromUtf8(utf8);
}

// QString in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

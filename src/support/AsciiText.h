// The byte-text basics every parser and rule shares: letter case of ASCII
// letters (bytes above 127 are left as they are, whatever the code page) and
// the line breaks of texts from disk and network (CR LF, lone LF, lone CR).
#pragma once

#include <cstddef>
#include <string_view>

namespace quilo {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// CR or LF.
constexpr bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The value of a hexadecimal digit (either case); -1 for any other byte.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line of a text: its bytes run from where it starts to end (the first
// CR or LF, or the text's end); next is where the following line starts,
// past CR LF, a lone CR or a lone LF.
struct LineBounds {
    std::size_t end;
    std::size_t next;
};

constexpr LineBounds LineAt(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    if (end == text.size()) return {end, end};
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    return {end, next};
}

}  // namespace quilo

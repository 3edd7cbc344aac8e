// The byte-text basics: ASCII letter case and line breaks.
#include "support/AsciiText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quilo {
namespace {

TEST(AsciiText, LetterCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiLower('A'), 'a');
    EXPECT_EQ(AsciiLower('Z'), 'z');
    EXPECT_EQ(AsciiUpper('a'), 'A');
    EXPECT_EQ(AsciiUpper('z'), 'Z');
    // The neighbours of the letter ranges and the upper half stay as they are.
    for (char c : {'@', '[', '`', '{', '0', ' ', '\xC4', '\xE4', '\xFF'}) {
        EXPECT_EQ(AsciiLower(c), c) << int(static_cast<unsigned char>(c));
        EXPECT_EQ(AsciiUpper(c), c) << int(static_cast<unsigned char>(c));
    }
    EXPECT_EQ(AsciiLower('q'), 'q');
    EXPECT_EQ(AsciiUpper('Q'), 'Q');
}

TEST(AsciiText, LineBreaks) {
    EXPECT_TRUE(IsLineBreak('\r'));
    EXPECT_TRUE(IsLineBreak('\n'));
    EXPECT_FALSE(IsLineBreak(' '));
    EXPECT_FALSE(IsLineBreak('\0'));
}

// The lines of a text as LineAt walks it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const LineBounds line = LineAt(text, pos);
        EXPECT_LE(line.end, line.next);
        EXPECT_GT(line.next, pos);
        lines.push_back(text.substr(pos, line.end - pos));
        pos = line.next;
    }
    return lines;
}

TEST(AsciiText, LineAtEndsLinesAtCrLfLoneLfAndLoneCr) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Lines(""), V{});
    EXPECT_EQ(Lines("one"), V{"one"});
    EXPECT_EQ(Lines("one\r\ntwo\nthree\rfour"), (V{"one", "two", "three", "four"}));
    // A final break ends the last line and starts none.
    EXPECT_EQ(Lines("one\r\n"), V{"one"});
    // LF CR is two breaks; empty lines count.
    EXPECT_EQ(Lines("a\n\rb"), (V{"a", "", "b"}));
    EXPECT_EQ(Lines("\r\n\r\n"), (V{"", ""}));
    EXPECT_EQ(Lines("\r"), V{""});

    constexpr LineBounds cr = LineAt("x\r", 0);
    static_assert(cr.end == 1 && cr.next == 2);
    const LineBounds last = LineAt("ab", 1);
    EXPECT_EQ(last.end, 2u);
    EXPECT_EQ(last.next, 2u);
}

}  // namespace
}  // namespace quilo

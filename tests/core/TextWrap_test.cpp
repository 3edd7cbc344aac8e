// Paragraph rebuilding, hanging indents, line cutting and wrapping of the
// change-notes viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TextWrap.h"

namespace quilo {
namespace {

using Lines = std::vector<std::string>;

// One case of RebuildParagraphs: the name becomes the test's name, the text goes in with its line
// ends, and the paragraphs are the whole result expected.
struct RebuildCase {
    const char* name;
    std::string text;
    Lines paragraphs;
};

class Rebuild : public ::testing::TestWithParam<RebuildCase> {};

// Compares the whole vector, so a stray empty paragraph or a missing one fails the case as surely
// as a wrong join.
TEST_P(Rebuild, JoinsLinesByTheRules) {
    EXPECT_EQ(RebuildParagraphs(GetParam().text), GetParam().paragraphs);
}

// The lambda names each instance after its case, so every name must be unique and hold only
// letters, digits and underscores, as googletest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(
    TextWrap, Rebuild,
    ::testing::Values(
        RebuildCase{"LetterLineJoinsLetterParagraph",
                    "Fixed a problem with the\r\nwindow size.",
                    {"Fixed a problem with the window size."}},
        RebuildCase{"IndentedLineJoinsBullet",
                    "- Added a menu item\r\n  for the window size",
                    {"- Added a menu item for the window size"}},
        RebuildCase{"UnindentedLineAfterBulletStartsOwnParagraph",
                    "- Added a menu item\r\nfor the window size",
                    {"- Added a menu item", "for the window size"}},
        RebuildCase{"AsteriskLinesStayApart",
                    "* First point\r\n* Second point\r\n   * Third point",
                    {"* First point", "* Second point", "   * Third point"}},
        RebuildCase{"IndentedHashAndEqualsStayApart",
                    "Version 3.55\r\n  # note\r\n  ====",
                    {"Version 3.55", "  # note", "  ===="}},
        RebuildCase{"DigitsAndSignsStartParagraphs",
                    "1) One\r\n2) Two\r\n(a) three\r\n-----",
                    {"1) One", "2) Two", "(a) three", "-----"}},
        RebuildCase{"BlankLineIsAnEmptyParagraph",
                    "First para\r\ngoes on.\r\n\r\nSecond para",
                    {"First para goes on.", "", "Second para"}},
        RebuildCase{"LetterLineAfterEmptyParagraphIsNotJoined",
                    "\r\nword",
                    {"", "word"}},
        RebuildCase{"NoSecondBlankWhenParagraphEndsWithOne",
                    "Ends with a blank \r\nnext",
                    {"Ends with a blank next"}},
        RebuildCase{"LineOfBlanksJoinsWithOneBlank",
                    "Para\r\n   \r\nnext",
                    {"Para next"}},
        RebuildCase{"IndentedFirstLineStartsTheFirstParagraph",
                    "   Indented title\r\n   more of it\r\nText",
                    {"   Indented title more of it", "Text"}},
        RebuildCase{"OneCharLastLineWithoutLineEnd",
                    "Version 3.55\r\n\r\nx",
                    {"Version 3.55", "", "x"}},
        RebuildCase{"FinalLineEndAddsNoLine", "One\r\n", {"One"}},
        RebuildCase{"EmptyLineBeforeFinalLineEndIsKept", "One\r\n\r\n", {"One", ""}},
        RebuildCase{"CrLfCrAndLfAllEndLines",
                    "One\r#two\n#three\r\n#four\n\r#five",
                    {"One", "#two", "#three", "#four", "", "#five"}},
        RebuildCase{"LfOnlyTextRebuildsLikeCrLf",
                    "First line\nsecond line\n\n- item\n  more\n",
                    {"First line second line", "", "- item more"}},
        RebuildCase{"TabIndentedLineStartsItsOwnParagraph",
                    "- item\r\n\tindented here\r\nWord\r\n\tthen a tab",
                    {"- item", "        indented here", "Word", "        then a tab"}},
        RebuildCase{"TabAfterBlanksIsExpandedFromTheLinesColumn",
                    "Para\r\n  a\tb",
                    {"Para a     b"}},
        RebuildCase{"TabsExpandToStopsOfEight",
                    "a\tb\r\n#ab\tc\t\td",
                    {"a       b", "#ab     c" + std::string(15, ' ') + "d"}},
        RebuildCase{"OtherControlCharactersAreKept",
                    "Bell\x07 here\r\n\x0C" "page",
                    {"Bell\x07 here", "\x0Cpage"}},
        RebuildCase{"EmptyTextHasNoParagraphs", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct IndentCase {
    std::string paragraph;
    int indent;
};

// As the table bears out, the indent is the offset of the first ASCII letter or digit among the
// first 13 characters, or 0 when there is none: "** 7 items" gives 3 for the 7, and "1) Added"
// gives 0 because the digit is first.
TEST(TextWrap, HangingIndentTable) {
    const IndentCase cases[] = {
        {"- Fixed the size", 2},
        {"(a) first point", 1},
        {"1) Added a menu item", 0},
        {"Version 3.55", 0},
        {"   * Third point", 5},
        {"", 0},
        {"-- ", 0},
        {"------------x", 12},   // a letter at the last place looked at
        {"-------------x", 0},   // one place further: not looked at
        {"== \xC4\xD6\xDC", 0},  // only A-Z and a-z count as letters
        {"** 7 items", 3},
    };
    // Streams the paragraph so that a failing row names itself inside the loop.
    for (const auto& c : cases) EXPECT_EQ(HangingIndent(c.paragraph), c.indent) << c.paragraph;
}

// n is the width. line is what fits, and rest is the text after the cut, with the blank cut at
// left out of both.
struct CutCase {
    std::string text;
    int n;
    std::string line;
    std::string rest;
};

// The rows show the rule: text up to n characters stays whole; otherwise the cut falls at the last
// blank at positions 2 to n (counted from 1). With no such blank, n-1 characters are kept, so
// "abcdefghij klm" at 10 gives 9 characters and "j klm".
TEST(TextWrap, CutTable) {
    const CutCase cases[] = {
        {"short", 10, "short", ""},
        {"exactly10!", 10, "exactly10!", ""},
        {"hello world again", 10, "hello", "world again"},
        {"abcdefghi jkl", 10, "abcdefghi", "jkl"},      // blank at position n
        {"abcdefghij klm", 10, "abcdefghi", "j klm"},   // blank at n + 1 is too far
        {" abcdefghijk", 5, " abc", "defghijk"},        // position 1 is never a cut
        {"ab  cd", 4, "ab ", "cd"},                     // the last blank is dropped
        {"http://www.example.com/x", 10, "http://ww", "w.example.com/x"},
        {"", 5, "", ""},
        // Below 2 counts as 2: one character per line.
        {"abc", 1, "a", "bc"},
        {"abc", 0, "a", "bc"},
        {"abc", -3, "a", "bc"},
        {"a bc", 2, "a", "bc"},
    };
    for (const auto& c : cases) {
        // Each row is cut once; rest is checked too, so lost or doubled characters show up.
        const LineCut cut = CutLine(c.text, c.n);
        EXPECT_EQ(cut.line, c.line) << c.text << " at " << c.n;
        EXPECT_EQ(cut.rest, c.rest) << c.text << " at " << c.n;
    }
}

TEST(TextWrap, ContinuationLinesLineUpUnderTheFirstWord) {
    // Rebuilding first joins the indented second line to the bullet; the wrap then gives every
    // later line the two-blank indent of "- ".
    const Lines paragraphs = RebuildParagraphs("- Added a menu item\r\n  for the window size");
    EXPECT_EQ(WrapParagraphs(paragraphs, 12),
              (Lines{"- Added a", "  menu item", "  for the", "  window", "  size"}));
}

TEST(TextWrap, LongWordIsCutWithoutLosingACharacter) {
    const Lines lines =
        WrapParagraphs({"See http://www.example.com/a/very/long/path for details"}, 20);
    EXPECT_EQ(lines, (Lines{"See", "http://www.example.", "com/a/very/long/pat", "h for details"}));
}

TEST(TextWrap, ViewOfChangeNotes) {
    const std::string notes =
        "Version 3.56\r\n"
        "============\r\n"
        "\r\n"
        "The Start Program now runs on newer\r\n"
        "editions of Windows.\r\n"
        "\r\n"
        "- Fixed a problem with the\r\n"
        "  window size.\r\n"
        "* Two\r\n"
        "x";
    // At 24 columns "The Start Program now" (21) takes no " runs" (26). The "=" line and the final
    // "x" without a line end stay paragraphs of their own.
    EXPECT_EQ(WrapParagraphs(RebuildParagraphs(notes), 24),
              (Lines{"Version 3.56",
                     "============",
                     "",
                     "The Start Program now",
                     "runs on newer editions",
                     "of Windows.",
                     "",
                     "- Fixed a problem with",
                     "  the window size.",
                     "* Two",
                     "x"}));
}

// Every non-blank character of the paragraph appears once, in order, and
// every line shows at least one character after its indent.
void ExpectFinishesKeepingText(const std::string& paragraph, int cols) {
    // The continuation lines are stripped of the paragraph's own hanging indent, so only the text
    // the wrap placed is checked.
    const Lines lines = WrapParagraphs({paragraph}, cols);
    const std::size_t indent = std::size_t(HangingIndent(paragraph));
    std::string shown, expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A body that is empty after its indent would mean a line that carried no text, and a
        // narrow width could then wrap forever.
        const std::string body = i == 0 ? lines[i] : lines[i].substr(indent);
        EXPECT_FALSE(body.empty()) << "cols " << cols << " line " << i;
        for (char c : body)
            if (c != ' ') shown += c;
    }
    // Blanks are left out of both sides, because cuts drop blanks and indents add them.
    for (char c : paragraph)
        if (c != ' ') expected += c;
    EXPECT_EQ(shown, expected) << "cols " << cols;
}

// The widths cover below 2 (treated as 2), narrower than the 12-column indent of the deep
// paragraph, and just wider than it.
TEST(TextWrap, NarrowWidthsFinishWithACharacterPerLine) {
    const std::string bullet = "- a bullet with some words and a longword";
    const std::string deep = "------------x with a deep hanging indent";
    for (int cols : {-5, 0, 1, 2, 3, 4, 13}) {
        ExpectFinishesKeepingText(bullet, cols);
        ExpectFinishesKeepingText(deep, cols);
    }
    // Narrower than the indent: the rest goes one character per line after
    // the indent, and the last two characters fit whole.
    const std::string pad(12, ' ');
    // "------------xyz" has its x at index 12, so the indent is 12. At width 5 the first line is
    // hard-cut to 4 dashes, the other 8 dashes and the x go one per line, and "yz" ends it: 4 + 8
    // + 1 + 2 = 15 characters.
    Lines expected{"----"};
    for (int i = 0; i < 8; ++i) expected.push_back(pad + "-");
    expected.push_back(pad + "x");
    expected.push_back(pad + "yz");
    EXPECT_EQ(WrapParagraphs({"------------xyz"}, 5), expected);
}

// ColumnsFor divides width by the character width and rounds down: 809 / 10 gives 80, 9 / 10 gives
// 0, a width of 0 or below gives 0, and a character width of 0 gives 0 rather than dividing.
TEST(TextWrap, ColumnsTable) {
    struct {
        int width, w, cols;
    } cases[] = {{800, 10, 80}, {809, 10, 80}, {9, 10, 0}, {0, 10, 0}, {-5, 10, 0}, {100, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(ColumnsFor(c.width, c.w), c.cols) << c.width << "/" << c.w;
}

}  // namespace
}  // namespace quilo

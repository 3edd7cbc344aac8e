// Paragraph wrapping of the change-notes viewer: rebuilds paragraphs from the
// hard-wrapped lines of a plain-text file and wraps them anew to a number of
// columns, with a hanging indent for paragraphs that start with a bullet or
// another sign. Texts are Windows-1252 byte strings, one byte per column.
#pragma once

#include <string>
#include <vector>

namespace quilo {

// Rebuilds the paragraphs of a text.
//
// Lines end at CR LF, at a CR alone and at an LF alone (change notes written
// on Linux have no CR; treating a lone LF as a line end shows them as the
// same notes with CR LF would). A line end at the very end of the text does
// not start another line; the last line need not end with one.
//
// The rules below look at each line as it stands: a tab is not a blank for
// them, so a line that begins with a tab starts a paragraph of its own. Only
// for display are tabs expanded to blanks (tab stops every 8 columns from
// the start of the line) in what the line adds to its paragraph, so every
// column of the view is one character wide. Other control characters are
// kept and count as one column each.
//
// Each line, in order, by the first rule that matches:
//  1. It starts with a blank and its first non-blank is not '#', '*' or '='
//     (a line of blanks only also matches): joined to the previous paragraph
//     with one blank, without its leading blanks. The first line of the text
//     is never joined.
//  2. It starts with a letter (A-Z, a-z) and so does the previous paragraph:
//     joined whole, after a blank unless the paragraph already ends with one.
//  3. Otherwise it starts a new paragraph, unchanged (an empty line is an
//     empty paragraph).
std::vector<std::string> RebuildParagraphs(const std::string& text);

// The position (from 0) of the first letter, digit, LF or CR among the first
// 13 characters of the paragraph; 0 when there is none.
int HangingIndent(const std::string& paragraph);

// One line cut from the front of a text, and what is left after it.
struct LineCut {
    std::string line;
    std::string rest;
};

// Cuts one line of at most n - 1 characters (or the whole text when it is
// not longer than n): at the last blank at a position from n down to 2
// (counted from 1), which is dropped, or else after n - 1 characters.
// A width below 2 counts as 2, so every cut takes at least one character.
LineCut CutLine(const std::string& text, int n);

// The lines as the viewer shows them: each paragraph cut at cols, and what is
// left of it cut at cols - indent and shown after indent blanks. A width
// below 2 counts as 2, so wrapping always finishes; such lines may then be
// wider than cols.
std::vector<std::string> WrapParagraphs(const std::vector<std::string>& paragraphs, int cols);

// The columns of a text area: its client width divided by the width of "W";
// 0 for an empty area or a font without width.
int ColumnsFor(int clientWidthPx, int widthOfW);

}  // namespace quilo

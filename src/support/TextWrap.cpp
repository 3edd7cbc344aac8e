// Paragraph rebuilding and wrapping for the change-notes viewer. Everything
// works with offsets into the text, so a large file is rebuilt and wrapped
// in time proportional to its size.
#include "support/TextWrap.h"

#include <string_view>

#include "support/AsciiText.h"

namespace quilo {

namespace {

constexpr int kTabSize = 8;
constexpr int kIndentScan = 13;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends the part of a line that starts at the given column, its tabs
// expanded to blanks up to the next tab stop of the line.
void AppendExpanded(std::string& out, std::string_view part, std::size_t column) {
    if (part.find('\t') == std::string_view::npos) {
        out.append(part);
        return;
    }
    for (char c : part) {
        if (c == '\t') {
            const std::size_t blanks = kTabSize - column % kTabSize;
            out.append(blanks, ' ');
            column += blanks;
        } else {
            out += c;
            ++column;
        }
    }
}

// Adds one line to the paragraphs by the joining rules, which look at the
// line as it stands (a tab is no blank for them); only what is added has
// its tabs expanded.
void AddLine(std::vector<std::string>& paragraphs, std::string_view line) {
    const bool first = paragraphs.empty();
    if (!line.empty() && line.front() == ' ') {
        const std::size_t text = line.find_first_not_of(' ');
        const char sign = text == std::string_view::npos ? ' ' : line[text];
        if (sign != '#' && sign != '*' && sign != '=' && !first) {
            std::string& last = paragraphs.back();
            last += ' ';
            if (text != std::string_view::npos) AppendExpanded(last, line.substr(text), text);
            return;
        }
    } else if (!line.empty() && IsLetter(line.front()) && !first &&
               !paragraphs.back().empty() && IsLetter(paragraphs.back().front())) {
        std::string& last = paragraphs.back();
        if (last.back() != ' ') last += ' ';
        AppendExpanded(last, line, 0);
        return;
    }
    std::string paragraph;
    paragraph.reserve(line.size());
    AppendExpanded(paragraph, line, 0);
    paragraphs.push_back(std::move(paragraph));
}

// Cuts one line from text at width n (n >= 2); returns the line's length and
// sets restStart to where the rest begins.
std::size_t Cut(std::string_view text, std::size_t n, std::size_t& restStart) {
    if (text.size() <= n) {
        restStart = text.size();
        return text.size();
    }
    // Last blank at 1-based positions n down to 2, i.e. indices n-1 down to 1.
    for (std::size_t i = n - 1; i >= 1; --i) {
        if (text[i] == ' ') {
            restStart = i + 1;
            return i;
        }
    }
    restStart = n - 1;
    return n - 1;
}

std::size_t AtLeastTwo(int n) { return n < 2 ? 2 : std::size_t(n); }

}  // namespace

std::vector<std::string> RebuildParagraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    const std::string_view all(text);
    std::size_t pos = 0;
    while (pos < all.size()) {
        const LineBounds line = LineAt(all, pos);
        AddLine(paragraphs, all.substr(pos, line.end - pos));
        pos = line.next;
    }
    return paragraphs;
}

int HangingIndent(const std::string& paragraph) {
    const int scan = paragraph.size() < std::size_t(kIndentScan) ? int(paragraph.size()) : kIndentScan;
    for (int i = 0; i < scan; ++i) {
        const char c = paragraph[std::size_t(i)];
        if (IsLetter(c) || IsDigit(c) || IsLineBreak(c)) return i;
    }
    return 0;
}

LineCut CutLine(const std::string& text, int n) {
    std::size_t restStart = 0;
    const std::size_t length = Cut(text, AtLeastTwo(n), restStart);
    return {text.substr(0, length), text.substr(restStart)};
}

std::vector<std::string> WrapParagraphs(const std::vector<std::string>& paragraphs, int cols) {
    std::vector<std::string> lines;
    lines.reserve(paragraphs.size());
    const std::size_t width = AtLeastTwo(cols);
    for (const std::string& paragraph : paragraphs) {
        const int indent = HangingIndent(paragraph);
        const std::size_t restWidth = AtLeastTwo(cols - indent);
        std::string_view rest(paragraph);
        std::size_t restStart = 0;
        std::size_t length = Cut(rest, width, restStart);
        lines.emplace_back(rest.substr(0, length));
        rest.remove_prefix(restStart);
        while (!rest.empty()) {
            length = Cut(rest, restWidth, restStart);
            std::string line(std::size_t(indent), ' ');
            line.append(rest.substr(0, length));
            lines.push_back(std::move(line));
            rest.remove_prefix(restStart);
        }
    }
    return lines;
}

int ColumnsFor(int clientWidthPx, int widthOfW) {
    if (clientWidthPx <= 0 || widthOfW <= 0) return 0;
    return clientWidthPx / widthOfW;
}

}  // namespace quilo

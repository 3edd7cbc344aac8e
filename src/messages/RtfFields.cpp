// The reader's fields and links: the target of a HYPERLINK field's
// instruction, and links found in the text of the finished document.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "messages/RtfReaderState.h"
#include "support/AsciiText.h"

namespace quilo::rtf {

namespace {

// Finds links in a stretch of UTF-8 text and calls found(begin, end) with
// their byte offsets.
template <typename Found>
void FindLinks(std::string_view s, Found found) {
    const std::size_t n = s.size();
    auto isWordChar = [](unsigned char c) {
        return (c >= '0' && c <= '9') || IsLetter(char(c)) || c == '_' || c >= 0x80;
    };
    auto startsWith = [&](std::size_t at, std::string_view prefix) {
        if (n - at < prefix.size()) return false;
        for (std::size_t k = 0; k < prefix.size(); ++k)
            if (AsciiLower(s[at + k]) != prefix[k]) return false;
        return true;
    };
    // A link begins with its prefix, which ends in ':' (http://, https://,
    // mailto:) or '.' (www.): the text is scanned for these two marks, and
    // the prefix looked for before each. next: where the last link found
    // (or prefix passed) ends; no link begins before it.
    std::size_t next = 0;
    // The next ':' and '.' at or after p (n when there is none).
    auto find = [&](char c, std::size_t from) {
        const void* at = from < n ? std::memchr(s.data() + from, c, n - from) : nullptr;
        return at ? std::size_t(static_cast<const char*>(at) - s.data()) : n;
    };
    std::size_t colon = find(':', 0), dot = find('.', 0);
    while (true) {
        const std::size_t p = std::min(colon, dot);
        if (p >= n) break;
        const char mark = s[p];
        if (mark == ':') colon = find(':', p + 1);
        else dot = find('.', p + 1);
        std::size_t i = 0, prefix = 0;
        if (mark == ':') {
            if (p >= 5 && startsWith(p - 5, "https://")) i = p - 5, prefix = 8;
            else if (p >= 4 && startsWith(p - 4, "http://")) i = p - 4, prefix = 7;
            else if (p >= 6 && startsWith(p - 6, "mailto:")) i = p - 6, prefix = 7;
        } else if (p >= 3 && startsWith(p - 3, "www.")) {
            i = p - 3, prefix = 4;
        }
        if (prefix == 0 || i < next) continue;
        if (i > 0 && (isWordChar(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '.' ||
                      s[i - 1] == '/' || s[i - 1] == '@'))
            continue;
        std::size_t j = i + prefix;
        int open = 0, close = 0;
        while (j < n) {
            const unsigned char ch = static_cast<unsigned char>(s[j]);
            if (ch <= 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == '"' || ch == '{' ||
                ch == '}' || ch == '|' || ch == '\\' || ch == '^' || ch == '`')
                break;
            if (ch == '(') ++open;
            if (ch == ')') ++close;
            ++j;
        }
        // Punctuation that ends a sentence is not part of the address.
        while (j > i + prefix) {
            const char last = s[j - 1];
            if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' ||
                last == '?' || last == '\'') {
                --j;
            } else if (last == ')' && close > open) {
                --close;
                --j;
            } else {
                break;
            }
        }
        if (j > i + prefix) {
            found(i, j);
            next = j;
        } else {
            next = i + prefix;
        }
        // A mark before next begins no link.
        if (colon < next) colon = find(':', next);
        if (dot < next) dot = find('.', next);
    }
}

}  // namespace

// Splits the runs of each paragraph where links were found in its text and
// marks the pieces inside them. Runs that are already links (fields) or
// pictures keep what they are.
void MarkTextLinks(RtfDocument& doc) {
    struct Span {
        std::uint32_t begin, end;
        std::int32_t link;
    };
    std::vector<RtfRun> out;
    std::vector<Span> spans;
    bool any = false;
    for (const RtfParagraph& para : doc.paragraphs) {
        if (para.runCount == 0) continue;
        const RtfRun& first = doc.runs[para.firstRun];
        const RtfRun& last = doc.runs[para.firstRun + para.runCount - 1];
        // A paragraph's runs lie one after another in the text.
        std::string_view text = std::string_view(doc.text).substr(
            first.start, last.start + last.length - first.start);
        FindLinks(text, [&](std::size_t b, std::size_t e) {
            spans.push_back(Span{std::uint32_t(first.start + b), std::uint32_t(first.start + e),
                                 std::int32_t(doc.links.size())});
            doc.links.emplace_back(text.substr(b, e - b));
            any = true;
        });
    }
    if (!any) return;
    out.reserve(doc.runs.size() + 2 * spans.size());
    std::size_t s = 0;
    for (RtfParagraph& para : doc.paragraphs) {
        const std::uint32_t newFirst = std::uint32_t(out.size());
        for (std::uint32_t r = para.firstRun; r < para.firstRun + para.runCount; ++r) {
            RtfRun run = doc.runs[r];
            const std::uint32_t runEnd = run.start + run.length;
            while (s < spans.size() && spans[s].end <= run.start) ++s;
            if (run.link >= 0 || run.picture >= 0 || s >= spans.size() ||
                spans[s].begin >= runEnd) {
                out.push_back(run);
                continue;
            }
            std::uint32_t pos = run.start;
            std::size_t k = s;
            while (pos < runEnd) {
                if (k < spans.size() && spans[k].begin < runEnd) {
                    const std::uint32_t b = std::max(spans[k].begin, pos);
                    const std::uint32_t e = std::min(spans[k].end, runEnd);
                    if (b > pos) {
                        RtfRun piece = run;
                        piece.start = pos;
                        piece.length = b - pos;
                        out.push_back(piece);
                    }
                    RtfRun piece = run;
                    piece.start = b;
                    piece.length = e - b;
                    piece.link = spans[k].link;
                    out.push_back(piece);
                    pos = e;
                    if (spans[k].end <= runEnd) ++k;
                } else {
                    RtfRun piece = run;
                    piece.start = pos;
                    piece.length = runEnd - pos;
                    out.push_back(piece);
                    pos = runEnd;
                }
            }
        }
        para.firstRun = newFirst;
        para.runCount = std::uint32_t(out.size()) - newFirst;
    }
    doc.runs.swap(out);
}

// The target of a HYPERLINK field instruction: HYPERLINK "url" with
// switches; \l "anchor" alone gives "#anchor". Empty for other fields.
std::string HyperlinkTarget(std::string_view inst) {
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < inst.size() && (inst[i] == ' ' || inst[i] == '\t')) ++i;
    };
    auto token = [&]() -> std::string {
        skipSpaces();
        std::string t;
        if (i < inst.size() && inst[i] == '"') {
            ++i;
            while (i < inst.size() && inst[i] != '"') t += inst[i++];
            if (i < inst.size()) ++i;
        } else {
            while (i < inst.size() && inst[i] != ' ' && inst[i] != '\t') t += inst[i++];
        }
        return t;
    };
    std::string first = token();
    if (first.size() != 9) return "";
    for (std::size_t k = 0; k < 9; ++k)
        if (AsciiLower(first[k]) != "hyperlink"[k]) return "";
    std::string url, anchor;
    while (true) {
        skipSpaces();
        if (i >= inst.size()) break;
        const bool quoted = inst[i] == '"';
        std::string t = token();
        if (!quoted && t.size() == 2 && t[0] == '\\') {
            const char sw = AsciiLower(t[1]);
            if (sw == 'l') anchor = token();
            else if (sw == 'o' || sw == 't') token();
            continue;
        }
        if (url.empty()) url = t;
    }
    if (url.empty() && !anchor.empty()) url = "#" + anchor;
    return url;
}

}  // namespace quilo::rtf

// The reader's fields and links: the target of a HYPERLINK field's
// instruction, the character of a SYMBOL field and the base text of a ruby
// (EQ) field, and links found in the text of the finished document.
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

// The words of a field instruction: quoted ones without their quotes.
class InstructionTokens {
public:
    explicit InstructionTokens(std::string_view inst) : inst_(inst) {}
    bool AtEnd() {
        SkipSpaces();
        return i_ >= inst_.size();
    }
    // The next word; quoted says whether it was in quotes.
    std::string Next(bool* quoted = nullptr) {
        SkipSpaces();
        std::string t;
        const bool q = i_ < inst_.size() && inst_[i_] == '"';
        if (quoted) *quoted = q;
        if (q) {
            ++i_;
            while (i_ < inst_.size() && inst_[i_] != '"') t += inst_[i_++];
            if (i_ < inst_.size()) ++i_;
        } else {
            while (i_ < inst_.size() && inst_[i_] != ' ' && inst_[i_] != '\t') t += inst_[i_++];
        }
        return t;
    }

private:
    void SkipSpaces() {
        while (i_ < inst_.size() && (inst_[i_] == ' ' || inst_[i_] == '\t')) ++i_;
    }
    std::string_view inst_;
    std::size_t i_ = 0;
};

bool IsWord(std::string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (AsciiLower(token[k]) != word[k]) return false;
    return true;
}

bool ParseSymbol(std::string_view inst, SymbolRequest& out) {
    InstructionTokens tokens(inst);
    if (!IsWord(tokens.Next(), "symbol")) return false;
    const std::string code = tokens.Next();
    const bool hex = code.size() > 2 && code[0] == '0' && AsciiLower(code[1]) == 'x';
    std::uint64_t value = 0;
    for (std::size_t k = hex ? 2 : 0; k < code.size(); ++k) {
        const int digit = hex ? HexDigitValue(code[k]) : (code[k] >= '0' && code[k] <= '9' ? code[k] - '0' : -1);
        if (digit < 0 || value > 0x10FFFF) return false;
        value = value * (hex ? 16 : 10) + std::uint64_t(digit);
    }
    if (code.empty() || code.size() == (hex ? 2u : 0u) || value > 0x10FFFF) return false;
    out.code = std::uint32_t(value);
    while (!tokens.AtEnd()) {
        bool quoted = false;
        const std::string t = tokens.Next(&quoted);
        if (quoted || t.size() != 2 || t[0] != '\\') continue;
        switch (AsciiLower(t[1])) {
            case 'f': out.font = tokens.Next(); break;
            case 'u': out.unicode = true; break;
            case 'j': out.shiftJis = true; break;
            case 'a': out.unicode = out.shiftJis = false; break;
            case 's': tokens.Next(); break;  // the size
            default: break;
        }
    }
    return true;
}

// The text an EQ field shows, for a ruby: EQ \o\ad(\s\up 9(ruby),base)
// overstrikes the raised ruby (\s) on its base; the base is the text. A
// command is a switch of one letter (\o, \s, \f, \r, ...) with its options
// (\ad, \up 9, ...) and its arguments in brackets, separated by commas;
// \* switches format the result; "\," "\(" "\)" and "\\" stand for
// themselves.
class EqReader {
public:
    explicit EqReader(std::string_view inst) : s_(inst) {}
    // The base text; empty when the field is no ruby.
    std::string RubyBase() {
        InstructionTokens tokens(s_);
        if (!IsWord(tokens.Next(), "eq")) return "";
        i_ = s_.find_first_not_of(" \t") + 2;
        const std::string text = Sequence(0);
        const std::size_t b = text.find_first_not_of(' ');
        if (!ruby_ || b == std::string::npos) return "";
        return text.substr(b, text.find_last_not_of(' ') - b + 1);
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Text up to the ',' or ')' that ends an argument (at depth > 0).
    std::string Sequence(int depth) {
        std::string out, command;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (depth > 0 && (c == ',' || c == ')')) break;
            if (c == '\\') {
                Switch(out, command);
            } else if (c == '(') {
                out += Arguments(depth, command);
                command.clear();
            } else {
                out += c;
                ++i_;
            }
        }
        return out;
    }

    void Switch(std::string& out, std::string& command) {
        ++i_;
        if (i_ >= s_.size()) return;
        const char n = s_[i_];
        if (n == ',' || n == '(' || n == ')' || n == '\\') {
            out += n;
            ++i_;
            return;
        }
        if (n == '*') {
            ++i_;
            SkipFormatWord();
            return;
        }
        std::string name;
        while (i_ < s_.size() && IsLetter(s_[i_])) name += AsciiLower(s_[i_++]);
        // An option's number (\up 9, \do 5).
        std::size_t k = i_;
        while (k < s_.size() && s_[k] == ' ') ++k;
        if (k < s_.size() && IsDigit(s_[k])) {
            while (k < s_.size() && IsDigit(s_[k])) ++k;
            i_ = k;
        }
        if (name.size() == 1) command = name;
    }

    // The word after \* (jc2, hps10, "Font:...").
    void SkipFormatWord() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        if (i_ < s_.size() && s_[i_] == '"') {
            const std::size_t q = s_.find('"', i_ + 1);
            i_ = q == std::string_view::npos ? s_.size() : q + 1;
            return;
        }
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t' && s_[i_] != '\\' && s_[i_] != '(') ++i_;
    }

    // A command's arguments in brackets: their texts one after another, or
    // nothing for a ruby raised over its base.
    std::string Arguments(int depth, const std::string& command) {
        ++i_;
        std::string out;
        if (depth >= 16) {
            i_ = s_.size();  // brackets this deep are no field of a word processor
            return out;
        }
        const bool overstrike = command == "o";
        if (overstrike) ++inOverstrike_;
        while (true) {
            out += Sequence(depth + 1);
            if (i_ >= s_.size() || s_[i_] != ',') break;
            ++i_;
        }
        if (overstrike) --inOverstrike_;
        if (i_ < s_.size() && s_[i_] == ')') ++i_;
        if (command == "s" && inOverstrike_ > 0) {
            ruby_ = true;
            return "";
        }
        return out;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    int inOverstrike_ = 0;
    bool ruby_ = false;
};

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


void Reader::EndInstruction(std::int32_t& fieldLink, std::int32_t& fieldText) {
    std::string target = HyperlinkTarget(fieldInst_);
    if (!target.empty()) {
        fieldLink = std::int32_t(doc_.links.size());
        doc_.links.push_back(std::move(target));
        fieldInst_.clear();
        return;
    }
    FieldText field;
    SymbolRequest symbol;
    if (ParseSymbol(fieldInst_, symbol)) {
        field.replacesResult = true;
        const std::uint32_t cp = SymbolCharacter(symbol, field.symbol);
        if (cp >= 0x20 && (cp < 0xD800 || cp >= 0xE000)) AppendUtf8(field.text, cp);
    } else {
        field.text = EqReader(fieldInst_).RubyBase();
    }
    fieldInst_.clear();
    if ((field.text.empty() && !field.replacesResult) || fieldTexts_.size() >= kRtfMaxDepth) return;
    field.textBefore = doc_.text.size();
    field.runsBefore = doc_.runs.size();
    fieldText = std::int32_t(fieldTexts_.size());
    fieldTexts_.push_back(std::move(field));
}

std::uint32_t Reader::SymbolCharacter(const SymbolRequest& request, bool& symbolFont) {
    // The font named, else the font of the text.
    const int font = request.font.empty() ? CurrentFont() : -1;
    const std::string_view name =
        request.font.empty() ? (font >= 0 ? std::string_view(doc_.fonts[std::size_t(font)]) : "") : request.font;
    const std::uint32_t code = request.code;
    symbolFont = false;
    if (request.unicode) {
        const std::uint32_t meaning = IsSymbolFontName(name) ? SymbolPrivateUseCodePoint(name, code) : 0;
        symbolFont = meaning != 0;
        return meaning != 0 ? meaning : code;
    }
    if (IsSymbolFontName(name)) {
        const std::uint32_t byte = code >= 0xF000 && code <= 0xF0FF ? code - 0xF000 : code;
        if (byte > 0xFF) return 0;
        const std::uint32_t meaning = SymbolFontCodePoint(name, static_cast<unsigned char>(byte));
        symbolFont = meaning != 0;
        return meaning != 0 ? meaning : Cp1252ToUnicode(static_cast<unsigned char>(byte));
    }
    // Other fonts: the code in the document's code page (the text's font's
    // own when no font is named), Shift-JIS with \j.
    int page = request.shiftJis ? 932 : (font >= 0 ? FontCodePage(font) : docCodePage_);
    if (page == kSymbolCodePage) page = 1252;
    const CodePage& decoder = codePages_.Get(page);
    if (code <= 0xFF) return decoder.Decode(static_cast<unsigned char>(code));
    if (code <= 0xFFFF && decoder.IsLeadByte(static_cast<unsigned char>(code >> 8)))
        return decoder.Decode(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF));
    return 0;
}

void Reader::EndField(std::int32_t fieldText) {
    const FieldText& field = fieldTexts_[std::size_t(fieldText)];
    // A SYMBOL field writes its character in place of its result, a ruby
    // its base when the result is empty.
    const bool write = field.replacesResult ||
                       (doc_.text.size() == field.textBefore && doc_.runs.size() == field.runsBefore);
    if (write && !field.text.empty() && st_.dest == Dest::Body) {
        const std::int32_t font = st_.format.font;
        if (field.symbol) st_.format.font = -1;
        Emit(field.text.data(), field.text.size());
        st_.format.font = font;
    }
    if (std::size_t(fieldText) + 1 == fieldTexts_.size()) fieldTexts_.pop_back();
}

bool Reader::KeepInInstruction(std::string_view name, bool hasParam) {
    // Switches of one or two letters after the field's name (\f, \s, \o,
    // \ad, \up): written as control words they are still the field's. Words
    // before the name, and words with a number, are formats.
    if (hasParam || name.size() > 2 || fieldInst_.find_first_not_of(" \t") == std::string::npos) return false;
    if (fieldInst_.size() + name.size() + 2 <= kMaxFieldInstruction) {
        fieldInst_ += '\\';
        fieldInst_ += name;
        fieldInst_ += ' ';
    }
    return true;
}

}  // namespace quilo::rtf

// INI file with Windows profile semantics, kept byte for byte on writes.
#include "config/IniFile.h"

#include "platform/Platform.h"
#include "support/AsciiText.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace quilo {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s, std::size_t begin, std::size_t end) {
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

std::string Trim(const std::string& s) { return Trim(s, 0, s.size()); }

std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// One line of the file as positions into its bytes, with what it means.
struct Line {
    enum Kind { Blank, Comment, Section, Key, Other };
    Kind kind = Other;
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // end of its content, before "\r\n" or "\n"
    std::size_t next = 0;   // first byte of the following line
    std::string name;       // section name or key, trimmed
    std::string value;      // raw value, trimmed, still quoted
};

std::vector<Line> ParseLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            line.end = text.size();
            line.next = text.size();
        } else {
            line.end = nl;
            line.next = nl + 1;
        }
        if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;

        std::size_t first = line.begin;
        while (first < line.end && IsBlank(text[first])) ++first;
        if (first == line.end) {
            line.kind = Line::Blank;
        } else if (text[first] == ';' || text[first] == '#') {
            line.kind = Line::Comment;
        } else if (text[first] == '[') {
            // The name runs to the last "]" of the line, as Windows reads it.
            std::size_t close = text.rfind(']', line.end - 1);
            if (close != std::string::npos && close > first) {
                line.kind = Line::Section;
                line.name = Trim(text, first + 1, close);
            }
        } else {
            std::size_t eq = text.find('=', first);
            if (eq != std::string::npos && eq < line.end) {
                line.name = Trim(text, first, eq);
                if (!line.name.empty()) {
                    line.kind = Line::Key;
                    line.value = Trim(text, eq + 1, line.end);
                }
            }
        }
        lines.push_back(std::move(line));
        pos = lines.back().next;
    }
    return lines;
}

// The index of the first header with the name, or -1; with the index just
// past the section's last line.
int FindSection(const std::vector<Line>& lines, const std::string& section, std::size_t& stop) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section || !SameText(lines[i].name, section)) continue;
        stop = i + 1;
        while (stop < lines.size() && lines[stop].kind != Line::Section) ++stop;
        return int(i);
    }
    return -1;
}

int FindKey(const std::vector<Line>& lines, int header, std::size_t stop, const std::string& key) {
    for (std::size_t i = std::size_t(header) + 1; i < stop; ++i)
        if (lines[i].kind == Line::Key && SameText(lines[i].name, key)) return int(i);
    return -1;
}

// Reads the whole file. A file that is there but cannot be read (a folder in
// its place, no rights, an I/O error) is told apart from a missing one, so a
// write never replaces settings it could not see.
FileReadStatus LoadFile(const std::string& fileName, std::string& text) {
    FileRead r = ReadWholeFile(fileName);
    text = std::move(r.bytes);
    if (r.status != FileReadStatus::Read && r.status != FileReadStatus::Missing) text.clear();
    return r.status;
}

// The line end used for new lines: the style of the file's first line end,
// CRLF for a file that has none.
std::string LineEndOf(const std::string& text) {
    std::size_t nl = text.find('\n');
    if (nl == std::string::npos) return "\r\n";
    return (nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

// Gives the file's last line, which has no "\n", its line end before a
// line is added after it. A final "\r" is read as the line's end already,
// so only the "\n" that makes it a whole "\r\n" is added: the line then
// reads as before. Any other last line gets the file's line end.
void EndLastLine(std::string& text, const std::string& le) {
    text += !text.empty() && text.back() == '\r' ? std::string("\n") : le;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Parses an INI integer; false when the text is not one.
bool ParseInt32(const std::string& s, std::int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        if (i == s.size()) return false;
        std::uint64_t v = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            const int d = HexDigitValue(c);
            if (d < 0) return false;
            v = v * 16 + std::uint64_t(d);
            if (v > 0xFFFFFFFFull) return false;
        }
        auto bits = static_cast<std::uint32_t>(v);
        if (negative) bits = 0u - bits;
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    if (i == s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > std::int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}



}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

IniFile::~IniFile() {
    if (batchDepth_ > 0) {
        batchDepth_ = 1;
        EndBatch();
    }
}

std::string IniFile::Text(Loaded* loaded) const {
    auto read = [this](std::string& text) {
        switch (LoadFile(fileName_, text)) {
            case FileReadStatus::Read: return Loaded::Read;
            case FileReadStatus::Missing: return Loaded::Missing;
            default: return Loaded::Unreadable;
        }
    };
    if (batchDepth_ == 0) {
        std::string text;
        Loaded l = read(text);
        if (loaded) *loaded = l;
        return text;
    }
    if (!batchRead_) {
        batchRead_ = true;
        batchLoaded_ = read(batchOriginal_);
        batchText_ = batchOriginal_;
    }
    if (loaded) *loaded = batchLoaded_;
    return batchText_;
}

void IniFile::BeginBatch() {
    if (batchDepth_++ > 0) return;
    batchRead_ = false;
    batchOriginal_.clear();
    batchText_.clear();
}

bool IniFile::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
    // A missing file reads as empty text, so an unchanged copy covers both.
    if (!batchRead_ || batchLoaded_ == Loaded::Unreadable || batchText_ == batchOriginal_) return true;
    return ThePlatform().ReplaceFile(fileName_, batchText_).ok();
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    std::string text = Text();
    std::vector<Line> lines = ParseLines(text);
    std::size_t stop = 0;
    int header = FindSection(lines, Trim(section), stop);
    if (header < 0) return def;
    int found = FindKey(lines, header, stop, Trim(key));
    if (found < 0) return def;
    return Unquote(lines[std::size_t(found)].value);
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                                  std::int32_t def) const {
    std::int32_t v = def;
    if (!ParseInt32(ReadString(section, key, ""), v)) return def;
    return v;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    return Store(section, key, &value);
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    return Store(section, key, nullptr);
}

bool IniFile::Store(const std::string& rawSection, const std::string& rawKey,
                    const std::string* value) {
    std::string section = Trim(rawSection);
    std::string key = Trim(rawKey);
    if (key.empty() || key.find('=') != std::string::npos || HasLineBreak(key) ||
        HasLineBreak(section) || (value && HasLineBreak(*value)))
        return false;

    Loaded loaded = Loaded::Missing;
    std::string text = Text(&loaded);
    if (loaded == Loaded::Unreadable) return false;
    bool existed = loaded == Loaded::Read;
    std::string original = text;
    std::vector<Line> lines = ParseLines(text);
    std::string le = LineEndOf(text);

    std::size_t stop = 0;
    int header = FindSection(lines, section, stop);
    int found = header < 0 ? -1 : FindKey(lines, header, stop, key);

    if (!value) {
        if (found < 0) return true;
        const Line& line = lines[std::size_t(found)];
        text.erase(line.begin, line.next - line.begin);
    } else if (found >= 0) {
        // Keep the key's own spelling and the line's own line end.
        const Line& line = lines[std::size_t(found)];
        text.replace(line.begin, line.end - line.begin, line.name + "=" + *value);
    } else if (header >= 0) {
        // After the last non-blank line of the section, so that blank lines
        // that separate it from the next section stay where they are.
        std::size_t last = std::size_t(header);
        for (std::size_t i = last + 1; i < stop; ++i)
            if (lines[i].kind != Line::Blank) last = i;
        std::size_t at = lines[last].next;
        // Only "\n" ends a line; a line without one is the file's last.
        if (text[at - 1] != '\n') {
            EndLastLine(text, le);
            at = text.size();
        }
        text.insert(at, key + "=" + *value + le);
    } else {
        if (!text.empty() && text.back() != '\n') EndLastLine(text, le);
        text += "[" + section + "]" + le + key + "=" + *value + le;
    }

    if (existed && text == original) return true;
    if (batchDepth_ > 0) {
        batchText_ = std::move(text);
        return true;
    }
    return ThePlatform().ReplaceFile(fileName_, text).ok();
}

bool IniFile::SectionExists(const std::string& section) const {
    std::vector<Line> lines = ParseLines(Text());
    std::size_t stop = 0;
    return FindSection(lines, Trim(section), stop) >= 0;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::vector<Line> lines = ParseLines(Text());
    std::size_t stop = 0;
    int header = FindSection(lines, Trim(section), stop);
    return header >= 0 && FindKey(lines, header, stop, Trim(key)) >= 0;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    std::vector<Line> lines = ParseLines(Text());
    std::size_t stop = 0;
    int header = FindSection(lines, Trim(section), stop);
    if (header < 0) return keys;
    for (std::size_t i = std::size_t(header) + 1; i < stop; ++i)
        if (lines[i].kind == Line::Key) keys.push_back(lines[i].name);
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Line& line : ParseLines(Text()))
        if (line.kind == Line::Section) names.push_back(line.name);
    return names;
}

std::vector<std::string> IniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> pairs;
    std::vector<Line> lines = ParseLines(Text());
    std::size_t stop = 0;
    int header = FindSection(lines, Trim(section), stop);
    if (header < 0) return pairs;
    for (std::size_t i = std::size_t(header) + 1; i < stop; ++i)
        if (lines[i].kind == Line::Key) pairs.push_back(lines[i].name + "=" + Unquote(lines[i].value));
    return pairs;
}

}  // namespace quilo

// Web archive (MIME multipart/related) reader for the tip pane.
#include "tips/MhtArchive.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "support/AsciiText.h"
#include "support/VexUtils.h"

namespace quilo {
namespace {

// Multipart refuses to go deeper once depth reaches this; the top-level entity has depth 0 and
// each part is parsed one level below its multipart.
constexpr int kMaxDepth = 8;            // nested multiparts
// Counted across every nesting level at once, through parts_, not per multipart.
constexpr std::size_t kMaxParts = 4096;  // parts in the whole archive
// ParseHeaders fails when one more field would be added to an entity that already holds this many.
constexpr std::size_t kMaxHeaders = 256; // header fields of one entity

// CR and LF count as blanks, so Trim also strips line ends that remain in a value.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Fields keep their archive order, and Get returns the first whose name SameText matches; a
// missing field and an empty one both give an empty string.
struct Headers {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string Get(const std::string& name) const {
        for (const auto& f : fields)
            if (SameText(f.first, name)) return f.second;
        return std::string();
    }
};

// Reads header lines from [pos, end) up to and including the empty line that
// ends them; pos is left at the first body byte. Folded lines (starting with
// a blank) continue the previous field. With partEnd, the end of the range
// also ends the headers (a part that has no body).
bool ParseHeaders(const std::string& s, std::size_t& pos, std::size_t end, Headers& out,
                  bool partEnd) {
    while (true) {
        // Running into the end of the range is success only for a part, whose headers may fill it
        // with no body; the top-level headers must end with an empty line.
        if (pos >= end) return partEnd;
        std::size_t nl = s.find('\n', pos);
        // after wraps when nl is npos, but in that case the branch below overwrites both values
        // with end.
        std::size_t lineStop = nl, after = nl + 1;
        if (nl == std::string::npos || nl >= end) {
            if (!partEnd) return false;  // the headers never end
            lineStop = after = end;
        }
        // Drops one CR before the LF, so CRLF and bare LF lines both parse.
        std::size_t lineEnd = (lineStop > pos && s[lineStop - 1] == '\r') ? lineStop - 1 : lineStop;
        std::string line = s.substr(pos, lineEnd - pos);
        // pos moves past the line before the empty-line test, so on return it sits on the first
        // body byte.
        pos = after;
        if (line.empty()) return true;
        // A folded line is trimmed and joined to the previous value with one space; a fold before
        // any field fails the parse.
        if (line[0] == ' ' || line[0] == '\t') {
            if (out.fields.empty()) return false;
            out.fields.back().second += " " + Trim(line);
            continue;
        }
        std::size_t colon = line.find(':');
        // A line with no colon, or with an empty name, fails the whole archive.
        if (colon == std::string::npos || colon == 0) return false;
        // Name bytes must be printable ASCII other than the space (33 to 126).
        for (std::size_t i = 0; i < colon; ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            if (c <= 32 || c >= 127) return false;
        }
        if (out.fields.size() >= kMaxHeaders) return false;
        out.fields.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
}

// "type/subtype; name=value; name="quoted value"": the media type in lower
// case and the value of one parameter.
std::string MediaType(const std::string& value) {
    // With no ";" find gives npos, and substr then takes the whole value; for example "Text/HTML;
    // charset=x" gives "text/html".
    std::size_t semi = value.find(';');
    return LowerCase(Trim(value.substr(0, semi)));
}

// Because the search resumes after the closing quote, a quoted value may hold ";". For example, on
// `multipart/related; type="text/html"; boundary="a;b"` the value of boundary is "a;b".
std::string Parameter(const std::string& value, const std::string& wanted) {
    std::size_t i = value.find(';');
    while (i != std::string::npos && i < value.size()) {
        ++i;  // past ";"
        std::size_t eq = value.find('=', i);
        if (eq == std::string::npos) return std::string();
        std::string name = Trim(value.substr(i, eq - i));
        std::size_t v = eq + 1;
        while (v < value.size() && IsSpace(value[v])) ++v;
        std::string text;
        if (v < value.size() && value[v] == '"') {
            ++v;
            while (v < value.size() && value[v] != '"') {
                // Inside quotes, a backslash makes the following byte literal.
                if (value[v] == '\\' && v + 1 < value.size()) ++v;
                text += value[v++];
            }
            i = value.find(';', v);
        } else {
            std::size_t stop = value.find(';', v);
            text = Trim(value.substr(v, stop == std::string::npos ? std::string::npos : stop - v));
            i = stop;
        }
        if (SameText(name, wanted)) return text;
    }
    return std::string();
}


// Skips bytes outside the alphabet and stops at the first "=". Every 4 symbols yield 3 bytes, so
// the output is never longer than the range.
std::string DecodeBase64(const std::string& s, std::size_t begin, std::size_t end) {
    std::string out;
    out.reserve((end - begin) / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        char c = s[i];
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else continue;  // line breaks and anything outside the alphabet
        bits = (bits << 6) | std::uint32_t(v);
        if (++count == 4) {
            out += char((bits >> 16) & 0xFF);
            out += char((bits >> 8) & 0xFF);
            out += char(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Leftover symbols hold 18 or 12 bits, and the top 16 or 8 of them are emitted. For example,
    // "TWE=" gives bits 79236, then 79236>>10 = 77 and (79236>>2)&0xFF = 97. A single leftover
    // symbol yields nothing.
    if (count == 3) {
        out += char((bits >> 10) & 0xFF);
        out += char((bits >> 2) & 0xFF);
    } else if (count == 2) {
        out += char((bits >> 4) & 0xFF);
    }
    return out;
}

std::string DecodeQuotedPrintable(const std::string& s, std::size_t begin, std::size_t end) {
    std::string out;
    out.reserve(end - begin);
    std::size_t pos = begin;
    while (pos < end) {
        std::size_t nl = s.find('\n', pos);
        if (nl == std::string::npos || nl >= end) nl = end;
        // A CR is removed only when an LF follows it within the range.
        std::size_t lineEnd = (nl > pos && nl < end && s[nl - 1] == '\r') ? nl - 1 : nl;
        // The original break (CRLF or LF) is kept and restored after a hard line; the last line,
        // which has no LF, gets none.
        std::string lineBreak = s.substr(lineEnd, nl - lineEnd) + (nl < end ? "\n" : "");
        // Blanks at the end of a line were added in transport.
        while (lineEnd > pos && (s[lineEnd - 1] == ' ' || s[lineEnd - 1] == '\t')) --lineEnd;
        // A trailing "=" is a soft break: the line joins the next one with no break between them.
        bool soft = lineEnd > pos && s[lineEnd - 1] == '=';
        if (soft) --lineEnd;
        for (std::size_t i = pos; i < lineEnd; ++i) {
            // Both hex digits must lie before lineEnd. For example, "=3D" gives 3*16+13 = 61; an
            // invalid escape copies the "=" literally.
            if (s[i] == '=' && i + 2 < lineEnd) {
                int hi = HexDigitValue(s[i + 1]);
                int lo = HexDigitValue(s[i + 2]);
                if (hi >= 0 && lo >= 0) {
                    out += char(hi * 16 + lo);
                    i += 2;
                    continue;
                }
            }
            out += s[i];
        }
        if (!soft) out += lineBreak;
        pos = nl < end ? nl + 1 : end;
    }
    return out;
}

class Parser {
public:
    // Only references are held, so the bytes and the archive must outlive the parser, as they do
    // in ParseMht.
    Parser(const std::string& bytes, MhtArchive& out) : s_(bytes), out_(out) {}

    // The top-level headers must be complete and carry a Content-Type, and the run succeeds only
    // if some entity at any depth supplied the HTML page.
    bool Run() {
        std::size_t pos = 0;
        Headers headers;
        if (!ParseHeaders(s_, pos, s_.size(), headers, false)) return false;
        if (headers.Get("Content-Type").empty()) return false;
        return Entity(headers, pos, s_.size(), 0) && haveHtml_;
    }

private:
    bool Entity(const Headers& headers, std::size_t begin, std::size_t end, int depth) {
        std::string typeField = headers.Get("Content-Type");
        // A part without Content-Type is taken as text/plain.
        std::string type = typeField.empty() ? "text/plain" : MediaType(typeField);
        if (type.compare(0, 10, "multipart/") == 0)
            return Multipart(Parameter(typeField, "boundary"), begin, end, depth);

        MhtPart part;
        part.contentType = type;
        part.contentLocation = headers.Get("Content-Location");
        std::string id = headers.Get("Content-ID");
        // Angle brackets are stripped the same way FindResource strips them from "cid:" URLs, so
        // the two compare equal.
        if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
        part.contentId = Trim(id);

        std::string encoding = LowerCase(headers.Get("Content-Transfer-Encoding"));
        if (encoding == "base64")
            part.body = DecodeBase64(s_, begin, end);
        else if (encoding == "quoted-printable")
            part.body = DecodeQuotedPrintable(s_, begin, end);
        else  // 7bit, 8bit, binary; an unknown encoding is kept as it is
            part.body = s_.substr(begin, end - begin);

        // The running total over all parts is compared with the size of the whole archive.
        decoded_ += part.body.size();
        if (decoded_ > s_.size()) return false;

        // Only the first text/html entity becomes the page; any later ones are kept as resources.
        if (type == "text/html" && !haveHtml_) {
            haveHtml_ = true;
            out_.html = std::move(part.body);
            out_.htmlLocation = std::move(part.contentLocation);
        } else {
            out_.resources.push_back(std::move(part));
        }
        return true;
    }

    // Finds the next delimiter line "--boundary" at the start of a line in
    // [from, end). lineStart is where it begins, next the first byte after
    // its line, close whether it is the closing "--boundary--".
    bool FindDelimiter(const std::string& delim, std::size_t from, std::size_t end,
                       std::size_t& lineStart, std::size_t& next, bool& close) const {
        // The search restarts one byte after each rejected match, so a boundary string inside a
        // body does not end the scan.
        while (from < end) {
            std::size_t p = s_.find(delim, from);
            if (p == std::string::npos || p + delim.size() > end) return false;
            from = p + 1;
            // A delimiter counts only at the start of the input or right after an LF.
            if (p > 0 && s_[p - 1] != '\n') continue;
            std::size_t q = p + delim.size();
            // Closing needs both dashes inside the range.
            close = q + 2 <= end && s_[q] == '-' && s_[q + 1] == '-';
            if (close) q += 2;
            while (q < end && (s_[q] == ' ' || s_[q] == '\t')) ++q;
            if (q == end) {
                next = end;
            } else if (s_[q] == '\n') {
                next = q + 1;
            } else if (s_[q] == '\r' && q + 1 < end && s_[q + 1] == '\n') {
                next = q + 2;
            } else if (close) {
                next = end;  // the epilogue is ignored
            } else {
                continue;  // a line that merely starts like a delimiter
            }
            lineStart = p;
            return true;
        }
        return false;
    }

    bool Multipart(const std::string& boundary, std::size_t begin, std::size_t end, int depth) {
        // An empty or overlong boundary, or too deep nesting, fails the archive.
        if (boundary.empty() || boundary.size() > 200 || depth >= kMaxDepth) return false;
        const std::string delim = "--" + boundary;
        std::size_t lineStart = 0, next = 0;
        bool close = false;
        // The preamble before the first delimiter is ignored.
        if (!FindDelimiter(delim, begin, end, lineStart, next, close) || close) return false;
        while (true) {
            std::size_t partBegin = next;
            if (!FindDelimiter(delim, partBegin, end, lineStart, next, close)) return false;
            // The line break before a delimiter belongs to the delimiter.
            std::size_t partEnd = lineStart;
            // LF and then CR are stripped, so a CRLF or LF break before the delimiter is not part
            // of the body.
            if (partEnd > partBegin && s_[partEnd - 1] == '\n') --partEnd;
            if (partEnd > partBegin && s_[partEnd - 1] == '\r') --partEnd;
            // The count is raised before the part is parsed, so nested parts add to the same
            // total.
            if (++parts_ > kMaxParts) return false;

            std::size_t body = partBegin;
            Headers headers;
            // partEnd true lets a part consist only of headers.
            if (!ParseHeaders(s_, body, partEnd, headers, true)) return false;
            if (!Entity(headers, body, partEnd, depth + 1)) return false;
            // Only the closing delimiter ends the loop; running out of delimiters before it fails
            // the archive.
            if (close) return true;
        }
    }

    const std::string& s_;
    MhtArchive& out_;
    // Set by the first text/html entity; later ones go to resources.
    bool haveHtml_ = false;
    // Total decoded bytes over all parts, checked against the input size.
    std::size_t decoded_ = 0;
    // Parts seen at all depths, checked against kMaxParts.
    std::size_t parts_ = 0;
};

// The query and fragment are cut first; for example, "img/a.png?x=1" gives "a.png".
std::string LastSegment(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ParseMht(const std::string& bytes, MhtArchive& out) {
    // Cleared first so nothing from earlier contents mixes in, and cleared again on failure so
    // partial results are dropped.
    out = MhtArchive{};
    Parser parser(bytes, out);
    if (parser.Run()) return true;
    out = MhtArchive{};
    return false;
}

const MhtPart* FindResource(const MhtArchive& archive, const std::string& url) {
    if (url.empty()) return nullptr;
    // The prefix is compared with SameText and needs at least one byte after it. A cid URL never
    // falls back to the location lookups below.
    if (url.size() > 4 && SameText(url.substr(0, 4), "cid:")) {
        std::string id = url.substr(4);
        if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
        for (const MhtPart& part : archive.resources)
            if (!part.contentId.empty() && part.contentId == id) return &part;
        return nullptr;
    }
    // This is an exact, case-sensitive comparison with the stored location.
    for (const MhtPart& part : archive.resources)
        if (part.contentLocation == url) return &part;

    std::size_t slash = archive.htmlLocation.find_last_of("/\\");
    if (slash != std::string::npos) {
        std::string resolved = archive.htmlLocation.substr(0, slash + 1) + url;
        for (const MhtPart& part : archive.resources)
            if (part.contentLocation == resolved) return &part;
    }

    std::string name = LastSegment(url);
    // A URL ending in a separator has no file name and matches nothing.
    if (name.empty()) return nullptr;
    // The first resource in archive order wins when several share the name.
    for (const MhtPart& part : archive.resources)
        if (SameText(LastSegment(part.contentLocation), name)) return &part;
    return nullptr;
}

}  // namespace quilo

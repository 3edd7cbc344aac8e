// Checks of links before the shell opens them.
#include "support/LinkCheck.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "support/AsciiText.h"
#include "support/Punycode.h"
#include "support/VexUtils.h"

namespace quilo {

namespace {

// A Unicode space other than U+0020 (Zs), a line or paragraph separator
// (Zl, Zp) or a format character (Cf).
bool IsInvisible(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
        {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},   {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// The code point of a well-formed UTF-8 sequence at s[i] (its length in
// len), or nothing for a byte that starts none.
std::optional<char32_t> Utf8At(const std::string& s, std::size_t i, std::size_t& len) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) {
        len = 1;
        return lead;
    }
    std::size_t n;
    char32_t c, min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    len = n;
    return c;
}

// Whether the bytes hold an invisible character: every well-formed UTF-8
// sequence is judged by its code point, every other byte as a Windows-1252
// character (0xA0 is the no-break space there, 0xAD the soft hyphen).
bool HoldsInvisible(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        if (const std::optional<char32_t> c = Utf8At(s, i, len)) {
            if (IsInvisible(*c)) return true;
        } else {
            const unsigned char byte = static_cast<unsigned char>(s[i]);
            if (byte == 0xA0 || byte == 0xAD) return true;
        }
        i += len;
    }
    return false;
}

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string TrimmedBlanks(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsAsciiBlank(s[a])) ++a;
    while (b > a && IsAsciiBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Whether one of the header fields after the "?" of a mailto link asks for
// an attachment. The query is fully decoded already.
bool AsksForAttachment(const std::string& query) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        const std::string field = query.substr(start, end - start);
        const std::string name = LowerCase(TrimmedBlanks(field.substr(0, field.find('='))));
        if (name.rfind("attach", 0) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The script of a letter, for telling whether a host mixes scripts: 0 for
// what belongs to none (digits, hyphens, punctuation, combining marks), -1
// for a letter of no script listed here. Han, kana and Hangul count as one:
// Japanese and Korean names mix them as a matter of course.
int ScriptOf(char32_t c) {
    struct Range {
        char32_t first, last;
        int script;
    };
    enum { Latin = 1, Greek, Cyrillic, Armenian, Hebrew, Arabic, Thai, Georgian, Indic, Cjk };
    static constexpr Range kRanges[] = {
        {'0', '9', 0},           {'A', 'Z', Latin},         {'a', 'z', Latin},
        {0x80, 0xBF, 0},         {0xD7, 0xD7, 0},           {0xF7, 0xF7, 0},
        {0xC0, 0x24F, Latin},    {0x250, 0x2AF, Latin},     {0x2B0, 0x36F, 0},
        {0x370, 0x3FF, Greek},   {0x400, 0x52F, Cyrillic},  {0x530, 0x58F, Armenian},
        {0x590, 0x5FF, Hebrew},  {0x600, 0x6FF, Arabic},    {0x750, 0x77F, Arabic},
        {0x8A0, 0x8FF, Arabic},  {0x900, 0xDFF, Indic},     {0xE00, 0xE7F, Thai},
        {0x10A0, 0x10FF, Georgian}, {0x1100, 0x11FF, Cjk},  {0x1AB0, 0x1AFF, 0},
        {0x1C80, 0x1C8F, Cyrillic}, {0x1DC0, 0x1DFF, 0},    {0x1E00, 0x1EFF, Latin},
        {0x1F00, 0x1FFF, Greek}, {0x2000, 0x206F, 0},       {0x2C60, 0x2C7F, Latin},
        {0x2D00, 0x2D2F, Georgian}, {0x2DE0, 0x2DFF, Cyrillic}, {0x3000, 0x303F, 0},
        {0x3040, 0x31FF, Cjk},   {0x3400, 0x4DBF, Cjk},     {0x4E00, 0x9FFF, Cjk},
        {0xA640, 0xA69F, Cyrillic}, {0xA720, 0xA7FF, Latin}, {0xAB30, 0xAB6F, Latin},
        {0xAC00, 0xD7AF, Cjk},   {0xF900, 0xFAFF, Cjk},     {0xFB50, 0xFDFF, Arabic},
        {0xFE70, 0xFEFF, Arabic}, {0xFF10, 0xFF19, 0},      {0xFF21, 0xFF3A, Latin},
        {0xFF41, 0xFF5A, Latin}, {0xFF66, 0xFF9F, Cjk},     {0x20000, 0x3FFFF, Cjk},
    };
    if (c == '-' || c == '_') return 0;
    for (const Range& r : kRanges)
        if (c >= r.first && c <= r.last) return r.script;
    return -1;
}

// Lower case of the letters whose case IDNA folds in the hosts that reach
// here: ASCII, Latin-1, Greek and basic Cyrillic capitals.
char32_t LowerLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

bool IsLabelDot(char32_t c) { return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// The host in ASCII when it mixes scripts; nothing when it stays as it is.
std::optional<std::string> AsciiHostOf(const std::string& host) {
    std::u32string points;
    bool ascii = true;
    for (std::size_t i = 0; i < host.size();) {
        std::size_t len = 1;
        const std::optional<char32_t> c = Utf8At(host, i, len);
        if (!c) return std::nullopt;
        // A character no host may hold (one decoded from an escape): the
        // browser refuses such a link, and its ASCII form would read
        // otherwise than the link.
        if (*c <= 0x20 || *c == 0x7F ||
            (*c < 0x80 && std::string_view("#%/:<>?@[\\]^|").find(char(*c)) != std::string_view::npos))
            return std::nullopt;
        if (*c >= 0x80) ascii = false;
        points += *c;
        i += len;
    }
    if (ascii) return std::nullopt;
    std::set<int> scripts;
    for (char32_t c : points)
        if (!IsLabelDot(c) && ScriptOf(c) != 0) scripts.insert(ScriptOf(c));
    if (scripts.size() < 2 && !scripts.count(-1)) return std::nullopt;
    std::string out;
    std::u32string label;
    const auto flush = [&]() -> bool {
        bool labelAscii = true;
        for (char32_t c : label) labelAscii = labelAscii && c < 0x80;
        if (labelAscii) {
            for (char32_t c : label) out += char(c);
        } else {
            const std::optional<std::string> code = PunycodeEncode(label);
            if (!code) return false;
            out += "xn--" + *code;
        }
        label.clear();
        return true;
    };
    for (char32_t c : points) {
        if (IsLabelDot(c)) {
            if (!flush()) return std::nullopt;
            out += '.';
        } else {
            label += LowerLetter(c);
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

}  // namespace

std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int hi = s[i] == '%' && i + 2 < s.size() ? HexDigitValue(s[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigitValue(s[i + 2]) : -1;
        if (lo >= 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string FullyPercentDecoded(std::string s) {
    // Each round that changes the text makes it shorter, so this ends.
    for (std::string next = PercentDecoded(s); next != s; next = PercentDecoded(s)) s = std::move(next);
    return s;
}

bool IsLinkSafeToOpen(const std::string& url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    const std::string decoded = FullyPercentDecoded(url);
    if (HoldsInvisible(url) || HoldsInvisible(decoded)) return false;
    if (LowerCase(url).rfind("mailto:", 0) == 0) {
        const std::size_t q = decoded.find('?');
        if (q != std::string::npos && AsksForAttachment(decoded.substr(q + 1))) return false;
    }
    return true;
}

std::string LinkWithAsciiHost(const std::string& url) {
    const std::size_t slashes = url.find("//");
    const std::size_t colon = url.find(':');
    if (slashes == std::string::npos || colon == std::string::npos || slashes != colon + 1) return url;
    const std::size_t start = slashes + 2;
    std::size_t end = url.find_first_of("/?#\\", start);
    if (end == std::string::npos) end = url.size();
    const std::string authority = url.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    const std::size_t hostStart = at == std::string::npos ? 0 : at + 1;
    std::size_t hostEnd = authority.size();
    if (authority.compare(hostStart, 1, "[") != 0) {
        const std::size_t port = authority.rfind(':');
        if (port != std::string::npos && port >= hostStart) hostEnd = port;
    }
    const std::optional<std::string> ascii =
        AsciiHostOf(FullyPercentDecoded(authority.substr(hostStart, hostEnd - hostStart)));
    if (!ascii) return url;
    return url.substr(0, start) + authority.substr(0, hostStart) + *ascii + authority.substr(hostEnd) +
           url.substr(end);
}

}  // namespace quilo

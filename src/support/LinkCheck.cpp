// Checks of links before the shell opens them.
#include "support/LinkCheck.h"

#include "support/VexUtils.h"

namespace quilo {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes decoded; a malformed escape stays as it is.
std::string Unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Whether one of the header fields after the "?" of a mailto link asks for
// an attachment.
bool AsksForAttachment(const std::string& query) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        const std::string field = query.substr(start, end - start);
        const std::string name = LowerCase(Unescaped(field.substr(0, field.find('='))));
        if (name.rfind("attach", 0) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool IsLinkSafeToOpen(const std::string& url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    if (LowerCase(url).rfind("mailto:", 0) == 0) {
        const std::size_t q = url.find('?');
        if (q != std::string::npos && AsksForAttachment(url.substr(q + 1))) return false;
    }
    return true;
}

}  // namespace quilo

// Checks of links before the shell opens them.
#include "support/LinkCheck.h"

#include "support/AsciiText.h"
#include "support/VexUtils.h"

namespace quilo {

namespace {

// Whether one of the header fields after the "?" of a mailto link asks for
// an attachment.
bool AsksForAttachment(const std::string& query) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        const std::string field = query.substr(start, end - start);
        const std::string name = LowerCase(PercentDecoded(field.substr(0, field.find('='))));
        if (name.rfind("attach", 0) == 0) return true;
        start = end + 1;
    }
    return false;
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

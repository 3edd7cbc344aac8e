// Punycode (RFC 3492): the ASCII form of an internationalised host label,
// as browsers and resolvers write it after "xn--".
#pragma once

#include <optional>
#include <string>

namespace quilo {

// The Punycode encoding of a label given as code points: the label's ASCII
// characters, a "-" when there are any, then the others encoded. Nothing
// when a count overflows (a label far longer than any host allows).
std::optional<std::string> PunycodeEncode(const std::u32string& label);

}  // namespace quilo

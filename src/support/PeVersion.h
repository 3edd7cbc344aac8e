// The fixed file version of a Windows PE image (32 or 64 bit), read from the
// image's bytes.
#pragma once

#include <string>

namespace quilo {

// The fixed version of a Windows PE image, "a.b.c.d"; empty when it has none.
std::string PeFileVersion(const std::string& bytes);

}  // namespace quilo

// The maker's signature of an installer: a detached Ed25519 signature
// ("<installer>.sig", the 64 raw signature bytes) published beside each
// installer, checked against the maker's public key (32 raw bytes, written
// as 64 hexadecimal digits in the settings). A downloaded installer is run
// only when its signature checks out.
#pragma once

#include <cstddef>
#include <string>

namespace quilo {

inline constexpr std::size_t kInstallerSignatureSize = 64;
inline constexpr std::size_t kMakerKeySize = 32;

enum class SignatureCheck {
    Valid,
    NoKey,        // no key is configured: nothing can be trusted
    BadKey,       // the configured key is not 64 hexadecimal digits of a valid key
    NoSignature,  // the signature is missing or not 64 bytes long
    Mismatch,     // the signature is not the key's signature of these bytes
};

// The 32 key bytes of a hexadecimal key text (blanks around it ignored, either
// letter case); empty when the text is not exactly 64 hexadecimal digits.
std::string MakerKeyFromHex(const std::string& hex);

SignatureCheck CheckInstallerSignature(const std::string& keyHex, const std::string& installer,
                                       const std::string& signature);

}  // namespace quilo

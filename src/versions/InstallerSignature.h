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
    BadKey,       // the configured key is not 64 hexadecimal digits of a valid key: one that
                  // decodes to a point of the curve's prime-order subgroup, in its one
                  // canonical encoding (a small-order key would accept forged signatures)
    NoSignature,  // the signature is missing or not 64 bytes long
    Mismatch,     // the signature is not the key's signature of these bytes
};

// The 32 key bytes of a hexadecimal key text (blanks around it ignored, either
// letter case); empty when the text is not exactly 64 hexadecimal digits.
std::string MakerKeyFromHex(const std::string& hex);

// The configured key on its own: NoKey, BadKey or Valid. Checked before
// anything is downloaded.
SignatureCheck CheckMakerKey(const std::string& keyHex);

// Refuses, besides what does not verify, a signature whose R is a point of
// small order (such a signature proves nothing about who made it).
SignatureCheck CheckInstallerSignature(const std::string& keyHex, const std::string& installer,
                                       const std::string& signature);

}  // namespace quilo

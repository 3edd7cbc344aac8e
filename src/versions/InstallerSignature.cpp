// Ed25519 verification of installers with OpenSSL's EVP interface.
#include "versions/InstallerSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace quilo {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
}  // namespace

std::string MakerKeyFromHex(const std::string& hex) {
    std::size_t b = hex.find_first_not_of(" \t\r\n");
    std::size_t e = hex.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const std::string t = hex.substr(b, e - b + 1);
    if (t.size() != 2 * kMakerKeySize) return {};
    std::string out(kMakerKeySize, '\0');
    for (std::size_t i = 0; i < kMakerKeySize; ++i) {
        const int hi = HexDigit(t[2 * i]);
        const int lo = HexDigit(t[2 * i + 1]);
        if (hi < 0 || lo < 0) return {};
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

SignatureCheck CheckInstallerSignature(const std::string& keyHex, const std::string& installer,
                                       const std::string& signature) {
    if (keyHex.find_first_not_of(" \t\r\n") == std::string::npos) return SignatureCheck::NoKey;
    const std::string raw = MakerKeyFromHex(keyHex);
    if (raw.empty()) return SignatureCheck::BadKey;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    if (!key) return SignatureCheck::BadKey;
    if (signature.size() != kInstallerSignatureSize) return SignatureCheck::NoSignature;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return SignatureCheck::Mismatch;
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(),
                                    reinterpret_cast<const unsigned char*>(installer.data()),
                                    installer.size());
    return ok == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

}  // namespace quilo

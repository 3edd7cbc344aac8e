// Ed25519 verification of installers with OpenSSL's EVP interface. The
// program does not link OpenSSL: its crypto library is loaded through the
// platform when the first signature is checked (it is usually in memory by
// then, brought by the transport's libcurl).
#include "versions/InstallerSignature.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/Platform.h"
#include "support/AsciiText.h"
#include "versions/EdwardsPoint.h"

namespace quilo {

namespace {

// The EVP functions used below, from the loaded library.
struct Evp {
    bool loaded = false;
    decltype(EVP_PKEY_new_raw_public_key)* PKEY_new_raw_public_key = nullptr;
    decltype(EVP_PKEY_free)* PKEY_free = nullptr;
    decltype(EVP_MD_CTX_new)* MD_CTX_new = nullptr;
    decltype(EVP_MD_CTX_free)* MD_CTX_free = nullptr;
    decltype(EVP_DigestVerifyInit)* DigestVerifyInit = nullptr;
    decltype(EVP_DigestVerify)* DigestVerify = nullptr;

    Evp() {
        void* lib = ThePlatform().LoadSharedLibrary(QUILO_LIBCRYPTO_NAME);
        // The && chain stops at the first symbol that cannot be resolved, so the pointers after it
        // stay null; only a true loaded means all six can be called.
        loaded = lib && ResolveSymbol(lib, "EVP_PKEY_new_raw_public_key", PKEY_new_raw_public_key) &&
                 ResolveSymbol(lib, "EVP_PKEY_free", PKEY_free) &&
                 ResolveSymbol(lib, "EVP_MD_CTX_new", MD_CTX_new) &&
                 ResolveSymbol(lib, "EVP_MD_CTX_free", MD_CTX_free) &&
                 ResolveSymbol(lib, "EVP_DigestVerifyInit", DigestVerifyInit) &&
                 ResolveSymbol(lib, "EVP_DigestVerify", DigestVerify);
    }
};

// A function-local static, so the library is loaded and its symbols resolved once, on the first
// call, and every later call gets the same table.
const Evp& Crypto() {
    static const Evp evp;
    return evp;
}

// Deleters for unique_ptr that go through Crypto(); they are only reached after loaded has been
// checked, so the free functions are resolved.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { Crypto().PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { Crypto().MD_CTX_free(c); }
};
}  // namespace

std::string MakerKeyFromHex(const std::string& hex) {
    // Only spaces, tabs, CR and LF around the digits are trimmed; when b is npos the text is all
    // blanks, and e is then never used.
    std::size_t b = hex.find_first_not_of(" \t\r\n");
    std::size_t e = hex.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const std::string t = hex.substr(b, e - b + 1);
    // Exactly 64 digits are needed: 63 or 65 give an empty result.
    if (t.size() != 2 * kMakerKeySize) return {};
    std::string out(kMakerKeySize, '\0');
    for (std::size_t i = 0; i < kMakerKeySize; ++i) {
        const int hi = HexDigitValue(t[2 * i]);
        const int lo = HexDigitValue(t[2 * i + 1]);
        if (hi < 0 || lo < 0) return {};
        // Two digits make one byte: "7f" gives 7 * 16 + 15 = 127.
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

SignatureCheck CheckMakerKey(const std::string& keyHex) {
    // An all-blank text is NoKey, kept apart from a malformed one, which falls through to BadKey
    // below.
    if (keyHex.find_first_not_of(" \t\r\n") == std::string::npos) return SignatureCheck::NoKey;
    const std::string raw = MakerKeyFromHex(keyHex);
    if (raw.empty() || !IsPrimeOrderPoint(raw)) return SignatureCheck::BadKey;
    return SignatureCheck::Valid;
}

SignatureCheck CheckInstallerSignature(const std::string& keyHex, const std::string& installer,
                                       const std::string& signature) {
    const SignatureCheck keyCheck = CheckMakerKey(keyHex);
    if (keyCheck != SignatureCheck::Valid) return keyCheck;
    // CheckMakerKey has already shown that this decodes to 32 bytes.
    const std::string raw = MakerKeyFromHex(keyHex);
    // Without the crypto library no signature can be checked: the installer
    // is refused as if its signature did not match.
    const Evp& evp = Crypto();
    if (!evp.loaded) return SignatureCheck::Mismatch;
    std::unique_ptr<EVP_PKEY, KeyFree> key(evp.PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    // A key OpenSSL will not build is reported like a malformed one.
    if (!key) return SignatureCheck::BadKey;
    // The length is checked only after the key, so key problems are reported first.
    if (signature.size() != kInstallerSignatureSize) return SignatureCheck::NoSignature;
    // The first 32 bytes of an Ed25519 signature encode its point R.
    if (IsSmallOrderPoint(std::string_view(signature).substr(0, 32))) return SignatureCheck::Mismatch;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(evp.MD_CTX_new());
    // Ed25519 takes no digest, so the type is null and the installer is checked in one
    // DigestVerify call; both calls report success as 1.
    if (!ctx || evp.DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return SignatureCheck::Mismatch;
    const int ok = evp.DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(),
                                    reinterpret_cast<const unsigned char*>(installer.data()),
                                    installer.size());
    // Anything other than 1, whether a plain failure or an error, counts as Mismatch.
    return ok == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

}  // namespace quilo

// Ed25519 through OpenSSL's EVP interface.
#include "Signing.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "PublishFormats.h"

namespace quilo::publish {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Takes the earliest queued OpenSSL error code, then clears the whole queue so a later message
// cannot report a stale entry; an empty queue gives "no detail" instead of an empty string.
std::string OpenSslError() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "no detail";
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return buf;
}

// Makes a read-only memory BIO over the string's own bytes, so the string must outlive the
// returned BIO.
Bio ReadBio(const std::string& text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

// Copies whatever has been written into a memory BIO; BIO_get_mem_data returns the byte count and
// points data at the buffer, which the BIO still owns.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// PEM parsing accepts any key type, so this rejects RSA, EC and other keys; "what" only names the
// key in the message.
void RequireEd25519(const EVP_PKEY* key, const char* what) {
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519)
        throw PublishError(std::string("the ") + what + " is not an Ed25519 key");
}

// Parses a PEM private key, throws with OpenSSL's detail when parsing fails, then requires
// Ed25519; the owning wrappers free the BIO and the key on every throw.
PKey LoadPrivate(const std::string& pem) {
    Bio bio = ReadBio(pem);
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key) throw PublishError("the private key is not a PEM private key (" + OpenSslError() + ")");
    RequireEd25519(key.get(), "private key");
    return key;
}

PKey LoadPublic(const std::string& pem) {
    Bio bio = ReadBio(pem);
    PKey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key) throw PublishError("the public key is not a PEM public key (" + OpenSslError() + ")");
    RequireEd25519(key.get(), "public key");
    return key;
}

// PEM_write_bio_PUBKEY writes only the public half, so this also works on a key loaded from a
// private PEM, which is how PublicPemOf and GenerateKeyPair use it.
std::string PublicPem(EVP_PKEY* key) {
    Bio out(BIO_new(BIO_s_mem()), BIO_free);
    if (!PEM_write_bio_PUBKEY(out.get(), key)) throw PublishError("cannot write the public key: " + OpenSslError());
    return BioText(out.get());
}

}  // namespace

// The private key is written with no cipher, so the PEM is unencrypted; both halves come from the
// one generated key.
KeyPair GenerateKeyPair() {
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    if (!key) throw PublishError("cannot make an Ed25519 key: " + OpenSslError());
    Bio priv(BIO_new(BIO_s_mem()), BIO_free);
    if (!PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        throw PublishError("cannot write the private key: " + OpenSslError());
    return KeyPair{BioText(priv.get()), PublicPem(key.get())};
}

std::string PublicPemOf(const std::string& privatePem) { return PublicPem(LoadPrivate(privatePem).get()); }

// n goes in as the buffer size and comes back as the length OpenSSL wrote; any length other than
// 32 is treated as a failure.
std::string RawPublicKey(const std::string& publicPem) {
    PKey key = LoadPublic(publicPem);
    std::string raw(kPublicKeySize, '\0');
    std::size_t n = raw.size();
    if (!EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &n) ||
        n != kPublicKeySize)
        throw PublishError("cannot read the public key's bytes: " + OpenSslError());
    return raw;
}

// Ed25519 signs in one shot: the init takes no digest, and EVP_DigestSign gets the whole data in a
// single call with no update steps; n must come back as exactly 64.
std::string Sign(const std::string& privatePem, const std::string& data) {
    PKey key = LoadPrivate(privatePem);
    MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string sig(kSignatureSize, '\0');
    std::size_t n = sig.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        n != kSignatureSize)
        throw PublishError("signing failed: " + OpenSslError());
    return sig;
}

// A signature of the wrong length returns false before the key is even parsed; a bad key or a
// failed setup throws, while a signature that does not match only returns false.
bool Verify(const std::string& publicPem, const std::string& data, const std::string& signature) {
    if (signature.size() != kSignatureSize) return false;
    PKey key = LoadPublic(publicPem);
    MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw PublishError("cannot start checking the signature: " + OpenSslError());
    int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                              reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // A failed check leaves entries in the error queue; clearing them keeps a later OpenSslError
    // from reporting this mismatch.
    ERR_clear_error();
    return rc == 1;
}

// Two lower-case digits per byte, high nibble first: byte 0xA5 gives "a5", and an empty input
// gives an empty string.
std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace quilo::publish

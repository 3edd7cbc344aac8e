// Ed25519 keys and detached signatures of installers (OpenSSL EVP). The
// maker signs each installer; the launcher runs a downloaded installer only
// when its signature checks out against the maker's public key.
//
// Files: the private key is PKCS#8 PEM ("BEGIN PRIVATE KEY"), the public key
// SubjectPublicKeyInfo PEM ("BEGIN PUBLIC KEY"); a signature file
// "<installer>.sig" holds the 64 raw bytes of the Ed25519 signature of the
// installer's bytes, nothing else.
#pragma once

#include <string>

namespace quilo::publish {

inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kPublicKeySize = 32;

struct KeyPair {
    std::string privatePem;
    std::string publicPem;
};

KeyPair GenerateKeyPair();
// The public key PEM that belongs to a private key PEM.
std::string PublicPemOf(const std::string& privatePem);
// The 32 raw bytes of an Ed25519 public key PEM.
std::string RawPublicKey(const std::string& publicPem);
// The 64-byte Ed25519 signature of the data.
std::string Sign(const std::string& privatePem, const std::string& data);
// True when the signature (64 bytes) is the key's signature of the data.
bool Verify(const std::string& publicPem, const std::string& data, const std::string& signature);

std::string HexOf(const std::string& bytes);

}  // namespace quilo::publish

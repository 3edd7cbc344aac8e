// Checks of encoded points of the Ed25519 curve that the signature library
// does not make: whether a public key is a point of the curve's main
// (prime-order) subgroup in its one canonical encoding, and whether a point
// has small order. A key or a signature's R of small order lets one
// signature fit every file, so such keys and signatures are refused before
// the library checks anything.
#pragma once

#include <string_view>

namespace quilo {

// True when the 32 bytes are the canonical encoding of a point of order L,
// the large prime order of the base point: the only keys a signer can hold.
// False for other lengths, encodings of values at or above the field prime,
// "negative zero" x, bytes that name no point, points of small order and
// points with a small-order part.
bool IsPrimeOrderPoint(std::string_view encoded);

// True when the 32 bytes, read the lenient way a verifier may read them
// (y taken modulo the field prime), name a point whose order divides 8.
bool IsSmallOrderPoint(std::string_view encoded);

}  // namespace quilo

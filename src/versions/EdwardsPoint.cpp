// Arithmetic on the twisted Edwards curve -x^2 + y^2 = 1 + d x^2 y^2 over
// the field of p = 2^255 - 19, just enough to decode a point and multiply it
// by a scalar. Nothing secret passes through it (public keys and the R half
// of published signatures), so it is written plainly rather than in
// constant time; one check takes a few hundred point additions.
#include "versions/EdwardsPoint.h"

#include <array>
#include <cstdint>

namespace quilo {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;
using Bytes = std::array<unsigned char, 32>;

constexpr u64 kMask = (u64(1) << 51) - 1;

// A field element in five limbs of 51 bits (radix 2^51); limbs may exceed
// 51 bits a little between operations.
struct Fe {
    std::array<u64, 5> v{};
};

Fe Small(u64 n) {
    Fe f;
    f.v[0] = n;
    return f;
}

void Carry(Fe& h) {
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 5; ++i) {
            const u64 c = h.v[i] >> 51;
            h.v[i] &= kMask;
            if (i < 4)
                h.v[i + 1] += c;
            else
                h.v[0] += 19 * c;
        }
}

Fe Add(const Fe& a, const Fe& b) {
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + b.v[i];
    Carry(r);
    return r;
}

// a - b, computed as a + 4p - b so no limb goes below zero.
Fe Sub(const Fe& a, const Fe& b) {
    Fe r;
    r.v[0] = a.v[0] + 4 * (kMask - 18) - b.v[0];
    for (int i = 1; i < 5; ++i) r.v[i] = a.v[i] + 4 * kMask - b.v[i];
    Carry(r);
    return r;
}

Fe Mul(const Fe& a, const Fe& b) {
    // 2^255 = 19 (mod p): the products above limb 4 fold back times 19.
    std::array<u128, 5> t{};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const u128 prod = static_cast<u128>(a.v[i]) * b.v[j];
            if (i + j < 5)
                t[i + j] += prod;
            else
                t[i + j - 5] += 19 * prod;
        }
    Fe r;
    u128 carry = 0;
    for (int i = 0; i < 5; ++i) {
        t[i] += carry;
        r.v[i] = static_cast<u64>(t[i]) & kMask;
        carry = t[i] >> 51;
    }
    r.v[0] += static_cast<u64>(carry) * 19;  // carry < 2^64 / 19 for carried inputs
    Carry(r);
    return r;
}

// The element's canonical 32 bytes (value below p, little-endian).
Bytes ToBytes(Fe h) {
    Carry(h);
    // h < 2^255 now; h >= p exactly when h + 19 reaches 2^255.
    u64 q = (h.v[0] + 19) >> 51;
    for (int i = 1; i < 5; ++i) q = (h.v[i] + q) >> 51;
    h.v[0] += 19 * q;
    for (int i = 0; i < 4; ++i) {
        h.v[i + 1] += h.v[i] >> 51;
        h.v[i] &= kMask;
    }
    h.v[4] &= kMask;
    Bytes out{};
    for (int bit = 0; bit < 255; ++bit)
        if ((h.v[bit / 51] >> (bit % 51)) & 1) out[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    return out;
}

// The low 255 bits of 32 little-endian bytes (not reduced below p).
Fe FromBytes(const Bytes& s) {
    Fe h;
    for (int bit = 0; bit < 255; ++bit)
        if ((s[bit / 8] >> (bit % 8)) & 1) h.v[bit / 51] |= u64(1) << (bit % 51);
    Carry(h);
    return h;
}

bool Equal(const Fe& a, const Fe& b) { return ToBytes(a) == ToBytes(b); }
bool IsZero(const Fe& a) { return ToBytes(a) == Bytes{}; }
bool IsOdd(const Fe& a) { return ToBytes(a)[0] & 1; }

// a^e for an exponent given as 32 little-endian bytes.
Fe Pow(const Fe& a, const Bytes& e) {
    Fe r = Small(1);
    for (int bit = 255; bit >= 0; --bit) {
        r = Mul(r, r);
        if ((e[bit / 8] >> (bit % 8)) & 1) r = Mul(r, a);
    }
    return r;
}

// 2^255 - 19 - k as little-endian bytes, for the exponents below.
Bytes TopMinus(unsigned char low, unsigned char high) {
    Bytes b;
    b.fill(0xff);
    b[0] = low;
    b[31] = high;
    return b;
}

const Bytes kPMinus2 = TopMinus(0xeb, 0x7f);          // p - 2: inversion
const Bytes kPMinus5Over8 = TopMinus(0xfd, 0x0f);     // (p - 5) / 8: square roots
const Bytes kPMinus1Over4 = TopMinus(0xfb, 0x1f);     // (p - 1) / 4: the root of -1
// L = 2^252 + 27742317777372353535851937790883648493, the base point's order.
const Bytes kOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
const Bytes kEight = {8};

Fe Invert(const Fe& a) { return Pow(a, kPMinus2); }

struct Constants {
    Fe d;       // -121665 / 121666
    Fe d2;      // 2d
    Fe sqrtM1;  // a square root of -1
    Constants() {
        d = Sub(Small(0), Mul(Small(121665), Invert(Small(121666))));
        d2 = Add(d, d);
        sqrtM1 = Pow(Small(2), kPMinus1Over4);
    }
};

const Constants& C() {
    static const Constants c;
    return c;
}

// A point in extended coordinates: x = X/Z, y = Y/Z, x y = T/Z.
struct Point {
    Fe X, Y, Z, T;
};

Point Identity() { return {Small(0), Small(1), Small(1), Small(0)}; }

// The unified addition, complete on this curve (d is not a square), so it
// also doubles.
Point AddPoints(const Point& p, const Point& q) {
    const Fe a = Mul(Sub(p.Y, p.X), Sub(q.Y, q.X));
    const Fe b = Mul(Add(p.Y, p.X), Add(q.Y, q.X));
    const Fe c = Mul(Mul(p.T, C().d2), q.T);
    const Fe zz = Mul(p.Z, q.Z);
    const Fe d = Add(zz, zz);
    const Fe e = Sub(b, a), f = Sub(d, c), g = Add(d, c), h = Add(b, a);
    return {Mul(e, f), Mul(g, h), Mul(f, g), Mul(e, h)};
}

Point Multiply(const Point& p, const Bytes& k) {
    Point r = Identity();
    for (int bit = 255; bit >= 0; --bit) {
        r = AddPoints(r, r);
        if ((k[bit / 8] >> (bit % 8)) & 1) r = AddPoints(r, p);
    }
    return r;
}

bool IsIdentity(const Point& p) { return IsZero(p.X) && Equal(p.Y, p.Z); }

// Decodes 32 bytes: y from the low 255 bits, x recovered from the curve
// equation with the sign the top bit gives. Strict decoding refuses y at or
// above p and a sign bit set on x = 0, so each point has one encoding.
bool Decode(std::string_view encoded, bool strict, Point& out) {
    if (encoded.size() != 32) return false;
    Bytes s;
    for (std::size_t i = 0; i < 32; ++i) s[i] = static_cast<unsigned char>(encoded[i]);
    const bool negative = s[31] >> 7;
    Bytes yBytes = s;
    yBytes[31] &= 0x7f;
    const Fe y = FromBytes(yBytes);
    if (strict && ToBytes(y) != yBytes) return false;
    const Fe yy = Mul(y, y);
    const Fe u = Sub(yy, Small(1));
    const Fe v = Add(Mul(C().d, yy), Small(1));
    // x = u v^3 (u v^7)^((p-5)/8), then fixed up by the root of -1.
    const Fe v3 = Mul(Mul(v, v), v);
    const Fe v7 = Mul(Mul(v3, v3), v);
    Fe x = Mul(Mul(u, v3), Pow(Mul(u, v7), kPMinus5Over8));
    const Fe vxx = Mul(v, Mul(x, x));
    if (!Equal(vxx, u)) {
        if (!Equal(vxx, Sub(Small(0), u))) return false;
        x = Mul(x, C().sqrtM1);
    }
    if (IsZero(x) && negative && strict) return false;
    if (IsOdd(x) != negative) x = Sub(Small(0), x);
    out = {x, y, Small(1), Mul(x, y)};
    return true;
}

}  // namespace

bool IsPrimeOrderPoint(std::string_view encoded) {
    Point p;
    if (!Decode(encoded, true, p)) return false;
    // Of the points L kills, only the identity has small order.
    return !IsIdentity(p) && IsIdentity(Multiply(p, kOrder));
}

bool IsSmallOrderPoint(std::string_view encoded) {
    Point p;
    return Decode(encoded, false, p) && IsIdentity(Multiply(p, kEight));
}

}  // namespace quilo

// The point checks behind the maker key and signature checks, against
// encodings worked out independently: the eight points of small order, a
// key with a small-order part, encodings that are not canonical, bytes that
// name no point, and a real key.
#include <gtest/gtest.h>

#include <string>

#include "versions/EdwardsPoint.h"

namespace quilo {
namespace {

std::string Raw(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The public key of the secret seed 00 01 02 ... 1f.
const char* const kRealKey = "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8";

TEST(EdwardsPointTest, TellsPrimeOrderKeysFromDegenerateOnes) {
    struct Case {
        const char* what;
        const char* hex;
        bool primeOrder;
        bool smallOrder;
    } cases[] = {
        {"a real key", kRealKey, true, false},
        // The eight points of small order, each in its canonical encoding.
        {"identity", "0100000000000000000000000000000000000000000000000000000000000000", false, true},
        {"order 2", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, true},
        {"order 4, x positive", "0000000000000000000000000000000000000000000000000000000000000000", false, true},
        {"order 4, x negative", "0000000000000000000000000000000000000000000000000000000000000080", false, true},
        {"order 8 (a)", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", false, true},
        {"order 8 (b)", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa", false, true},
        {"order 8 (c)", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", false, true},
        {"order 8 (d)", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85", false, true},
        // The real key plus the point of order 2: on the curve, outside the
        // prime-order subgroup, not of small order either.
        {"mixed order", "ea5ef8400c31ef41e28f22e718b43f66981b29cf645af2a0e223799bedaace47", false, false},
        // y written as p + k: the same points as y = k, never a valid key.
        {"y = p (order 4)", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, true},
        {"y = p + 1 (identity)", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, true},
        {"y = p + 3", "f0ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, false},
        // x = 0 with the sign bit set.
        {"negative identity", "0100000000000000000000000000000000000000000000000000000000000080", false, true},
        {"negative order 2", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false, true},
        {"no point (y = 2)", "0200000000000000000000000000000000000000000000000000000000000000", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsPrimeOrderPoint(Raw(c.hex)), c.primeOrder);
        EXPECT_EQ(IsSmallOrderPoint(Raw(c.hex)), c.smallOrder);
    }
    EXPECT_FALSE(IsPrimeOrderPoint(Raw(kRealKey).substr(1))) << "31 bytes";
    EXPECT_FALSE(IsSmallOrderPoint(""));
}

}  // namespace
}  // namespace quilo

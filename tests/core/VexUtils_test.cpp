// Texts, numbers, versions, scrambling, the pseudo-random letters and Format.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "TestPlatform.h"
#include "support/VexUtils.h"

namespace quilo {
namespace {

// Fixture for tests whose results depend on platform settings such as thousandsSeparator.
class VexTextTest : public ::testing::Test {
protected:
    test::TestPlatform platform;
};

// Only A-Z change. Bytes above 0x7F and the punctuation beside the letter ranges, such as '@' and
// '[', keep their values, and SameText compares them the same way.
TEST(VexText, CaseHandlingTouchesAsciiLettersOnly) {
    EXPECT_EQ(LowerCase("C:\\Program Files\\QV\\Quilo.EXE"), "c:\\program files\\qv\\quilo.exe");
    EXPECT_EQ(LowerCase("\xC4\xD6-Z@["), "\xC4\xD6-z@[");
    EXPECT_TRUE(SameText("QvMenu.Exe", "qvmenu.exe"));
    EXPECT_FALSE(SameText("qvmenu.exe", "qvmenu.ex"));
    EXPECT_FALSE(SameText("\xC4", "\xE4"));
    EXPECT_FALSE(SameText("@", "`"));  // differ by the case bit but are no letters
}

// SplitOff returns the text before the first occurrence of the separator and leaves the rest in s,
// removing a multi-character separator whole. Without the separator it returns everything and
// empties s.
TEST(VexText, SplitOffTakesTextBeforeTheSeparator) {
    std::string s = "name=value=more";
    EXPECT_EQ(SplitOff(s, "="), "name");
    EXPECT_EQ(s, "value=more");

    s = "key::rest";
    EXPECT_EQ(SplitOff(s, "::"), "key");
    EXPECT_EQ(s, "rest");

    s = "no separator";
    EXPECT_EQ(SplitOff(s, ","), "no separator");
    EXPECT_EQ(s, "");

    s = "trailing,";
    EXPECT_EQ(SplitOff(s, ","), "trailing");
    EXPECT_EQ(s, "");
}

// TakeNumber reads the integer before the first of any delimiter characters and leaves what
// follows in s. Surrounding blanks are skipped, and with no delimiter the whole text is consumed.
TEST_F(VexTextTest, TakeNumberReadsUpToTheFirstDelimiter) {
    std::string s = "800x600";
    EXPECT_EQ(TakeNumber(s, "x"), 800);
    EXPECT_EQ(s, "600");

    s = "12/31/2009";
    EXPECT_EQ(TakeNumber(s, "/-"), 12);
    EXPECT_EQ(s, "31/2009");

    s = "7-8/9";  // whichever delimiter comes first
    EXPECT_EQ(TakeNumber(s, "/-"), 7);
    EXPECT_EQ(s, "8/9");

    s = " 640 ";
    EXPECT_EQ(TakeNumber(s, "x"), 640);
    EXPECT_EQ(s, "");
}

// TextBefore cuts at the first occurrence and TextAfterLast at the last; without the character
// both give the whole text.
TEST(VexText, TextBeforeAndAfterLast) {
    EXPECT_EQ(TextBefore("a.b.c", '.'), "a");
    EXPECT_EQ(TextBefore("abc", '.'), "abc");
    EXPECT_EQ(TextBefore(".abc", '.'), "");
    EXPECT_EQ(TextAfterLast("a/b/c", '/'), "c");
    EXPECT_EQ(TextAfterLast("abc", '/'), "abc");
    EXPECT_EQ(TextAfterLast("a/b/", '/'), "");
}

// One QuotedField case: the text, the separator, the field number counted from 1, and the expected
// field.
struct FieldCase {
    std::string text;
    char sep;
    int n;
    std::string expected;
};

class QuotedFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(QuotedFieldTest, PicksTheField) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(QuotedField(c.text, c.sep, c.n), c.expected) << c.text << " #" << c.n;
}

// A quoted field keeps the separators inside it and loses its quotes. Empty fields between or
// after separators give "", as does a pair of quotes with nothing inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedFieldTest,
    ::testing::Values(FieldCase{"", ',', 1, ""},
                      FieldCase{R"(a,"b,c",d)", ',', 1, "a"},
                      FieldCase{R"(a,"b,c",d)", ',', 2, "b,c"},
                      FieldCase{R"(a,"b,c",d)", ',', 3, "d"},
                      // Past the end the last field reached counts.
                      FieldCase{R"(a,"b,c",d)", ',', 5, "d"},
                      FieldCase{",x", ',', 1, ""},
                      FieldCase{"a,,c", ',', 2, ""},
                      FieldCase{"a,b,", ',', 3, ""},
                      FieldCase{R"("quoted first";second)", ';', 1, "quoted first"},
                      FieldCase{R"(x|"")", '|', 2, ""},
                      FieldCase{"one field", ' ', 2, "field"}));

// The expected value is held as int32_t so that the wrapped results can be written exactly.
struct IntCase {
    std::string text;
    std::int32_t expected;
};

class LenientIntTest : public VexTextTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(LenientIntTest, ReadsTheFirstNumber) {
    EXPECT_EQ(LenientInt(GetParam().text), GetParam().expected) << GetParam().text;
}

// LenientInt skips to the first digit, taking '-' only directly before a digit, and skips commas
// within the number; "v2.5" stops at the dot and gives 2. In the wrap cases, 4294967297 is 2^32+1,
// so its low 31 bits give 1; 2147483649 is 2^31+1, so negated it gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LenientIntTest,
    ::testing::Values(IntCase{"200", 200}, IntCase{"  -12", -12}, IntCase{"x=1,234", 1234},
                      IntCase{"12ab34", 12}, IntCase{"", 0}, IntCase{"abc", 0}, IntCase{"-", 0},
                      IntCase{"-x5", 0}, IntCase{"v2.5", 2}, IntCase{",,7", 7},
                      // Only the low 31 bits of the value count.
                      IntCase{"2147483648", 0}, IntCase{"2147483647", 2147483647},
                      IntCase{"4294967297", 1}, IntCase{"-2147483649", -1},
                      IntCase{"999999999999999999", std::int32_t(999999999999999999LL & 0x7FFFFFFF)}));

// With '.' as separator the dots are skipped inside the number, and a comma now ends it.
TEST_F(VexTextTest, LenientIntUsesTheLocaleThousandsSeparator) {
    platform.thousandsSeparator = '.';
    EXPECT_EQ(LenientInt("1.234.567"), 1234567);
    EXPECT_EQ(LenientInt("1,234"), 1);
}

// A separator that is no blank (a no-break space, or none at all) leaves
// blanks before a number what they are: text to skip.
TEST_F(VexTextTest, LenientIntWithANoBreakSpaceOrNoSeparator) {
    // Each separator value is tried in turn; the sign and leading blanks read the same under both.
    for (char separator : {'\xA0', '\0'}) {
        platform.thousandsSeparator = separator;
        EXPECT_EQ(LenientInt("  -12"), -12);
    }
    // The same 0xA0 byte is skipped inside a number by LenientInt and inserted between groups by
    // Format.
    platform.thousandsSeparator = '\xA0';
    EXPECT_EQ(LenientInt("1\xA0" "234"), 1234);
    EXPECT_EQ(Format("%.0n", {1234567.0}), "1\xA0" "234\xA0" "567");
    // With no separator, a blank ends the number and Format inserts no grouping.
    platform.thousandsSeparator = '\0';
    EXPECT_EQ(LenientInt("1 234"), 1);
    EXPECT_EQ(Format("%.0n", {1234567.0}), "1234567");
}

// Nineteen digits throw even when commas divide them, while the eighteen-digit case in the table
// above reads without error.
TEST_F(VexTextTest, LenientIntRejectsMoreThanEighteenDigits) {
    EXPECT_THROW(LenientInt("1234567890123456789"), OverflowError);
    EXPECT_THROW(LenientInt("-1,000,000,000,000,000,000"), OverflowError);
}

struct DateCase {
    std::string text;
    int expected;
};

class ParseMDYDateTest : public VexTextTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ParseMDYDateTest, GivesTheDayNumberOrZero) {
    EXPECT_EQ(ParseMDYDate(GetParam().text), GetParam().expected) << GetParam().text;
}

// A two-digit year such as "09" reads as 2009, and 01/01/1900 gives 2 because day 0 is 30 Dec
// 1899. Short texts, impossible dates (29 Feb outside a leap year), month 13 or 0, and year 0 all
// give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMDYDateTest,
    ::testing::Values(DateCase{"12/31/2009", 40178}, DateCase{"12/31/09", 40178},
                      DateCase{"01/01/1900", 2}, DateCase{"02/29/2008", 39507},
                      DateCase{"1/2/09", 0},  // seven characters or fewer
                      DateCase{"02/30/2009", 0}, DateCase{"02/29/2009", 0},
                      DateCase{"13/01/2009", 0}, DateCase{"00/10/2009", 0},
                      DateCase{"12/31/0000", 0}, DateCase{"no date at all", 0}));

TEST_F(VexTextTest, DayNumbersMatchTheCalendar) {
    // The table above relies on these; 40178 is 31 Dec 2009 counted from 30 Dec 1899.
    EXPECT_EQ(DayNumber(2009, 12, 31), 40178);
    EXPECT_EQ(DayNumber(1899, 12, 30), 0);
}

struct HexCase {
    std::string text;
    int n;
    std::uint32_t expected;
};

class HexToCardTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToCardTest, ReadsUpToNHexDigits) {
    EXPECT_EQ(HexToCard(GetParam().text, GetParam().n), GetParam().expected) << GetParam().text;
}

// HexToCard reads at most n characters, in either case, and stops at the first that is not a hex
// digit, returning the value so far. So "00FF" with n=2 is 0, "1G" is 1 and a leading blank gives
// 0; "1?" is 1*16+8 = 0x18.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexToCardTest,
    ::testing::Values(HexCase{"00ff", 4, 255}, HexCase{"00FF", 2, 0}, HexCase{"1G", 2, 1},
                      HexCase{"ab", 8, 0xAB}, HexCase{"ffffffff", 8, 0xFFFFFFFF},
                      HexCase{"", 4, 0}, HexCase{"7", 0, 0}, HexCase{" 1", 2, 0},
                      // The characters between '9' and 'A' read as 3..9.
                      HexCase{":", 1, 3}, HexCase{"@", 1, 9}, HexCase{"1?", 2, 0x18}));

// The exception must be an AssertionError with exactly this message; FAIL runs only if nothing is
// thrown.
TEST(VexText, HexToCardRefusesMoreThanEightDigits) {
    try {
        HexToCard("123456789", 9);
        FAIL() << "no exception";
    } catch (const AssertionError& e) {
        EXPECT_STREQ(e.what(), "HexToCard cannot use length greater than 8");
    }
}

// Bits are numbered from 1 at the least significant end and listed in ascending order with commas,
// so bit 31 appears as 32.
TEST(VexText, BitsToListNamesTheSetBitsFromOne) {
    EXPECT_EQ(BitsToList(0), "");
    EXPECT_EQ(BitsToList(0b101), "1,3");
    EXPECT_EQ(BitsToList(0x80000001u), "1,32");
    EXPECT_EQ(BitsToList(0x70), "5,6,7");
}

// Every part but the last is folded in as value*32+part; the result is then multiplied by 32768
// and the last part added. So "1.2" is 1*32768+2 and a lone "7" is 7. While parts stay within
// their field widths, the numbers sort like versions.
TEST(VexText, VersionNumberPacksTheParts) {
    EXPECT_EQ(VersionNumber("3.55.1.22"), ((3 * 32 + 55) * 32 + 1) * 32768 + 22);
    EXPECT_EQ(VersionNumber("v1.2"), VersionNumber("1.2"));
    EXPECT_EQ(VersionNumber("1.2"), 1 * 32768 + 2);
    EXPECT_EQ(VersionNumber(""), 0);
    EXPECT_EQ(VersionNumber("7"), 7);
    EXPECT_GT(VersionNumber("1.10.0.0"), VersionNumber("1.9.0.0"));
    EXPECT_GT(VersionNumber("3.56.0.4"), VersionNumber("3.55.31.9"));
}

TEST(VexText, VersionNumberWrapsProductsAndRefusesOverflowingSums) {
    // 65536 * 32768 wraps to the lowest 32-bit value.
    EXPECT_EQ(VersionNumber("65536.0"), std::numeric_limits<std::int32_t>::min());
    // 65535*32768+32767 is exactly 2147483647, so one more in the last part overflows the sum and
    // throws; a lone part too large for 32 bits throws as well.
    EXPECT_EQ(VersionNumber("65535.32767"), std::numeric_limits<std::int32_t>::max());
    EXPECT_THROW(VersionNumber("65535.32768"), OverflowError);
    EXPECT_THROW(VersionNumber("2147483648"), OverflowError);
}

// ScrambleAdd adds key bytes modulo 256, cycling through the key, and ScrambleSub subtracts them.
// Here 0xFF+0x01 wraps to 0x00, 0x7F+0x02 gives 0x81, and the fifth byte reuses the first key
// byte.
TEST(VexText, ScrambleAddAndSubUseTheKeyCyclically) {
    unsigned char buf[] = {0x00, 0x10, 0xFF, 0x7F, 0x01};
    ScrambleAdd("\x01\x02", buf, sizeof buf);
    const unsigned char added[] = {0x01, 0x12, 0x00, 0x81, 0x02};
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5), std::vector<unsigned char>(added, added + 5));
    ScrambleSub("\x01\x02", buf, sizeof buf);
    const unsigned char original[] = {0x00, 0x10, 0xFF, 0x7F, 0x01};
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5), std::vector<unsigned char>(original, original + 5));
}

// The buffer is longer than the key, so both directions must wrap the key index the same way to
// restore the text.
TEST(VexText, ScrambleRoundTripsWithALongKey) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += char(i * 7);
    std::string work = text;
    auto* p = reinterpret_cast<unsigned char*>(work.data());
    const std::string key = CacheKey();
    ScrambleAdd(key, p, work.size());
    EXPECT_NE(work, text);
    ScrambleSub(key, p, work.size());
    EXPECT_EQ(work, text);
}

// An empty key or a zero length leaves the buffer unchanged.
TEST(VexText, ScrambleLeavesBytesAloneWithoutKeyOrLength) {
    unsigned char buf[] = {1, 2, 3};
    ScrambleAdd("", buf, 3);
    ScrambleSub("key", buf, 0);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 2);
    EXPECT_EQ(buf[2], 3);
}

TEST(VexText, RandomDrawsFollowTheLinearCongruentialGenerator) {
    // Seed 0: the state becomes 1 before the first draw, (1 * 52) >> 32 = 0;
    // then 134775814, (134775814 * 52) >> 32 = 1.
    RandSeed(0);
    EXPECT_EQ(RandomBelow(52), 0u);
    EXPECT_EQ(RandomBelow(52), 1u);
    // RandomLetters reseeds from its first argument, so it repeats from seed 0 regardless of the
    // draws above. Draws 0 and 1 give 'A' and 'B', matching the two RandomBelow(52) results.
    EXPECT_EQ(RandomLetters(0, 1), "A");
    EXPECT_EQ(RandomLetters(0, 6), "ABsKOi");
    // Seed 1 is the state seed 0 has after one draw.
    EXPECT_EQ(RandomLetters(1, 4), "BsKO");
    EXPECT_EQ(RandomLetters(12345, 8), "UPEcgRWE");
    // A count of zero gives the empty text.
    EXPECT_EQ(RandomLetters(7, 0), "");
}

TEST(VexText, CacheKeyIsFixedByItsSeed) {
    // A different key would make every scrambled copy on disk unreadable.
    EXPECT_EQ(CacheKey(), "CHnLsvxbGiZXrKQpgkYAZldoN");
    // The key is the first 25 letters drawn from kCacheKeySeed.
    EXPECT_EQ(CacheKey(), RandomLetters(kCacheKeySeed, 25));
}

struct FormatCase {
    std::string format;
    std::vector<FormatArg> args;
    std::string expected;
};

class FormatTest : public VexTextTest, public ::testing::WithParamInterface<FormatCase> {};

// Format takes a braced argument list, so the vector is spread into a fixed list; cases may hold
// at most three arguments.
std::string FormatWith(const std::string& format, const std::vector<FormatArg>& args) {
    switch (args.size()) {
        case 0: return Format(format, {});
        case 1: return Format(format, {args[0]});
        case 2: return Format(format, {args[0], args[1]});
        default: return Format(format, {args[0], args[1], args[2]});
    }
}

TEST_P(FormatTest, FillsInTheArguments) {
    EXPECT_EQ(FormatWith(GetParam().format, GetParam().args), GetParam().expected) << GetParam().format;
}

// Width pads with spaces on the left, or on the right with '-', and never truncates. Precision
// sets minimum digits for integers, maximum characters for strings, and decimals for %n and %f. %x
// is upper-case, %u shows -1 as 4294967295, and %n defaults to two decimals with ',' grouping,
// rounding 999.6 to "1,000". Letters are case-insensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        FormatCase{"Build %s", {"3.56.0.4"}, "Build 3.56.0.4"},
        FormatCase{"%d of %d", {3, 10}, "3 of 10"},
        FormatCase{"%d", {-42}, "-42"},
        FormatCase{"%u", {7u}, "7"},
        FormatCase{"%u", {-1}, "4294967295"},
        FormatCase{"%x", {255}, "FF"},
        FormatCase{"%.4x", {255}, "00FF"},
        FormatCase{"%.3d", {7}, "007"},
        FormatCase{"100%%", {}, "100%"},
        FormatCase{"[%5d]", {42}, "[   42]"},
        FormatCase{"[%-5d]", {42}, "[42   ]"},
        FormatCase{"[%-10s]", {"abc"}, "[abc       ]"},
        FormatCase{"[%2s]", {"abcd"}, "[abcd]"},
        FormatCase{"[%.2s]", {"abcd"}, "[ab]"},
        FormatCase{"[Mem: %.0n]", {2345678.0}, "[Mem: 2,345,678]"},
        FormatCase{"%.0n", {1234567}, "1,234,567"},
        FormatCase{"%.2n", {1234.5}, "1,234.50"},
        FormatCase{"%n", {-1234567.891}, "-1,234,567.89"},
        FormatCase{"%.0n", {999.6}, "1,000"},
        FormatCase{"%.0n", {0.0}, "0"},
        FormatCase{"%.1f", {2.75}, "2.8"},
        FormatCase{"%s %d %s", {"a", 1, "b"}, "a 1 b"},
        FormatCase{"%S=%D", {"x", 5}, "x=5"}));

// Grouping follows platform.thousandsSeparator as set at the time of the call.
TEST_F(VexTextTest, FormatGroupsWithTheLocaleSeparator) {
    platform.thousandsSeparator = '.';
    EXPECT_EQ(Format("%.0n", {1234567.0}), "1.234.567");
}

// FormatError covers an argument of the wrong kind, too few arguments, an unknown conversion
// letter and a trailing lone '%'. %n accepts integers and doubles but not text.
TEST_F(VexTextTest, FormatRefusesMismatchedArguments) {
    EXPECT_THROW(Format("%d", {"text"}), FormatError);
    EXPECT_THROW(Format("%s", {5}), FormatError);
    EXPECT_THROW(Format("%x", {1.5}), FormatError);
    EXPECT_THROW(Format("%n", {"1"}), FormatError);
    EXPECT_THROW(Format("%s and %s", {"one"}), FormatError);
    EXPECT_THROW(Format("%q", {1}), FormatError);
    EXPECT_THROW(Format("50%", {}), FormatError);
}

}  // namespace
}  // namespace quilo

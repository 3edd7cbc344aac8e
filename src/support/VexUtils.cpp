// Texts, numbers, versions, scrambling, the pseudo-random generator and
// Format. The path, file and system helpers live in VexFiles.cpp, the PE
// version reader in PeVersion.cpp and the shortcut reader in Shortcut.cpp.
#include "support/VexUtils.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "platform/Platform.h"
#include "support/AsciiText.h"

namespace quilo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 32-bit integer arithmetic as the version numbers use it: products wrap,
// sums that leave the signed range are an error.
std::int32_t MulWrap(std::int32_t a, std::uint32_t m) {
    // The product is taken in unsigned arithmetic, so it wraps modulo 2^32 rather than overflowing
    // a signed int; for example, 65536 times 65536 gives 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * m);
}

std::int32_t AddChecked(std::int32_t a, std::int32_t b) {
    // The sum is formed in 64 bits, so it cannot itself overflow before the range check. For
    // example, 2147483647 + 1 reaches the throw.
    std::int64_t r = std::int64_t(a) + b;
    if (r > std::numeric_limits<std::int32_t>::max() ||
        r < std::numeric_limits<std::int32_t>::min())
        throw OverflowError("Arithmetic overflow");
    return static_cast<std::int32_t>(r);
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must lie in 1..12. ParseMDYDate checks the month before calling this.
    return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// The process-wide generator state.
std::uint32_t g_randSeed = 0;

}  // namespace

// ---- texts and numbers ------------------------------------------------------

std::string LowerCase(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
}

bool SameText(const std::string& a, const std::string& b) {
    // The length check comes first because the comparison pairs byte i with byte i. Case folding
    // never changes a length.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Returns the text before the first sep and removes it, with the sep, from s. For example, "a,b,c"
// with "," returns "a" and leaves "b,c". With no sep found, or an empty sep, all of s is returned
// and s is left empty.
std::string SplitOff(std::string& s, const std::string& sep) {
    std::size_t pos = sep.empty() ? std::string::npos : s.find(sep);
    if (pos == std::string::npos) {
        std::string all = std::move(s);
        s.clear();
        return all;
    }
    std::string head = s.substr(0, pos);
    s.erase(0, pos + sep.size());
    return head;
}

// Any single byte of delimiters ends the number, and only that one byte is consumed. For example,
// "12/5/2023" with "/" gives 12 and leaves "5/2023".
int TakeNumber(std::string& s, const std::string& delimiters) {
    std::size_t pos = s.find_first_of(delimiters);
    if (pos == std::string::npos) {
        int n = LenientInt(s);
        s.clear();
        return n;
    }
    int n = LenientInt(s.substr(0, pos));
    s.erase(0, pos + 1);
    return n;
}

std::string TextBefore(const std::string& s, char c) {
    std::size_t pos = s.find(c);
    return pos == std::string::npos ? s : s.substr(0, pos);
}

std::string TextAfterLast(const std::string& s, char c) {
    std::size_t pos = s.rfind(c);
    return pos == std::string::npos ? s : s.substr(pos + 1);
}

// Fields count from 1. A separator inside double quotes does not split a field, and the quotes
// around a field are removed. For example, field 2 of x,"a,b",y is a,b: the closing quote moves
// start past the opening one, and the check at the end drops the closing one.
std::string QuotedField(const std::string& s, char sep, int n) {
    if (s.empty()) return "";
    const std::size_t len = s.size();
    std::size_t i = 0;
    std::size_t start = 0;
    bool inQuotes = false;
    for (int field = 1;; ++field) {
        start = i;
        while (i < len && (inQuotes || s[i] != sep)) {
            if (s[i] == '"') {
                inQuotes = !inQuotes;
                // The quote that closes a stretch drops the one that opened it.
                if (!inQuotes) ++start;
            }
            ++i;
        }
        // An n below 1 stops at the first field. An n past the last field stops at the end of the
        // text and so yields the last field.
        if (field >= n || i >= len) break;
        ++i;  // past the separator
    }
    std::size_t end = i;
    // Trims a quote that closes the field. A quote left open runs the field to the end of the
    // text.
    if (end > start && s[end - 1] == '"') --end;
    return end > start ? s.substr(start, end - start) : std::string();
}

std::int32_t LenientInt(const std::string& s) {
    // '\0': the locale groups with no byte of the code page.
    const char thousands = ThePlatform().ThousandsSeparator();
    const auto isSeparator = [thousands](char c) { return thousands != '\0' && c == thousands; };
    std::size_t i = 0;
    const std::size_t len = s.size();
    while (i < len && s[i] != '-' && !IsDigit(s[i]) && !isSeparator(s[i])) ++i;
    bool negative = false;
    if (i < len && s[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t value = 0;
    int digits = 0;
    // Separators are passed over anywhere among the digits, so "1,234" reads as 1234 when ',' is
    // the separator. The first other byte ends the number. 18 digits always fit the 64-bit
    // accumulator, so the limit throws before it could overflow.
    for (; i < len && (IsDigit(s[i]) || isSeparator(s[i])); ++i) {
        if (!IsDigit(s[i])) continue;
        if (++digits > 18) throw OverflowError("Number too long: " + s);
        value = value * 10 + (s[i] - '0');
    }
    // Only the low 31 bits are kept. For example, "2147483648" gives 0 and "3000000000" gives
    // 852516352.
    std::int32_t low = static_cast<std::int32_t>(value & 0x7FFFFFFF);
    return negative ? -low : low;
}

int ParseMDYDate(const std::string& s) {
    // Texts of seven bytes or fewer are no date, so "1/1/23" gives 0 while "1/1/2023" is parsed.
    if (s.size() <= 7) return 0;
    std::string rest = s;
    int month = TakeNumber(rest, "/");
    int day = TakeNumber(rest, "/");
    int year = LenientInt(rest);
    // Two-digit years 1..99 map to 2001..2099. Year 0 stays 0 and is rejected below, as is
    // 02/29/2023, which fails the days-in-month check.
    if (year >= 1 && year <= 99) year += 2000;
    if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
    if (day < 1 || day > DaysInMonth(year, month)) return 0;
    return DayNumber(year, month, day);
}

// Reads up to n characters from the start, stopping at the end of p or at the first byte whose
// value falls outside 0..15. More than 8 digits could not fit 32 bits.
std::uint32_t HexToCard(const std::string& p, int n) {
    if (n > 8) throw AssertionError("HexToCard cannot use length greater than 8");
    std::uint32_t result = 0;
    for (int i = 0; i < n && std::size_t(i) < p.size(); ++i) {
        // Subtracting 48 puts '0'..'9' at 0..9. Upper-case letters land 7 higher, so 'A' gives 17
        // and then 10, while 'G' gives 16 and stops the loop.
        int value = int(static_cast<unsigned char>(AsciiUpper(p[std::size_t(i)]))) - 48;
        if (value > 9) value -= 7;
        if (value < 0 || value > 15) break;
        result = result * 16 + std::uint32_t(value);
    }
    return result;
}

// Lists the set bits as 1-based positions in ascending order, so 5 gives "1,3" and 0 gives "".
std::string BitsToList(std::uint32_t bits) {
    std::string list;
    for (int i = 0; i < 32; ++i) {
        if (!(bits & (std::uint32_t(1) << i))) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(i + 1);
    }
    return list;
}

// Dots fold each part into the accumulator times 32, and the last part is added after a multiply
// by 32768. For example, "1.2.3" gives 1, then 34, then 34*32768+3 = 1114115. Bytes other than
// digits and dots are ignored.
std::int32_t VersionNumber(const std::string& version) {
    std::int32_t acc = 0;
    std::int32_t part = 0;
    for (char c : version) {
        if (c == '.') {
            acc = AddChecked(MulWrap(acc, 32), part);
            part = 0;
        } else if (IsDigit(c)) {
            part = AddChecked(MulWrap(part, 10), c - '0');
        }
    }
    return AddChecked(MulWrap(acc, 32768), part);
}

// ---- scrambling -------------------------------------------------------------

void ScrambleAdd(const std::string& key, unsigned char* buffer, std::size_t n) {
    // The early return also keeps i % key.size() from dividing by zero. ScrambleSub undoes this
    // exactly for the same key and n, because byte sums and differences both wrap modulo 256.
    if (key.empty()) return;
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<unsigned char>(buffer[i] + static_cast<unsigned char>(key[i % key.size()]));
}

void ScrambleSub(const std::string& key, unsigned char* buffer, std::size_t n) {
    if (key.empty()) return;
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<unsigned char>(buffer[i] - static_cast<unsigned char>(key[i % key.size()]));
}

void RandSeed(std::uint32_t seed) { g_randSeed = seed; }

std::uint32_t RandomBelow(std::uint32_t n) {
    // The seed advances by a linear congruential step that wraps modulo 2^32. The state is shared
    // by every caller in the process.
    g_randSeed = g_randSeed * 134775813u + 1u;
    // The 64-bit product's high 32 bits scale the seed into 0..n-1. For example, a seed of 1 with
    // n = 52 gives 0, and n = 0 always gives 0.
    return static_cast<std::uint32_t>((std::uint64_t(g_randSeed) * n) >> 32);
}

std::string RandomLetters(std::uint32_t seed, int count) {
    // Reseeding makes the letters depend only on seed and count. It also resets the shared state
    // that later RandomBelow calls continue from.
    RandSeed(seed);
    std::string letters;
    for (int i = 0; i < count; ++i) {
        std::uint32_t r = RandomBelow(52);
        // Values 0..25 map to 'A'..'Z' and 26..51 map to 'a'..'z'.
        letters += r < 26 ? char('A' + r) : char('a' + (r - 26));
    }
    return letters;
}

std::string CacheKey() { return RandomLetters(kCacheKeySeed, 25); }

// ---- formatting ---------------------------------------------------------------

namespace {

// A fixed-point number with the given decimals; with a separator, its
// integer part is grouped in threes.
std::string FixedText(double value, int decimals, const char* thousands) {
    // The sign is removed before printing, so the grouping below sees digits only. The sign is put
    // back at the end.
    bool negative = value < 0;
    std::vector<char> buf(400);
    int len = std::snprintf(buf.data(), buf.size(), "%.*f", decimals, negative ? -value : value);
    // Throws when the printed text needs 400 bytes or more, as with huge values or many decimals.
    if (len < 0 || std::size_t(len) >= buf.size()) throw FormatError("Number out of range for Format");
    std::string digits(buf.data(), std::size_t(len));
    std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three, so
        // "1234567" becomes "1,234,567".
        if (thousands && i > 0 && (whole.size() - i) % 3 == 0) grouped += *thousands;
        grouped += whole[i];
    }
    // A value that rounds to zero shows no sign.
    bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    return (negative && !allZero ? "-" : "") + grouped + fraction;
}

std::string UnsignedText(long long v) {
    // A negative 32-bit value reads as its 32-bit pattern, a wider one as 64 bits.
    if (v < 0 && v >= std::numeric_limits<std::int32_t>::min())
        return std::to_string(static_cast<std::uint32_t>(v));
    return std::to_string(static_cast<unsigned long long>(v));
}

std::string HexText(long long v) {
    // The same 32-bit rule applies here, so -1 gives "FFFFFFFF". Digits are upper case with no
    // prefix.
    unsigned long long u = (v < 0 && v >= std::numeric_limits<std::int32_t>::min())
                               ? static_cast<std::uint32_t>(v)
                               : static_cast<unsigned long long>(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", u);
    return buf;
}

// Left-pads a digit string with zeros to the precision (after any sign).
std::string MinDigits(std::string text, int precision) {
    bool negative = !text.empty() && text[0] == '-';
    std::size_t digits = text.size() - (negative ? 1 : 0);
    // For example, "-5" with precision 3 becomes "-005". A precision of 0 or -1 leaves the text as
    // it is.
    if (precision > 0 && digits < std::size_t(precision))
        text.insert(negative ? 1 : 0, std::size_t(precision) - digits, '0');
    return text;
}

}  // namespace

// Walks the format once, filling each specifier, written % [-] [width] [.precision] type, from the
// next argument in order. Arguments left over after the last specifier are not checked.
std::string Format(const std::string& format, std::initializer_list<FormatArg> args) {
    std::string out;
    const FormatArg* next = args.begin();
    const std::size_t len = format.size();
    std::size_t i = 0;
    auto fail = [&format]() -> FormatError {
        return FormatError("Format '" + format + "' invalid or incompatible with argument");
    };
    while (i < len) {
        char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        // A lone % at the end of the format throws.
        if (i >= len) throw fail();
        if (format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool leftAlign = false;
        if (format[i] == '-') {
            leftAlign = true;
            ++i;
        }
        int width = 0;
        while (i < len && IsDigit(format[i])) width = width * 10 + (format[i++] - '0');
        int precision = -1;
        if (i < len && format[i] == '.') {
            ++i;
            precision = 0;
            while (i < len && IsDigit(format[i])) precision = precision * 10 + (format[i++] - '0');
        }
        if (i >= len) throw fail();
        char type = AsciiLower(format[i++]);
        // A specifier with no argument left throws, as does an unknown type letter or an argument
        // of the wrong kind. The type letter is case-insensitive.
        if (next == args.end()) throw fail();
        const FormatArg& arg = *next++;
        std::string piece;
        switch (type) {
            case 's':
                if (arg.kind() != FormatArg::Text) throw fail();
                piece = arg.text();
                // For %s the precision truncates, so "%.3s" of "abcdef" gives "abc".
                if (precision >= 0 && piece.size() > std::size_t(precision)) piece.resize(std::size_t(precision));
                break;
            case 'd':
                if (arg.kind() != FormatArg::Int) throw fail();
                // For %d the precision is a minimum digit count, so "%.4d" of 42 gives "0042".
                piece = MinDigits(std::to_string(arg.integer()), precision);
                break;
            case 'u':
                if (arg.kind() != FormatArg::Int) throw fail();
                piece = MinDigits(UnsignedText(arg.integer()), precision);
                break;
            case 'x':
                if (arg.kind() != FormatArg::Int) throw fail();
                piece = MinDigits(HexText(arg.integer()), precision);
                break;
            // %n and %f take integers as well, since number() converts an Int to double. Both
            // default to 2 decimals. A '\0' separator from the platform means %n prints without
            // grouping.
            case 'n': {
                if (arg.kind() == FormatArg::Text) throw fail();
                const char thousands = ThePlatform().ThousandsSeparator();
                piece = FixedText(arg.number(), precision < 0 ? 2 : precision,
                                  thousands != '\0' ? &thousands : nullptr);
                break;
            }
            case 'f':
                if (arg.kind() == FormatArg::Text) throw fail();
                piece = FixedText(arg.number(), precision < 0 ? 2 : precision, nullptr);
                break;
            default:
                throw fail();
        }
        // Width pads with spaces and never truncates. For example, "%5d" of 42 gives "   42" and
        // "%-5s" of "ab" gives "ab   ".
        if (piece.size() < std::size_t(width)) {
            std::string pad(std::size_t(width) - piece.size(), ' ');
            piece = leftAlign ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

}  // namespace quilo

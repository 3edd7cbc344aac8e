// Small stateless helpers for texts, numbers and versions, the byte
// scrambling of the program's own cache and message files, the runtime's
// pseudo-random generator and Format. The path, file and process helpers are
// in VexFiles.h, the PE version reader in PeVersion.h and the shortcut
// reader in Shortcut.h.
//
// Texts are byte strings. Positions count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace quilo {

// Raised for the few fixed failures that are programming or set-up errors
// ("Invalid log file location - ", "HexToCard cannot use length greater than 8").
class AssertionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by arithmetic that leaves its range (LenientInt past 18 digits,
// VersionNumber overflow).
class OverflowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- texts and numbers ------------------------------------------------------

// The byte string with its ASCII letters lower-cased (AsciiText.h).
std::string LowerCase(std::string s);
// Case-insensitive equality of two byte strings (ASCII letters).
bool SameText(const std::string& a, const std::string& b);

std::string SplitOff(std::string& s, const std::string& sep);
int TakeNumber(std::string& s, const std::string& delimiters);
std::string TextBefore(const std::string& s, char c);
std::string TextAfterLast(const std::string& s, char c);
std::string QuotedField(const std::string& s, char sep, int n);
std::int32_t LenientInt(const std::string& s);
// Day number of a month/day/year text; 0 when it is no date.
int ParseMDYDate(const std::string& s);
std::uint32_t HexToCard(const std::string& p, int n);
std::string BitsToList(std::uint32_t bits);
std::int32_t VersionNumber(const std::string& version);

// ---- scrambling -------------------------------------------------------------

void ScrambleAdd(const std::string& key, unsigned char* buffer, std::size_t n);
void ScrambleSub(const std::string& key, unsigned char* buffer, std::size_t n);
std::string RandomLetters(std::uint32_t seed, int count);

// Seed of the letters that key the scrambling of the program's disk copies
// (cached versions file, message container). Changing it makes every copy
// written by an earlier build unreadable, so those copies are fetched anew.
inline constexpr std::uint32_t kCacheKeySeed = 0x51A7C0DEu;

// RandomLetters(kCacheKeySeed, 25).
std::string CacheKey();
// The runtime's process-wide pseudo-random generator.
void RandSeed(std::uint32_t seed);
std::uint32_t RandomBelow(std::uint32_t n);

// ---- formatting ---------------------------------------------------------------

// One argument of Format: a text, an integer or a number.
class FormatArg {
public:
    FormatArg(const std::string& s) : kind_(Text), text_(s) {}
    FormatArg(const char* s) : kind_(Text), text_(s ? s : "") {}
    FormatArg(int v) : kind_(Int), int_(v) {}
    FormatArg(long v) : kind_(Int), int_(v) {}
    FormatArg(long long v) : kind_(Int), int_(v) {}
    FormatArg(unsigned v) : kind_(Int), int_(v) {}
    FormatArg(unsigned long v) : kind_(Int), int_(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Int), int_(static_cast<long long>(v)) {}
    FormatArg(double v) : kind_(Number), number_(v) {}

    enum Kind { Text, Int, Number };
    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    long long integer() const { return int_; }
    double number() const { return kind_ == Int ? static_cast<double>(int_) : number_; }

private:
    Kind kind_;
    std::string text_;
    long long int_ = 0;
    double number_ = 0;
};

// Raised when a format text does not match its arguments.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The runtime's Format: %s text, %d integer, %x hexadecimal, %u unsigned,
// %.Nn number grouped with the locale's thousands separator and N decimals
// (2 without a precision), %.Nf the same without grouping,
// %% a percent sign; optional width and "-" flag; filled in order.
std::string Format(const std::string& format, std::initializer_list<FormatArg> args);

}  // namespace quilo

// Small stateless helpers for texts, numbers, versions, paths, URLs, whole
// files, shortcuts, processes and the byte scrambling of the program's own
// cache and message files.
//
// Texts are byte strings. Positions count from 1. Paths use the native
// separator; "backslash" in a name below means that separator.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/Platform.h"

namespace quilo {

// The separator of paths on this platform.
inline constexpr char kPathSep = '/';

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

// ASCII/ANSI lower-casing of a byte string.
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

// ---- shared path helpers ----------------------------------------------------

std::string WithTrailingBackslash(const std::string& path);
std::string WithTrailingSlash(const std::string& url);
// Creates the folder and its parents; on success the variable receives the
// absolute path and the result is true.
bool EnsureDirExists(std::string& path);
std::string SpecialFolder(int csidl);
std::string ProgramFilesFolder();  // lower-cased, with a trailing separator
std::string CommonDocsFolder();    // lower-cased, with a trailing separator
std::string ExeVersionText();
// Folder of the running executable with its trailing separator, as reported.
std::string ExeFolder();
// The path with its extension (after the last "." of the file name) replaced.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Folder part of a path including its trailing separator.
std::string ExtractFilePath(const std::string& path);
// File-name part of a path (after the last "/", "\" or ":").
std::string ExtractFileName(const std::string& path);

std::string ParentFolder(const std::string& path);
std::string FileStem(const std::string& path);
std::string UrlFileName(const std::string& url);
std::string UrlRoot(const std::string& url);
std::string PathWithMacros(const std::string& path);
std::string ShortcutTarget(const std::string& path);
bool IsQvInstall(const std::string& exePath);

// ---- files ------------------------------------------------------------------

bool FileExists(const std::string& path);
std::string Loadstring(const std::string& fileName);
void Savestring(const std::string& fileName, const std::string& text);
// Local date and time of the file's last modification; false when unknown.
bool FileAgeDate(const std::string& fileName, DateTime& out);
bool RecycleFile(const std::string& fileName, bool toRecycleBin);
std::string FileVersionText(const std::string& fileName);
// The fixed version of a Windows PE image, "a.b.c.d"; empty when it has none.
std::string PeFileVersion(const std::string& bytes);

// ---- system -----------------------------------------------------------------

bool IsProcessRunning(const std::string& fileNameOrPath);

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

// The readable source of a versions file and the checks that keep a maker
// from publishing a text the launcher would misread: four sections, safe
// folder and file names, well-formed upgrade entries and alert records, keys
// the launcher can find. The same checks read back a finished versions text
// (the `verify` command), split into sections the way the launcher splits it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quilo::publish {

struct UpgradeEntry {
    std::string key;        // lower case
    std::string oldest;     // field 1: oldest version that may upgrade
    std::string newest;     // field 2: the newest version
    std::string extra;      // field 3: free for the maker's own use
    std::string installer;  // field 4: file (or path) below the upgrade folder
    std::string where;      // "line 7" or "entry 2", for messages
};

struct AlertRecord {
    std::string id;  // as written; the message file is id + ".dat"
    int startDay = 0;  // whole days since 30 December 1899
    int days = 0;
    std::string title;
    std::string requireAll, requireNone, requireOne;
    std::string where;
};

struct VersionsData {
    std::string upgradeHeader, reservedHeader, alertHeader, closingHeader;
    std::string upgradeFolder;  // from [name=folder]
    std::string alertFolder;
    std::vector<UpgradeEntry> upgrades;
    std::vector<std::string> reservedLines;  // after the reserved header
    std::vector<AlertRecord> alerts;
    std::vector<std::string> closingLines;
    std::string text;                        // the versions text (CR LF lines)
    std::vector<std::string> warnings;
};

// Reads the readable source: lines end in LF, CR LF or CR; blank lines and
// lines whose first non-blank character is "#" are dropped; the rest are
// trimmed of blanks at both ends. A line that starts with "[" begins a
// section; there must be exactly four. Entries go one per line. Every fault
// found is listed in one PublishError, each with its line number.
VersionsData ParseVersionsSource(const std::string& source);

// Reads a finished versions text as the launcher does (sections begin at
// lines that start with "[", joined sections split at ";") and applies the
// same checks; faults name the entry instead of a line.
VersionsData ParseVersionsText(const std::string& text);

// Whole days since 30 December 1899 of a month/day/year text the way the
// launcher reads a start date (more than 7 characters, a year of 1 to 99
// means 2001 to 2099); -1 when it is not a valid date.
int StartDayOf(const std::string& mdy);
// The calendar date of a day number as "yyyy-mm-dd".
std::string IsoDate(int dayNumber);
// The comparable number of a four-part version "a.b.c.d" (each 0-65535):
// ((a*32+b)*32+c)*32768+d; -1 when the text is not four numbers or the value
// leaves the signed 32-bit range.
std::int64_t VersionValue(const std::string& version);
// A relative path of one or more segments of letters, digits, ".", "_" and
// "-", separated by "/", no segment empty, "." or "..".
bool IsSafeRelativePath(const std::string& path);

// The product codes the launcher knows (rows 0 to 21 of its product table).
const std::vector<std::string>& KnownProductCodes();

}  // namespace quilo::publish

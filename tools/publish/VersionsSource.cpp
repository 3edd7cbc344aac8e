// Reading and checking the versions source and the versions text.
#include "VersionsSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "PublishFormats.h"
#include "support/AsciiText.h"
#include "support/VexUtils.h"

namespace quilo::publish {

namespace {

// One trimmed, non-blank, non-comment line (or one entry cut from a joined section), with the
// label that prefixes its faults.
struct Item {
    std::string text;
    std::string where;
};

// A header line plus the items that follow it up to the next header.
struct RawSection {
    std::string header;
    std::string where;
    std::vector<Item> items;
};

// Strips only spaces and tabs; an all-blank string gives "".
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Keeps empty pieces, so n separators always give n+1 parts: "a,,b" gives {"a","","b"} and ""
// gives {""}. The field counts below rely on this.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        std::size_t at = s.find(sep, from);
        if (at == std::string::npos) {
            parts.push_back(s.substr(from));
            return parts;
        }
        parts.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

// ASCII digits only; the empty string is not all digits.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// At most 100 characters, no leading "." (no hidden files, no "." or ".."), and no "/" because a
// slash is not a name character.
bool IsSafeFileName(const std::string& name) {
    return !name.empty() && name.size() <= 100 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), IsNameChar);
}

// Days since 30 December 1899 of a proleptic Gregorian date.
int DaysFromCivil(int y, int m, int d) {
    // Moves January and February into the previous year so the leap day falls last. For
    // 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080; 4*146097+135080-719468=0, and
    // 0+25569 gives 25569.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;  // 1970-01-01 is day 25569
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12; StartDayOf checks that before it calls this, because the check order in its
// condition short-circuits.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Uses the local calendar date and the same numbering as start days, so window ends compare in
// whole days.
int TodayDayNumber() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The folder of a "[name=folder]" header the way the launcher takes it: the
// text from the first "=" to the first "]" after it.
bool HeaderFolder(const std::string& header, std::string& folder, std::string& problem) {
    // Stops at the first failed rule, and problem says which one. "[up=exes]" gives the folder
    // "exes"; "[up=e]" fails the two-character rule.
    if (header.empty() || header[0] != '[') {
        problem = "must begin with \"[\"";
        return false;
    }
    std::size_t eq = header.find('=');
    if (eq == std::string::npos) {
        problem = "must have the form [name=folder]";
        return false;
    }
    std::size_t close = header.find(']', eq + 1);
    if (close == std::string::npos) {
        problem = "has no closing \"]\"";
        return false;
    }
    // Everything between the first "=" and the next "]", so "[a=x/y]" gives "x/y".
    folder = header.substr(eq + 1, close - eq - 1);
    if (folder.size() < 2) {
        problem = "names the folder \"" + folder + "\"; the launcher needs a folder of at least two characters";
        return false;
    }
    if (!IsSafeRelativePath(folder)) {
        problem = "names the folder \"" + folder +
                  "\"; use letters, digits, \".\", \"_\" and \"-\" in segments separated by \"/\"";
        return false;
    }
    return true;
}

// Collects every fault instead of stopping at the first, and builds data along the way. Run
// indexes sections 0 to 3 without checking the count, so callers must throw through Finish before
// calling it with fewer than four.
class Checker {
public:
    // Any entry here makes Finish throw instead of returning data.
    std::vector<std::string> errors;
    VersionsData data;

    // Header faults do not stop the item checks, so one run reports every fault together.
    void Run(const std::vector<RawSection>& sections) {
        data.upgradeHeader = sections[0].header;
        data.reservedHeader = sections[1].header;
        data.alertHeader = sections[2].header;
        data.closingHeader = sections[3].header;

        std::string problem;
        if (!HeaderFolder(sections[0].header, data.upgradeFolder, problem))
            Error(sections[0].where, "the upgrade section header " + problem);
        if (sections[1].header.empty() || sections[1].header[0] != '[')
            Error(sections[1].where, "the reserved section must begin with \"[\"");
        if (!HeaderFolder(sections[2].header, data.alertFolder, problem))
            Error(sections[2].where, "the alert section header " + problem);
        if (sections[3].header.empty() || sections[3].header[0] != '[')
            Error(sections[3].where, "the closing section must begin with \"[\"");

        // CheckKeysFindable reads keys_, which only CheckUpgrade fills, so it must run after the
        // upgrade items.
        for (const Item& item : sections[0].items) CheckUpgrade(item);
        for (const Item& item : sections[1].items) data.reservedLines.push_back(item.text);
        for (const Item& item : sections[2].items) CheckAlert(item);
        for (const Item& item : sections[3].items) data.closingLines.push_back(item.text);
        CheckKeysFindable(sections[0]);

        // These are warnings, not errors: an empty upgrade list or one without "quilo" still
        // publishes.
        if (data.upgrades.empty()) Warn("the upgrade section has no entries");
        else if (std::none_of(data.upgrades.begin(), data.upgrades.end(),
                              [](const UpgradeEntry& e) { return e.key == "quilo"; }))
            Warn("the upgrade section has no entry for \"quilo\"; the launcher will offer no upgrade");
    }

    void Warn(const std::string& text) { data.warnings.push_back(text); }

private:
    // The first place each key was listed; a later duplicate is reported against it.
    std::map<std::string, std::string> keys_;     // key -> where
    // Ids are stored lower-cased, so "News" and "news" count as the same id.
    std::map<std::string, std::string> alertIds_;  // lower-case id -> where

    // An empty where (reserved and closing lines from ParseVersionsText) leaves the text without a
    // prefix.
    void Error(const std::string& where, const std::string& text) {
        errors.push_back(where.empty() ? text : where + ": " + text);
    }

    void CheckUpgrade(const Item& item) {
        const std::string& t = item.text;
        // The launcher's joined form splits entries at ";", so a ";" here would turn one line into
        // two entries.
        if (t.find(';') != std::string::npos) {
            Error(item.where, "\";\" separates entries in the versions text; write one entry per line");
            return;
        }
        // Only the first "=" counts; any later "=" stays inside the fields.
        std::size_t eq = t.find('=');
        if (eq == std::string::npos) {
            Error(item.where, "an upgrade entry has the form key=oldest,newest,extra,installer");
            return;
        }
        UpgradeEntry e;
        e.key = t.substr(0, eq);
        e.where = item.where;
        bool ok = true;
        if (e.key.empty()) {
            Error(item.where, "the entry has no key before \"=\"");
            ok = false;
        } else if (LowerCase(e.key) != e.key) {
            Error(item.where, "the key \"" + e.key + "\" must be lower case; the launcher looks keys up in lower case");
            ok = false;
        } else if (!std::all_of(e.key.begin(), e.key.end(), IsNameChar)) {
            Error(item.where, "the key \"" + e.key + "\" may hold only letters, digits, \".\", \"_\" and \"-\"");
            ok = false;
        }
        // Because Split keeps empty pieces, "k=a,b,,c" has four fields and is caught by the
        // empty-field check, not by the count.
        std::vector<std::string> f = Split(t.substr(eq + 1), ',');
        if (f.size() != 4) {
            Error(item.where, "an upgrade entry has four fields after \"=\" (oldest,newest,extra,installer); this one has " +
                                  std::to_string(f.size()));
            return;
        }
        for (std::size_t i = 0; i < 4; ++i)
            if (f[i].empty()) {
                Error(item.where, "field " + std::to_string(i + 1) +
                                      " is empty; the launcher would read the next field in its place");
                ok = false;
            }
        // Key or field faults stop here, so the version and path checks only see non-empty fields.
        if (!ok) return;
        e.oldest = f[0];
        e.newest = f[1];
        e.extra = f[2];
        e.installer = f[3];
        std::int64_t lo = VersionValue(e.oldest), hi = VersionValue(e.newest);
        if (lo < 0) Error(item.where, "field 1 \"" + e.oldest + "\" is not a version of four numbers, such as 3.50.0.0");
        if (hi < 0) Error(item.where, "field 2 \"" + e.newest + "\" is not a version of four numbers, such as 3.57.0.1");
        if (lo >= 0 && hi >= 0 && lo > hi)
            Error(item.where, "the oldest version " + e.oldest + " is newer than the newest version " + e.newest);
        if (!IsSafeRelativePath(e.installer))
            Error(item.where, "the installer \"" + e.installer +
                                  "\" must be a file name or a path below the upgrade folder (letters, digits, \".\", "
                                  "\"_\", \"-\", segments separated by \"/\")");
        // The entry is stored even when it is a duplicate or has faults; those faults make Finish
        // throw anyway.
        auto [it, fresh] = keys_.emplace(e.key, item.where);
        if (!fresh) Error(item.where, "the key \"" + e.key + "\" is listed twice (first at " + it->second + ")");
        data.upgrades.push_back(e);
    }

    // The launcher finds an entry by the first occurrence of key + "=" in the
    // joined section, and only when that occurrence starts an entry; an
    // earlier occurrence (in the header or inside another entry) hides it.
    void CheckKeysFindable(const RawSection& section) {
        // Rebuilds the section the way the launcher joins it, with ";" after each entry. With
        // header "[up=exes]" and entries "aquilo=..." then "quilo=...", "quilo=" is first found
        // inside "aquilo=", before the second entry's start, so that entry is flagged.
        std::string joined = section.header;
        std::map<std::string, std::size_t> startOf;  // where -> offset of the entry
        for (const Item& item : section.items) {
            startOf[item.where] = joined.size();
            joined += item.text + ";";
        }
        for (const UpgradeEntry& e : data.upgrades) {
            // keys_ holds the first listing's where, so a duplicate key is checked only once, at
            // its first listing.
            if (e.key.empty() || keys_[e.key] != e.where) continue;  // twice listed: reported already
            std::size_t first = joined.find(e.key + "=");
            if (first != std::string::npos && first < startOf[e.where]) {
                std::string in = first < section.header.size() ? "the section header" : "an earlier entry";
                Error(e.where, "the launcher would not find the key \"" + e.key + "\": \"" + e.key +
                                   "=\" occurs first in " + in + "; move this entry up or rename");
            }
        }
    }

    // A valid record looks like "news1=1/15/2026,30,Title,,,": an id, then six fields, of which
    // the three lists may be empty.
    void CheckAlert(const Item& item) {
        const std::string& t = item.text;
        if (t.find(';') != std::string::npos) {
            Error(item.where, "\";\" separates records in the versions text; write one record per line");
            return;
        }
        std::size_t eq = t.find('=');
        if (eq == std::string::npos) {
            Error(item.where, "an alert record has the form id=start,days,title,RequireAll,RequireNone,RequireOne");
            return;
        }
        AlertRecord a;
        a.id = t.substr(0, eq);
        a.where = item.where;
        bool ok = true;
        // The id becomes a file name (<id>.dat in the alert folder), so it must pass the same rule
        // as a file name.
        if (!IsSafeFileName(a.id)) {
            Error(item.where, "the alert id \"" + a.id +
                                  "\" names the message file (id.dat): use letters, digits, \".\", \"_\" and \"-\", "
                                  "not starting with \".\"");
            ok = false;
        }
        // A comma inside the title adds a field, which is why the count message warns about
        // commas.
        std::vector<std::string> f = Split(t.substr(eq + 1), ',');
        if (f.size() != 6) {
            Error(item.where, "an alert record has six fields after \"=\" (start,days,title,RequireAll,RequireNone,"
                              "RequireOne; the lists may be empty); this one has " +
                                  std::to_string(f.size()) + ". A title must not contain a comma.");
            return;
        }
        a.startDay = StartDayOf(f[0]);
        if (a.startDay < 0) {
            Error(item.where, "the start \"" + f[0] + "\" is not a month/day/year date such as 1/1/2026");
            ok = false;
        }
        // At most six digits keeps std::stoi far from overflow.
        if (!AllDigits(f[1]) || f[1].size() > 6) {
            Error(item.where, "the days \"" + f[1] + "\" must be a whole number from 0 to 999999");
            ok = false;
        } else {
            a.days = std::stoi(f[1]);
        }
        a.title = f[2];
        // Strips one pair of surrounding double quotes, if there is one.
        if (a.title.size() >= 2 && a.title.front() == '"' && a.title.back() == '"')
            a.title = a.title.substr(1, a.title.size() - 2);
        if (Trim(a.title).empty()) {
            Error(item.where, "the title is empty");
            ok = false;
        }
        a.requireAll = f[3];
        a.requireNone = f[4];
        a.requireOne = f[5];
        CheckList(item.where, "RequireAll", a.requireAll);
        CheckList(item.where, "RequireNone", a.requireNone);
        CheckList(item.where, "RequireOne", a.requireOne);
        // Duplicates are detected on the lower-cased id.
        auto [it, fresh] = alertIds_.emplace(LowerCase(a.id), item.where);
        if (!fresh) {
            Error(item.where, "the alert id \"" + a.id + "\" is listed twice (first at " + it->second +
                                  "); the message log keys ids without regard to case");
            ok = false;
        }
        // The window runs from the start day for the given number of days. Start 1/1/2026 with 30
        // days ends on 2026-01-31, and the warning appears once today is later than that.
        if (ok && a.startDay + a.days < TodayDayNumber())
            Warn(item.where + ": the window of alert \"" + a.id + "\" ended on " + IsoDate(a.startDay + a.days) +
                 "; no installation will be offered it");
        data.alerts.push_back(a);
    }

    // A list that mentions "any" or "none" anywhere is not checked; otherwise each space-separated
    // code is compared, lower-cased, with the known codes. An unknown code only raises a warning.
    void CheckList(const std::string& where, const std::string& name, const std::string& list) {
        std::string l = LowerCase(list);
        if (l.find("any") != std::string::npos || l.find("none") != std::string::npos) return;
        const auto& codes = KnownProductCodes();
        for (const std::string& code : Split(l, ' ')) {
            if (code.empty()) continue;
            if (std::find(codes.begin(), codes.end(), code) == codes.end())
                Warn(where + ": " + name + " names the unknown product code \"" + code + "\"; the launcher ignores it");
        }
    }
};

// The line number a fault starts with ("line 12: ..."), for ordering.
int LineOf(const std::string& fault) {
    // Faults labelled by section or entry rather than "line N" sort as 0, ahead of numbered ones;
    // atoi stops at the ":".
    if (fault.rfind("line ", 0) != 0) return 0;
    return std::atoi(fault.c_str() + 5);
}

// The stable sort puts faults in line order and keeps the order in which faults on the same line
// were found. On success, data is moved out of the checker.
VersionsData Finish(Checker& checker) {
    if (!checker.errors.empty()) {
        std::stable_sort(checker.errors.begin(), checker.errors.end(),
                         [](const std::string& a, const std::string& b) { return LineOf(a) < LineOf(b); });
        std::string message = "the versions source has " + std::to_string(checker.errors.size()) +
                              (checker.errors.size() == 1 ? " fault:" : " faults:");
        for (const std::string& e : checker.errors) message += "\n  " + e;
        throw PublishError(message);
    }
    return std::move(checker.data);
}

// Lines are joined with CRLF and no trailing line end; comment and blank lines are already gone
// and every line is trimmed.
std::string JoinLines(const std::vector<RawSection>& sections) {
    std::string text;
    for (const RawSection& s : sections) {
        if (!text.empty()) text += "\r\n";
        text += s.header;
        for (const Item& item : s.items) text += "\r\n" + item.text;
    }
    return text;
}

const char* kFourSections =
    "; a versions file has four: the upgrade section [name=folder], the reserved section [name], the alert "
    "section [name=folder] and the closing section [name]";

}  // namespace

// ---- small readers ------------------------------------------------------------

int StartDayOf(const std::string& mdy) {
    // Anything shorter than eight characters is refused, so "1/1/2026" passes, and a two-digit
    // year passes only in forms such as "12/31/26".
    if (mdy.size() <= 7) return -1;
    std::vector<std::string> p = Split(mdy, '/');
    if (p.size() != 3 || !AllDigits(p[0]) || !AllDigits(p[1]) || !AllDigits(p[2])) return -1;
    if (p[0].size() > 2 || p[1].size() > 2 || p[2].size() > 4) return -1;
    int m = std::stoi(p[0]), d = std::stoi(p[1]), y = std::stoi(p[2]);
    // Years 1 to 99 become 2001 to 2099; year 0 stays 0 and fails the y<1 test.
    if (y >= 1 && y <= 99) y += 2000;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return -1;
    return DaysFromCivil(y, m, d);
}

// The inverse of DaysFromCivil: 25569 gives z=719468, era=4, doe=135080, yoe=369, doy=306, mp=10,
// which yields m=1, d=1 and y=1970, so "1970-01-01".
std::string IsoDate(int dayNumber) {
    int z = dayNumber - 25569 + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int y = yoe + era * 400;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::int64_t VersionValue(const std::string& version) {
    std::vector<std::string> p = Split(version, '.');
    if (p.size() != 4) return -1;
    std::int64_t n[4];
    for (int i = 0; i < 4; ++i) {
        // At most five digits and at most 65535 keep stoll and the packed product within int64
        // before the final range check.
        if (!AllDigits(p[i]) || p[i].size() > 5) return -1;
        n[i] = std::stoll(p[i]);
        if (n[i] > 65535) return -1;
    }
    std::int64_t v = ((n[0] * 32 + n[1]) * 32 + n[2]) * 32768 + n[3];
    return v > 0x7FFFFFFF ? -1 : v;
}

// At most 200 characters. Empty segments are refused, which rules out leading, trailing and
// doubled "/". The "." and ".." segments need their own test because they are made only of name
// characters.
bool IsSafeRelativePath(const std::string& path) {
    if (path.empty() || path.size() > 200) return false;
    for (const std::string& seg : Split(path, '/')) {
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (!std::all_of(seg.begin(), seg.end(), IsNameChar)) return false;
    }
    return true;
}

// Built once on first use; CheckList compares lower-cased codes against these entries.
const std::vector<std::string>& KnownProductCodes() {
    static const std::vector<std::string> codes = {"q*", "4*", "5*", "6*", "7*", "k*", "g*", "e",  "u",  "u",  "m",
                                                   "q+", "4+", "5+", "5#", "6+", "6#", "7#", "k",  "g",  "g+", "s"};
    return codes;
}

// ---- the readable source ------------------------------------------------------

VersionsData ParseVersionsSource(const std::string& source) {
    if (source.size() > kMaxTextSize)
        throw PublishError("the versions source is larger than the launcher's limit of 32 MiB");
    Checker checker;
    std::vector<RawSection> sections;
    int line = 0;
    std::size_t pos = 0;
    // Each pass takes one line without its terminator and moves pos to where the next line starts.
    while (pos < source.size()) {
        const LineBounds bounds = LineAt(source, pos);
        std::string raw = source.substr(pos, bounds.end - pos);
        ++line;
        pos = bounds.next;

        std::string where = "line " + std::to_string(line);
        // The line is skipped but still counted, so later line numbers stay right.
        if (raw.find('\0') != std::string::npos) {
            checker.errors.push_back(where + ": contains a NUL byte");
            continue;
        }
        std::string t = Trim(raw);
        // Blank and "#" lines are dropped from the output text but still counted.
        if (t.empty() || t[0] == '#') continue;
        if (t[0] == '[') {
            std::size_t close = t.find(']');
            // Text after "]" is reported, yet the whole trimmed line is still taken as the header.
            if (close != std::string::npos && close + 1 < t.size())
                checker.errors.push_back(where + ": a section header stands alone on its line; put the entries on "
                                                 "the lines below it");
            sections.push_back(RawSection{t, where, {}});
            continue;
        }
        if (sections.empty()) {
            checker.errors.push_back(where + ": text before the first section header");
            continue;
        }
        sections.back().items.push_back(Item{t, where});
    }
    // errors is non-empty here, so Finish throws and Run never sees fewer or more than four
    // sections.
    if (sections.size() != 4) {
        checker.errors.push_back("the source has " + std::to_string(sections.size()) + " section" +
                                 (sections.size() == 1 ? "" : "s") + kFourSections);
        Finish(checker);
    }
    checker.Run(sections);
    // The output text is rebuilt from the trimmed lines, not copied from the source.
    checker.data.text = JoinLines(sections);
    return Finish(checker);
}

// ---- the finished text ----------------------------------------------------------

VersionsData ParseVersionsText(const std::string& text) {
    // Checks an already packed text the way the launcher reads it. Faults are labelled by section
    // and entry, not by line, so LineOf gives 0 and Finish keeps them in the order found.
    Checker checker;
    std::string body = text;
    std::size_t nul = body.find('\0');
    if (nul != std::string::npos) {
        checker.errors.push_back("the text holds a NUL byte at offset " + std::to_string(nul) +
                                 "; the launcher stops reading there");
        // Only the part before the NUL is checked, since the launcher stops reading there.
        body.resize(nul);
    }
    // Lines as the launcher sees them: runs of CR and LF separate them, so
    // empty lines do not count.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = body.size();
        lines.push_back(body.substr(pos, end - pos));
        // Skipping the whole run of CR and LF drops blank lines; the loop ends when only line
        // breaks remain.
        pos = body.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) break;
    }
    // Sections: the first starts at the first line, each other at a line
    // beginning with "[".
    std::vector<std::vector<std::string>> groups;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first line always opens a group even without "[", so every group has at least one
        // line and g[0] below always exists.
        if (i == 0 || (!lines[i].empty() && lines[i][0] == '['))
            groups.emplace_back();
        groups.back().push_back(lines[i]);
    }
    static const char* kNames[] = {"upgrade", "reserved", "alert", "closing"};
    // Finish throws here, so groups[0] to groups[3] exist below.
    if (groups.size() < 4) {
        checker.errors.push_back("the text has " + std::to_string(groups.size()) + " section" +
                                 (groups.size() == 1 ? "" : "s") + kFourSections);
        Finish(checker);
    }
    if (groups.size() > 4)
        checker.Warn("the text has " + std::to_string(groups.size()) +
                     " sections; the launcher ignores everything after the fourth");

    std::vector<RawSection> sections;
    for (std::size_t s = 0; s < 4; ++s) {
        RawSection rs;
        rs.where = std::string("the ") + kNames[s] + " section";
        const auto& g = groups[s];
        if (s == 0 || s == 2) {
            // Joined as the launcher joins it, then split into entries at ";".
            std::string joined = g[0];
            for (std::size_t i = 1; i < g.size(); ++i) joined += g[i] + ";";
            std::size_t close = joined.find(']');
            std::size_t cut = close == std::string::npos ? joined.size() : close + 1;
            rs.header = joined.substr(0, cut);
            int n = 0;
            for (const std::string& piece : Split(joined.substr(cut), ';')) {
                if (piece.empty()) continue;
                rs.items.push_back(Item{piece, std::string(kNames[s]) + " entry " + std::to_string(++n)});
            }
        } else {
            // Reserved and closing lines are kept as they are, with no label, and only their
            // headers are checked.
            rs.header = g[0];
            for (std::size_t i = 1; i < g.size(); ++i) rs.items.push_back(Item{g[i], ""});
        }
        sections.push_back(std::move(rs));
    }
    checker.Run(sections);
    // The given text is kept byte for byte rather than rebuilt, including anything after a NUL or
    // past the fourth section.
    checker.data.text = text;
    return Finish(checker);
}

}  // namespace quilo::publish

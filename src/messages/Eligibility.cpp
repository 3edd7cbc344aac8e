// Product table, product inventory and the eligibility of alert records.
#include "messages/Eligibility.h"
#include "support/Shortcut.h"
#include "support/VexFiles.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "support/VexUtils.h"
#include "support/uLogging.h"

namespace fs = std::filesystem;

namespace quilo {

using enum ProductSearch;

// Row order matters: a row's index is its bit in a ProductSet. ProductByCode scans from the last
// row down and ProductOfShortcut from the first row up, so inserting a row shifts every later bit
// and can change which of two rows with a shared code or overlapping file name wins.
const std::array<ProductRow, kProductCount> kProducts = {{
    {"ovale/quenvale.exe", "q*", FiveFolders, false},     // 0  sibling program
    {"quenw4.wlg", "4*", FiveFolders, false},             // 1  wheel library
    {"quenw5.wlg", "5*", FiveFolders, false},             // 2
    {"quenw6.wlg", "6*", FiveFolders, false},             // 3
    {"quenw7.wlg", "7*", FiveFolders, false},             // 4
    {"quenkw.wlg", "k*", FiveFolders, false},             // 5
    {"trel/quentrel.exe", "g*", FiveFolders, false},      // 6  sibling program
    {"mbhedit/mbhedit.exe", "e", FiveFolders, true},      // 7  sibling program
    {"mbhhttp.exe", "u", ThreeFolders, true},             // 8  lottery updater
    {"hupdater/mbhhttp.exe", "u", ThreeFolders, true},    // 9  updater in its own folder
    {"qvmenu.exe", "m", MakerRoot, true},                 // 10 the DOS product's menu
    {"quen.exe", "q+", ThreeFolders, true},               // 11 the DOS product
    {"quenw4.wlb", "4+", ThreeFolders, false},            // 12 wheel library
    {"quenw5.wlb", "5+", ThreeFolders, false},            // 13
    {"2205.wlb", "5#", ThreeFolders, false},              // 14
    {"quenw.wlb", "6+", ThreeFolders, false},             // 15
    {"1206.wlb", "6#", ThreeFolders, false},              // 16
    {"1207.wlb", "7#", ThreeFolders, false},              // 17
    {"quenkw.exe", "k", ThreeFolders, true},              // 18 sibling program
    {"quenbrel.exe", "g", ThreeFolders, false},           // 19 sibling program
    {"brelp/quenbrelp.exe", "g+", FiveFolders, false},    // 20 sibling program
    {"mbdosmon.exe", "s", ShortProduct, false},           // 21 the DOS-program monitor
}};

namespace {

// The row that a target containing this names, whatever else it holds.
constexpr int kDosProductRow = 11;

// The inventory kept for the run; empty until one finds a product.
ProductSet g_inventory = 0;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Row must stay below 32, the width of ProductSet; with 22 rows the bits run 0..21, the bits
// kAllProducts sets.
ProductSet Bit(int row) { return ProductSet(1) << row; }

// Shortcut targets are Windows paths; compare them in the table's spelling.
std::string NativeSeparators(std::string path) {
    for (char& c : path)
        if (c == '\\') c = kPathSep;
    return path;
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
           SameText(name.substr(name.size() - suffix.size()), suffix);
}

bool InAnyFolder(const std::string& file, std::initializer_list<const std::string*> folders) {
    for (const std::string* folder : folders)
        if (FileExists(*folder + file)) return true;
    return false;
}

bool IsPresent(const ProductRow& p, const ProductFolders& f, const std::string& exe) {
    const std::string file = p.file;
    // A table file naming an executable counts as present, without any folder search, when the
    // lower-cased path of the running program contains its last component, e.g. quenvale.exe for
    // row 0.
    if (Contains(file, ".exe") && Contains(exe, TextAfterLast(file, kPathSep))) return true;
    switch (p.search) {
        case FiveFolders:
            return InAnyFolder(file, {&f.sharedData, &f.program, &f.parent, &f.product, &f.maker});
        case MakerRoot:
            return FileExists(f.makerRoot + file);
        case ShortProduct:
            return FileExists(f.shortProduct + file);
        case ThreeFolders:
            return InAnyFolder(file, {&f.parent, &f.shortProduct, &f.product});
    }
    return false;
}

// Products named by the shortcuts on the desktop ("*.lnk", then "*.pif").
ProductSet DesktopProducts(const std::string& desktop) {
    ProductSet found = 0;
    if (desktop.empty()) return found;
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable desktop sets ec and ends the listing, so the result is an empty set
    // rather than an exception.
    for (fs::directory_iterator it(desktop, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    for (const char* pattern : {".lnk", ".pif"}) {
        for (const std::string& name : names) {
            if (!EndsWithNoCase(name, pattern)) continue;
            // Targets are lower-cased because the table and the "quilo" test are lower case;
            // desktop already ends in a separator from SearchFolders.
            int row = ProductOfShortcut(LowerCase(ShortcutTarget(desktop + name)));
            if (row >= 0) found |= Bit(row);
        }
    }
    return found;
}

// The magnitude LenientInt would read from the text, saturated above 65535.
std::uint32_t ReadMagnitude(const std::string& s) {
    // The locale's thousands separator is skipped between digits, so with ',' the text "1,234"
    // reads 1234; a '\0' separator means there is none.
    const char thousands = ThePlatform().ThousandsSeparator();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto separator = [thousands](char c) { return thousands != '\0' && c == thousands; };
    std::size_t i = 0;
    while (i < s.size() && s[i] != '-' && !digit(s[i]) && !separator(s[i])) ++i;
    if (i < s.size() && s[i] == '-') ++i;
    std::uint32_t value = 0;
    for (; i < s.size() && (digit(s[i]) || separator(s[i])); ++i) {
        if (!digit(s[i])) continue;
        value = value * 10 + std::uint32_t(s[i] - '0');
        // Returns as soon as the value passes 65535, so the uint32 never overflows: "99999"
        // reaches 99999 and returns 65536.
        if (value > 65535) return 65536;
    }
    return value;
}

// A month, day or year above 65535 is beyond what a record needs; the
// reader of the date would wrap or overflow on it.
bool HasOversizedDatePart(const std::string& field) {
    std::string rest = field;
    std::string month = SplitOff(rest, "/");
    std::string day = SplitOff(rest, "/");
    return ReadMagnitude(month) > 65535 || ReadMagnitude(day) > 65535 || ReadMagnitude(rest) > 65535;
}

}  // namespace

ProductFolders SearchFolders() {
    Platform& platform = ThePlatform();
    const std::string sep(1, kPathSep);
    const std::string root = WithTrailingBackslash(platform.SystemRoot());
    ProductFolders f;
    // Every folder ends in a separator, so IsPresent and DesktopProducts append file names
    // directly.
    f.maker = WithTrailingBackslash(platform.SpecialFolder(38)) + "marrowby" + sep;
    f.sharedData = WithTrailingBackslash(platform.SpecialFolder(46)) + "marrowby" + sep + "wvale" + sep;
    f.program = WithTrailingBackslash(ExeFolder());
    f.parent = ParentFolder(f.program);
    f.product = root + "marrowby" + sep + "qv" + sep;
    f.shortProduct = root + "qv" + sep;
    f.makerRoot = ParentFolder(f.product);
    f.desktop = WithTrailingBackslash(platform.SpecialFolder(0));
    return f;
}

ProductSet ProductInventory() {
    // Zero means nothing is kept, so an inventory that found no product is searched again on every
    // call.
    if (g_inventory != 0) return g_inventory;
    const ProductFolders folders = SearchFolders();
    const std::string exe = LowerCase(ThePlatform().ExecutablePath());
    ProductSet found = 0;
    for (int row = 0; row < kProductCount; ++row)
        if (IsPresent(kProducts[std::size_t(row)], folders, exe)) found |= Bit(row);
    found |= DesktopProducts(folders.desktop);
    g_inventory = found;
    return found;
}

void ResetProductInventory() { g_inventory = 0; }

ProductSet ParseProductList(const std::string& list) {
    // "any" and "none" are searched as substrings of the whole list before any code is read, so
    // "4+ any" yields every product, and "any" wins when both appear.
    if (Contains(list, "any")) return kAllProducts;
    if (Contains(list, "none")) return 0;
    ProductSet set = 0;
    std::string rest = list;
    while (!rest.empty()) {
        std::string piece = SplitOff(rest, " ");
        // Repeated spaces leave empty pieces, which are skipped; unknown codes are ignored rather
        // than failing the list.
        if (piece.empty()) continue;
        int row = ProductByCode(piece);
        if (row >= 0) set |= Bit(row);
    }
    return set;
}

int ProductByCode(const std::string& code) {
    for (int row = kProductCount - 1; row >= 0; --row)
        if (code == kProducts[std::size_t(row)].code) return row;
    return -1;
}

int ProductOfShortcut(const std::string& target) {
    // A target containing "quilo" is the DOS product whatever file it points at; this test runs
    // before the table.
    if (Contains(target, "quilo")) return kDosProductRow;
    const std::string path = NativeSeparators(target);
    for (int row = 0; row < kProductCount; ++row) {
        const ProductRow& p = kProducts[std::size_t(row)];
        // Only rows marked shortcut are tried, first match upward: a target ending in
        // hupdater/mbhhttp.exe also contains mbhhttp.exe, so it yields row 8, not row 9.
        if (p.shortcut && Contains(path, p.file)) return row;
    }
    return -1;
}

std::string AlertEligible(const std::string& record) {
    std::string rest = LowerCase(record);
    // The record reads id=start,days,title,requireAll,requireNone,requireOne; lower-casing it
    // first makes the id and the product codes compare in lower case.
    const std::string candidate = SplitOff(rest, "=") + ".dat";

    const std::string startField = SplitOff(rest, ",");
    // Fields of up to 7 characters skip the magnitude check and go straight to ParseMDYDate.
    if (startField.size() > 7 && HasOversizedDatePart(startField)) return "";
    std::int64_t start = 0;
    std::int64_t days = 0;
    try {
        start = ParseMDYDate(startField);
        days = LenientInt(SplitOff(rest, ","));
    } catch (const OverflowError&) {
        // More digits than a number holds, in the date (leading zeros
        // count) or in the days: a damaged record, never meant for anyone,
        // and no reason to abandon the other records or the checks.
        return "";
    }
    // The window is inclusive: start day 45000 with 30 days accepts day numbers 45000 through
    // 45030; a negative day count leaves end below start, so no day qualifies.
    const std::int64_t end = start + days;
    const DateTime now = LocalNow();
    const std::int64_t today = DayNumber(now.year, now.month, now.day);
    if (today < start || today > end) return "";

    // The inventory is taken only after the date test, so records outside their window never
    // trigger the folder and desktop search.
    const ProductSet inventory = ProductInventory();
    LogFmt("AlertEligible: Inventory=%s", {BitsToList(inventory)});

    SplitOff(rest, ",");  // the title
    const ProductSet requireAll = ParseProductList(SplitOff(rest, ","));
    const ProductSet requireNone = ParseProductList(SplitOff(rest, ","));
    // requireOne takes the rest of the record, commas included.
    const ProductSet requireOne = ParseProductList(rest);

    // An empty list imposes nothing; otherwise every listed product must be installed. With
    // inventory rows 1 and 11, "4* q+" passes and "4* 5*" fails on row 2.
    if (requireAll != 0 && (inventory & requireAll) != requireAll) {
        LogFmt("Missing one of RequireAll=%s", {BitsToList(requireAll)});
        return "";
    }
    if (requireNone != 0 && (inventory & requireNone) != 0) {
        LogFmt("Has ReqireNone: %s", {BitsToList(requireNone)});
        return "";
    }
    // An empty requireOne, "none" included, passes; otherwise at least one listed product must be
    // installed.
    if (requireOne == 0 || (inventory & requireOne) != 0) {
        LogFmt("Result = %s", {candidate});
        return candidate;
    }
    LogFmt("Does not have ReqireOne: %s", {BitsToList(requireOne)});
    return "";
}

}  // namespace quilo

// Unpacking and parsing of the versions file.
#include "versions/VersionsFormat.h"

#include <algorithm>
#include <cstring>

#include "support/AsciiText.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "versions/Inflate.h"

namespace quilo {

namespace {

// Index of the first CR, LF or NUL at or after i, or size when none. The
// text's own terminating NUL stops the scan at the end.
std::size_t LineEnd(const std::string& s, std::size_t i) {
    return i >= s.size() ? s.size() : i + std::strcspn(s.c_str() + i, "\r\n");
}

// Index of the first "[" at or after i that follows a line break, or size
// when none: where the next section starts at the latest.
std::size_t NextBracketLine(const std::string& s, std::size_t i) {
    while (i < s.size()) {
        const void* hit = std::memchr(s.data() + i, '[', s.size() - i);
        if (!hit) break;
        std::size_t at = std::size_t(static_cast<const char*>(hit) - s.data());
        if (at > 0 && IsLineBreak(s[at - 1])) return at;
        i = at + 1;
    }
    return s.size();
}

bool StartsEntry(const std::string& s, std::size_t index) {
    if (index == 0) return false;
    char before = s[index - 1];
    return before == ';' || before == ']';
}

bool BeginsWithBracket(const std::string& s) { return !s.empty() && s[0] == '['; }

}  // namespace

TmbVersData::TmbVersData() : FHeader(kHeaderSize, '\0') {}

TmbVersData::~TmbVersData() = default;

std::string TmbVersData::UnpackVersions(const std::string& raw) {
    if (raw.empty()) return Format("No file: %s.", {FUrl});
    FHeader = raw.substr(0, kHeaderSize);
    FHeader.resize(kHeaderSize, '\0');
    if (raw.compare(0, 4, kMagic) != 0) return "Data is not in correct format";
    // A file that ends inside its header carries no size and no payload.
    if (raw.size() <= kHeaderSize) return "Data is not in correct format";

    const std::uint32_t size = HexToCard(raw.substr(4, 8), 8);
    const std::string_view payload(raw.data() + kHeaderSize, raw.size() - kHeaderSize);
    if (size == 0) {
        LogStr("LoadFile: Data not compressed");
        // The bound that holds for an inflated text holds for a stored one.
        if (payload.size() > kMaxInflatedText) return "Data is not in correct format";
        FData.assign(payload);
        return "";
    }
    LogStr("LoadFile: decompress");
    const std::size_t expected = size ^ kSizeMask;
    // One byte more than announced is enough to see that the stream is too
    // long; an announcement beyond the bound can never be met.
    if (expected <= kMaxInflatedText) FData = InflateZlib(payload, expected, expected + 1);
    if (expected > kMaxInflatedText || FData.size() != expected) {
        FData.clear();
        return Format("Error decompressing file %s.", {UrlFileName(FUrl)});
    }
    return "";
}

std::string TmbVersData::VersionsFileProblem(const std::string& raw) {
    if (raw.size() <= kHeaderSize || raw.compare(0, 4, kMagic) != 0)
        return "it does not begin with the header of a versions file";
    const std::uint32_t size = HexToCard(raw.substr(4, 8), 8);
    const std::string_view payload(raw.data() + kHeaderSize, raw.size() - kHeaderSize);
    if (size == 0)
        return payload.size() > kMaxInflatedText ? "its text is longer than 32 MiB" : "";
    const std::size_t expected = size ^ kSizeMask;
    if (expected > kMaxInflatedText) return "it announces a text longer than 32 MiB";
    try {
        if (InflateZlib(payload, expected, expected + 1).size() != expected)
            return "its payload does not unpack to the announced length";
    } catch (const DecompressionError&) {
        return "its payload is no complete zlib stream";
    }
    return "";
}

std::string TmbVersData::ReadSection(int& pos, bool join) const {
    const std::string& s = FData;
    if (pos < 1 || std::size_t(pos) > s.size()) return "";
    std::size_t i = std::size_t(pos) - 1;
    std::size_t end = LineEnd(s, i);
    std::string section;
    // Joined, a section is never longer than its stretch of the text (each
    // ";" stands for at least one line break), so one allocation does.
    section.reserve(NextBracketLine(s, end) - i);
    section.append(s, i, end - i);
    i = end;
    while (i < s.size() && s[i] != '\0') {
        while (i < s.size() && IsLineBreak(s[i])) ++i;
        if (i < s.size() && s[i] == '[') break;
        end = LineEnd(s, i);
        section.append(s, i, end - i);
        if (join) section += ';';
        i = end;
    }
    pos = int(i) + 1;
    return section;
}

void TmbVersData::InitializeData() {
    int pos = 1;
    FUpgrades = ReadSection(pos, true);
    ReadSection(pos, false);  // the reserved section is not interpreted
    FAlerts = ReadSection(pos, true);
    FSection4 = LowerCase(ReadSection(pos, true));
    FValid = BeginsWithBracket(FUpgrades) && BeginsWithBracket(FAlerts) && BeginsWithBracket(FSection4);
    LogFmt("InitializeData.done: [UG:%d, BS:%d, FZ:%d]",
           {FUpgrades.size(), 0, FAlerts.size()});
}

int TmbVersData::FindKey(const std::string& key) const {
    const std::size_t i = FUpgrades.find(LowerCase(key) + "=");
    if (i == std::string::npos || !StartsEntry(FUpgrades, i)) return -1;
    return int(i) + 1;
}

std::string TmbVersData::GetField(int pos, int n) const {
    const std::string& s = FUpgrades;
    if (pos <= 1 || std::size_t(pos) > s.size() || n < 1) return "";
    if (!StartsEntry(s, std::size_t(pos) - 1)) return "";
    // 0-based: the character at 1-based position p is s[p - 1]; a search
    // "after p" starts at index p.
    const std::size_t semi = s.find(';', std::size_t(pos));
    if (semi == std::string::npos) return "";
    const std::size_t entryEnd = semi;  // index of the ";"
    const std::size_t eq = s.find('=', std::size_t(pos));
    std::size_t start = eq == std::string::npos ? 0 : eq + 1;  // index of the field's first char
    for (;;) {
        // A field's closing "," is searched from its second character, so
        // an empty field swallows the one after it.
        std::size_t end = s.find(',', start + 1);
        if (end == std::string::npos || end > entryEnd) end = entryEnd;
        if (--n == 0) return end > start ? s.substr(start, end - start) : std::string();
        start = end + 1;
        if (start > entryEnd) return "";  // past the entry: every further field is empty
    }
}

std::string TmbVersData::UpgradeFolder() const {
    const std::size_t eq = FUpgrades.find('=');
    const std::size_t start = eq == std::string::npos ? 0 : eq + 1;
    const std::size_t close = FUpgrades.find(']', start);
    // The folder is the text between "=" and "]"; fewer than two characters
    // give no folder.
    if (close == std::string::npos || close <= start + 1) return "";
    return FUpgrades.substr(start, close - start) + "/";
}

std::string TmbVersData::GetUpgradePath(int pos) const { return UpgradeFolder() + GetField(pos, 4); }

void TmbVersData::SetError(const std::string& text) {
    FValid = false;
    FLastError = text;
}

void TmbVersData::ClearData() {
    FData.clear();
    FUpgrades.clear();
    FAlerts.clear();
    FSection4.clear();
    FHeader.assign(kHeaderSize, '\0');
    FValid = false;
}

}  // namespace quilo

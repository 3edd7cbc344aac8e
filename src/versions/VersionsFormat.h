// The maker's versions file: its "#MBV" header, the zlib payload, the split
// of the text into its four sections and the lookups on the upgrade section.
// TmbVersData holds the parsed state; the versions service TmbVers
// (mbVers.h) adds how the file is fetched and kept on disk.
//
// File layout: "#MBV", eight hexadecimal digits S, then the payload. S = 0
// means the payload is the text itself; otherwise the payload is a zlib
// stream that inflates to exactly S XOR kSizeMask bytes; either way the text
// is at most 32 MiB (kMaxInflatedText) long. The text holds the
// upgrade section, a reserved section, the alert section and a closing
// section; every section after the first starts at a line beginning "[".
//
// Positions handed in and out count from 1, as in the rest of the program.
#pragma once

#include <cstdint>
#include <string>

namespace quilo {

class TmbVersData {
public:
    // The four characters every versions file starts with.
    static constexpr const char* kMagic = "#MBV";
    // Header: magic and the eight-digit size field.
    static constexpr std::size_t kHeaderSize = 12;
    // XOR-ed into the size field of a compressed file.
    static constexpr std::uint32_t kSizeMask = 0x6D2B91C5u;

    TmbVersData();
    virtual ~TmbVersData();

    // Checks the header and unpacks the payload into FData; sets FHeader.
    // The result is the error text, empty on success. A payload that is not
    // a zlib stream raises DecompressionError ("Error", versions/Inflate.h).
    // A stored text longer than kMaxInflatedText is refused like a bad
    // header.
    std::string UnpackVersions(const std::string& raw);
    // Whether the bytes are a versions file that UnpackVersions takes
    // without an error: the header, and a payload that unpacks to a text of
    // at most kMaxInflatedText bytes. Empty when they are, otherwise why
    // not. Keeps, logs and raises nothing; a download is checked with it
    // before it replaces the disk copy.
    static std::string VersionsFileProblem(const std::string& raw);
    // Splits FData into the sections and sets FValid; logs the lengths.
    void InitializeData();
    // The section text that starts at pos; pos moves to the start of the
    // next section (or just past the end). join: lines after the first are
    // followed by ";".
    std::string ReadSection(int& pos, bool join) const;
    // Position of the entry "key=" in the upgrade section, or -1. Only the
    // first occurrence counts, and only when it starts an entry.
    int FindKey(const std::string& key) const;
    // Field n (from 1) of the entry at pos; empty when there is none.
    std::string GetField(int pos, int n) const;
    // The upgrade section's folder followed by "/"; empty for none or a
    // folder of one character.
    std::string UpgradeFolder() const;
    // UpgradeFolder followed by the entry's installer (field 4): a path on
    // the maker's server.
    std::string GetUpgradePath(int pos) const;
    // FValid := false, FLastError := text.
    void SetError(const std::string& text);
    // Empties the parsed data and the header.
    void ClearData();

    // The versions file location (without scheme) as the service was given it.
    std::string FUrl;
    // The header of the last file unpacked (12 bytes).
    std::string FHeader;
    // The unpacked text of the last load.
    std::string FData;
    // The upgrade section: "[name=folder]" then entries separated by ";".
    std::string FUpgrades;
    // The alert section: "[name=folder]" then records separated by ";".
    std::string FAlerts;
    // The closing section, lower case.
    std::string FSection4;
    // First, third and fourth sections present and each begins with "[".
    bool FValid = false;
    // The last error text; empty for none.
    std::string FLastError;
};

}  // namespace quilo

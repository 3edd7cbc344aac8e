// One INI file read and written with the Windows profile semantics: used for
// the launcher's configuration file, the maker's shared "MBCommon.ini" and
// DOSBox's "dosbox.conf".
//
// Sections ("[name]") and keys are matched without regard to ASCII letter
// case; the first matching section and, inside it, the first matching key
// win. Keys and values are trimmed of blanks and tabs; a value wrapped in a
// pair of matching double or single quotes is read without them. Lines that
// start with ";" or "#" (after blanks) are comments, and lines before the
// first section header belong to no section.
//
// There is no in-memory copy: every read loads the file from disk, and every
// write loads it, changes the one line concerned and writes it back at once.
// The one exception is a batch (BeginBatch/EndBatch), for a burst of writes
// made together: the file is read once, the writes change that copy, reads
// see it, and EndBatch writes the file once.
// All other bytes of the file, whatever they are, stay exactly as they were.
// A write goes to a temporary file beside the original that is flushed to
// disk and then renamed over it, so a crash or a full disk never leaves a
// half-written file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quilo {

class IniFile {
public:
    explicit IniFile(std::string fileName);
    // A batch left open is written out.
    virtual ~IniFile();

    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // The value of a key, or the default when the key (or the file) is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Decimal, or hexadecimal after "0x"/"0X" (up to 32 bits, taken as the
    // two's complement of an int32), with an optional leading "-". Any other
    // text, trailing characters included, and a decimal value outside the
    // int32 range read as the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t def) const;
    // An integer other than 0 is true; a value that is no integer gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Writes return false when the file could not be written; the file on
    // disk is then unchanged. A section, key or value that contains a line
    // break, and a key that is empty or contains "=", are refused the same way
    // because they cannot be stored as one line.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    // Removes the first matching key line; true also when there was none.
    bool DeleteKey(const std::string& section, const std::string& key);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // The keys of the first matching section in file order, spelled as in the file.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // The section names of the file in order (duplicates included).
    std::vector<std::string> ReadSections() const;
    // "key=value" for each key of the first matching section, values as read.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;

    // Every write is on disk when it returns, so there is nothing to flush.
    void UpdateFile() {}

    // Opens a batch (batches nest; the outermost one counts). Until it
    // ends, writes change a copy of the file read at the batch's first use
    // and report success unless the file is unreadable or the line is
    // refused; reads see the copy.
    void BeginBatch();
    // Ends a batch; the outermost end writes the copy when it differs from
    // what was read. False when that write failed (the file on disk is then
    // as it was).
    bool EndBatch();

private:
    enum class Loaded { Missing, Read, Unreadable };
    // The file's text: the batch's copy inside a batch, else read from disk.
    std::string Text(Loaded* loaded = nullptr) const;
    bool Store(const std::string& section, const std::string& key, const std::string* value);

    std::string fileName_;
    int batchDepth_ = 0;
    mutable bool batchRead_ = false;
    mutable Loaded batchLoaded_ = Loaded::Missing;
    mutable std::string batchOriginal_;
    mutable std::string batchText_;
};

}  // namespace quilo

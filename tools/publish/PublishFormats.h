// The byte formats the maker publishes for the launcher, written and read
// back by the maker's publishing tool: the versions file ("#MBV" header with
// a zlib or stored payload), the launcher's scrambled disk copy of it, and the
// scrambled message container with its zlib payload. docs/formats.md
// describes every byte; this unit is the maker's side of that description and
// shares no parsing code with the launcher, so a test that reads the tool's
// files with the launcher's parsers checks both sides against each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quilo::publish {

// Bad input or a failed file operation, with a message fit for the maker.
class PublishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- versions file ----------------------------------------------------------

inline constexpr char kVersionsMagic[] = "#MBV";
inline constexpr std::size_t kVersionsHeaderSize = 12;
// XOR-ed with the text length to give the size field of a compressed file.
inline constexpr std::uint32_t kSizeMask = 0x6D2B91C5u;
// Largest text the launcher inflates or keeps (versions text, message content).
inline constexpr std::size_t kMaxTextSize = 32u * 1024u * 1024u;

// The versions file of a text: "#MBV", eight upper-case hexadecimal digits,
// then the payload. Compressed: the size field is length XOR kSizeMask and
// the payload is a zlib stream of the text. Stored: the size field is
// "00000000" and the payload is the text itself. Rejects texts above
// kMaxTextSize and texts with a NUL byte (the launcher ends the text there).
std::string PackVersions(const std::string& text, bool compress);

struct VersionsFile {
    bool compressed = false;
    std::uint32_t sizeField = 0;  // the header's size field as read
    std::string text;
};
// Reads a versions file strictly: more than 12 bytes, magic, eight hexadecimal digits, and a
// payload that inflates to exactly the announced length with nothing after
// the zlib stream. Never inflates more than kMaxTextSize.
VersionsFile UnpackVersions(const std::string& file);

// ---- disk copy --------------------------------------------------------------

// The 25-letter key of the launcher's disk copy (the generator seeded with
// the fixed seed, 25 letters A-Z a-z).
std::string DiskCopyKey();
// The versions file as the launcher keeps it on disk: every byte i plus
// DiskCopyKey()[i mod 25], modulo 256.
std::string ToDiskCopy(const std::string& versionsFile);
std::string FromDiskCopy(const std::string& diskCopy);

// ---- message container --------------------------------------------------------

inline constexpr char kMessageTag[] = "#MBM";
inline constexpr std::size_t kMessageHeaderSize = 47;
inline constexpr std::size_t kMessageNameMax = 30;
inline constexpr std::size_t kContainerKeySize = 50;

// The 50-byte key of the message container: the generator seeded with the
// same fixed seed as the disk copy, then 50 draws below 256.
std::string ContainerKey();

// The scrambled container of a message: tag "#MBM", content length (LE32),
// zlib stream length (LE32), CRC-32 of the content (LE32), the name as one
// length byte and up to 30 characters padded with zero bytes to 31, the zlib
// stream; then every byte i plus ContainerKey()[i mod 50], modulo 256. Names
// longer than 30 characters are cut. Rejects empty and oversized content.
std::string PackMessage(const std::string& content, const std::string& name);

struct MessageFile {
    std::string tag;               // bytes 0-3 after unscrambling
    std::uint32_t contentSize = 0;
    std::uint32_t streamSize = 0;
    std::uint32_t crc = 0;
    std::string name;
    std::string content;
    bool madeByTool = false;       // tag is "#MBM" and the tool's fields agree
};
// Unscrambles and reads a container strictly: at least 48 bytes, a content
// length of at most kMaxTextSize, a zlib stream from offset 47 that inflates
// to exactly that length. The tag, stream length and CRC are checked only
// when the tag is "#MBM" (other programs may leave those bytes free).
MessageFile UnpackMessage(const std::string& file);

// ---- helpers ----------------------------------------------------------------

std::string ZlibCompress(const std::string& data);
// Inflates one zlib stream; fails when it is damaged, yields more than
// `limit` bytes, or is followed by further bytes.
std::string ZlibInflate(const std::string& stream, std::size_t limit);
std::uint32_t Crc32(const std::string& data);

// Whole-file reading; PublishError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Writes through a new temporary file beside the target, made under a
// random name with O_CREAT|O_EXCL|O_NOFOLLOW, and renames it over the
// target, so a failed write never leaves half a file and nothing is ever
// written through a link planted at the target or at a temporary name.
// The file is made with mode (less the umask) from its first byte on: a
// private key is never readable by others, not even for a moment.
void WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode = 0666);

}  // namespace quilo::publish

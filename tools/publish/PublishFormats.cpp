// The maker's side of the versions file, the disk copy and the message
// container (see PublishFormats.h and docs/formats.md).
#include "PublishFormats.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "platform/posix/PosixFiles.h"
#include "support/VexUtils.h"

namespace quilo::publish {

namespace {

// Appends v least significant byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void PutLE32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reverses PutLE32 by reading s[at] through s[at+3]; the caller must make sure those four bytes
// exist.
std::uint32_t GetLE32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    // Starts from the highest byte, so each shift moves the bytes already read up by eight bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Always eight upper-case hexadecimal digits with leading zeros, filling the eight characters of
// buf plus the terminator; 255 gives "000000FF".
std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Accepts both cases, so a size field in lower case still reads; any other character gives -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Takes bytes by value and returns the changed copy; add selects ScrambleAdd for writing,
// otherwise ScrambleSub undoes it.
std::string Scrambled(const std::string& key, std::string bytes, bool add) {
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    if (add)
        ScrambleAdd(key, p, bytes.size());
    else
        ScrambleSub(key, p, bytes.size());
    return bytes;
}

// Whole mebibytes, rounded down, for messages only; kMaxTextSize gives "32 MiB".
std::string MiB(std::size_t n) { return std::to_string(n / (1024 * 1024)) + " MiB"; }

}  // namespace

// ---- helpers ----------------------------------------------------------------

std::string ZlibCompress(const std::string& data) {
    // compressBound gives the worst-case output size; compress2 overwrites bound with the actual
    // length, and the resize then trims the buffer to it.
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::string out(bound, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                       Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw PublishError("zlib could not compress the data (code " + std::to_string(rc) + ")");
    out.resize(bound);
    return out;
}

// Inflates in 16 KiB chunks, so memory grows with the output, and the limit is checked before each
// chunk is appended.
std::string ZlibInflate(const std::string& stream, std::size_t limit) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw PublishError("zlib could not start inflating");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zs.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        std::size_t got = sizeof chunk - zs.avail_out;
        // Z_BUF_ERROR means no progress was possible, which is reported as a truncated stream.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            if (rc == Z_BUF_ERROR) throw PublishError("the zlib stream ends early");
            throw PublishError(std::string("the zlib stream is damaged (") + (zs.msg ? zs.msg : "no detail") + ")");
        }
        // Tested before appending, so the output never exceeds limit; because callers pass the
        // announced length, even one extra byte fails here.
        if (out.size() + got > limit) {
            inflateEnd(&zs);
            throw PublishError("the zlib stream inflates to more than " + std::to_string(limit) + " bytes");
        }
        out.append(chunk, got);
        // Z_OK with no output and no input left means the stream needs bytes that do not exist;
        // without this test the loop would never end.
        if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
            inflateEnd(&zs);
            throw PublishError("the zlib stream ends early");
        }
    }
    // Input still unread after Z_STREAM_END is trailing data; it is counted before the stream
    // state is freed.
    std::size_t rest = zs.avail_in;
    inflateEnd(&zs);
    if (rest != 0) throw PublishError(std::to_string(rest) + " bytes follow the end of the zlib stream");
    return out;
}

// The zlib CRC-32 starting from 0, the value PackMessage stores at offset 12.
std::uint32_t Crc32(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string ReadWholeFile(const std::string& path) {
    std::error_code ec;
    // Checked first so that a folder gets its own message instead of a generic read failure.
    if (std::filesystem::is_directory(path, ec)) throw PublishError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    // errno from the failed open supplies the reason, such as a missing file.
    if (!in) throw PublishError(path + ": cannot be read (" + std::strerror(errno) + ")");
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a hard stream error fails the read; an empty file yields an empty string.
    if (in.bad()) throw PublishError(path + ": read error");
    return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode) {
    namespace fs = std::filesystem;
    fs::path target(path);
    std::error_code ec;
    // Missing parent folders are created, and errors here are ignored; a real problem shows up
    // when the temporary file cannot be made.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The temporary file is made in the target's own folder so that rename stays within one file
    // system and can replace the target in one step.
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
    // A new file under a random name beside the target, made with
    // O_CREAT|O_EXCL|O_NOFOLLOW: no name planted there ahead, a link among
    // them, is ever written through, and none can stop the write.
    std::string temp;
    const int fd = posix::CreateUniqueFile(folder, "." + target.filename().string() + ".tmp", 12,
                                           mode_t(mode), temp);
    if (fd < 0) throw PublishError(path + ": cannot be written (" + std::strerror(errno) + ")");
    std::size_t done = 0;
    int error = 0;
    // Loops because write may store fewer bytes than asked; EINTR is retried, and a zero-byte
    // write becomes EIO so the loop cannot spin.
    while (done < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += std::size_t(n);
    }
    // fsync runs before the rename so the data is on disk before the new name points at it; only
    // the first error is kept, and close's error counts only if nothing failed earlier.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (error != 0) {
        ::unlink(temp.c_str());
        throw PublishError(path + ": write error (" + std::strerror(error) + ")");
    }
    // The rename replaces whatever has the name (a link too, never followed).
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved before unlink, which may change it.
        error = errno;
        ::unlink(temp.c_str());
        throw PublishError(path + ": cannot be replaced (" + std::strerror(error) + ")");
    }
}

// ---- versions file ----------------------------------------------------------

std::string PackVersions(const std::string& text, bool compress) {
    // Size, emptiness and NUL bytes are all checked before any output is built.
    if (text.size() > kMaxTextSize)
        throw PublishError("the versions text has " + std::to_string(text.size()) +
                           " bytes; the launcher reads at most " + MiB(kMaxTextSize));
    if (text.empty()) throw PublishError("the versions text is empty");
    if (text.find('\0') != std::string::npos)
        throw PublishError("the versions text contains a NUL byte; the launcher would stop reading there");
    std::string out = kVersionsMagic;
    if (!compress) {
        // Stored mode writes a size field of eight zeros, which is how UnpackVersions tells the
        // two modes apart.
        out += "00000000";
        out += text;
        return out;
    }
    // The text fits in 32 bits because it is at most kMaxTextSize.
    out += Hex8(static_cast<std::uint32_t>(text.size()) ^ kSizeMask);
    out += ZlibCompress(text);
    return out;
}

VersionsFile UnpackVersions(const std::string& file) {
    // Requires at least one payload byte, so a file of exactly 12 bytes is rejected.
    if (file.size() <= kVersionsHeaderSize)
        throw PublishError("a versions file has a 12-byte header and a payload; this one has only " +
                           std::to_string(file.size()) + " bytes");
    if (file.compare(0, 4, kVersionsMagic) != 0) throw PublishError("the file does not start with \"#MBV\"");
    VersionsFile v;
    // Reads bytes 4 to 11 as a big-endian hexadecimal number: "0000001A" gives 26.
    for (std::size_t i = 4; i < kVersionsHeaderSize; ++i) {
        int d = HexDigit(file[i]);
        if (d < 0)
            throw PublishError("the size field (bytes 4 to 11) must be eight hexadecimal digits; byte " +
                               std::to_string(i) + " is not one");
        v.sizeField = v.sizeField * 16 + static_cast<std::uint32_t>(d);
    }
    std::string payload = file.substr(kVersionsHeaderSize);
    // Zero means stored; any other value means compressed.
    if (v.sizeField == 0) {
        if (payload.size() > kMaxTextSize)
            throw PublishError("the stored text has more than " + MiB(kMaxTextSize));
        v.text = std::move(payload);
        return v;
    }
    v.compressed = true;
    // The XOR undoes PackVersions, and the result is bounded by kMaxTextSize before any inflating
    // starts.
    std::uint32_t length = v.sizeField ^ kSizeMask;
    if (length > kMaxTextSize)
        throw PublishError("the size field announces " + std::to_string(length) + " bytes of text; at most " +
                           MiB(kMaxTextSize) + " are allowed");
    try {
        // The announced length serves as the inflate limit, so a stream longer than announced
        // fails inside ZlibInflate and a shorter one fails at the size comparison below.
        v.text = ZlibInflate(payload, length);
    } catch (const PublishError& e) {
        throw PublishError(std::string("payload: ") + e.what());
    }
    if (v.text.size() != length)
        throw PublishError("the payload inflates to " + std::to_string(v.text.size()) +
                           " bytes but the size field announces " + std::to_string(length));
    return v;
}

// ---- disk copy --------------------------------------------------------------

std::string DiskCopyKey() { return CacheKey(); }

// Scrambles the whole versions file, header included.
std::string ToDiskCopy(const std::string& versionsFile) { return Scrambled(DiskCopyKey(), versionsFile, true); }

// Never fails: bytes that were not scrambled just come out as different bytes, so callers test the
// result for the magic.
std::string FromDiskCopy(const std::string& diskCopy) { return Scrambled(DiskCopyKey(), diskCopy, false); }

// ---- message container --------------------------------------------------------

std::string ContainerKey() {
    // Seeds the generator with the fixed seed on every call, so packing and unpacking start their
    // draws from the same state.
    RandSeed(kCacheKeySeed);
    std::string key;
    for (std::size_t i = 0; i < kContainerKeySize; ++i) key += static_cast<char>(RandomBelow(256));
    return key;
}

std::string PackMessage(const std::string& content, const std::string& name) {
    if (content.empty()) throw PublishError("the message is empty");
    if (content.size() > kMaxTextSize)
        throw PublishError("the message has " + std::to_string(content.size()) +
                           " bytes; the launcher reads at most " + MiB(kMaxTextSize));
    // Compressed before the header is built, because the header carries the stream length.
    std::string stream = ZlibCompress(content);
    // substr cuts the name to at most 30 characters and leaves shorter names whole.
    std::string shortName = name.substr(0, kMessageNameMax);

    // Header layout: the 4-byte tag, three LE32 fields at offsets 4, 8 and 12, the length byte at
    // 16, name bytes 17 to 46, and the stream from offset 47.
    std::string out = kMessageTag;
    PutLE32(out, static_cast<std::uint32_t>(content.size()));
    PutLE32(out, static_cast<std::uint32_t>(stream.size()));
    PutLE32(out, Crc32(content));
    out += static_cast<char>(shortName.size());
    out += shortName;
    // Zero padding keeps the header at kMessageHeaderSize bytes whatever the name length; a
    // 5-character name gets 25 zero bytes.
    out.append(kMessageNameMax - shortName.size(), '\0');
    out += stream;
    // Header and stream are scrambled together with the container key.
    return Scrambled(ContainerKey(), std::move(out), true);
}

MessageFile UnpackMessage(const std::string& file) {
    // Requires the full header plus at least one stream byte, which also keeps every fixed-offset
    // read below in range.
    if (file.size() < kMessageHeaderSize + 1)
        throw PublishError("a message file has a 47-byte header and a zlib stream; this one has only " +
                           std::to_string(file.size()) + " bytes");
    std::string plain = Scrambled(ContainerKey(), file, false);
    MessageFile m;
    m.tag = plain.substr(0, 4);
    m.contentSize = GetLE32(plain, 4);
    m.streamSize = GetLE32(plain, 8);
    m.crc = GetLE32(plain, 12);
    std::size_t nameLength = static_cast<unsigned char>(plain[16]);
    // Checked before substr so a name can never run into the stream.
    if (nameLength > kMessageNameMax)
        throw PublishError("the name length byte (offset 16) is " + std::to_string(nameLength) +
                           "; at most 30 is allowed");
    m.name = plain.substr(17, nameLength);
    // Bounded before it is used as the inflate limit.
    if (m.contentSize > kMaxTextSize)
        throw PublishError("the content size (offset 4) announces " + std::to_string(m.contentSize) +
                           " bytes; at most " + MiB(kMaxTextSize) + " are allowed");
    std::string stream = plain.substr(kMessageHeaderSize);
    try {
        m.content = ZlibInflate(stream, m.contentSize);
    } catch (const PublishError& e) {
        throw PublishError(std::string("content (offset 47): ") + e.what());
    }
    if (m.content.size() != m.contentSize)
        throw PublishError("the content inflates to " + std::to_string(m.content.size()) +
                           " bytes but the header announces " + std::to_string(m.contentSize));
    // Other writers may leave the tag, stream length and CRC free, so these are checked only for
    // the tool's own tag; a different tag still yields a message, with madeByTool left false.
    if (m.tag == kMessageTag) {
        if (m.streamSize != stream.size())
            throw PublishError("the stream length (offset 8) is " + std::to_string(m.streamSize) +
                               " but the stream has " + std::to_string(stream.size()) + " bytes");
        // The CRC covers the inflated content, not the compressed stream.
        if (m.crc != Crc32(m.content)) throw PublishError("the CRC-32 of the content (offset 12) does not match");
        m.madeByTool = true;
    }
    return m;
}

}  // namespace quilo::publish

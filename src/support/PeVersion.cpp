// Reads the fixed file version of a Windows PE image (32 or 64 bit) from its
// bytes: headers, section table, resource tree, VS_VERSIONINFO. The bytes
// come from any file on disk, so every offset is checked against the input
// and nothing is allocated on the strength of a header's claim.
#include "support/PeVersion.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "support/ByteReader.h"

namespace quilo {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;

using Bytes = ByteReader;

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

class PeImage {
public:
    explicit PeImage(const std::string& data) : bytes_(data) {}

    std::string FixedVersion() {
        auto resources = ReadHeaders();
        if (!resources) return "";
        auto data = VersionResource(*resources);
        if (!data) return "";
        return FixedInfo(data->first, data->second);
    }

private:
    // Checks the headers, loads the section table and returns the file
    // offset of the resource directory.
    std::optional<std::uint64_t> ReadHeaders() {
        if (!bytes_.Has(0, 0x40) || bytes_.U16(0) != 0x5A4D) return std::nullopt;  // "MZ"
        auto lfanew = bytes_.U32(0x3C);
        if (!lfanew || bytes_.U32(*lfanew) != 0x00004550u) return std::nullopt;   // "PE\0\0"
        const std::uint64_t coff = std::uint64_t(*lfanew) + 4;
        auto sectionCount = bytes_.U16(coff + 2);
        auto optionalSize = bytes_.U16(coff + 16);
        if (!sectionCount || !optionalSize) return std::nullopt;
        const std::uint64_t opt = coff + 20;
        auto magic = bytes_.U16(opt);
        if (!magic) return std::nullopt;
        std::uint64_t countAt, dirsAt;
        if (*magic == 0x10B) {
            countAt = 92;
            dirsAt = 96;
        } else if (*magic == 0x20B) {
            countAt = 108;
            dirsAt = 112;
        } else {
            return std::nullopt;
        }
        auto dirCount = bytes_.U32(opt + countAt);
        if (!dirCount || *dirCount <= 2 || dirsAt + 3 * 8 > *optionalSize) return std::nullopt;
        auto resourceRva = bytes_.U32(opt + dirsAt + 2 * 8);
        auto resourceSize = bytes_.U32(opt + dirsAt + 2 * 8 + 4);
        if (!resourceRva || !resourceSize || *resourceRva == 0 || *resourceSize == 0)
            return std::nullopt;

        const std::uint64_t table = opt + *optionalSize;
        if (!bytes_.Has(table, std::uint64_t(*sectionCount) * 40)) return std::nullopt;
        sections_.clear();
        for (std::uint32_t i = 0; i < *sectionCount; ++i) {
            std::uint64_t s = table + std::uint64_t(i) * 40;
            sections_.push_back(Section{*bytes_.U32(s + 12), *bytes_.U32(s + 8),
                                        *bytes_.U32(s + 16), *bytes_.U32(s + 20)});
        }
        return FileOffset(*resourceRva, 16);
    }

    // File offset of count bytes at an address of the loaded image, when
    // they lie in one section's data inside the file.
    std::optional<std::uint64_t> FileOffset(std::uint32_t rva, std::uint64_t count) const {
        for (const Section& s : sections_) {
            std::uint64_t extent = s.virtualSize ? s.virtualSize : s.rawSize;
            if (rva < s.virtualAddress || rva - std::uint64_t(s.virtualAddress) >= extent) continue;
            std::uint64_t within = rva - std::uint64_t(s.virtualAddress);
            if (within + count > s.rawSize) return std::nullopt;
            std::uint64_t offset = std::uint64_t(s.rawOffset) + within;
            if (!bytes_.Has(offset, count)) return std::nullopt;
            return offset;
        }
        return std::nullopt;
    }

    // Offset-to-data of an entry of a resource directory: the one with the
    // wanted id, or the first entry when any will do.
    std::optional<std::uint32_t> DirectoryEntry(std::uint64_t dir, std::optional<std::uint32_t> id) const {
        auto named = bytes_.U16(dir + 12);
        auto ids = bytes_.U16(dir + 14);
        if (!named || !ids) return std::nullopt;
        const std::uint32_t total = std::uint32_t(*named) + *ids;
        for (std::uint32_t i = 0; i < total; ++i) {
            std::uint64_t entry = dir + 16 + std::uint64_t(i) * 8;
            auto name = bytes_.U32(entry);
            auto target = bytes_.U32(entry + 4);
            if (!name || !target) return std::nullopt;
            if (!id || *name == *id) return *target;
        }
        return std::nullopt;
    }

    // File offset and size of the version resource's data.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> VersionResource(std::uint64_t root) const {
        // Offsets inside the tree are relative to its root.
        auto subdirectory = [&](std::optional<std::uint32_t> target) -> std::optional<std::uint64_t> {
            if (!target || !(*target & kSubdirectoryBit)) return std::nullopt;
            std::uint64_t at = root + (*target & ~kSubdirectoryBit);
            if (!bytes_.Has(at, 16)) return std::nullopt;
            return at;
        };
        auto names = subdirectory(DirectoryEntry(root, kResourceTypeVersion));
        if (!names) return std::nullopt;
        auto languages = subdirectory(DirectoryEntry(*names, std::nullopt));
        if (!languages) return std::nullopt;
        auto leaf = DirectoryEntry(*languages, std::nullopt);
        if (!leaf || (*leaf & kSubdirectoryBit)) return std::nullopt;
        std::uint64_t entry = root + *leaf;
        auto dataRva = bytes_.U32(entry);
        auto dataSize = bytes_.U32(entry + 4);
        if (!dataRva || !dataSize) return std::nullopt;
        auto offset = FileOffset(*dataRva, *dataSize);
        if (!offset) return std::nullopt;
        return std::make_pair(*offset, *dataSize);
    }

    // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO"
    // in UTF-16 with its terminator, padding to 4 bytes, VS_FIXEDFILEINFO.
    std::string FixedInfo(std::uint64_t block, std::uint32_t size) const {
        static const char kKey[] = "VS_VERSION_INFO";
        auto length = bytes_.U16(block);
        if (!length) return "";
        std::uint64_t end = block + std::min<std::uint64_t>(*length, size);
        std::uint64_t at = block + 6;
        for (std::size_t i = 0; i < sizeof kKey; ++i, at += 2) {  // includes the terminator
            if (at + 2 > end || bytes_.U16(at) != std::uint16_t(static_cast<unsigned char>(kKey[i])))
                return "";
        }
        at = block + ((at - block + 3) & ~std::uint64_t(3));
        for (; at + 16 <= end; at += 4) {
            if (bytes_.U32(at) != kFixedInfoSignature) continue;
            std::uint32_t ms = *bytes_.U32(at + 8);
            std::uint32_t ls = *bytes_.U32(at + 12);
            char text[48];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
            return text;
        }
        return "";
    }

    Bytes bytes_;
    std::vector<Section> sections_;
};

}  // namespace

std::string PeFileVersion(const std::string& bytes) {
    return PeImage(bytes).FixedVersion();
}

}  // namespace quilo

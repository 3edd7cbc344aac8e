// The target of a Windows shortcut found on the desktop: a .pif file (the
// program path at a fixed place) or a shell link (.lnk) read by its published
// binary layout. Shortcut files come from anywhere, so every read is checked
// against the bytes and any damage gives an empty target.
#include "support/Shortcut.h"

#include <optional>

#include "support/ByteReader.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"

namespace quilo {
namespace {

// Shell links are a few kilobytes; anything larger is not one.
constexpr std::size_t kMaxLinkBytes = 1 << 20;

constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;

// The program path of a .pif: 63 bytes at offset 36, ended by a NUL.
constexpr std::size_t kPifPathOffset = 36;
constexpr std::size_t kPifPathLength = 63;
constexpr std::size_t kPifHeadLength = 368;

// The first limit bytes of the file, or all of a shorter one.
std::string ReadHead(const std::string& path, std::size_t limit) {
    return ReadWholeFile(path, limit).bytes;
}

using Bytes = ByteReader;

std::string PifTarget(const std::string& path) {
    std::string head = ReadHead(path, kPifHeadLength);
    if (head.size() <= kPifPathOffset) return "";
    std::string field = head.substr(kPifPathOffset, kPifPathLength);
    return field.substr(0, field.find('\0'));
}

// The path a shell link points at, from its LinkInfo structure: the network
// form (\\server\share + suffix) when the link has one, else the local base
// path + suffix. Empty when the link carries no LinkInfo.
std::string LinkTarget(const std::string& data) {
    static const unsigned char kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    Bytes b(data);
    if (b.U32(0) != 0x4Cu || !b.Has(0, 0x4C)) return "";
    for (std::size_t i = 0; i < sizeof kClsid; ++i)
        if (static_cast<unsigned char>(data[4 + i]) != kClsid[i]) return "";
    const std::uint32_t flags = *b.U32(0x14);

    std::uint64_t at = 0x4C;
    if (flags & kHasLinkTargetIdList) {
        auto idListSize = b.U16(at);
        if (!idListSize) return "";
        at += 2 + *idListSize;
    }
    if (!(flags & kHasLinkInfo)) return "";

    // LinkInfo: every offset is relative to its start and stays inside it.
    const std::uint64_t info = at;
    auto infoSize = b.U32(info);
    auto headerSize = b.U32(info + 4);
    auto infoFlags = b.U32(info + 8);
    if (!infoSize || !headerSize || !infoFlags || *infoSize < 0x1C || *headerSize < 0x1C ||
        *headerSize > *infoSize || !b.Has(info, *infoSize))
        return "";
    const std::uint64_t infoEnd = info + *infoSize;
    const bool hasUnicode = *headerSize >= 0x24;
    auto field = [&](std::uint64_t offset) { return b.U32(info + offset).value_or(0); };
    auto ansiAt = [&](std::uint32_t offset) -> std::optional<std::string> {
        if (offset == 0 || offset >= *infoSize) return std::nullopt;
        return b.Ansi(info + offset, infoEnd);
    };
    auto unicodeAt = [&](std::uint32_t offset) -> std::optional<std::string> {
        if (offset == 0 || offset >= *infoSize) return std::nullopt;
        return b.Unicode(info + offset, infoEnd);
    };

    std::optional<std::string> suffix;
    if (hasUnicode) suffix = unicodeAt(field(0x20));
    if (!suffix) suffix = ansiAt(field(0x18));
    if (!suffix) suffix = "";

    if (*infoFlags & kCommonNetworkRelativeLinkAndPathSuffix) {
        const std::uint32_t linkOffset = field(0x14);
        auto linkSize = b.U32(info + linkOffset);
        if (linkOffset != 0 && linkSize && *linkSize >= 0x14 && linkOffset + std::uint64_t(*linkSize) <= *infoSize) {
            const std::uint64_t link = info + linkOffset;
            const std::uint64_t linkEnd = link + *linkSize;
            const std::uint32_t netNameOffset = *b.U32(link + 8);
            std::optional<std::string> netName;
            if (netNameOffset > 0x14 && *linkSize >= 0x1C) {
                std::uint32_t unicodeOffset = *b.U32(link + 0x14);
                if (unicodeOffset != 0 && unicodeOffset < *linkSize)
                    netName = b.Unicode(link + unicodeOffset, linkEnd);
            }
            if (!netName && netNameOffset != 0 && netNameOffset < *linkSize)
                netName = b.Ansi(link + netNameOffset, linkEnd);
            if (netName && !netName->empty()) {
                if (suffix->empty()) return *netName;
                if (netName->back() == '\\') return *netName + *suffix;
                return *netName + "\\" + *suffix;
            }
        }
    }

    if (*infoFlags & kVolumeIdAndLocalBasePath) {
        std::optional<std::string> base;
        if (hasUnicode) base = unicodeAt(field(0x1C));
        if (!base) base = ansiAt(field(0x10));
        if (base && !base->empty()) return *base + *suffix;
    }
    return "";
}

}  // namespace

std::string ShortcutTarget(const std::string& path) {
    try {
        const std::string name = ExtractFileName(path);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && SameText(name.substr(dot), ".pif"))
            return PifTarget(path);
        return LinkTarget(ReadHead(path, kMaxLinkBytes));
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace quilo

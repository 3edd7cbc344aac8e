// Targets of desktop shortcuts: shell links built here from their published
// layout, and .pif files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestPlatform.h"
#include "support/Shortcut.h"

namespace quilo {
namespace {

// Little-endian encoders for the link layout, low byte first: U16(0x4C) gives the bytes 4C 00, and
// U32 writes the low 16 bits and then the high 16 bits.
std::string U16(std::uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string Ansi(const std::string& s) { return s + '\0'; }
// UTF-16LE of an ASCII text plus code units given separately, with terminator.
std::string Wide(const std::u16string& s) {
    std::string out;
    // Each char16_t becomes two bytes, low byte first, and a zero code unit ends the string.
    for (char16_t c : s) out += U16(c);
    return out + U16(0);
}

constexpr std::uint32_t kHasIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kIsUnicode = 0x80;

struct LinkSpec {
    std::uint32_t flags = kHasIdList | kHasLinkInfo | kIsUnicode;
    std::string localBase;            // ANSI; empty: no local part
    std::string suffix;               // ANSI
    std::u16string localBaseUnicode;  // non-empty: the 0x24 header with Unicode offsets
    std::u16string suffixUnicode;
    std::string netName;              // ANSI; empty: no network part
    std::u16string netNameUnicode;    // non-empty: the longer network header
};

// A shell link: header, an item-id list, LinkInfo with the parts asked for.
std::string BuildLink(const LinkSpec& s) {
    // The first field is the header's own size, 0x4C; resize pads the rest of the header with
    // zeros up to that size.
    std::string header = U32(0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    header.append(reinterpret_cast<const char*>(clsid), 16);
    header += U32(s.flags);
    header.resize(0x4C, '\0');

    std::string idList;
    if (s.flags & kHasIdList) {
        // The item list is 2 + 4 + 2 = 8 bytes, so with its 2-byte size field LinkInfo starts at
        // 0x4C + 2 + 8, the offset the damage tests use.
        std::string items = U16(6) + "abcd" + U16(0);  // one item and the terminator
        idList = U16(std::uint32_t(items.size())) + items;
    }
    if (!(s.flags & kHasLinkInfo)) return header + idList;

    // Only localBaseUnicode picks the longer header, so suffixUnicode is written only when
    // localBaseUnicode is also set.
    const bool unicode = !s.localBaseUnicode.empty();
    const std::uint32_t headerSize = unicode ? 0x24 : 0x1C;
    std::string body;  // everything after the LinkInfo header
    auto place = [&](const std::string& bytes) {
        // Offsets count from the start of LinkInfo, because body follows a header of headerSize
        // bytes. With the ANSI header the volume part lands at 28, and since it is 17 bytes long
        // the local path lands at 45.
        std::uint32_t at = headerSize + std::uint32_t(body.size());
        body += bytes;
        return at;
    };
    std::uint32_t infoFlags = 0, volume = 0, local = 0, network = 0, suffix = 0, localW = 0, suffixW = 0;
    if (!s.localBase.empty()) {
        infoFlags |= 0x1;
        // Its leading size, 0x11, is its four 32-bit fields plus the one trailing byte: 4 * 4 + 1
        // = 17.
        volume = place(U32(0x11) + U32(3) + U32(0x1234) + U32(0x10) + std::string(1, '\0'));
        local = place(Ansi(s.localBase));
    }
    if (!s.netName.empty()) {
        infoFlags |= 0x2;
        std::string link;
        if (s.netNameUnicode.empty()) {
            link = U32(0x14) + U32(0) + U32(0x14) + U32(0) + U32(0) + Ansi(s.netName);
        } else {
            std::string ansi = Ansi(s.netName);
            // The Unicode name follows the ANSI name, which itself follows the 0x1C-byte header.
            std::uint32_t wideAt = 0x1C + std::uint32_t(ansi.size());
            link = U32(0x1C) + U32(0) + U32(0x1C) + U32(0) + U32(0) + U32(wideAt) + U32(0) + ansi +
                   Wide(s.netNameUnicode);
        }
        // The placeholder size is dropped and the real length of the whole network part is put in
        // front.
        std::string sized = U32(std::uint32_t(link.size())) + link.substr(4);
        network = place(sized);
    }
    // The suffix is always placed, even when empty, so it is at least one NUL byte.
    suffix = place(Ansi(s.suffix));
    if (unicode) {
        localW = place(Wide(s.localBaseUnicode));
        suffixW = place(Wide(s.suffixUnicode));
    }
    // This holds the total size, the header size, the flags and the offsets. The ANSI header is 7
    // fields (0x1C bytes); the Unicode header adds two offsets, giving 9 fields (0x24 bytes).
    std::string info = U32(headerSize + std::uint32_t(body.size())) + U32(headerSize) + U32(infoFlags) +
                       U32(volume) + U32(local) + U32(network) + U32(suffix);
    if (unicode) info += U32(localW) + U32(suffixW);
    // StringData (a description) follows LinkInfo in real links.
    std::string strings = U16(4) + Wide(u"Quil").substr(0, 8);
    return header + idList + info + body + strings;
}

class ShortcutTest : public ::testing::Test {
protected:
    std::string Target(const std::string& bytes, const std::string& name = "game.lnk") {
        // The bytes are written under the test platform's desktop folder, and the path it returns
        // is what gets parsed.
        return ShortcutTarget(platform.WriteFile("desktop/" + name, bytes));
    }
    test::TestPlatform platform;
};

TEST_F(ShortcutTest, LocalPathOfALink) {
    LinkSpec s;
    s.localBase = "C:\\QV\\QUILO.EXE";
    EXPECT_EQ(Target(BuildLink(s)), "C:\\QV\\QUILO.EXE");
    // This also clears kIsUnicode, and the target is still found.
    s.flags = kHasLinkInfo;  // without an item-id list in front
    EXPECT_EQ(Target(BuildLink(s)), "C:\\QV\\QUILO.EXE");
}

TEST_F(ShortcutTest, LocalBaseAndSuffixAreJoined) {
    LinkSpec s;
    s.localBase = "C:\\QV\\";
    s.suffix = "QVMENU.EXE";
    EXPECT_EQ(Target(BuildLink(s)), "C:\\QV\\QVMENU.EXE");
}

TEST_F(ShortcutTest, UnicodePathsArePreferredAndGivenAsUtf8) {
    LinkSpec s;
    // The ANSI strings hold a '?' where the Unicode ones hold the real character, so the expected
    // text can only come from the Unicode fields.
    s.localBase = "C:\\Spiele\\?bung\\";
    s.suffix = "Q.EXE";
    s.localBaseUnicode = u"C:\\Spiele\\\u00DCbung\\";
    s.suffixUnicode = u"Q\u20AC.EXE";
    // The literal is split after \x9C because otherwise the hex escape would swallow the following
    // 'b'.
    EXPECT_EQ(Target(BuildLink(s)), "C:\\Spiele\\\xC3\x9C" "bung\\Q\xE2\x82\xAC.EXE");
}

TEST_F(ShortcutTest, TheNetworkFormIsPreferred) {
    LinkSpec s;
    s.localBase = "Z:\\QV\\QUILO.EXE";
    s.netName = "\\\\SERVER\\GAMES";
    s.suffix = "QV\\QUILO.EXE";
    EXPECT_EQ(Target(BuildLink(s)), "\\\\SERVER\\GAMES\\QV\\QUILO.EXE");
    // The network name plus the suffix is expected whether or not a local path is present.
    s.localBase.clear();
    EXPECT_EQ(Target(BuildLink(s)), "\\\\SERVER\\GAMES\\QV\\QUILO.EXE");
    s.suffix.clear();
    EXPECT_EQ(Target(BuildLink(s)), "\\\\SERVER\\GAMES");
}

TEST_F(ShortcutTest, UnicodeNetworkName) {
    LinkSpec s;
    s.netName = "\\\\SERVER\\?";
    s.netNameUnicode = u"\\\\SERVER\\\u00C9T\u00C9";
    s.suffix = "QV\\QUILO.EXE";
    EXPECT_EQ(Target(BuildLink(s)), "\\\\SERVER\\\xC3\x89T\xC3\x89\\QV\\QUILO.EXE");
}

TEST_F(ShortcutTest, LinksWithoutLinkInfoGiveNothing) {
    LinkSpec s;
    s.flags = kHasIdList | kIsUnicode;
    // Without the LinkInfo flag, BuildLink stops after the item-id list.
    EXPECT_EQ(Target(BuildLink(s)), "");
}

TEST_F(ShortcutTest, OtherFilesGiveNothing) {
    LinkSpec s;
    s.localBase = "C:\\QV\\QUILO.EXE";
    std::string wrongSize = BuildLink(s);
    // The size byte no longer reads 0x4C.
    wrongSize[0] = 0x4D;
    std::string wrongClass = BuildLink(s);
    // This changes the last byte of the 16-byte class id that follows the 4-byte size.
    wrongClass[4 + 15] = 0x47;
    EXPECT_EQ(Target(wrongSize), "");
    EXPECT_EQ(Target(wrongClass), "");
    EXPECT_EQ(Target(""), "");
    EXPECT_EQ(Target("[InternetShortcut]\r\nURL=https://example.com/\r\n", "site.url"), "");
    EXPECT_EQ(ShortcutTarget(platform.Root() + "desktop/missing.lnk"), "");
}

TEST_F(ShortcutTest, EveryTruncationGivesNothing) {
    LinkSpec s;
    s.localBase = "C:\\QV\\QUILO.EXE";
    s.netName = "\\\\SERVER\\GAMES";
    std::string full = BuildLink(s);
    // With the description gone, every prefix the loop tries cuts into the header, the id list or
    // LinkInfo, so each one must be refused.
    full.resize(full.size() - 10);  // without the trailing string data
    for (std::size_t n = 0; n < full.size(); ++n)
        EXPECT_EQ(Target(full.substr(0, n)), "") << "length " << n;
}

TEST_F(ShortcutTest, OffsetsPointingOutsideAreRefused) {
    LinkSpec s;
    s.localBase = "C:\\QV\\QUILO.EXE";
    const std::string good = BuildLink(s);
    const std::size_t info = 0x4C + 2 + 8;  // after the header and the item-id list
    struct Damage {
        std::size_t at;
        std::uint32_t value;
    };
    const Damage damages[] = {
        {0x4C, 0xFFFF},             // item-id list size
        {info, 0x7FFFFFFF},         // LinkInfo size
        {info + 4, 0x7FFFFFFF},     // LinkInfo header size
        {info + 0x10, 0x7FFFFFFF},  // local base path offset
        {info + 0x10, 0},           // no local base path
    };
    for (const Damage& d : damages) {
        std::string bytes = good;
        // The item-id list size is a 16-bit field, while the LinkInfo fields are 32-bit.
        bytes.replace(d.at, d.at == 0x4C ? 2 : 4, d.at == 0x4C ? U16(d.value) : U32(d.value));
        EXPECT_EQ(Target(bytes), "") << "damage at " << d.at;
    }
}

TEST_F(ShortcutTest, ABrokenNetworkPartFallsBackToTheLocalPath) {
    LinkSpec s;
    s.localBase = "C:\\QV\\QUILO.EXE";
    s.netName = "\\\\SERVER\\GAMES";
    std::string bytes = BuildLink(s);
    const std::size_t info = 0x4C + 2 + 8;
    // 0x14 is the network offset, after the size, header size, flags, volume offset and local
    // offset fields.
    bytes.replace(info + 0x14, 4, U32(0x7FFFFFF0));  // network part offset
    EXPECT_EQ(Target(bytes), "C:\\QV\\QUILO.EXE");
}

TEST_F(ShortcutTest, AStringWithoutTerminatorIsRefused) {
    LinkSpec s;
    s.localBase = "C:\\QV\\QUILO.EXE";
    std::string bytes = BuildLink(s);
    const std::size_t info = 0x4C + 2 + 8;
    // Shrink LinkInfo so that it ends before the local path's terminator
    // (the last two bytes are that terminator and the empty suffix).
    std::uint32_t size = std::uint8_t(bytes[info]);
    bytes.replace(info, 4, U32(size - 2));
    EXPECT_EQ(Target(bytes), "");
}

// A .pif whose program field (offset 36) holds the text and a NUL, cut to size.
std::string Pif(const std::string& program, std::size_t size = 368) {
    // Spaces fill the unused bytes, so the only NUL in the file is the one that ends the program
    // text.
    std::string bytes(368, ' ');
    bytes.replace(36, program.size() + 1, program + '\0');
    bytes.resize(size);
    return bytes;
}

TEST_F(ShortcutTest, PifFilesNameTheProgramAtAFixedPlace) {
    EXPECT_EQ(Target(Pif("C:\\QV\\QVMENU.EXE"), "qv.pif"), "C:\\QV\\QVMENU.EXE");
    EXPECT_EQ(Target(Pif("C:\\QV\\QVMENU.EXE"), "QV.PIF"), "C:\\QV\\QVMENU.EXE");
    const std::string full63(63, 'x');
    // The text is 67 characters long, but only its first 63 are expected back.
    EXPECT_EQ(Target(Pif(full63 + "tail"), "long.pif"), full63);
}

TEST_F(ShortcutTest, ShortPifFilesGiveWhatIsThere) {
    // Cut at 40, the file keeps bytes 36 to 39 of the program field, "C:\Q", with no NUL after
    // them. Cut at 36, none of the field is left.
    EXPECT_EQ(Target(Pif("C:\\QV\\QVMENU.EXE", 40), "short.pif"), "C:\\Q");
    EXPECT_EQ(Target(Pif("C:\\QV\\QVMENU.EXE", 37), "short.pif"), "C");
    EXPECT_EQ(Target(Pif("C:\\QV\\QVMENU.EXE", 36), "short.pif"), "");
    EXPECT_EQ(Target("", "empty.pif"), "");
}

}  // namespace
}  // namespace quilo

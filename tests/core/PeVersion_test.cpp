// Reading the fixed file version out of Windows PE images built here byte
// by byte: a valid image, its 64-bit form, and damaged ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <regex>
#include <string>

#include "TestPlatform.h"
#include "support/PeVersion.h"
#include "support/VexFiles.h"

namespace quilo {
namespace {

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2, '\0');
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

struct PeLayout {
    bool pe32plus = false;
    std::uint32_t fileVersionMS = (3u << 16) | 56;
    std::uint32_t fileVersionLS = (0u << 16) | 4;
    std::uint32_t resourceType = 16;  // RT_VERSION
    std::string key = "VS_VERSION_INFO";
    std::uint32_t signature = 0xFEEF04BD;
};

// Offsets of the built image that tests damage on purpose.
constexpr std::size_t kLfanew = 0x40;
constexpr std::size_t kOptional = kLfanew + 24;
constexpr std::size_t kRsrcFile = 0x200;
constexpr std::uint32_t kRsrcRva = 0x1000;
constexpr std::size_t kVersionInfo = 0x58;  // inside .rsrc

// An image with one .rsrc section holding a version resource:
// type 16 -> name 1 -> language 0x409 -> VS_VERSIONINFO.
std::string BuildPe(const PeLayout& l = {}) {
    std::string b(kRsrcFile, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kLfanew);
    b.replace(kLfanew, 4, std::string("PE\0\0", 4));
    const std::size_t coff = kLfanew + 4;
    const std::uint32_t optionalSize = l.pe32plus ? 0xF0 : 0xE0;
    Put16(b, coff, l.pe32plus ? 0x8664 : 0x14C);
    Put16(b, coff + 2, 1);  // sections
    Put16(b, coff + 16, optionalSize);
    Put16(b, coff + 18, 0x0102);
    Put16(b, kOptional, l.pe32plus ? 0x20B : 0x10B);
    const std::size_t dirs = kOptional + (l.pe32plus ? 112 : 96);
    Put32(b, kOptional + (l.pe32plus ? 108 : 92), 16);

    // The resource data.
    std::string r(kVersionInfo, '\0');
    Put16(r, 0x0E, 1);  // root: one id entry
    Put32(r, 0x10, l.resourceType);
    Put32(r, 0x14, 0x80000000u | 0x18);
    Put16(r, 0x18 + 0x0E, 1);  // names
    Put32(r, 0x18 + 0x10, 1);
    Put32(r, 0x18 + 0x14, 0x80000000u | 0x30);
    Put16(r, 0x30 + 0x0E, 1);  // languages
    Put32(r, 0x30 + 0x10, 0x409);
    Put32(r, 0x30 + 0x14, 0x48);  // a data entry
    std::string vi(6, '\0');
    for (char c : l.key) vi += std::string{c, '\0'};
    vi += std::string(2, '\0');               // terminator
    while (vi.size() % 4) vi += '\0';         // padding to 4
    std::size_t fixed = vi.size();
    Put32(vi, fixed, l.signature);
    Put32(vi, fixed + 4, 0x00010000);
    Put32(vi, fixed + 8, l.fileVersionMS);
    Put32(vi, fixed + 12, l.fileVersionLS);
    Put32(vi, fixed + 16, 0x00010002);        // product version, not read
    Put32(vi, fixed + 20, 0x00030004);
    vi.resize(fixed + 52, '\0');
    Put16(vi, 0, std::uint32_t(vi.size()));
    Put16(vi, 2, 52);
    Put32(r, 0x48, kRsrcRva + kVersionInfo);
    Put32(r, 0x4C, std::uint32_t(vi.size()));
    r += vi;

    Put32(b, dirs + 2 * 8, kRsrcRva);
    Put32(b, dirs + 2 * 8 + 4, std::uint32_t(r.size()));
    const std::size_t section = kOptional + optionalSize;
    b.replace(section, 5, ".rsrc");
    Put32(b, section + 8, std::uint32_t(r.size()));   // virtual size
    Put32(b, section + 12, kRsrcRva);
    Put32(b, section + 16, std::uint32_t(r.size()));  // raw size
    Put32(b, section + 20, kRsrcFile);
    b.resize(kRsrcFile, '\0');
    return b + r;
}

TEST(PeFileVersion, ReadsTheFixedFileVersion) {
    EXPECT_EQ(PeFileVersion(BuildPe()), "3.56.0.4");
    PeLayout wide;
    wide.fileVersionMS = (65535u << 16) | 1;
    wide.fileVersionLS = (2u << 16) | 40000;
    EXPECT_EQ(PeFileVersion(BuildPe(wide)), "65535.1.2.40000");
}

TEST(PeFileVersion, ReadsSixtyFourBitImages) {
    PeLayout l;
    l.pe32plus = true;
    l.fileVersionMS = (1u << 16) | 2;
    l.fileVersionLS = (3u << 16) | 4;
    EXPECT_EQ(PeFileVersion(BuildPe(l)), "1.2.3.4");
}

TEST(PeFileVersion, ImagesWithoutAVersionGiveNothing) {
    PeLayout iconsOnly;
    iconsOnly.resourceType = 3;
    EXPECT_EQ(PeFileVersion(BuildPe(iconsOnly)), "");
    PeLayout otherKey;
    otherKey.key = "VS_VERSION_INFX";
    EXPECT_EQ(PeFileVersion(BuildPe(otherKey)), "");
    PeLayout noSignature;
    noSignature.signature = 0x12345678;
    EXPECT_EQ(PeFileVersion(BuildPe(noSignature)), "");
}

TEST(PeFileVersion, NonImagesGiveNothing) {
    EXPECT_EQ(PeFileVersion(""), "");
    EXPECT_EQ(PeFileVersion("MZ"), "");
    EXPECT_EQ(PeFileVersion("plain text that is long enough to have a header of some kind......."), "");
    std::string noPe = BuildPe();
    noPe[kLfanew] = 'X';
    EXPECT_EQ(PeFileVersion(noPe), "");
}

TEST(PeFileVersion, EveryTruncationGivesNothing) {
    const std::string full = BuildPe();
    for (std::size_t n = 0; n < full.size(); ++n)
        EXPECT_EQ(PeFileVersion(full.substr(0, n)), "") << "length " << n;
}

TEST(PeFileVersion, OffsetsPointingOutsideGiveNothing) {
    struct Damage {
        std::size_t at;
        std::uint32_t value;
    };
    const Damage damages[] = {
        {0x3C, 0xFFFFFFF0},                        // e_lfanew
        {kLfanew + 4 + 2, 0xFFFF},                 // section count
        {kLfanew + 4 + 16, 0xFFFF},                // optional header size
        {kOptional + 92, 2},                       // too few data directories
        {kOptional + 96 + 16, 0x7FFFFFF0},         // resource address
        {kOptional + 0xE0 + 20, 0xFFFFFF00},       // raw data offset
        {kOptional + 0xE0 + 16, 0},                // no raw data
        {kRsrcFile + 0x14, 0x8FFFFFF0},            // type subdirectory
        {kRsrcFile + 0x0C, 0},                     // no entries
        {kRsrcFile + 0x30 + 0x14, 0x7FFFFFF0},     // data entry
        {kRsrcFile + 0x48, 0xFFFFFFF0},            // data address
        {kRsrcFile + 0x4C, 0x7FFFFFFF},            // data size
    };
    for (const Damage& d : damages) {
        std::string image = BuildPe();
        Put32(image, d.at, d.value);
        EXPECT_EQ(PeFileVersion(image), "") << "damage at " << d.at;
    }
}

TEST(PeFileVersion, RandomDamageNeverReadsOutside) {
    // Under the address sanitizer a stray read fails the run; here the result
    // must be empty or a well-formed version.
    const std::string full = BuildPe();
    const std::regex version(R"((\d+\.){3}\d+)");
    std::mt19937 rng(20091231);
    for (int round = 0; round < 2000; ++round) {
        std::string image = full;
        for (int k = 0; k < 4; ++k) image[rng() % image.size()] = char(rng());
        std::string result = PeFileVersion(image);
        EXPECT_TRUE(result.empty() || std::regex_match(result, version)) << result;
    }
}

TEST(FileVersionText, PrefersTheImageVersionOverTheDate) {
    test::TestPlatform platform;
    const std::string exe = platform.WriteFile("tools/setup.exe", BuildPe());
    EXPECT_EQ(FileVersionText(exe), "3.56.0.4");
    EXPECT_EQ(FileVersionText(platform.Root() + "tools/none.exe"), "");
}

}  // namespace
}  // namespace quilo

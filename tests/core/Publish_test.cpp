// The maker's publishing tool: its files read back by the launcher's own
// readers, its bytes checked against the layout documented in
// docs/formats.md (the constants below are copied from there), files made
// by hand from that page read by the tool, and the tool's refusals.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MakerSite.h"
#include "PublishCli.h"
#include "PublishFormats.h"
#include "Signing.h"
#include "SitePublisher.h"
#include "TestPlatform.h"
#include "VersionsSource.h"
#include "messages/Alerts.h"
#include "messages/Eligibility.h"
#include "messages/MessageContainer.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "versions/VersionsFormat.h"
#include "versions/mbVers.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

using namespace quilo::publish;

// ---- from docs/formats.md -------------------------------------------------------

const std::uint32_t kDocSizeMask = 0x6D2B91C5u;
// The tool's DiskCopyKey() and the launcher's CacheKey() must both equal this. The disk copy
// test's check on byte 26 holds only because the key is 25 characters long: 26 mod 25 is 1, so
// that byte takes the key's second character, 'H'.
const std::string kDocDiskCopyKey = "CHnLsvxbGiZXrKQpgkYAZldoN";
// To make a container, byte i of the plain layout has key[i % 50] added to it, wrapping at 256.
// Unscramble subtracts the same key byte, and the hand-made container test adds it.
const unsigned char kDocContainerKey[50] = {
    0x0e, 0x27, 0xc2, 0x37, 0xda, 0xe9, 0xf4, 0x88, 0x1f, 0xab, 0x7e, 0x74, 0xd7, 0x31, 0x51, 0xcd, 0x9e,
    0xb6, 0x76, 0x01, 0x7d, 0xb8, 0x92, 0xc5, 0x40, 0x36, 0x6b, 0xf0, 0xa8, 0x65, 0x09, 0x43, 0x35, 0x51,
    0x32, 0x0f, 0x6c, 0xf6, 0x5a, 0x07, 0xce, 0xaf, 0x45, 0xa9, 0xe2, 0x1d, 0xf3, 0x04, 0xfe, 0xdc};

// Built from the QUILO_SOURCE_DIR compile definition. Tests only read from this tree
// (versions.txt, messages/, keys/); anything that must be added goes into a copy made by
// SampleSiteWithInstaller.
const std::string kSampleSite = std::string(QUILO_SOURCE_DIR) + "/demo/site-src";

// The sample source names this installer; the build makes it
// (tools/installer), so the tree carries none and the tests below lay these
// bytes into a copy of the source instead.
const std::string kSampleInstaller = "quilo-setup-3.57.0.1.run";
// These exact bytes must come out unchanged in the published exes/ folder, and the signature
// published beside them must verify against the sample public key.
const std::string kSampleInstallerBytes = "#!/bin/sh\n# the sample installer, as written by Publish_test\nexit 0\n";

// ---- small helpers ----------------------------------------------------------------

std::string Inflate(const std::string& stream, std::size_t expected) {
    // The 16 spare bytes let a stream that inflates slightly longer than expected still end with
    // Z_OK, so the caller's comparison shows the extra text. A larger overshoot makes uncompress
    // return Z_BUF_ERROR and fails the check below.
    std::string out(expected + 16, '\0');
    // n goes in as the buffer's capacity and comes back as the number of bytes actually written,
    // which the resize below trims to.
    uLongf n = uLongf(out.size());
    int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(stream.data()),
                        uLong(stream.size()));
    // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT. On
    // failure the error is recorded and whatever was inflated is still returned.
    EXPECT_EQ(rc, Z_OK);
    out.resize(n);
    return out;
}

// Produces a zlib-format stream (header and checksum), the form uncompress reads, at compression
// level 6. Used to build files by hand from the documented layout.
std::string Deflate(const std::string& text) {
    // compressBound gives the worst-case output size for this input, so compress2 cannot run short
    // of room. n is then cut down to the real length.
    uLongf n = compressBound(uLong(text.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), 6);
    out.resize(n);
    return out;
}

// Reads four bytes as a little-endian unsigned value: bytes 01 02 03 04 give 0x04030201. Each byte
// goes through uint8_t so a char of 0x80 or more does not sign-extend into the higher bits. The
// caller must make sure at + 4 is within the string.
std::uint32_t LE32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

// Undoes the container scrambling by subtracting the key byte at the same position modulo the key
// length, wrapping at 256. For example, byte 0x05 under key byte 0x0e gives 0xF7. The string is
// taken by value, so the caller's copy is left as it is.
std::string Unscramble(std::string bytes, const unsigned char* key, std::size_t keyLength) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(std::uint8_t(bytes[i]) - key[i % keyLength]);
    return bytes;
}

// The text the parser produces from the sample source, after comments and blanks are dropped and
// line ends are joined with CRLF. It is the payload every packed versions file in these tests must
// carry.
std::string SampleVersionsText() {
    return ParseVersionsSource(ReadWholeFile(kSampleSite + "/versions.txt")).text;
}

struct Cli {
    int rc;
    std::string out, err;
};

// Runs the command line in-process and captures both streams. The first element of args is the
// command itself, with no program name, so an empty list is the no-command case.
Cli Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    int rc = RunPublishTool(args, out, err);
    return {rc, out.str(), err.str()};
}

class PublishTest : public ::testing::Test {
protected:
    // Logging is reset on entry and on exit, so logging state from one test cannot reach the next.
    PublishTest() { ResetLogging(); }
    ~PublishTest() override { ResetLogging(); }

    // Joins by plain concatenation, so names are given without a leading slash. A trailing slash,
    // as in Dir("cli/"), lets callers append file names directly.
    std::string Dir(const std::string& name) { return platform.Root() + name; }

    // A copy of the sample site source with an installer in installers/.
    std::string SampleSiteWithInstaller() {
        // Within one test the copy is made once; later calls find it and reuse it. Repeated
        // publishes, such as the two rounds below, therefore read the same source.
        const std::string src = Dir("sample-src");
        if (!fs::exists(src)) {
            fs::copy(kSampleSite, src, fs::copy_options::recursive);
            // installers/ is created here because the sample source carries none.
            fs::create_directories(src + "/installers");
            // Written in binary mode so the bytes match exactly. The temporary stream is closed at
            // the end of the statement, before any publish reads the file.
            std::ofstream(src + "/installers/" + kSampleInstaller, std::ios::binary) << kSampleInstallerBytes;
        }
        return src;
    }

    // Each test's files live under platform.Root(). Tests also set exePath and the local date on
    // it, and the launcher code under test reads both.
    test::TestPlatform platform;
};

// ---- the versions file --------------------------------------------------------------

TEST(PublishVersions, BytesFollowTheDocumentedLayout) {
    const std::string text = SampleVersionsText();
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "stored");
        std::string file = PackVersions(text, compress);
        // Anything published has at least the 12-byte header: 4 bytes of magic followed by 8 hex
        // digits.
        ASSERT_GT(file.size(), 12u);
        EXPECT_EQ(file.substr(0, 4), "#MBV");
        // The 8 characters after the magic are parsed as one base-16 number.
        std::uint32_t s = std::uint32_t(std::stoul(file.substr(4, 8), nullptr, 16));
        if (compress) {
            // In compressed files the field is the text size XOR the mask: a 0x100-byte text would
            // show 6D2B90C5.
            EXPECT_EQ(s ^ kDocSizeMask, text.size());
            EXPECT_EQ(Inflate(file.substr(12), text.size()), text);
        } else {
            // Stored files carry zeros in the size field, with the text following raw.
            EXPECT_EQ(file.substr(4, 8), "00000000");
            EXPECT_EQ(file.substr(12), text);
        }
    }
}

TEST_F(PublishTest, TheLauncherReadsTheSampleVersionsFile) {
    const std::string text = SampleVersionsText();
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "stored");
        TmbVersData vers;
        vers.FUrl = "127.0.0.1/exes/mbvers.dat";
        // The launcher's reader returns an empty string on success and error text otherwise,
        // unlike the tool's UnpackVersions, which throws.
        ASSERT_EQ(vers.UnpackVersions(PackVersions(text, compress)), "");
        // Called after UnpackVersions and before FValid, FData, FAlerts or FSection4 are read
        // below.
        vers.InitializeData();
        EXPECT_TRUE(vers.FValid);
        EXPECT_EQ(vers.FData, text);

        // A found key gives a position above zero. Fields 1 and 2 are the oldest and newest
        // versions of the upgrade window.
        int pos = vers.FindKey("quilo");
        ASSERT_GT(pos, 0);
        EXPECT_EQ(vers.GetField(pos, 1), "3.50.0.0");
        EXPECT_EQ(vers.GetField(pos, 2), "3.57.0.1");
        // The upgrade path joins the folder named in the section header with the installer field.
        EXPECT_EQ(vers.GetUpgradePath(pos), "exes/" + kSampleInstaller);
        EXPECT_EQ(vers.FAlerts, "[alerts=alerts]hist2612=1/1/2026,729,New lottery history update,,,;");
        EXPECT_EQ(vers.FSection4, "[end]");

        // The build of this source tree is inside the upgrade window.
        std::int32_t build = VersionNumber(QUILO_VERSION_TEXT);
        EXPECT_LE(VersionNumber(vers.GetField(pos, 1)), build);
        EXPECT_LT(build, VersionNumber(vers.GetField(pos, 2)));
    }
}

TEST_F(PublishTest, TheSampleAlertIsOfferedToTheSampleInstallationAroundToday) {
    // Laid out like the sample run: the launcher in qv/ beside the stand-ins.
    platform.exePath = platform.Root() + "qv/quilo";
    platform.WriteFile("qv/mbdosmon.exe", "#!/bin/sh\n");
    platform.WriteFile("qv/mbhhttp.exe", "#!/bin/sh\n");
    VersionsData data = ParseVersionsSource(ReadWholeFile(kSampleSite + "/versions.txt"));
    ASSERT_EQ(data.alerts.size(), 1u);
    // The record starts on 1/1/2026 and runs 729 days. That window ends on 2027-12-31, because
    // 2026 and 2027 have 365 days each.
    const std::string record = "hist2612=1/1/2026,729,New lottery history update,,,";
    ASSERT_NE(data.text.find(record), std::string::npos);

    struct Case {
        DateTime today;
        std::string expected;
    } cases[] = {
        {{2025, 12, 31}, ""},
        {{2026, 1, 1}, "hist2612.dat"},
        {{2026, 12, 13}, "hist2612.dat"},
        {{2027, 12, 31}, "hist2612.dat"},
        {{2028, 1, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.today.year) + "-" + std::to_string(c.today.month) + "-" +
                     std::to_string(c.today.day));
        // Reset before each case so no state from the previous case's check carries into this one.
        // Reset again after the loop so it cannot reach the next test.
        ResetProductInventory();
        platform.SetLocal(DateTime{c.today.year, c.today.month, c.today.day, 12, 0, 0, 0});
        // An eligible record yields its message file name, the id plus .dat; an ineligible one
        // yields an empty string.
        EXPECT_EQ(AlertEligible(record), c.expected);
    }
    ResetProductInventory();
}

TEST(PublishVersions, AHandMadeFileIsReadByTheToolsVerifyCommand) {
    test::TestPlatform platform;
    // Made from docs/formats.md alone, with the alert section in its joined
    // one-line form and LF line ends.
    const std::string text =
        "[programs=exes]\n"
        "quilo=3.50.0.0,3.57.0.1,x,quilosetup.exe\n"
        "qvmenu=2.1.0.0,2.2.0.0,y,qv/setup.exe\n"
        "[reserved]\nanything\n"
        "[messages=alerts/2026]a1=6/1/2026,30,\"Summer draws\",q+,,;b2=07/01/2026,10,Hello,,any,u;\n"
        "[END]";
    // The size field is written with lower-case hex here, while the one-byte-short case below uses
    // upper case, so the reader must accept both.
    const std::string file = "#MBV" + [&] {
        char buf[9];
        // A buffer of 9 holds the 8 digits plus snprintf's terminating NUL.
        std::snprintf(buf, sizeof buf, "%08x", unsigned(text.size() ^ kDocSizeMask));
        return std::string(buf);
    }() + Deflate(text);
    const std::string path = platform.WriteFile("hand.dat", file);

    Cli r = Tool({"verify", path});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("quilo: 3.50.0.0 .. 3.57.0.1 -> exes/quilosetup.exe"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("qvmenu: 2.1.0.0 .. 2.2.0.0 -> exes/qv/setup.exe"), std::string::npos);
    // A quoted title is printed as the same quoted text. The window is start plus days: 6/1/2026
    // plus 30 days gives 2026-07-01.
    EXPECT_NE(r.out.find("a1: \"Summer draws\" 2026-06-01 .. 2026-07-01 -> alerts/2026/a1.dat"), std::string::npos);
    EXPECT_NE(r.out.find("b2: \"Hello\" 2026-07-01 .. 2026-07-11 -> alerts/2026/b2.dat"), std::string::npos);
}

TEST(PublishVersions, TheSourceIsCheckedBeforeAnythingIsWritten) {
    // The smallest accepted source has exactly four sections. Removing [reserved] gives "3
    // sections" and appending [more] gives "5", so neither three nor five is taken.
    const std::string good = "[upgrades=exes]\nquilo=3.50.0.0,3.57.0.1,x,setup.exe\n[reserved]\n"
                             "[alerts=alerts]\nm1=1/1/2026,10,Title,,,\n[end]\n";
    ASSERT_NO_THROW(ParseVersionsSource(good));

    // Each case replaces the first occurrence of from in the good source with to. The resulting
    // PublishError message must contain fault.
    struct Case {
        std::string from, to, fault;
    } cases[] = {
        {"[upgrades=exes]", "[upgrades=e]", "line 1: the upgrade section header names the folder \"e\""},
        {"[upgrades=exes]", "[quilo=exes]", "line 2: the launcher would not find the key \"quilo\""},
        {"quilo=", "Quilo=", "line 2: the key \"Quilo\" must be lower case"},
        {",x,", ",,", "line 2: field 3 is empty"},
        {"3.57.0.1", "3.57.1", "line 2: field 2 \"3.57.1\" is not a version"},
        {"3.57.0.1", "3.49.0.0", "is newer than the newest version"},
        {"setup.exe", "../setup.exe", "line 2: the installer \"../setup.exe\""},
        {"setup.exe", "qv//setup.exe", "line 2: the installer \"qv//setup.exe\""},
        {"setup.exe", "qv/./setup.exe", "line 2: the installer \"qv/./setup.exe\""},
        {"setup.exe", "qv\\setup.exe", "line 2: the installer \"qv\\setup.exe\""},
        {"setup.exe", "qv/", "line 2: the installer \"qv/\""},
        {"setup.exe\n", "setup.exe;other=1.0.0.0,1.0.0.0,x,y\n", "line 2: \";\" separates entries"},
        {"quilo=3.50", "xquilo=1.0.0.0,1.0.0.0,x,x.exe\nquilo=3.50", "line 3: the launcher would not find the key"},
        {"[reserved]\n", "", "the source has 3 sections"},
        {"m1=", "../m1=", "line 5: the alert id \"../m1\""},
        {"1/1/2026", "3/15/12", "line 5: the start \"3/15/12\" is not a month/day/year date"},
        {",10,", ",-1,", "line 5: the days \"-1\" must be a whole number"},
        {"Title", "Hello, world", "this one has 7. A title must not contain a comma."},
        {"[end]\n", "[end]\n[more]\n", "the source has 5 sections"},
        {"[upgrades=exes]", "stray\n[upgrades=exes]", "line 1: text before the first section header"},
        {"[alerts=alerts]\n", "[alerts=alerts]x=1\n", "line 4: a section header stands alone on its line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string source = good;
        source.replace(source.find(c.from), c.from.size(), c.to);
        try {
            ParseVersionsSource(source);
            // ADD_FAILURE rather than FAIL, so the loop goes on to check the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const PublishError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

TEST(PublishVersions, CommentsBlanksAndLineEndsDoNotReachTheText) {
    // Comments, blank lines and surrounding spaces or tabs are dropped. CRLF, a lone CR and a lone
    // LF all become CRLF, and the last line gets no line end.
    const std::string source =
        "# comment\r\n\r\n  [u=exes]  \r\n\tquilo=1.0.0.0,2.0.0.0,x,s.exe\r[r]\n# another\n[a=al]\n[e]";
    EXPECT_EQ(ParseVersionsSource(source).text, "[u=exes]\r\nquilo=1.0.0.0,2.0.0.0,x,s.exe\r\n[r]\r\n[a=al]\r\n[e]");
}

TEST(PublishVersions, TheReaderRefusesDamagedFilesWithoutOverreaching) {
    const std::string text = SampleVersionsText();
    const std::string good = PackVersions(text, true);
    struct Case {
        std::string name, file, fault;
    } cases[] = {
        {"header only", "#MBV00000000", "only 12 bytes"},
        {"no magic", "#MBX" + good.substr(4), "does not start with \"#MBV\""},
        {"size not hex", "#MBV6D2B91XZ" + good.substr(12), "byte 10 is not one"},
        {"claims 4 GiB", "#MBV92D46E3A" + good.substr(12), "at most 32 MiB"},
        {"one byte short", "#MBV" + [&] {
             char b[9];
             // The header claims one byte more than the text, so the intact stream inflates one
             // byte short of that claim.
             std::snprintf(b, sizeof b, "%08X", unsigned((text.size() + 1) ^ kDocSizeMask));
             return std::string(b);
         }() + good.substr(12), "inflates to " + std::to_string(text.size())},
        {"cut stream", good.substr(0, good.size() - 5), "ends early"},
        {"trailing bytes", good + "xyz", "3 bytes follow"},
        {"not zlib", "#MBV6D2B91C4" + std::string("not a zlib stream"), "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The tool's own reader, which throws PublishError with a message naming the fault.
            UnpackVersions(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const PublishError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
    // A text containing a NUL byte is refused when packing. So is a text one byte over
    // kMaxTextSize, even when stored without compression.
    EXPECT_THROW(PackVersions(std::string("a\0b", 3), true), PublishError);
    EXPECT_THROW(PackVersions(std::string(kMaxTextSize + 1, 'x'), false), PublishError);
}

// ---- the disk copy -------------------------------------------------------------------

TEST(PublishDiskCopy, ScrambledUnderTheDocumentedKeyAndReadByTheLauncher) {
    EXPECT_EQ(DiskCopyKey(), kDocDiskCopyKey);
    EXPECT_EQ(CacheKey(), kDocDiskCopyKey);
    const std::string file = PackVersions(SampleVersionsText(), true);
    // The disk copy keeps the file's length and only changes byte values.
    std::string copy = ToDiskCopy(file);
    ASSERT_EQ(copy.size(), file.size());
    // Each byte has the key character at its position, modulo the key length, added to it. Byte 0
    // is '#' plus 'C'.
    EXPECT_EQ(std::uint8_t(copy[0]), std::uint8_t('#' + 'C'));
    EXPECT_EQ(std::uint8_t(copy[26]), std::uint8_t(std::uint8_t(file[26]) + 'H'));
    // The launcher's routine for the same key undoes the tool's scrambling in place, giving back
    // the packed file exactly.
    ScrambleSub(CacheKey(), reinterpret_cast<unsigned char*>(copy.data()), copy.size());
    EXPECT_EQ(copy, file);
    EXPECT_EQ(FromDiskCopy(ToDiskCopy(file)), file);
}

// ---- the message container ---------------------------------------------------------

TEST(PublishMessage, BytesFollowTheDocumentedLayout) {
    EXPECT_EQ(ContainerKey(), std::string(reinterpret_cast<const char*>(kDocContainerKey), 50));
    const std::string rtf = ReadWholeFile(kSampleSite + "/messages/hist2612.rtf");
    const std::string longName(40, 'n');
    // The three names cover the normal case, an empty name (length byte 0, all 30 name bytes zero)
    // and a 40-character name, which is cut to 30.
    for (const std::string& name : {std::string("hist2612"), std::string(""), longName}) {
        SCOPED_TRACE(name);
        std::string plain = Unscramble(PackMessage(rtf, name), kDocContainerKey, 50);
        ASSERT_GT(plain.size(), 48u);
        EXPECT_EQ(plain.substr(0, 4), "#MBM");
        EXPECT_EQ(LE32(plain, 4), rtf.size());
        // The plain header is 47 bytes: magic at 0, content size at 4, stream length at 8, CRC at
        // 12, name length at 16 and 30 name bytes at 17 to 46. The stream fills the rest.
        EXPECT_EQ(LE32(plain, 8), plain.size() - 47);
        std::string content = Inflate(plain.substr(47), rtf.size());
        EXPECT_EQ(content, rtf);
        // The CRC is taken over the uncompressed content, not over the stream.
        EXPECT_EQ(LE32(plain, 12), std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(rtf.data()), uInt(rtf.size()))));
        std::string shortName = name.substr(0, 30);
        EXPECT_EQ(std::uint8_t(plain[16]), shortName.size());
        EXPECT_EQ(plain.substr(17, shortName.size()), shortName);
        EXPECT_EQ(plain.substr(17 + shortName.size(), 30 - shortName.size()), std::string(30 - shortName.size(), '\0'));
    }
}

TEST_F(PublishTest, TheLauncherReadsTheToolsMessages) {
    // The launcher's keystream and the tool's container key must be the same 50 bytes.
    EXPECT_EQ(MakeKeystream(), ContainerKey());
    const std::string rtf = ReadWholeFile(kSampleSite + "/messages/hist2612.rtf");
    // Contents range from the sample RTF to a tiny document to 300000 bytes of one letter.
    for (const std::string& content : {rtf, std::string("{\\rtf1 x}"), std::string(300000, 'a')}) {
        std::string file = PackMessage(content, "m");
        // The launcher reads the content size from the unscrambled header; UnpackAlertMessage
        // takes the scrambled file as published.
        EXPECT_EQ(MessageContentSize(Unscramble(file, kDocContainerKey, 50)), content.size());
        EXPECT_EQ(UnpackAlertMessage(file), content);
    }
}

TEST(PublishMessage, AHandMadeContainerIsReadAndDamageIsRefused) {
    // Made from the documented layout, with the free bytes left as zeros.
    const std::string rtf = "{\\rtf1\\ansi Hello from the maker.\\par}";
    // Only the content size is set; the tag, stream length, CRC and name stay zero.
    std::string plain(47, '\0');
    for (int i = 0; i < 4; ++i) plain[4 + i] = char((rtf.size() >> (8 * i)) & 0xFF);
    plain += Deflate(rtf);
    std::string file = plain;
    // Scrambles by adding the key byte at each position, the inverse of Unscramble.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = char(std::uint8_t(file[i]) + kDocContainerKey[i % 50]);

    MessageFile m = UnpackMessage(file);
    EXPECT_EQ(m.content, rtf);
    // The reader still accepts the file, but reports that the tool did not make it.
    EXPECT_FALSE(m.madeByTool);

    // A header with no stream is refused, and so is a stream cut 3 bytes short.
    EXPECT_THROW(UnpackMessage(file.substr(0, 47)), PublishError);
    EXPECT_THROW(UnpackMessage(file.substr(0, file.size() - 3)), PublishError);
    std::string huge = plain;
    // Byte 7 is the top byte of the size field. With 0x7F there, the size is 0x7F000000 plus the
    // content length, about 1.98 GiB, far over the limit.
    huge[7] = char(0x7F);  // announces about 2 GiB
    // huge is scrambled from its own plain bytes, because file already holds the scrambled form.
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = char(std::uint8_t(huge[i]) + kDocContainerKey[i % 50]);
    try {
        UnpackMessage(huge);
        ADD_FAILURE() << "accepted";
    } catch (const PublishError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 32 MiB"), std::string::npos) << e.what();
    }
    // Packing empty content is refused.
    EXPECT_THROW(PackMessage("", "x"), PublishError);
}

// ---- signatures ----------------------------------------------------------------------

TEST(PublishSigning, SignaturesCheckOutOnlyForTheirKeyAndBytes) {
    KeyPair keys = GenerateKeyPair();
    KeyPair other = GenerateKeyPair();
    const std::string installer = "#!/bin/sh\necho installer\n";
    std::string sig = Sign(keys.privatePem, installer);
    // Signatures are a fixed 64 bytes and raw public keys 32 bytes; the tests below rely on both
    // sizes.
    ASSERT_EQ(sig.size(), 64u);
    EXPECT_EQ(PublicPemOf(keys.privatePem), keys.publicPem);
    EXPECT_EQ(RawPublicKey(keys.publicPem).size(), 32u);
    EXPECT_TRUE(Verify(keys.publicPem, installer, sig));
    // A signature fails under another key, over bytes with one character added, with a single bit
    // flipped, or cut to 63 bytes.
    EXPECT_FALSE(Verify(other.publicPem, installer, sig));
    EXPECT_FALSE(Verify(keys.publicPem, installer + " ", sig));
    std::string flipped = sig;
    flipped[10] ^= 1;
    EXPECT_FALSE(Verify(keys.publicPem, installer, flipped));
    EXPECT_FALSE(Verify(keys.publicPem, installer, sig.substr(0, 63)));
    EXPECT_THROW(Sign("not a key", installer), PublishError);
}

TEST(PublishSigning, TheSampleKeyPairBelongsTogether) {
    const std::string pub = ReadWholeFile(kSampleSite + "/keys/public.pem");
    EXPECT_EQ(PublicPemOf(ReadWholeFile(kSampleSite + "/keys/private.pem")), pub);
    // Pins the sample public key, so a changed or replaced key file is caught here.
    EXPECT_EQ(HexOf(RawPublicKey(pub)), "8afe1d62bb14195ec4354f47e7c707073ca326ced1f7a1ea856a3ec8bed1232d");
}

// ---- the site ------------------------------------------------------------------------

TEST_F(PublishTest, TheSampleSiteIsPublishedAndReadBack) {
    const std::string out = Dir("site");
    SiteResult r = PublishSite(SampleSiteWithInstaller(), out, SiteOptions{});
    EXPECT_TRUE(r.warnings.empty());
    // r.files lists the published files relative to the output, in this order. The marker file
    // checked in a later test is not among them.
    EXPECT_EQ(r.files, (std::vector<std::string>{"alerts/hist2612.dat", "exes/mbvers.dat",
                                                 "exes/" + kSampleInstaller,
                                                 "exes/" + kSampleInstaller + ".sig"}));

    TmbVersData vers;
    ASSERT_EQ(vers.UnpackVersions(ReadWholeFile(out + "/exes/mbvers.dat")), "");
    vers.InitializeData();
    ASSERT_TRUE(vers.FValid);
    // Every path the launcher derives from the versions file is on the site.
    EXPECT_TRUE(fs::is_regular_file(out + "/" + vers.GetUpgradePath(vers.FindKey("quilo"))));

    const std::string installer = ReadWholeFile(out + "/exes/" + kSampleInstaller);
    EXPECT_EQ(installer, kSampleInstallerBytes);
    // With default options, the installer's signature checks out under the sample source's public
    // key.
    EXPECT_TRUE(Verify(ReadWholeFile(kSampleSite + "/keys/public.pem"), installer,
                       ReadWholeFile(out + "/exes/" + kSampleInstaller + ".sig")));
    EXPECT_EQ(UnpackMessage(ReadWholeFile(out + "/alerts/hist2612.dat")).content,
              ReadWholeFile(kSampleSite + "/messages/hist2612.rtf"));
}

TEST_F(PublishTest, TheLauncherFetchesThePublishedSampleSiteOverHttps) {
    platform.exePath = platform.Root() + "qv/quilo";
    // 2026-12-13 is inside the sample alert's window, so the alert must be offered after the
    // download.
    platform.SetLocal(DateTime{2026, 12, 13, 12, 0, 0, 0});
    ResetProductInventory();
    PublishSite(SampleSiteWithInstaller(), Dir("www"), SiteOptions{});
    // Serves the published folder, and the launcher fetches from Host().
    test::MakerSite site(Dir("www"));

    // TmbVers downloads and parses in one step. A failure shows as FValid false, with the reason
    // in FLastError.
    TmbVers vers(site.Host() + "/exes/mbvers.dat", "", "");
    ASSERT_TRUE(vers.FValid) << vers.FLastError;
    int pos = vers.FindKey("quilo");
    ASSERT_GT(pos, 0);
    EXPECT_EQ(vers.GetField(pos, 2), "3.57.0.1");
    ASSERT_TRUE(AlertAvailable(vers));
    EXPECT_EQ(AlertId(vers), "hist2612");
    EXPECT_EQ(AlertTitle(vers), "New lottery history update");
    EXPECT_EQ(GetAlertMessage(vers), ReadWholeFile(kSampleSite + "/messages/hist2612.rtf"));
    ResetProductInventory();
}

TEST_F(PublishTest, PublishingAgainReplacesTheWholeTree) {
    const std::string out = Dir("site");
    PublishSite(SampleSiteWithInstaller(), out, SiteOptions{});
    // A file planted in the published tree must disappear when the site is published again.
    platform.WriteFile("site/exes/stale.exe", "old");
    SiteOptions stored;
    stored.store = true;
    PublishSite(SampleSiteWithInstaller(), out, stored);
    EXPECT_FALSE(fs::exists(out + "/exes/stale.exe"));
    // --store equivalent: the republished versions file is stored uncompressed, so its size field
    // is all zeros.
    EXPECT_EQ(ReadWholeFile(out + "/exes/mbvers.dat").substr(0, 12), "#MBV00000000");
}

TEST_F(PublishTest, AForeignFolderIsNeverReplaced) {
    platform.WriteFile("mine/notes.txt", "keep me");
    try {
        // Publishing over a folder without the tool's marker is refused, and the folder's contents
        // are left as they were.
        PublishSite(SampleSiteWithInstaller(), Dir("mine"), SiteOptions{});
        ADD_FAILURE() << "published";
    } catch (const PublishError& e) {
        EXPECT_NE(std::string(e.what()).find("was not made by quilo-publish"), std::string::npos);
    }
    EXPECT_EQ(ReadWholeFile(Dir("mine/notes.txt")), "keep me");
}

TEST_F(PublishTest, AMissingInstallerOrMessageStopsThePublishAndWritesNothing) {
    const std::string src = Dir("src");
    // The sample source itself carries no installer (the build makes it).
    fs::copy(kSampleSite, src, fs::copy_options::recursive);
    // The message is truncated to plain text, while the installer is absent because this source is
    // a bare copy. Both faults must be reported in one error.
    std::ofstream(src + "/messages/hist2612.rtf", std::ios::trunc) << "plain text";
    // An extra message that the versions text does not name.
    std::ofstream(src + "/messages/unused.rtf") << "{\\rtf1 x}";
    try {
        PublishSite(src, Dir("out"), SiteOptions{});
        ADD_FAILURE() << "published";
    } catch (const PublishError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("the installer " + kSampleInstaller + " of \"quilo\" is not in"), std::string::npos)
            << what;
        EXPECT_NE(what.find("hist2612.rtf: not an RTF document"), std::string::npos) << what;
    }
    // The output folder is not created at all when the source has faults.
    EXPECT_FALSE(fs::exists(Dir("out")));
}

// Names planted beside the output folder by whoever may write its parent
// (links to a folder and a file elsewhere, at the names the tool once used
// and at names shaped like the ones it uses now): none is written through,
// moved into the output's place or removed, and every publish goes through.
TEST_F(PublishTest, NamesPlantedBesideTheOutputAreNeverWrittenThrough) {
    const std::string out = Dir("www/site");
    // The process id appears in the planted names, so names built from it collide with any
    // temporary name derived from the tool's own process id.
    const std::string pid = std::to_string(::getpid());
    platform.WriteFile("victim/folder/keep.txt", "the victim's");
    platform.WriteFile("victim/file.txt", "the victim's file");
    const std::string victimFolder = Dir("victim/folder");
    const std::string victimFile = Dir("victim/file.txt");
    struct Case {
        std::string name;    // beside the output, in www/
        std::string target;  // what the link names
    } cases[] = {
        {"site.new" + pid, victimFolder}, {"site.old" + pid, victimFolder}, {"site.new" + pid + "x", victimFile},
        {".site.new-AAAAAA", victimFolder}, {".site.old-AAAAAAAAAAAA", victimFolder},
        {".site.new-XXXXXX", victimFile},
    };
    fs::create_directories(Dir("www"));
    // Each name is a symbolic link, beside the output in www/, to the victim folder or file.
    for (const Case& c : cases) fs::create_symlink(c.target, Dir("www/" + c.name));

    // Round 0 creates the output; round 1 replaces the existing one.
    for (int round = 0; round < 2; ++round) {  // a new output, then one replaced
        SCOPED_TRACE(round == 0 ? "first publish" : "publish again");
        ASSERT_NO_THROW(PublishSite(SampleSiteWithInstaller(), out, SiteOptions{}));
        EXPECT_FALSE(fs::is_symlink(out));
        EXPECT_TRUE(fs::is_regular_file(out + "/" + kSiteMarker));
        EXPECT_EQ(ReadWholeFile(out + "/exes/" + kSampleInstaller), kSampleInstallerBytes);
        for (const Case& c : cases) {
            EXPECT_TRUE(fs::is_symlink(Dir("www/" + c.name))) << c.name << " stays as it was";
            EXPECT_EQ(fs::read_symlink(Dir("www/" + c.name)).string(), c.target) << c.name;
        }
        std::vector<std::string> victims;
        for (const auto& e : fs::recursive_directory_iterator(Dir("victim")))
            victims.push_back(fs::relative(e.path(), Dir("victim")).string());
        std::sort(victims.begin(), victims.end());
        // The victim tree must still hold exactly these three entries, with the file's contents
        // unchanged.
        EXPECT_EQ(victims, (std::vector<std::string>{"file.txt", "folder", "folder/keep.txt"}));
        EXPECT_EQ(ReadWholeFile(victimFile), "the victim's file");
        // Nothing of the tool's own is left beside the output.
        std::size_t entries = 0;
        for (auto it = fs::directory_iterator(Dir("www")); it != fs::directory_iterator(); ++it) ++entries;
        // Six planted names plus the output make 7 entries. Any temporary folder left behind
        // raises the count.
        EXPECT_EQ(entries, std::size(cases) + 1) << "the output and the planted names only";
    }
    // The site is readable as any folder the maker makes.
    EXPECT_NE(fs::status(out).permissions() & fs::perms::others_read, fs::perms::none);
    EXPECT_NE(fs::status(out + "/exes/mbvers.dat").permissions() & fs::perms::others_read, fs::perms::none);
}

// The output given as a link is refused: the tree would otherwise replace
// the link and leave the folder the site is served from as it was.
TEST_F(PublishTest, AnOutputThatIsALinkIsRefused) {
    const std::string served = Dir("served");
    PublishSite(SampleSiteWithInstaller(), served, SiteOptions{});
    // The link points at a folder that already holds a published site, so the marker check alone
    // would not stop this publish.
    fs::create_directory_symlink(served, Dir("site"));
    try {
        PublishSite(SampleSiteWithInstaller(), Dir("site"), SiteOptions{});
        ADD_FAILURE() << "published";
    } catch (const PublishError& e) {
        EXPECT_NE(std::string(e.what()).find("is a symbolic link"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(Dir("site")));
    EXPECT_TRUE(fs::is_regular_file(served + "/" + kSiteMarker));
}

// A single file written by the tool: links planted at the temporary names
// it once used, at names shaped like the ones it uses now and at the file's
// own name are never written through, and the write goes through.
TEST_F(PublishTest, AFileIsNeverWrittenThroughAPlantedName) {
    const std::string pid = std::to_string(::getpid());
    platform.WriteFile("victim.txt", "the victim's");
    const std::string victim = Dir("victim.txt");
    fs::create_directories(Dir("out"));
    // These include names built from this process id and from the next one, and a hidden name with
    // a 12-character suffix.
    const std::vector<std::string> planted = {"v.dat.tmp" + pid, ".v.dat.tmpAAAAAAAAAAAA", ".v.dat.tmp",
                                              "v.dat.tmp" + std::to_string(::getpid() + 1)};
    for (const std::string& name : planted) fs::create_symlink(victim, Dir("out/" + name));

    // The write must create v.dat while leaving every planted link and the victim file untouched.
    ASSERT_NO_THROW(WriteWholeFile(Dir("out/v.dat"), "new bytes"));
    EXPECT_EQ(ReadWholeFile(Dir("out/v.dat")), "new bytes");
    EXPECT_EQ(ReadWholeFile(victim), "the victim's");
    for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(Dir("out/" + name))) << name;

    // A link at the file's own name is replaced by the file.
    fs::create_symlink(victim, Dir("out/w.dat"));
    ASSERT_NO_THROW(WriteWholeFile(Dir("out/w.dat"), "w bytes"));
    EXPECT_FALSE(fs::is_symlink(Dir("out/w.dat")));
    EXPECT_EQ(ReadWholeFile(Dir("out/w.dat")), "w bytes");
    EXPECT_EQ(ReadWholeFile(victim), "the victim's");

    // A private key is never readable by others.
    ASSERT_NO_THROW(WriteWholeFile(Dir("out/k.pem"), "secret", 0600));
    EXPECT_EQ(fs::status(Dir("out/k.pem")).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

// ---- the command line ------------------------------------------------------------------

TEST_F(PublishTest, CommandLineRoundTrip) {
    const std::string dir = Dir("cli/");
    fs::create_directories(dir);
    Cli r = Tool({"keygen", dir + "k.pem", dir + "k.pub"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The generated private key must not be readable by others.
    EXPECT_EQ(fs::status(dir + "k.pem").permissions() & fs::perms::others_read, fs::perms::none);
    // keygen refuses when the private key file already exists, even when the public key is named
    // differently.
    r = Tool({"keygen", dir + "k.pem", dir + "k2.pub"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("never overwrites"), std::string::npos);

    std::ofstream(dir + "setup.exe", std::ios::binary) << "installer bytes";
    EXPECT_EQ(Tool({"sign", dir + "k.pem", dir + "setup.exe"}).rc, 0);
    EXPECT_EQ(fs::file_size(dir + "setup.exe.sig"), 64u);
    EXPECT_EQ(Tool({"verify-sig", dir + "k.pub", dir + "setup.exe"}).rc, 0);
    // Appending one byte to the signed installer must make verify-sig fail with exit code 1.
    std::ofstream(dir + "setup.exe", std::ios::binary | std::ios::app) << "!";
    r = Tool({"verify-sig", dir + "k.pub", dir + "setup.exe"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("does not match"), std::string::npos);

    EXPECT_EQ(Tool({"versions", kSampleSite + "/versions.txt", dir + "v.dat", "--store"}).rc, 0);
    EXPECT_EQ(ReadWholeFile(dir + "v.dat").substr(0, 12), "#MBV00000000");
    EXPECT_EQ(Tool({"message", kSampleSite + "/messages/hist2612.rtf", dir + "m.dat"}).rc, 0);
    r = Tool({"verify", dir + "m.dat"});
    // verify recognises a message container and reports its name and tag.
    EXPECT_NE(r.out.find("name \"hist2612\", tag #MBM"), std::string::npos) << r.out;
    EXPECT_EQ(Tool({"disk-copy", dir + "v.dat", dir + "c.dat"}).rc, 0);
    // verify also reads a disk copy; with --print it writes the versions text followed by a
    // newline.
    r = Tool({"verify", dir + "c.dat", "--print"});
    EXPECT_EQ(r.out, SampleVersionsText() + "\n");
}

// Exit code 2 means a usage error and shows the usage; 1 means the command ran and failed; 0 means
// success.
TEST(PublishCommandLine, UsageErrorsShowTheUsage) {
    test::TestPlatform platform;
    const std::string out = platform.Root() + "x";
    struct Case {
        std::vector<std::string> args;
        int rc;
        std::string fragment;
    } cases[] = {
        {{}, 2, "usage: quilo-publish"},
        {{"frob"}, 2, "unknown command \"frob\""},
        {{"versions", "a"}, 2, "versions takes 2 arguments, not 1"},
        {{"site", "a", "b", "--colour"}, 2, "unknown option --colour"},
        {{"site", "a", "b", "--key"}, 2, "--key needs a value"},
        {{"versions", "/nonexistent/v.txt", out}, 1, "/nonexistent/v.txt: cannot be read"},
        {{"message", QUILO_SOURCE_DIR "/demo/site-src/versions.txt", out}, 1, "not an RTF document"},
    };
    for (const Case& c : cases) {
        Cli r = Tool(c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
    // None of the failing commands creates the output path.
    EXPECT_FALSE(fs::exists(out)) << "a command that fails writes nothing";
    // help writes the usage to standard output and exits with 0.
    Cli help = Tool({"help"});
    EXPECT_EQ(help.rc, 0);
    EXPECT_NE(help.out.find("site <source-folder> <out-folder>"), std::string::npos);
}

}  // namespace
}  // namespace quilo

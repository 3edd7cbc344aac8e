// The web archive reader: parts, transfer encodings, resource lookup and
// refusal of broken input.
#include "tips/MhtArchive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quilo::FindResource;
using quilo::MhtArchive;
using quilo::MhtPart;
using quilo::ParseMht;

// Embedded NUL bytes make the explicit length of 33 necessary; these are the bytes the base64
// lines of Archive() must decode to.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff" "a", 33);

// An archive as a browser saves it: folded headers, a quoted boundary that
// contains "=", a preamble, a quoted-printable page and a base64 picture.
std::string Archive(const std::string& boundaryParam = "\"----=_NextPart_000_0001\"",
                    const std::string& boundary = "----=_NextPart_000_0001") {
    // Each part ends before the next delimiter line, and the text after the closing delimiter is
    // epilogue that the reader must drop.
    return "From: <Saved by a browser>\r\n"
           "Subject: Welcome\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related;\r\n"
           "\ttype=\"text/html\";\r\n"
           "\tboundary=" + boundaryParam + "\r\n"
           "\r\n"
           "This is a multi-part message in MIME format.\r\n"
           "\r\n"
           "--" + boundary + "\r\n"
           "Content-Type: text/html;\r\n"
           "\tcharset=\"Windows-1252\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: file:///C:/quilo/tips/welcome.htm\r\n"
           "\r\n"
           "<html><body style=3D\"color:red\">Caf=E9 =\r\n"
           "is open<img src=3D\"images/logo.png\"></body></html>\r\n"
           "\r\n"
           "--" + boundary + "\r\n"
           "Content-Type: image/png\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Location: file:///C:/quilo/tips/images/logo.png\r\n"
           "Content-ID: <logo@quilo>\r\n"
           "\r\n"
           "iVBORw0KGgoAAAANSUhEUgAA\r\n"
           "ABAAAAAQCAYAAAAf8/9h\r\n"
           "--" + boundary + "--\r\n"
           "epilogue\r\n";
}

// This is the quoted-printable body decoded: =3D is "=", =E9 is the single byte 0xE9, and the soft
// break "=\r\n" joins the two lines; the line end before the delimiter is not part of the page,
// which leaves one trailing CRLF.
const std::string kHtml =
    "<html><body style=\"color:red\">Caf\xe9 is open<img src=\"images/logo.png\"></body></html>\r\n";

// Removes every carriage return, turning the CRLF archive into its LF form.
std::string ToLf(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// The same archive with LF line ends must read with LF kept in the page, and an unquoted boundary
// parameter ends at the ";".
TEST(MhtArchive, ReadsPageAndPicture) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string html;
    } cases[] = {
        {"CRLF, quoted boundary", Archive(), kHtml},
        {"LF line ends", ToLf(Archive()), ToLf(kHtml)},
        {"unquoted boundary", Archive("NextPart_1; charset=x", "NextPart_1"), kHtml},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MhtArchive a;
        ASSERT_TRUE(ParseMht(c.bytes, a));
        EXPECT_EQ(a.html, c.html);
        EXPECT_EQ(a.htmlLocation, "file:///C:/quilo/tips/welcome.htm");
        ASSERT_EQ(a.resources.size(), 1u);
        EXPECT_EQ(a.resources[0].contentType, "image/png");
        // The angle brackets around the Content-ID are dropped.
        EXPECT_EQ(a.resources[0].contentId, "logo@quilo");
        EXPECT_EQ(a.resources[0].body, kPng);
    }
}

TEST(MhtArchive, FindsResources) {
    MhtArchive a;
    ASSERT_TRUE(ParseMht(Archive(), a));
    // Matches are checked by address, so FindResource must return a pointer into a.resources.
    const MhtPart* png = &a.resources[0];
    // A url resolves by exact location, relative to the page's location, by cid with or without
    // angle brackets in any case, or by file name in any case with a query ignored; the page's own
    // location finds nothing.
    struct Case {
        const char* url;
        const MhtPart* expected;
    } cases[] = {
        {"file:///C:/quilo/tips/images/logo.png", png},  // exact location
        {"images/logo.png", png},                        // relative to the page
        {"cid:logo@quilo", png},
        {"CID:<logo@quilo>", png},
        {"file:///home/user/tips/images/LOGO.PNG", png},  // by file name
        {"logo.png?v=2", png},
        {"cid:other@quilo", nullptr},
        {"images/missing.png", nullptr},
        {"file:///C:/quilo/tips/welcome.htm", nullptr},  // the page is no resource
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FindResource(a, c.url), c.expected);
    }
}

// Quoted-printable drops soft breaks and blanks before a line end, accepts lower-case hex and
// leaves "=zz" and a lone "=4" as they are; base64 skips line ends and blanks and needs no
// padding.
TEST(MhtArchive, TransferEncodingsOfASinglePartPage) {
    struct Case {
        const char* encoding;
        std::string body;
        std::string html;
    } cases[] = {
        {"quoted-printable", "a=3Db=\r\nc  \r\nd=zz=4", "a=bc\r\nd=zz=4"},
        {"Quoted-Printable", "x=3d=\ny", "x=y"},
        {"base64", "PHA+U2lu\r\n Z2xlPC9wPg==", "<p>Single</p>"},
        {" BASE64 ", "PHA+U2luZ2xlPC9wPg", "<p>Single</p>"},
        {"8bit", "\xe9t\xe9\r\n", "\xe9t\xe9\r\n"},
        {"binary", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", "<p>plain</p>", "<p>plain</p>"},
        {"x-unknown", "=41", "=41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string message = "Content-Type: text/html; charset=utf-8\r\n";
        // The encoding name is matched in any case with blanks trimmed; with no header, or with
        // 8bit, binary or an unknown name, the body passes through unchanged, NUL bytes included.
        if (*c.encoding) message += std::string("Content-Transfer-Encoding: ") + c.encoding + "\r\n";
        message += "\r\n" + c.body;
        MhtArchive a;
        ASSERT_TRUE(ParseMht(message, a));
        EXPECT_EQ(a.html, c.html);
        EXPECT_TRUE(a.resources.empty());
    }
}

// The HTML alternative becomes the page while its text/plain sibling stays as the first resource;
// the newline before each delimiter belongs to the delimiter, so the page has no trailing newline.
TEST(MhtArchive, PageInsideNestedAlternative) {
    const std::string bytes =
        "Content-Type: multipart/related; boundary=outer\n\n"
        "--outer\n"
        "Content-Type: multipart/alternative; boundary=\"inner\"\n\n"
        "--inner\n"
        "Content-Type: text/plain\n\n"
        "plain\n"
        "--inner\n"
        "Content-Type: text/html\n\n"
        "<b>rich</b>\n"
        "--inner--\n"
        "--outer\n"
        "Content-Type: image/gif\n"
        "Content-Location: a.gif\n\n"
        "GIF89a\n"
        "--outer--\n";
    MhtArchive a;
    ASSERT_TRUE(ParseMht(bytes, a));
    EXPECT_EQ(a.html, "<b>rich</b>");
    ASSERT_EQ(a.resources.size(), 2u);
    EXPECT_EQ(a.resources[0].contentType, "text/plain");
    EXPECT_EQ(FindResource(a, "a.gif"), &a.resources[1]);
    EXPECT_EQ(a.resources[1].body, "GIF89a");
}

// A page inside the given number of multiparts, each properly closed.
std::string Nested(int levels) {
    // Wraps from the innermost level outward, so b0 ends up as the outermost boundary.
    std::string inner = "Content-Type: text/html\n\n<p>x</p>";
    for (int i = levels - 1; i >= 0; --i) {
        std::string b = "b" + std::to_string(i);
        inner = "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b + "\n" + inner +
                "\n--" + b + "--";
    }
    return inner + "\n";
}

TEST(MhtArchive, ReasonableNestingReads) {
    MhtArchive a;
    // Three levels read, while the refusal table below has twelve fail as too deep.
    ASSERT_TRUE(ParseMht(Nested(3), a));
    EXPECT_EQ(a.html, "<p>x</p>");
}

// Besides malformed headers and multiparts, a page of text/plain only, or an archive with no
// text/html part at all, is refused.
TEST(MhtArchive, BrokenInputIsRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", std::string("\0\xff\x01 garbage\r\n\r\n\x80", 15)},
        {"headers never end", "Content-Type: text/html\r\n"},
        {"no content type", "Subject: x\r\n\r\n<html></html>"},
        {"not a header line", "Content-Type: text/html\r\nno colon here\r\n\r\n<p>"},
        {"fold before any field", " folded\r\nContent-Type: text/html\r\n\r\n<p>"},
        {"multipart without boundary", "Content-Type: multipart/related\r\n\r\n--x\r\n"},
        {"boundary never appears", "Content-Type: multipart/related; boundary=zz\r\n\r\nbody"},
        {"no HTML part", "Content-Type: multipart/related; boundary=q\n\n--q\n"
                         "Content-Type: image/png\n\nPNG\n--q--\n"},
        {"only a closing delimiter", "Content-Type: multipart/related; boundary=q\n\n--q--\n"},
        {"delimiter not at line start", "Content-Type: multipart/related; boundary=q\n\n"
                                        "x--q\nContent-Type: text/html\n\n<p>\nx--q--\n"},
        {"nested too deep", Nested(12)},
        {"plain text page", "Content-Type: text/plain\r\n\r\nhello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MhtArchive a;
        // The html field starts as "stale", so each case also shows that a refusal clears the
        // output.
        a.html = "stale";
        EXPECT_FALSE(ParseMht(c.bytes, a));
        EXPECT_TRUE(a.html.empty());
        EXPECT_TRUE(a.resources.empty());
    }
}

TEST(MhtArchive, EveryTruncationIsRefused) {
    // Cut anywhere before the closing delimiter is complete, the archive is
    // incomplete; the sanitizers catch any read past the cut.
    const std::string full = Archive();
    // Adding the 7 characters of "_0001--" gives the end of the closing delimiter; every cut
    // before it fails, while the cut exactly there succeeds, so the final line end and the
    // epilogue are optional.
    const std::size_t closeEnd = full.find("_0001--") + 7;
    for (std::size_t n = 0; n < closeEnd; ++n) {
        MhtArchive a;
        ASSERT_FALSE(ParseMht(full.substr(0, n), a)) << "cut at " << n;
    }
    MhtArchive a;
    EXPECT_TRUE(ParseMht(full.substr(0, closeEnd), a));
}

TEST(MhtArchive, DamagedBytesNeverYieldMoreThanTheInput) {
    const std::string full = Archive();
    int accepted = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        // Each byte in turn takes each of five values, among them line, delimiter and escape
        // characters.
        for (char bad : {'\0', '\n', '-', '=', '\xff'}) {
            std::string damaged = full;
            damaged[i] = bad;
            MhtArchive a;
            if (!ParseMht(damaged, a)) continue;
            ++accepted;
            std::size_t total = a.html.size();
            for (const auto& r : a.resources) total += r.body.size();
            // For each accepted damage, the page and all resource bodies together must not exceed
            // the damaged input's size.
            ASSERT_LE(total, damaged.size()) << "byte " << i;
        }
    }
    EXPECT_GT(accepted, 0);  // most damage to the page text still reads
}

}  // namespace

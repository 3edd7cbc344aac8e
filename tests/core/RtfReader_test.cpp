// The rich-text reader: text and its escapes, destinations, character and
// paragraph formats, HYPERLINK fields and links found in the text, PNG and
// JPEG pictures, plain text, and hostile input (unbalanced groups, deep
// nesting, binary and hexadecimal data that claim more than there is, big
// inputs, mutated documents), which must each end with a clear result.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "messages/RtfReader.h"

namespace quilo {
namespace {

// A tiny valid PNG (1x1, one red pixel) and the start of a JPEG.
const std::string kPng(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde"
    "\0\0\0\x0cIDATx\x9c\x63\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef"
    "\0\0\0\0IEND\xae\x42\x60\x82",
    69);
// The explicit length of 22 keeps the embedded zero bytes; a string built from the literal's
// pointer alone would stop at the first zero. The picture tests place it raw after \bin with
// exactly this size, and the reader must return it byte for byte.
const std::string kJpegStart("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xD9", 22);

// Writes each byte as two lowercase hex digits, the form \pict data takes in a document. For
// example, byte 0xAB gives 0xAB >> 4 = 10, which is 'a', and 0xAB & 15 = 11, which is 'b'. The
// 69-byte kPng comes out as 138 digits with a line break after the 32nd and the 64th byte.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Going through unsigned char keeps bytes above 0x7F from turning negative, so both shifts
        // always yield an index from 0 to 15 into the digit table.
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        // The CR LF breaks make every multi-line picture check that the reader skips line ends
        // inside hex data rather than treating them as digits.
        if (i % 32 == 31) out += "\r\n";  // writers break hex data into lines
    }
    return out;
}

// Every offset the document holds lies inside it.
void ExpectConsistent(const RtfDocument& doc) {
    for (const RtfRun& run : doc.runs) {
        // start is widened to std::size_t first so the addition happens in std::size_t; a run may
        // end exactly at the end of the text but never past it.
        ASSERT_LE(std::size_t(run.start) + run.length, doc.text.size());
        // A negative index means the run has no link, picture or explicit font (the tests use -1),
        // so only non-negative values are checked against their arrays.
        if (run.link >= 0) { ASSERT_LT(std::size_t(run.link), doc.links.size()); }
        if (run.picture >= 0) { ASSERT_LT(std::size_t(run.picture), doc.pictures.size()); }
        if (run.format.font >= 0) { ASSERT_LT(std::size_t(run.format.font), doc.fonts.size()); }
    }
    // Paragraphs must tile the runs in order, with no gaps or overlaps: with runCounts 2 and 3,
    // firstRun must be 0 and then 2, and the total 5 must equal runs.size().
    std::uint32_t next = 0;
    for (const RtfParagraph& p : doc.paragraphs) {
        ASSERT_EQ(p.firstRun, next);
        next += p.runCount;
    }
    // Catches runs left after the last paragraph, which the per-paragraph check above cannot see.
    ASSERT_EQ(next, doc.runs.size());
}

// ---- text ------------------------------------------------------------------

struct TextCase {
    // Used as the gtest parameter name, so it must be a valid identifier and unique within its
    // suite.
    const char* name;
    std::string rtf;
    std::string text;  // PlainText(): each paragraph followed by "\n"
};

// Parameterised over TextCase; each case is one document with the exact PlainText it must produce.
class RtfText : public ::testing::TestWithParam<TextCase> {};

// Besides the text, every case must be recognised as rich text and read with no issue flags set.
TEST_P(RtfText, ReadsTheTextTheReaderSees) {
    RtfDocument doc = ReadRtf(GetParam().rtf);
    EXPECT_TRUE(doc.isRtf);
    EXPECT_EQ(doc.PlainText(), GetParam().text);
    EXPECT_EQ(doc.issues, 0u);
    ExpectConsistent(doc);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfText,
    ::testing::Values(
        TextCase{"Words", "{\\rtf1 Hello world}", "Hello world\n"},
        TextCase{"DelimiterSpaceIsNoText", "{\\rtf1\\b Bold\\b0  plain}", "Bold plain\n"},
        TextCase{"LineEndsInSourceAreNoText", "{\\rtf1 one\r\ntwo\ntogether}", "onetwotogether\n"},
        TextCase{"EscapedBracesAndBackslash", "{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d\n"},
        TextCase{"CodePageEscapes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'93q\\'94}",
                 "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D\n"},
        TextCase{"EightBitBytesAreTheCodePages", "{\\rtf1 na\xEFve \x99}", "na\xC3\xAFve \xE2\x84\xA2\n"},
        TextCase{"UnicodeSkipsOneStandIn", "{\\rtf1 \\u8364?x}", "\xE2\x82\xAC" "x\n"},
        TextCase{"UnicodeSkipsCodePageStandIn", "{\\rtf1 \\u233\\'e9x}", "\xC3\xA9x\n"},
        TextCase{"UnicodeWithUc2", "{\\rtf1\\uc2 \\u8364??x}", "\xE2\x82\xAC" "x\n"},
        TextCase{"UnicodeWithUc0", "{\\rtf1\\uc0 \\u8364 x}", "\xE2\x82\xAC" "x\n"},
        TextCase{"UcIsScopedToItsGroup", "{\\rtf1 {\\uc2 \\u8364??}\\u8364?x}",
                 "\xE2\x82\xAC\xE2\x82\xAC" "x\n"},
        TextCase{"NegativeUnicode", "{\\rtf1 \\u-3913?}", "\xEF\x82\xB7\n"},
        TextCase{"SurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?!}", "\xF0\x9F\x98\x80!\n"},
        TextCase{"ParLineTab", "{\\rtf1 a\\par b\\line c\\tab d}", "a\nb\nc\td\n"},
        TextCase{"EmptyParagraphsStay", "{\\rtf1 \\par\\par x\\par}", "\n\nx\n"},
        TextCase{"SpecialCharacters",
                 "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~}",
                 "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C"
                 "\xE2\x80\x9D\xC2\xA0\n"},
        TextCase{"TablesAndDestinationsAreSkipped",
                 "{\\rtf1{\\fonttbl{\\f0\\fswiss Tahoma;}}{\\colortbl;\\red255\\green0\\blue0;}"
                 "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret}{\\author Me}}"
                 "{\\*\\generator Writer 1.0;}{\\*\\unknowndest hidden {nested}}Shown}",
                 "Shown\n"},
        TextCase{"UnknownWordsAreIgnored", "{\\rtf1 a\\foo b\\bar-12 c\\verylongcontrolwordnobodyknows d}",
                 "abcd\n"},
        TextCase{"HiddenTextIsNotShown", "{\\rtf1 see{\\v hidden} this\\v  not\\v0  end}",
                 "see this end\n"},
        TextCase{"PlainEndsHiddenText", "{\\rtf1 a\\v  hidden\\plain  b}", "a b\n"},
        TextCase{"DeletedTextIsNotShown", "{\\rtf1 keep {\\deleted gone }here}", "keep here\n"},
        TextCase{"DeletedAndInserted",
                 "{\\rtf1 see {\\deleted\\revauthdel1 www.old.com}{\\revised\\revauth1 www.new.com} now}",
                 "see www.new.com now\n"},
        TextCase{"DeletedParagraphMarkJoinsParagraphs", "{\\rtf1 one{\\deleted\\par} two\\par three}",
                 "one two\nthree\n"},
        TextCase{"HiddenEndsButDeletionGoesOn", "{\\rtf1 a{\\deleted\\v x\\v0 y\\deleted0 b}}", "ab\n"},
        TextCase{"PlainEndsDeletedText", "{\\rtf1 a\\deleted  x\\plain b}", "ab\n"},
        TextCase{"NonShapePictureIsSkipped",
                 "{\\rtf1 a{\\nonshppict{\\pict\\wmetafile8 0102}}b}", "ab\n"},
        TextCase{"NothingAfterTheDocument", "{\\rtf1 in}out", "in\n"},
        TextCase{"SkippedDestinationCanEndTheDocument", "{\\rtf1 a\\*\\junk b} c{d}", "a\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// ---- code pages ----------------------------------------------------------------

// Bytes above 0x7F (escaped or not) are read in the code page of the current
// font's character set, else of the document; pairs of a double-byte page
// make one character, whatever the trail byte looks like.
class RtfCodePage : public ::testing::TestWithParam<TextCase> {};

// Only the text and consistency are checked here; the issue flags are not, unlike RtfText.
TEST_P(RtfCodePage, DecodesTheBytesOfTheFontOrDocument) {
    RtfDocument doc = ReadRtf(GetParam().rtf);
    EXPECT_EQ(doc.PlainText(), GetParam().text);
    ExpectConsistent(doc);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfCodePage,
    ::testing::Values(
        TextCase{"DocumentCyrillic", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
                 "Привет\n"},
        TextCase{"RawBytesInTheDocumentPage", "{\\rtf1\\ansi\\ansicpg1253 \xE1\xE2\xE3}", "αβγ\n"},
        TextCase{"GreekFont", "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Arial Greek;}}"
                              "\\'e1 {\\f1 \\'e1\\'e2\\'e3} \\'e1}", "á αβγ á\n"},
        TextCase{"CentralEuropeanFont", "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial CE;}}\\f0 \\'fb}",
                 "ű\n"},
        TextCase{"AnsiFontInACyrillicDocument",
                 "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset1 Arial;}}"
                 "\\f0\\'e9\\f1\\'e9}", "éй\n"},
        TextCase{"PlainReturnsToTheDefaultFontsPage",
                 "{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0\\'e9\\plain\\'e9}",
                 "éй\n"},
        TextCase{"CodePageOfTheFont", "{\\rtf1{\\fonttbl{\\f0\\cpg1250 A;}}\\f0\\'fb}", "ű\n"},
        TextCase{"Mac", "{\\rtf1\\mac caf\\'8e na\\'95ve}", "café naïve\n"},
        TextCase{"MacFont", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 Helvetica;}}\\f0 \\'d2x\\'d3}",
                 "“x”\n"},
        TextCase{"MacDocumentAnsiFont",
                 "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0\\froman\\fcharset0 Times;}}\\f0 \\'8e}", "é\n"},
        TextCase{"Pc", "{\\rtf1\\pc caf\\'82 \\'b3}", "café │\n"},
        TextCase{"Pca", "{\\rtf1\\pca \\'d5}", "ı\n"},
        TextCase{"ChineseFont", "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 \\'d6\\'d0\\'ce\\'c4!}",
                 "中文!\n"},
        TextCase{"ChineseDocument", "{\\rtf1\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", "中文\n"},
        TextCase{"JapaneseTrailBytesThatAreAscii",
                 "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'93\\'fa\\'96\\{\\'83e\\'83\\\\}",
                 "日本テソ\n"},
        TextCase{"JapaneseRawBytes", "{\\rtf1\\ansicpg932 \x93\xFA\x96{}\x82\xA0}", "日あ\n"},
        TextCase{"Korean", "{\\rtf1{\\fonttbl{\\f0\\fcharset129 Gulim;}}\\f0\\'c7\\'d1}", "한\n"},
        TextCase{"TraditionalChinese", "{\\rtf1{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0\\'a4\\'a4}",
                 "中\n"},
        TextCase{"HalfACharacterShowsNothing",
                 "{\\rtf1\\ansicpg932 a\\'93\\par b\\'93{\\b c}\\'93}", "a\nbc\n"},
        TextCase{"UnicodeStandInsOfDoubleBytes", "{\\rtf1\\ansicpg932\\uc2 \\u26085\\'93\\'fax}",
                 "日x\n"},
        TextCase{"SymbolBullet",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f2\\fcharset2 Symbol;}{\\f3\\fcharset2 Wingdings;}}"
                 "{\\f2\\'b7}a{\\f3\\'a7}b}", "•a▪b\n"},
        TextCase{"UnknownCodePageIsWindows1252", "{\\rtf1\\ansicpg77777 \\'e9\\'80}", "é€\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The byte mapped out of the Symbol font goes into a run with font -1, so it is drawn in the
// document's font, while " x" keeps font 1; that is why exactly two runs are expected.
TEST(RtfCodePage, SymbolCharactersAreDrawnInTheDocumentsFont) {
    RtfDocument doc = ReadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\f1\\'b7 x}}");
    ExpectConsistent(doc);
    EXPECT_EQ(doc.PlainText(), "\xE2\x80\xA2 x\n");
    ASSERT_EQ(doc.runs.size(), 2u);
    EXPECT_EQ(doc.runs[0].format.font, -1);
    EXPECT_EQ(doc.runs[1].format.font, 1);
}

TEST(RtfCodePage, FontNamesAreReadInTheirCharacterSet) {
    RtfDocument doc = ReadRtf(
        "{\\rtf1\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\froman\\fcharset204{\\*\\panose 02020603050405020304}\\'c0\\'f0\\'e8\\'e0\\'eb;}"
        "{\\f2\\fswiss\\fcharset0 Caf\\'e9;}{\\f3\\fmodern \\u1040?B;}}x}");
    ExpectConsistent(doc);
    EXPECT_EQ(doc.fonts, (std::vector<std::string>{"宋体", "Ариал", "Café", "АB"}));
    EXPECT_EQ(doc.fontFamilies, (std::vector<RtfFontFamily>{RtfFontFamily::Nil, RtfFontFamily::Roman,
                                                            RtfFontFamily::Swiss, RtfFontFamily::Modern}));
}

// ---- what a word processor shows ---------------------------------------------

// List numbers and bullets from the list table, SYMBOL and ruby fields,
// drawings' text, font names that say their character set, and symbol
// fonts' characters: the text a word processor shows for them.
class RtfShown : public ::testing::TestWithParam<TextCase> {};

// Unlike RtfCodePage, these cases must also read with no issue flags set.
TEST_P(RtfShown, ReadsWhatAWordProcessorShows) {
    RtfDocument doc = ReadRtf(GetParam().rtf);
    EXPECT_EQ(doc.PlainText(), GetParam().text);
    EXPECT_EQ(doc.issues, 0u);
    ExpectConsistent(doc);
}

// A list table: list 1 of bullets (in the Symbol font, as Word writes
// them), list 2 numbered "1.", "1.a" (lower letters), "IV" (upper roman,
// from 4, then a space), list 3 of "A)" and a level that shows no number;
// \ls1, \ls2 and \ls3 name them, \ls4 is list 2 again.
const std::string kLists =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
    "{\\*\\listtable"
    "{\\list\\listtemplateid9{\\listlevel\\levelnfc23\\levelnfcn23\\levelstartat1\\levelfollow0"
    "{\\leveltext\\leveltemplateid7\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}{\\listname ;}\\listid1}"
    "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'03\\'00.\\'01;}{\\levelnumbers\\'01\\'03;}}"
    "{\\listlevel\\levelnfc1\\levelstartat4\\levelfollow1{\\leveltext\\'01\\'02;}{\\levelnumbers\\'01;}}\\listid2}"
    "{\\list{\\listlevel\\levelnfc3{\\leveltext\\'02\\'00);}}{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid3}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\ls3}"
    "{\\listoverride\\listid2\\ls4}}";

// Trace of ListLowerLevelRestartsHigherOnes: a is "1.", a1 and a2 at level 1 are "1.a" and "1.b",
// x at level 2 starts at 4 as "IV" followed by a space (\levelfollow1), y is "V", b back at level
// 0 is "2.", and the lower levels restart, giving "2.a" and "IV" again. In
// ListTextOfTheWriterIsShownOnce the writer's own \listtext is dropped because the number already
// comes from the list table; in ListCountsGoOnAcrossItsOverrides \ls4 points at list 2, so it goes
// on with "2.".
INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfShown,
    ::testing::Values(
        TextCase{"ListBulletFromTheListTable", kLists + "\\pard\\ls1\\ilvl0 one\\par two\\par\\pard plain}",
                 "•\tone\n•\ttwo\nplain\n"},
        TextCase{"ListNumbersCount", kLists + "\\pard\\ls2 a\\par b\\par c\\par}", "1.\ta\n2.\tb\n3.\tc\n"},
        TextCase{"ListLowerLevelRestartsHigherOnes",
                 kLists + "\\pard\\ls2 a\\par\\ilvl1 a1\\par a2\\par\\ilvl2 x\\par y\\par\\ilvl0 b\\par"
                          "\\ilvl1 b1\\par\\ilvl2 z\\par}",
                 "1.\ta\n1.a\ta1\n1.b\ta2\nIV x\nV y\n2.\tb\n2.a\tb1\nIV z\n"},
        TextCase{"ListLettersAndNoNumber", kLists + "\\pard\\ls3 a\\par b\\par\\ilvl1 none\\par}",
                 "A)\ta\nB)\tb\n\tnone\n"},
        TextCase{"ListCountsGoOnAcrossItsOverrides",
                 kLists + "\\pard\\ls2 a\\par\\pard plain\\par\\pard\\ls4 b\\par}", "1.\ta\nplain\n2.\tb\n"},
        TextCase{"ListTextOfTheWriterIsShownOnce",
                 kLists + "{\\listtext\\pard\\plain 1.\\tab}\\pard\\ls2 a\\par\\pard\\ls2{\\listtext 2.\\tab}b\\par"
                          "\\pard\\ls2 c\\par}",
                 "1.\ta\n2.\tb\n3.\tc\n"},
        TextCase{"ListEmptyItemShowsItsNumber", kLists + "\\pard\\ls2 a\\par\\par c\\par}", "1.\ta\n2.\t\n3.\tc\n"},
        TextCase{"ListUnknownIsNoList", kLists + "\\pard\\ls9 a\\par}", "a\n"},
        TextCase{"SymbolField", "{\\rtf1{\\field{\\*\\fldinst SYMBOL 97 \\f \"Symbol\" \\s 10}{\\fldrslt }}}",
                 "α\n"},
        TextCase{"SymbolFieldAsWordWritesIt",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f3\\fcharset2 Symbol;}}x{\\field{\\*\\fldinst "
                 "{\\rtlch\\insrsid1  SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}}{\\fldrslt{\\f3\\fs20 \\'b7}}}y}",
                 "x•y\n"},
        TextCase{"SymbolFieldInHexAndUnicode",
                 "{\\rtf1{\\field{\\*\\fldinst SYMBOL 0xF0B1 \\\\f \"Symbol\"}{\\fldrslt }}"
                 "{\\field{\\*\\fldinst SYMBOL 8364 \\\\u}{\\fldrslt ?}}}",
                 "±€\n"},
        TextCase{"SymbolFieldInTheDocumentsCodePage",
                 "{\\rtf1\\ansicpg1251{\\field{\\*\\fldinst SYMBOL 192 \\\\f \"Arial\"}{\\fldrslt }}}", "А\n"},
        TextCase{"RubyFieldShowsItsBase",
                 "{\\rtf1{\\field{\\*\\fldinst EQ \\o\\ad(\\s\\up 9(\\u12363?\\u12435?),\\u28450?)}{\\fldrslt }}}",
                 "漢\n"},
        TextCase{"RubyFieldAsWordWritesIt",
                 "{\\rtf1\\ansicpg932{\\field{\\*\\fldinst EQ \\\\* jc2 \\\\* \"Font:MS Mincho\" \\\\* hps10 "
                 "\\\\o\\\\ad(\\\\s\\\\up 9(\\'82\\'a9\\'82\\'f1),\\'8a\\'bf)}{\\fldrslt }}}",
                 "漢\n"},
        TextCase{"RubyFieldWithItsResultShowsItOnce",
                 "{\\rtf1{\\field{\\*\\fldinst EQ \\o\\ad(\\s\\up 9(\\u12363?\\u12435?),\\u28450?)}"
                 "{\\fldrslt \\u28450?}}}",
                 "漢\n"},
        TextCase{"ShapePropertiesAreNoText",
                 "{\\rtf1 a{\\shp{\\sp{\\sn fFilled}{\\sv 0}}{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}}b}", "ab\n"},
        TextCase{"Word6TextBox",
                 "{\\rtf1 a{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192\\dptxbx\\dptxbxmar20"
                 "{\\dptxbxtext\\pard\\plain Hello}\\dpx0\\dpy0\\dpxsize1000}b}",
                 "aHellob\n"},
        TextCase{"FontNamesSayTheirCharacterSet",
                 "{\\rtf1{\\fonttbl{\\f0 Arial CE;}{\\f1 Times New Roman Cyr;}{\\f2 Arial Greek;}{\\f3 Arial Tur;}"
                 "{\\f4 Arial Baltic;}{\\f5 Courier New (Hebrew);}{\\f6 Arial (Arabic);}{\\f7 Arial;}}"
                 "\\f0\\'c0\\f1\\'c0\\f2\\'c0\\f3\\'d0\\f4\\'c0\\f5\\'e0\\f6\\'c7\\f7\\'c0}",
                 "ŔАΐĞĄאاÀ\n"},
        TextCase{"CharacterSetAfterTheName",
                 "{\\rtf1{\\fonttbl{\\f0 Arial\\fcharset204;}{\\f1\\fswiss Arial CE\\fcharset0;}}\\f0\\'c0\\f1\\'c0}",
                 "АÀ\n"},
        TextCase{"ListTextPrivateUseBullets",
                 "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Wingdings;}}"
                 "{\\listtext\\plain \\u61623\\'3f\\tab}a\\par{\\listtext\\plain \\u61485\\'3f\\tab}b\\par"
                 "{\\listtext\\f1 \\u61607\\'3f\\tab}c}",
                 "•\ta\n–\tb\n▪\tc\n"},
        TextCase{"SymbolFontByItsName",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}{\\f1\\'b7 \\u61617?}}", "• ±\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// ---- formats -----------------------------------------------------------------

TEST(RtfFormat, RunsCarryTheirCharacterFormat) {
    // \deff1 makes Tahoma the default font. \cf1 picks the first colour after the table's empty
    // entry. \cf0 and \b0 return those fields to the default, \plain returns every field to the
    // default, and a group's format ends at its closing brace.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss\\fcharset0 "
        "Tahoma;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "plain \\b bold\\b0  \\i it\\i0  \\ul under\\ulnone  \\fs40 big\\fs24  "
        "\\cf1 red\\cf0  \\f0 times \\plain reset {\\b\\cf2 grouped} after}";
    // Read once; every later check looks at this one result.
    RtfDocument doc = ReadRtf(rtf);
    ExpectConsistent(doc);
    // Fonts are stored in the order the table defines them, so \f0 is index 0 and \f1 index 1.
    ASSERT_EQ(doc.fonts, (std::vector<std::string>{"Times New Roman", "Tahoma"}));
    // Taken from \deff1; runs still show font -1 until an explicit \f changes it, as "times " is
    // the only run with font 0.
    EXPECT_EQ(doc.defaultFont, 1);
    struct Expected {
        std::string text;
        RtfCharFormat format;
    };
    // Builds a format from the default and changes only the fields the lambda sets, so every other
    // field must equal its default under RtfCharFormat's equality.
    auto fmt = [](auto set) {
        RtfCharFormat f;
        set(f);
        return f;
    };
    // Every format change starts a new run, even for a single space: after \fs24 the spaces carry
    // halfPoints 24, so 24 is not the default size. "grouped" is bold and the second colour,
    // 0x0000FF, and " after" is back to the default once the group closes.
    const std::vector<Expected> expected = {
        {"plain ", {}},
        {"bold", fmt([](RtfCharFormat& f) { f.bold = true; })},
        {" ", {}},
        {"it", fmt([](RtfCharFormat& f) { f.italic = true; })},
        {" ", {}},
        {"under", fmt([](RtfCharFormat& f) { f.underline = true; })},
        {" ", {}},
        {"big", fmt([](RtfCharFormat& f) { f.halfPoints = 40; })},
        {" ", fmt([](RtfCharFormat& f) { f.halfPoints = 24; })},
        {"red", fmt([](RtfCharFormat& f) { f.halfPoints = 24, f.color = 0xFF0000; })},
        {" ", fmt([](RtfCharFormat& f) { f.halfPoints = 24; })},
        {"times ", fmt([](RtfCharFormat& f) { f.halfPoints = 24, f.font = 0; })},
        {"reset ", {}},
        {"grouped", fmt([](RtfCharFormat& f) { f.bold = true, f.color = 0x0000FF; })},
        {" after", {}},
    };
    // An exact count, so adjacent runs are not merged across format changes and no empty runs are
    // made.
    ASSERT_EQ(doc.runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(doc.RunText(doc.runs[i]), expected[i].text);
        EXPECT_EQ(doc.runs[i].format, expected[i].format);
    }
}

TEST(RtfFormat, RaisedStruckAndHighlightedRunsAndFootnoteMarks) {
    RtfDocument doc = ReadRtf(
        "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}E=mc{\\super 2}, H{\\sub 2}O, "
        "{\\up6 up}{\\dn4 down}{\\up0 level} \\super a\\nosupersub b {\\strike gone}{\\striked1 twice} "
        "{\\highlight1 marked}{\\highlight0 clear} note{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} "
        "The note.} again{\\super\\chftn}{\\footnote{\\super\\chftn} Two.}}");
    ExpectConsistent(doc);
    // The footnote bodies are left out of the text and each \chftn mark outside them shows its
    // number, 1 and then 2.
    EXPECT_EQ(doc.PlainText(), "E=mc2, H2O, updownlevel ab gonetwice markedclear note1 again2\n");
    // The format of the first run that holds a text.
    auto formatOf = [&](std::string_view text) {
        for (const RtfRun& run : doc.runs)
            if (doc.RunText(run).find(text) != std::string_view::npos) return run.format;
        ADD_FAILURE() << "no run " << text;
        return RtfCharFormat{};
    };
    EXPECT_EQ(formatOf("2").raise, 1);
    EXPECT_EQ(formatOf("up").raise, 1);
    EXPECT_EQ(formatOf("down").raise, -1);
    EXPECT_EQ(formatOf("level").raise, 0);
    EXPECT_EQ(formatOf("a").raise, 1);
    EXPECT_EQ(formatOf("b ").raise, 0);
    EXPECT_TRUE(formatOf("gone").strike);
    EXPECT_TRUE(formatOf("twice").strike);
    EXPECT_EQ(formatOf("marked").highlight, 0xFFFF00);
    // -1 marks "no highlight"; \highlight0 gives that, not colour 0 of the table.
    EXPECT_EQ(formatOf("clear").highlight, -1);
    EXPECT_EQ(formatOf("1").raise, 1);
    // Subscript "2" of H2O is a run of its own too.
    int lowered = 0;
    for (const RtfRun& run : doc.runs)
        if (doc.RunText(run) == "2" && run.format.raise == -1) ++lowered;
    EXPECT_EQ(lowered, 1);
}

// Alignment carries over \par until \pard or the end of its group: the expected list is left,
// centre, right, left after \pard, justify, centre inside the group, then justify again once the
// group closes.
TEST(RtfFormat, ParagraphsCarryTheirAlignment) {
    RtfDocument doc = ReadRtf(
        "{\\rtf1 left\\par\\qc centre\\par\\qr right\\par\\pard again\\par\\qj just\\par"
        "{\\qc grouped\\par}back}");
    ExpectConsistent(doc);
    const std::vector<RtfAlign> expected = {RtfAlign::Left,  RtfAlign::Centre, RtfAlign::Right,
                                            RtfAlign::Left,  RtfAlign::Justify, RtfAlign::Centre,
                                            RtfAlign::Justify};
    ASSERT_EQ(doc.paragraphs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(doc.paragraphs[i].align, expected[i]) << i;
}

// Spacing and indents also carry over \par, and \pard returns them to zero. \sa99999999 is capped
// at 31680 twips (22 inches of 1440 twips).
TEST(RtfFormat, ParagraphsCarryTheirSpacingAndIndents) {
    RtfDocument doc = ReadRtf(
        "{\\rtf1\\sa120\\sb60 spaced\\par\\pard\\fi-240\\li480\\ri90 1.\\tab item\\par"
        "\\pard plain\\par\\sa99999999 capped\\par}");
    ExpectConsistent(doc);
    struct Para {
        int before, after, left, right, first;
    };
    const std::vector<Para> expected = {
        {60, 120, 0, 0, 0}, {0, 0, 480, 90, -240}, {0, 0, 0, 0, 0}, {0, 31680, 0, 0, 0}};
    ASSERT_EQ(doc.paragraphs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const RtfParagraph& p = doc.paragraphs[i];
        EXPECT_EQ(p.spaceBefore, expected[i].before);
        EXPECT_EQ(p.spaceAfter, expected[i].after);
        EXPECT_EQ(p.leftIndent, expected[i].left);
        EXPECT_EQ(p.rightIndent, expected[i].right);
        EXPECT_EQ(p.firstIndent, expected[i].first);
    }
}

// ---- tables and tab stops -------------------------------------------------------

TEST(RtfTables, CellsRowsWidthsAndBordersAreKept) {
    // A bordered two-row table as word processors write it (the row's
    // definition before its cells), text after it, then a borderless table
    // whose definition follows its cells, as newer Word writes it.
    RtfDocument doc = ReadRtf(
        "{\\rtf1 Before\\par"
        "\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\clbrdrb\\brdrs"
        "\\clbrdrr\\brdrs\\cellx2000\\clbrdrt\\brdrdb\\clbrdrr\\brdrnone\\cellx5000"
        "\\pard\\intbl A1\\cell A2\\par more\\cell\\row"
        "\\pard\\intbl B1\\cell\\cell\\row"
        "\\pard After\\par"
        "\\pard\\intbl\\itap1 C1\\cell C2\\cell C3\\cell{\\trowd\\cellx1000\\cellx2000\\cellx3000\\row}"
        "\\pard End}");
    // "more" stays in cell 1 although \par ends its paragraph; B1's row has an empty second cell;
    // the last table's \trowd comes after its cells, inside a group.
    ExpectConsistent(doc);
    // \cell ends a paragraph just as \par does, so each cell's text is its own line and the empty
    // cell gives an empty line.
    EXPECT_EQ(doc.PlainText(), "Before\nA1\nA2\nmore\nB1\n\nAfter\nC1\nC2\nC3\nEnd\n");
    ASSERT_EQ(doc.tables.size(), 2u);
    const RtfTable& first = doc.tables[0];
    ASSERT_EQ(first.rows.size(), 2u);
    EXPECT_EQ(first.rows[0].left, -108);
    // cellRight holds each cell's right edge from \cellx in twips, not its width.
    EXPECT_EQ(first.rows[0].cellRight, (std::vector<std::int32_t>{2000, 5000}));
    // The first cell has all four sides as \brdrs; the second has a double top and \brdrnone on
    // the right, so only the top bit is set.
    EXPECT_EQ(first.rows[0].borders,
              (std::vector<std::uint8_t>{kRtfBorderLeft | kRtfBorderTop | kRtfBorderRight | kRtfBorderBottom,
                                         kRtfBorderTop}));
    // The second row has no \trowd of its own and keeps the first row's cell edges.
    EXPECT_EQ(first.rows[1].cellRight, first.rows[0].cellRight);  // a row's definition holds on
    ASSERT_EQ(doc.tables[1].rows.size(), 1u);
    // The definition read after C1 to C3 is still applied to the row those cells belong to.
    EXPECT_EQ(doc.tables[1].rows[0].cellRight, (std::vector<std::int32_t>{1000, 2000, 3000}));
    EXPECT_EQ(doc.tables[1].rows[0].borders, (std::vector<std::uint8_t>{0, 0, 0}));
    struct Where {
        int table;
        std::uint32_t row, cell;
    };
    // One entry per paragraph: -1 marks text outside any table, A2 and "more" share cell 1 of row
    // 0, and C1 to C3 are cells 0 to 2 of the second table.
    const std::vector<Where> where = {{-1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                      {-1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {-1, 0, 0}};
    ASSERT_EQ(doc.paragraphs.size(), where.size());
    for (std::size_t i = 0; i < where.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.paragraphs[i].table, where[i].table);
        if (where[i].table < 0) continue;
        EXPECT_EQ(doc.paragraphs[i].row, where[i].row);
        EXPECT_EQ(doc.paragraphs[i].cell, where[i].cell);
    }
}

// The row is defined with one \cellx, so every further cell has to get an edge of its own.
TEST(RtfTables, RowsWithoutDefinitionsAndTooManyCellsStayInBounds) {
    // Cells without \cellx get an inch each; a row never has more than
    // kRtfMaxCells cells; a table the input leaves open is closed.
    std::string many = "{\\rtf1\\trowd\\cellx1000\\intbl ";
    // Ten cells more than the limit, to show that the extra ones are merged into the last cell
    // instead of growing the row.
    for (std::size_t i = 0; i < kRtfMaxCells + 10; ++i) many += "x\\cell ";
    many += "\\row\\intbl open\\cell";
    RtfDocument doc = ReadRtf(many);
    ExpectConsistent(doc);
    ASSERT_EQ(doc.tables.size(), 1u);
    ASSERT_EQ(doc.tables[0].rows.size(), 2u);
    EXPECT_EQ(doc.tables[0].rows[0].cellRight.size(), kRtfMaxCells);
    // A cell without \cellx ends one inch (1440 twips) past the previous edge: 1000 + 1440 = 2440.
    EXPECT_EQ(doc.tables[0].rows[0].cellRight[1], 2440);
    // "open" begins a second row that never gets \row; the table is closed at the end of input
    // with that row's single cell.
    EXPECT_EQ(doc.tables[0].rows[1].cellRight.size(), 1u);
    // Even the cells past the limit point at a row and a cell that exist.
    for (const RtfParagraph& p : doc.paragraphs) {
        ASSERT_EQ(p.table, 0);
        ASSERT_LT(p.row, doc.tables[0].rows.size());
        ASSERT_LT(p.cell, doc.tables[0].rows[p.row].cellRight.size());
    }
}

// \tqr and \tqc set the kind of the next \tx only, tab stops carry over \par like other paragraph
// formats, \pard clears them, and \tqdec\tx99999 is capped at 31680 twips.
TEST(RtfTabs, TabStopsBelongToTheirParagraphs) {
    RtfDocument doc = ReadRtf(
        "{\\rtf1\\tx720\\tqr\\tx5000\\tqc\\tx3000 a\\tab b\\tab c\\par same\\par\\pard none\\par"
        "\\tqdec\\tx99999 far}");
    ExpectConsistent(doc);
    EXPECT_EQ(doc.PlainText(), "a\tb\tc\nsame\nnone\nfar\n");
    // Paragraphs share the one doc.tabs array; firstTab and tabCount pick each paragraph's slice
    // of it.
    auto tabsOf = [&](std::size_t p) {
        const RtfParagraph& para = doc.paragraphs[p];
        return std::vector<RtfTab>(doc.tabs.begin() + para.firstTab,
                                   doc.tabs.begin() + para.firstTab + para.tabCount);
    };
    const std::vector<RtfTab> three = {
        {720, RtfTabKind::Left}, {5000, RtfTabKind::Right}, {3000, RtfTabKind::Centre}};
    EXPECT_EQ(tabsOf(0), three);
    EXPECT_EQ(tabsOf(1), three);
    EXPECT_TRUE(tabsOf(2).empty());
    EXPECT_EQ(tabsOf(3), (std::vector<RtfTab>{{31680, RtfTabKind::Decimal}}));
}

// ---- links -------------------------------------------------------------------

// The text of every link run with the link's target.
std::vector<std::pair<std::string, std::string>> LinkRuns(const RtfDocument& doc) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const RtfRun& run : doc.runs)
        if (run.link >= 0)
            out.emplace_back(std::string(doc.RunText(run)), doc.links[std::size_t(run.link)]);
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A \l switch turns its argument into "#top"; the \o tooltip is not part of the target; PAGE shows
// its result unlinked; and the instruction may sit in a nested group and begin with spaces.
TEST(RtfLinks, HyperlinkFieldsLinkTheirResult) {
    RtfDocument doc = ReadRtf(
        "{\\rtf1 Visit {\\field{\\*\\fldinst{HYPERLINK \"https://www.example.com/page\" }}"
        "{\\fldrslt{\\ul\\cf1 our site}}} today. "
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt back}} "
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} "
        "{\\field{\\*\\fldinst{ HYPERLINK mailto:me@example.com \\\\o \"tip\" }}{\\fldrslt mail}}}");
    // The field instructions and the quotes around targets are left out of the text.
    ExpectConsistent(doc);
    EXPECT_EQ(doc.PlainText(), "Visit our site today. back 7 mail\n");
    EXPECT_EQ(LinkRuns(doc), (Pairs{{"our site", "https://www.example.com/page"},
                                    {"back", "#top"},
                                    {"mail", "mailto:me@example.com"}}));
    // The field's own format stays on its text.
    EXPECT_TRUE(doc.runs[1].format.underline);
}

struct DetectCase {
    const char* name;
    std::string text;
    Pairs links;
};

class RtfDetect : public ::testing::TestWithParam<DetectCase> {};

// Wrapped in a minimal document; then the same text is read as plain text, so detection must match
// on both paths. The texts hold no braces or backslashes, so they read the same either way.
TEST_P(RtfDetect, FindsLinksInTheText) {
    RtfDocument doc = ReadRtf("{\\rtf1 " + GetParam().text + "}");
    ExpectConsistent(doc);
    EXPECT_EQ(LinkRuns(doc), GetParam().links);
    // Marking links keeps the text as it was.
    RtfDocument plain = ReadRtf(GetParam().text);
    EXPECT_EQ(LinkRuns(plain), GetParam().links);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfDetect,
    ::testing::Values(
        DetectCase{"Http", "see http://a.com/x?y=1 now", {{"http://a.com/x?y=1", "http://a.com/x?y=1"}}},
        DetectCase{"HttpsEndOfSentence", "Go to https://b.org/p.", {{"https://b.org/p", "https://b.org/p"}}},
        DetectCase{"WwwInBrackets", "(www.c.net)", {{"www.c.net", "www.c.net"}}},
        DetectCase{"BalancedBracketStays", "https://w.org/A_(b)", {{"https://w.org/A_(b)", "https://w.org/A_(b)"}}},
        DetectCase{"Mailto", "mail mailto:me@d.com, thanks", {{"mailto:me@d.com", "mailto:me@d.com"}}},
        DetectCase{"AnyLetterCase", "HTTP://E.COM", {{"HTTP://E.COM", "HTTP://E.COM"}}},
        DetectCase{"TwoLinks", "www.a.com and www.b.com",
                   {{"www.a.com", "www.a.com"}, {"www.b.com", "www.b.com"}}},
        DetectCase{"NotInsideAWord", "xhttp://a.com awww.b.com", {}},
        DetectCase{"PrefixAlone", "http:// and www. and mailto:", {}},
        DetectCase{"OtherSchemesAreText", "ftp://x.com file:///etc/passwd", {}}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

TEST(RtfLinks, LinkSplitsItsRunAndSpansFormatChanges) {
    RtfDocument doc = ReadRtf("{\\rtf1 go www.a.com/{\\b bold} now}");
    ExpectConsistent(doc);
    EXPECT_EQ(LinkRuns(doc), (Pairs{{"www.a.com/", "www.a.com/bold"}, {"bold", "www.a.com/bold"}}));
    ASSERT_EQ(doc.runs.size(), 4u);
    EXPECT_EQ(doc.RunText(doc.runs[0]), "go ");
    EXPECT_EQ(doc.runs[0].link, -1);
    EXPECT_TRUE(doc.runs[2].format.bold);
    EXPECT_EQ(doc.RunText(doc.runs[3]), " now");
    EXPECT_EQ(doc.runs[3].link, -1);
}

// ---- pictures ----------------------------------------------------------------

TEST(RtfPictures, PngAndJpegAreKeptWithTheirSize) {
    // \shppict is read and the \nonshppict fallback after it is skipped; \bin gets kJpegStart's
    // exact length, and the single space after the count ends the control word and is not data.
    const std::string rtf = "{\\rtf1 before{\\*\\shppict{\\pict{\\*\\picprop x}\\pngblip\\picw1\\pich1"
                            "\\picwgoal300\\pichgoal150 " + Hex(kPng) +
                            "}}{\\nonshppict{\\pict\\wmetafile8 00ff}}mid{\\pict\\jpegblip\\picscalex50 \\bin" +
                            std::to_string(kJpegStart.size()) + " " + kJpegStart + "}after}";
    // Both pictures must come out whole, the hex one through its line breaks and the binary one
    // through its zero bytes.
    RtfDocument doc = ReadRtf(rtf);
    ExpectConsistent(doc);
    EXPECT_EQ(doc.issues, 0u);
    EXPECT_EQ(doc.PlainText(), "beforemidafter\n");
    ASSERT_EQ(doc.pictures.size(), 2u);
    EXPECT_EQ(doc.pictures[0].kind, RtfPictureKind::Png);
    EXPECT_EQ(doc.pictures[0].data, kPng);
    EXPECT_EQ(doc.pictures[0].goalWidthTwips, 300);
    EXPECT_EQ(doc.pictures[0].goalHeightTwips, 150);
    EXPECT_EQ(doc.pictures[1].kind, RtfPictureKind::Jpeg);
    EXPECT_EQ(doc.pictures[1].data, kJpegStart);
    EXPECT_EQ(doc.pictures[1].scaleX, 50);
    // Each picture stands where its group was.
    ASSERT_EQ(doc.runs.size(), 5u);
    EXPECT_EQ(doc.runs[1].picture, 0);
    EXPECT_EQ(doc.runs[3].picture, 1);
}

// The first shape's picture comes from its pib property, and its \shprslt fallback would add a
// second picture if it were shown.
TEST(RtfPictures, FloatingPicturesShowInlineWhereTheyAreAnchored) {
    // Word's floating picture: the shape's picture property, then a
    // fallback result that is not shown as well; a text box's text stays.
    const std::string rtf =
        "{\\rtf1 before{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom1500"
        "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\picscalex50\\pngblip "
        "\\picwgoal600\\pichgoal300 " + Hex(kPng) + "}}}{\\sp{\\sn fFlipH}{\\sv 0}}}"
        "{\\shprslt{\\*\\do\\dobxcolumn{\\pict\\wmetafile8 0102}}}}middle"
        "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt boxed\\par}}}after}";
    RtfDocument doc = ReadRtf(rtf);
    ExpectConsistent(doc);
    EXPECT_EQ(doc.issues, 0u);
    // The \par inside the text box ends a paragraph of the document, so "after" starts a new line.
    EXPECT_EQ(doc.PlainText(), "beforemiddleboxed\nafter\n");
    ASSERT_EQ(doc.pictures.size(), 1u);
    EXPECT_EQ(doc.pictures[0].kind, RtfPictureKind::Png);
    EXPECT_EQ(doc.pictures[0].data, kPng);
    EXPECT_EQ(doc.pictures[0].goalWidthTwips, 600);
    EXPECT_EQ(doc.pictures[0].scaleX, 50);
    ASSERT_GE(doc.runs.size(), 2u);
    EXPECT_EQ(doc.runs[1].picture, 0);
}

// Metafiles and device-independent bitmaps cannot be drawn: they become
// placeholders of their size (the goal size in twips, else \picw and \pich,
// which are 0.01 mm for metafiles and pixels for bitmaps).
TEST(RtfPictures, PicturesThatCannotBeDrawnKeepTheirPlaceAndSize) {
    struct Case {
        const char* name;
        std::string rtf;
        int width, height;
    };
    // Each case reads "a", one picture, "b", so one placeholder run stands between two text runs.
    const std::vector<Case> cases = {
        {"WordPadObject",
         "{\\rtf1 a{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw2400\\objh1800{\\*\\objdata 0102}"
         "{\\result{\\pict\\wmetafile8\\picw4233\\pich3175\\picwgoal2400\\pichgoal1800 010009}}}b}",
         2400, 1800},
        {"MetafileByItsSize", "{\\rtf1 a{\\pict\\wmetafile8\\picw2540\\pich1270 " + Hex(kPng) + "}b}", 1440, 720},
        {"EnhancedMetafileInAShape",
         "{\\rtf1 a{\\*\\shppict{\\pict\\emfblip\\picwgoal900\\pichgoal450 0100}}b}", 900, 450},
        {"BitmapByItsPixels", "{\\rtf1 a{\\pict\\dibitmap0\\picw20\\pich10 28000000}b}", 300, 150},
        {"NoSizeAtAll", "{\\rtf1 a{\\pict\\wmetafile8 0100}b}", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtfDocument doc = ReadRtf(c.rtf);
        ExpectConsistent(doc);
        EXPECT_EQ(doc.PlainText(), "ab\n");
        ASSERT_EQ(doc.pictures.size(), 1u);
        EXPECT_EQ(doc.pictures[0].kind, RtfPictureKind::Placeholder);
        EXPECT_TRUE(doc.pictures[0].data.empty());
        EXPECT_EQ(doc.pictures[0].goalWidthTwips, c.width);
        EXPECT_EQ(doc.pictures[0].goalHeightTwips, c.height);
        ASSERT_EQ(doc.runs.size(), 3u);
        EXPECT_EQ(doc.runs[1].picture, 0);
    }
    // Hidden and deleted pictures, and a metafile cut short, are not shown.
    EXPECT_TRUE(ReadRtf("{\\rtf1 a{\\v{\\pict\\wmetafile8 0100}}{\\deleted{\\pict\\emfblip 01}}b}").pictures.empty());
    // \bin99 claims more bytes than are left, so the metafile is cut short and gives no picture.
    EXPECT_TRUE(ReadRtf("{\\rtf1 a{\\pict\\wmetafile8\\bin99 01}}").pictures.empty());
}

// issues is the exact set of kRtf flags the document must raise.
struct BadPictureCase {
    const char* name;
    std::string rtf;
    unsigned issues;
};

class RtfBadPicture : public ::testing::TestWithParam<BadPictureCase> {};

// Only the first two characters are compared: the dropped picture must leave "a" and "b" next to
// each other.
TEST_P(RtfBadPicture, IsDroppedAndTheTextKept) {
    RtfDocument doc = ReadRtf(GetParam().rtf);
    ExpectConsistent(doc);
    EXPECT_TRUE(doc.pictures.empty());
    EXPECT_EQ(doc.issues, GetParam().issues);
    EXPECT_EQ(doc.PlainText().substr(0, 2), "ab");
}

// The declared kind must match the data: bytes that are not a PNG, or PNG bytes under \jpegblip,
// raise kRtfBadPicture. A picture with no data is dropped with no flag, and a \pict nested in
// another drops the outer one as bad.
INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfBadPicture,
    ::testing::Values(
        BadPictureCase{"PngThatIsNot", "{\\rtf1 a{\\pict\\pngblip 0102030405060708090a}b}", kRtfBadPicture},
        BadPictureCase{"JpegThatIsPng", "{\\rtf1 a{\\pict\\jpegblip " + Hex(kPng) + "}b}", kRtfBadPicture},
        BadPictureCase{"EmptyPicture", "{\\rtf1 a{\\pict\\pngblip}b}", 0u},
        BadPictureCase{"PictureInPicture",
                       "{\\rtf1 a{\\pict\\pngblip{\\pict\\pngblip " + Hex(kPng) + "}0102}b}", kRtfBadPicture}),
    [](const ::testing::TestParamInfo<BadPictureCase>& info) { return std::string(info.param.name); });

// ---- plain text --------------------------------------------------------------

TEST(RtfPlain, TextThatIsNoRtfIsReadAsLines) {
    // CR LF, LF and a lone CR each end a line; the two bytes above 0x7F become UTF-8 quotes, and
    // the last line needs no line end to count.
    RtfDocument doc = ReadRtf("First line\r\nSecond \x93quoted\x94\nThird www.x.com\rlast");
    ExpectConsistent(doc);
    // The text does not start with "{\rtf", so it is read line by line instead of as rich text.
    EXPECT_FALSE(doc.isRtf);
    EXPECT_EQ(doc.PlainText(),
              "First line\nSecond \xE2\x80\x9Cquoted\xE2\x80\x9D\nThird www.x.com\nlast\n");
    EXPECT_EQ(LinkRuns(doc), (Pairs{{"www.x.com", "www.x.com"}}));
    // "{\rtf" is what makes rich text, after white space at most.
    EXPECT_TRUE(ReadRtf("  \r\n{\\rtf1 x}").isRtf);
    EXPECT_FALSE(ReadRtf("{\\rt x}").isRtf);
    EXPECT_FALSE(ReadRtf("x{\\rtf1 x}").isRtf);
    // Empty input yields no paragraphs at all, while any other plain text yields at least one.
    EXPECT_TRUE(ReadRtf("").paragraphs.empty());
}

// ---- hostile input -----------------------------------------------------------

struct HostileCase {
    const char* name;
    std::string rtf;
    std::string textStart;  // what the document's text starts with
    // Compared exactly, so a case must raise the flags it names and no others.
    unsigned issues;
};

class RtfHostile : public ::testing::TestWithParam<HostileCase> {};

// Every hostile case must still be consistent, start with the expected text and raise exactly the
// expected flags.
TEST_P(RtfHostile, EndsWithAClearResult) {
    const HostileCase& c = GetParam();
    RtfDocument doc = ReadRtf(c.rtf);
    ExpectConsistent(doc);
    EXPECT_EQ(doc.PlainText().substr(0, c.textStart.size()), c.textStart);
    EXPECT_EQ(doc.issues, c.issues);
    // Nothing is made bigger than the input warrants.
    std::size_t pictureBytes = 0;
    for (const RtfPicture& p : doc.pictures) pictureBytes += p.data.size();
    // Picture bytes may never add up to more than the input, however much \bin or \picwgoal
    // claims.
    EXPECT_LE(pictureBytes, c.rtf.size());
    // Three bytes of text per input byte: one raw byte above 0x7F can become a three-byte UTF-8
    // character.
    EXPECT_LE(doc.text.size(), 3 * c.rtf.size());
    // At most one run per input byte, so no input can make runs out of nothing.
    EXPECT_LE(doc.runs.size(), c.rtf.size());
}

// Builds large inputs; the reserve makes one allocation for repeats of up to 400000 copies.
std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// HugeParameter needs numbers too long for any integer to be read without overflow. \bin claims of
// 999999999 bytes or 52428800 (50 times 1048576) stop at the end of input and leave the groups
// open, hence both flags. The hex case is 6.4 million digits. Depth is flagged but the deep text
// kept, while depth inside a skipped group is never counted. The text case is 28 bytes times
// 374500, 10486000 bytes, just past 10 MiB. The last case gives its length, 17, because it holds
// zero bytes, which do not appear in the text.
INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfHostile,
    ::testing::Values(
        HostileCase{"UnclosedGroups", "{\\rtf1 {\\b abc", "abc\n", kRtfUnbalanced},
        HostileCase{"ExtraClosingBraces", "{\\rtf1 a}}}} b", "a\n", 0u},
        HostileCase{"EndsInBackslash", "{\\rtf1 abc\\", "abc\n", kRtfUnbalanced},
        HostileCase{"EndsInCodePageEscape", "{\\rtf1 abc\\'4", "abc\n", kRtfUnbalanced},
        HostileCase{"BadCodePageEscape", "{\\rtf1 a\\'zzb}", "azzb\n", 0u},
        HostileCase{"EndsInUnicode", "{\\rtf1 abc\\u", "abc\n", kRtfUnbalanced},
        HostileCase{"HugeParameter", "{\\rtf1 a\\fs99999999999999999999999999 b\\u99999999999?c}", "a", 0u},
        HostileCase{"BinaryBeyondInput", "{\\rtf1 text\\bin999999999 abc}", "text\n",
                    kRtfBinaryBeyondInput | kRtfUnbalanced},
        HostileCase{"PictureClaims50MB",
                    "{\\rtf1 text{\\pict\\pngblip\\picwgoal99999999\\bin52428800 " + kPng + "}}",
                    "text\n", kRtfBinaryBeyondInput | kRtfUnbalanced},
        HostileCase{"SkippedGroupClaimsBinary", "{\\rtf1 text{\\*\\junk\\bin2000000000 x}}", "text\n",
                    kRtfBinaryBeyondInput | kRtfUnbalanced},
        HostileCase{"HugeHexThatIsNoPicture",
                    "{\\rtf1 a{\\pict\\pngblip " + Repeat("0123456789abcdef", 400000) + "}b}", "ab\n",
                    kRtfBadPicture},
        HostileCase{"HexWithoutEnd", "{\\rtf1 a{\\pict\\pngblip " + Hex(kPng), "a\n", kRtfUnbalanced},
        HostileCase{"NestingTenThousandDeep",
                    "{\\rtf1 " + Repeat("{", 10000) + "deep" + Repeat("}", 10000) + " after}",
                    "deep after\n", kRtfTooDeep},
        HostileCase{"NestingNeverClosed", "{\\rtf1 " + Repeat("{\\b x", 100000), "x", kRtfTooDeep | kRtfUnbalanced},
        HostileCase{"DeepInsideASkippedGroup",
                    "{\\rtf1 a{\\*\\junk " + Repeat("{", 100000) + Repeat("}", 100000) + "}b}", "ab\n", 0u},
        HostileCase{"TenMiBOfText", "{\\rtf1 " + Repeat("Lorem ipsum dolor sit amet. ", 374500) + "}",
                    "Lorem ipsum dolor sit amet. Lorem", 0u},
        HostileCase{"ManyParagraphs", "{\\rtf1 " + Repeat("\\par ", 200000) + "}", "\n\n\n", 0u},
        HostileCase{"NulBytes", std::string("{\\rtf1 a\0b\0\\'00c}", 17), "abc\n", 0u}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Past kRtfMaxParagraphs paragraphs (table cells counted) or as many
// table rows, the rest is left out and a last paragraph says so.
TEST(RtfHostile, LongDocumentsEndWithANotice) {
    // Each case crosses the limit in its own way: plain paragraphs, table cells, or empty rows.
    struct Case {
        const char* name;
        std::string rtf;
        std::string first;  // the first paragraph's text
    };
    const std::vector<Case> cases = {
        {"Paragraphs", "{\\rtf1 " + Repeat("p\\par ", kRtfMaxParagraphs + 5) + "}", "p"},
        {"TableCells", "{\\rtf1\\trowd\\cellx1000\\cellx2000 " +
                           Repeat("\\intbl a\\cell b\\cell\\row ", kRtfMaxParagraphs / 2 + 3) + "}",
         "a"},
        {"EmptyRows", "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row " + Repeat("\\row ", kRtfMaxParagraphs + 5) + "}",
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtfDocument doc = ReadRtf(c.rtf);
        ExpectConsistent(doc);
        // Exactly kRtfTooLong, with no other flag raised by the cut.
        EXPECT_EQ(doc.issues, kRtfTooLong);
        ASSERT_GE(doc.paragraphs.size(), 2u);
        // At most the limit plus the one notice paragraph.
        EXPECT_LE(doc.paragraphs.size(), kRtfMaxParagraphs + 1);
        const RtfParagraph& last = doc.paragraphs.back();
        // The notice is one run in its own paragraph, outside any table.
        ASSERT_EQ(last.runCount, 1u);
        EXPECT_EQ(doc.RunText(doc.runs[last.firstRun]), kRtfTooLongNotice);
        EXPECT_EQ(last.table, -1);
        EXPECT_EQ(doc.RunText(doc.runs[0]), c.first);
        std::size_t rows = 0;
        for (const RtfTable& t : doc.tables) rows += t.rows.size();
        // Rows are capped like paragraphs, however many empty rows follow.
        EXPECT_LE(rows, kRtfMaxParagraphs + 1);
        for (const RtfParagraph& p : doc.paragraphs) {
            if (p.table < 0) continue;
            ASSERT_LT(std::size_t(p.table), doc.tables.size());
            ASSERT_LT(p.row, doc.tables[std::size_t(p.table)].rows.size());
        }
    }
    // Paragraphs only: exactly the limit kept, then the notice.
    RtfDocument doc = ReadRtf(cases[0].rtf);
    EXPECT_EQ(doc.paragraphs.size(), kRtfMaxParagraphs + 1);
    // The 3 covers "p\n" before the notice and the "\n" after it, so the tail must be the last
    // kept "p" and then the notice.
    EXPECT_EQ(doc.PlainText().substr(doc.PlainText().size() - kRtfTooLongNotice.size() - 3),
              "p\n" + std::string(kRtfTooLongNotice) + "\n");
}

// Reads 3000 random mutations of a document; each must stay consistent.
void ReadMutations(const std::string& base, unsigned seed) {
    // A fixed seed makes every run of the test try the same inputs, so a failure can be repeated.
    std::mt19937 rng(seed);
    // Characters that mean something in the format: braces, backslash, escapes, hex digits and
    // pieces of control words such as u, bin and par.
    const std::string alphabet = "{}\\'*0123456789abcdefuxbinpar -;\"";
    // Each round starts from the unchanged base, so edits never build on one another.
    for (int round = 0; round < 3000; ++round) {
        std::string s = base;
        // Between one and eight edits per round.
        const int edits = 1 + int(rng() % 8);
        // The empty-string check keeps rng() % s.size() from dividing by zero after an erase or a
        // truncation.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const std::size_t at = rng() % s.size();
            // The four edits: replace a byte, erase up to 16 bytes, insert a byte, or cut the
            // input at the position.
            switch (rng() % 4) {
                case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: s.erase(at, 1 + rng() % 16); break;
                case 2: s.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                default: s.resize(at); break;
            }
        }
        // No issue count or text is checked, only that the reader returns and every offset stays
        // in range.
        RtfDocument doc = ReadRtf(s);
        ExpectConsistent(doc);
        // ExpectConsistent's ASSERT macros return only from that helper, so the fatal failure is
        // checked here to stop at the first bad input and report it.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "input: " << s;
            return;
        }
    }
}

TEST(RtfHostileMutations, MutatedDocumentsStayConsistent) {
    const std::string base =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\b\\fs40\\cf1 Title\\par\\pard\\plain Text with {\\field{\\*\\fldinst HYPERLINK "
        "\"http://a.b/\"}{\\fldrslt link}} and \\u8364? and caf\\'e9 www.x.com\\line next\\tab x\\par"
        "{\\pict\\pngblip\\picwgoal200\\pichgoal200 " + Hex(kPng) + "}{\\pict\\jpegblip\\bin22 " +
        kJpegStart + "}\\par end}";
    // A different seed from the other mutation test, so the two try different edits.
    ReadMutations(base, 12345);
}

// This base covers list numbers, SYMBOL and EQ fields, writer's \listtext, shapes, a drawing's
// text box and a list paragraph in a table cell.
TEST(RtfHostileMutations, MutatedListsFieldsAndDrawingsStayConsistent) {
    const std::string base =
        kLists + "\\pard\\ls2 a\\par\\ilvl1 b{\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Symbol\"}{\\fldrslt x}}\\par"
                 "{\\listtext\\plain \\u61623\\'3f\\tab}\\pard\\ls1 c{\\field{\\*\\fldinst EQ \\o\\ad(\\s\\up 9(r),b)}"
                 "{\\fldrslt }}\\par{\\shp{\\sp{\\sn f}{\\sv 0}}}{\\*\\do\\dptxbx{\\dptxbxtext box\\par}}"
                 "\\trowd\\cellx1000\\pard\\intbl\\ls2 d\\cell\\row\\pard end}";
    ReadMutations(base, 54321);
}

}  // namespace
}  // namespace quilo

// The message viewer's pictures against their budget: what each format is
// charged at each display size and picture size, what its decoder really
// gave, and the pictures past the budget (decoded pixels or source pixels)
// framed. The pictures are made here with Qt's image writer; the largest
// are a small JPEG whose header claims a large size (only the header
// decides whether it is decoded at all).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <string>
#include <vector>

#include "messages/PictureDecoder.h"
#include "messages/RichEditURL.h"

using namespace quilo;

namespace {

std::string Encoded(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

// A small real JPEG whose frame header claims w x h.
std::string JpegClaiming(int w, int h) {
    std::string jpeg = Encoded(16, 16, "JPEG");
    const std::size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    jpeg[sof + 5] = char(h >> 8), jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8), jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
}

RtfPicture Picture(RtfPictureKind kind, std::string data, int goalTwips) {
    RtfPicture pic;
    pic.kind = kind;
    pic.data = std::move(data);
    pic.goalWidthTwips = pic.goalHeightTwips = goalTwips;
    return pic;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

constexpr auto kPng = RtfPictureKind::Png;
constexpr auto kJpeg = RtfPictureKind::Jpeg;

}  // namespace

TEST(PictureBudget, ChargesWhatTheDecoderHolds) {
    struct Case {
        RtfPictureKind kind;
        int w, h;        // the picture's own size
        int goalTwips;   // shown square at this size; 0: its own size
        qreal ratio;     // the screen's pixel ratio
        long long charge;
        QSize shown, decoded;  // decoded empty: framed
    };
    // Each picture alone, against a budget of 50,000 decoded pixels and
    // 2,000,000 source pixels.
    const Case cases[] = {
        // PNG decodes whole whatever it is shown at.
        {kPng, 200, 100, 0, 1, 20000, {200, 100}, {200, 100}},
        {kPng, 200, 100, 1500, 1, 20000, {100, 100}, {200, 100}},
        {kPng, 200, 100, 15, 1, 20000, {1, 1}, {200, 100}},
        {kPng, 200, 100, 1500, 2, 20000, {100, 100}, {200, 100}},
        {kPng, 300, 200, 15, 1, 60000, {1, 1}, {}},
        // JPEG decodes at the target, and no smaller than an eighth.
        {kJpeg, 800, 800, 15, 1, 10000, {1, 1}, {1, 1}},
        {kJpeg, 803, 801, 30, 1, 10201, {2, 2}, {2, 2}},
        {kJpeg, 800, 800, 1500, 1, 40000, {100, 100}, {100, 100}},
        {kJpeg, 800, 800, 750, 2, 40000, {50, 50}, {100, 100}},
        {kJpeg, 200, 100, 3000, 1, 20000, {200, 200}, {200, 100}},
        {kJpeg, 800, 800, 0, 1, 640000, {800, 800}, {}},
        {kJpeg, 800, 800, 3000, 1, 160000, {200, 200}, {}},
        {kJpeg, 1600, 1250, 15, 1, 31400, {1, 1}, {1, 1}},
        // More source pixels than a message may decode from.
        {kJpeg, 1600, 1251, 15, 1, 31400, {1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == kPng ? "PNG " : "JPEG ") << c.w << "x" << c.h
                                        << " at " << c.goalTwips << " twips, ratio " << c.ratio);
        const QSize target(std::min(c.w, int(c.shown.width() * c.ratio)),
                           std::min(c.h, int(c.shown.height() * c.ratio)));
        EXPECT_EQ(PictureDecodeCharge(c.kind, QSize(c.w, c.h), target), c.charge);
        PictureDecoder decoder(50000, 2000000);
        const PictureDecoder::Result r =
            decoder.Decode(Picture(c.kind, Encoded(c.w, c.h, c.kind == kPng ? "PNG" : "JPEG"), c.goalTwips), c.ratio);
        EXPECT_EQ(r.shown, c.shown);
        EXPECT_EQ(r.decoded, c.decoded);
        EXPECT_EQ(r.image.isNull(), c.decoded.isEmpty());
        if (c.decoded.isEmpty()) {
            EXPECT_EQ(decoder.Used(), 0);
            continue;
        }
        // What the decoder gave never exceeds its charge, and the picture
        // kept is the target's size.
        EXPECT_EQ(r.charged, c.charge);
        EXPECT_EQ(decoder.Used(), c.charge);
        EXPECT_LE(1LL * r.decoded.width() * r.decoded.height(), r.charged);
        EXPECT_EQ(r.image.size(), target);
        EXPECT_EQ(decoder.SourceUsed(), 1LL * c.w * c.h);
    }
}

TEST(PictureBudget, PicturesPastTheBudgetAreNotDecoded) {
    // Shown a pixel wide, a JPEG still costs an eighth of its size each
    // way: of three 1200 x 1200 pictures (22,500 pixels each) two fit in
    // 50,000 pixels. Then the source pixels: of 1000 x 1000 ones, one fits
    // in 1,500,000.
    struct Case {
        int size;
        long long pixels, sourcePixels;
        std::vector<bool> decoded;
        long long used;
    };
    const Case cases[] = {
        {1200, 50000, 100000000, {true, true, false}, 45000},
        {1000, 100000000, 1500000, {true, false, false}, 15625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string jpeg = Encoded(c.size, c.size, "JPEG");
        PictureDecoder decoder(c.pixels, c.sourcePixels);
        for (std::size_t i = 0; i < c.decoded.size(); ++i) {
            const PictureDecoder::Result r = decoder.Decode(Picture(kJpeg, jpeg, 15), 1.0);
            EXPECT_EQ(r.shown, QSize(1, 1));
            EXPECT_EQ(!r.image.isNull(), c.decoded[i]) << i;
        }
        EXPECT_EQ(decoder.Used(), c.used);
    }
}

TEST(PictureBudget, HugePicturesShownTinyAreFramedInTheViewer) {
    // Two JPEGs claiming 36864 x 36864 pixels, shown 15 twips wide, and a
    // small PNG after them: the JPEGs would decode 21 million pixels each;
    // they are framed without being decoded, and the PNG is still shown.
    const std::string huge = Hex(JpegClaiming(36864, 36864));
    const std::string png = Hex(Encoded(8, 8, "PNG"));
    TRichEditURL edit;
    edit.LoadRichText("{\\rtf1 {\\pict\\jpegblip\\picwgoal15\\pichgoal15 " + huge +
                      "}{\\pict\\jpegblip\\picwgoal15\\pichgoal15 " + huge + "}{\\pict\\pngblip " + png +
                      "}}");
    std::vector<std::string> kinds;
    for (QTextBlock b = edit.document()->begin(); b != edit.document()->end(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            for (int k = 0; k < it.fragment().length(); ++k) {
                if (f.objectType() == kPicturePlaceholderObject)
                    kinds.push_back("framed " + std::to_string(int(f.property(kPlaceholderWidth).toDouble())));
                else if (f.isImageFormat())
                    kinds.push_back("picture " + std::to_string(int(f.toImageFormat().width())));
            }
        }
    EXPECT_EQ(kinds, (std::vector<std::string>{"framed 1", "framed 1", "picture 8"}));
}

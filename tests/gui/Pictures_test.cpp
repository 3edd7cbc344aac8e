// The compiled-in pictures for scaled screens: every picture has one of
// twice the pixels, drawn from the same code, and a scaled screen gets it
// at the 1x picture's size.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QPixmap>

#include "widgets/Pictures.h"
#include "widgets/Widgets.h"

using namespace quilo;

namespace {

const char* const kPictures[] = {"backdrop", "panel1", "panel2",      "panel3", "panel4",
                                 "panel5",   "arrow_left", "arrow_right", "quilo"};

QString Path(const char* name) { return QStringLiteral(":/images/%1.png").arg(QLatin1String(name)); }

TEST(ScaledPictures, EveryPictureHasOneOfTwiceThePixels) {
    EnsureResources();
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        const QImage one(Path(name));
        const QImage two(QStringLiteral(":/images/%1@2x.png").arg(QLatin1String(name)));
        ASSERT_FALSE(one.isNull());
        ASSERT_FALSE(two.isNull());
        EXPECT_EQ(two.size(), one.size() * 2);
        // The same picture: shrunk to 1x it differs from the 1x one only by
        // the finer drawing, not in what it shows (mean difference per
        // channel well under a tenth of the range).
        const QImage shrunk = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        const QImage base = one.convertToFormat(QImage::Format_ARGB32);
        double total = 0;
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x) {
                const QRgb a = base.pixel(x, y), b = shrunk.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        EXPECT_LT(total / (4.0 * base.width() * base.height()), 25.0);
    }
}

TEST(ScaledPictures, AScaledScreenGetsTheLargerPictureAtTheSameSize) {
    const struct {
        qreal ratio;
        qreal expectedRatio;
    } cases[] = {{1.0, 1.0}, {1.25, 2.0}, {1.5, 2.0}, {2.0, 2.0}, {3.0, 2.0}};
    const QSize logical = QImage(Path("panel1")).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap p = ScaledPicture(Path("panel1"), c.ratio);
        EXPECT_EQ(p.devicePixelRatio(), c.expectedRatio);
        EXPECT_EQ(p.deviceIndependentSize().toSize(), logical);
    }
    // A picture without a larger one comes at 1x.
    EXPECT_TRUE(ScaledPicture(QStringLiteral(":/images/none.png"), 2.0).isNull());
}

// Several pictures decoded ahead on one thread come out as Qt's own reader
// gives them, each taken once; what cannot be decoded ahead (missing, not a
// compiled-in picture) is left to load as usual.
TEST(ScaledPictures, PicturesDecodedAheadTogetherAreTheOnesQtReads) {
    // Every pixel; the colour space Qt's reader derives from a file's gamma
    // chunks is not taken over (nothing draws with it).
    auto argb = [](const QPixmap& p) {
        QImage image = p.toImage().convertToFormat(QImage::Format_ARGB32);
        image.setColorSpace(QColorSpace());
        return image;
    };
    QStringList paths;
    for (const char* name : kPictures) paths << Path(name);
    paths << QStringLiteral(":/images/none.png") << QStringLiteral("/no/such/picture.png");
    PreloadPictures(paths);
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(PicturePreloaded(Path(name)));
        const QImage taken = argb(Picture(Path(name)));
        EXPECT_FALSE(PicturePreloaded(Path(name)));
        ASSERT_FALSE(taken.isNull());
        EXPECT_EQ(taken, argb(QPixmap(Path(name))));
    }
    EXPECT_FALSE(PicturePreloaded(QStringLiteral(":/images/none.png")));
    EXPECT_FALSE(PicturePreloaded(QStringLiteral("/no/such/picture.png")));
    EXPECT_TRUE(Picture(QStringLiteral(":/images/none.png")).isNull());
}

}  // namespace

// Shared drawing helpers of make_assets: fonts, the fixed-seed generator,
// blur, glows, lottery balls and saving.
#include "assets.h"

namespace assets {

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

QString gSans = QStringLiteral("DejaVu Sans");  // replaced by Tahoma when present

// Tries each Wine Tahoma file in turn; every file that exists and yields a family overwrites
// gSans, so the last one that loads decides the name, and if none loads the DejaVu Sans default
// stays.
void registerFonts()
{
    const char *files[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
    for (const char *f : files) {
        if (!QFileInfo::exists(QString::fromLatin1(f)))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f));
        const QStringList fams = QFontDatabase::applicationFontFamilies(id);
        if (!fams.isEmpty())
            gSans = fams.first();
    }
}

// The pixel size is rounded and kept at 1 or more, so 0.4 gives 1 and 7.6 gives 8; the family is
// whatever gSans holds at the call, so registerFonts has to run first for Tahoma to be used.
QFont sansFont(qreal pixels, bool bold)
{
    QFont f(gSans);
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setBold(bold);
    // Without hinting, glyph outlines are not snapped to the pixel grid, so text keeps its shape
    // when drawn large and then shrunk.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}


// Box blur of a premultiplied ARGB image, three passes (close to a Gaussian).
qreal gScale = 1.0;

void blurImage(QImage &img, int radius)
{
    // The radius arrives in logical pixels and is turned into device pixels: radius 4 on an image
    // with ratio 2 becomes 8, and anything that rounds below 1 leaves the image untouched.
    radius = int(std::lround(radius * img.devicePixelRatio()));
    if (radius < 1)
        return;
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    // Holds one line of results, long enough for a row or a column; results go here first because
    // writing them back at once would change pixels the sliding window still has to subtract.
    std::vector<uint32_t> tmp(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int len = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> uint32_t & {
                // Reads past either end repeat the edge pixel, so the borders are not darkened by
                // averaging in zeros.
                i = std::clamp(i, 0, len - 1);
                return horizontal ? reinterpret_cast<uint32_t *>(img.scanLine(l))[i]
                                  : reinterpret_cast<uint32_t *>(img.scanLine(i))[l];
            };
            // Sums the four 8-bit channels over the first window, pixels -radius..radius around
            // index 0.
            int sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const uint32_t px = at(i);
                for (int c = 0; c < 4; ++c)
                    sum[c] += (px >> (8 * c)) & 0xFF;
            }
            const int n = 2 * radius + 1;
            // Sliding window: after the average for i is stored, the pixel entering at i+radius+1
            // is added and the one leaving at i-radius is dropped; with radius 2, n is 5 and the
            // window for index 3 is 1..5.
            for (int i = 0; i < len; ++i) {
                uint32_t out = 0;
                for (int c = 0; c < 4; ++c)
                    out |= uint32_t(sum[c] / n) << (8 * c);
                tmp[size_t(i)] = out;
                const uint32_t add = at(i + radius + 1);
                const uint32_t sub = at(i - radius);
                for (int c = 0; c < 4; ++c)
                    sum[c] += int((add >> (8 * c)) & 0xFF) - int((sub >> (8 * c)) & 0xFF);
            }
            for (int i = 0; i < len; ++i)
                at(i) = tmp[size_t(i)];
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

QImage blankLayer(int w, int h)
{
    // The pixel size is the logical size times gScale, and the ratio lets painters keep working in
    // logical units: 34 by 33 at gScale 2 gives a 68 by 66 image.
    QImage img(int(std::lround(w * gScale)), int(std::lround(h * gScale)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(gScale);
    // Needed because a new QImage starts with undefined pixel data.
    img.fill(Qt::transparent);
    return img;
}

void radialGlow(QPainter &p, QPointF c, qreal r, QColor col)
{
    // Full colour at the centre, 35% of its alpha halfway out and clear at the edge; alpha 200
    // gives 70 at r/2.
    QRadialGradient g(c, r);
    g.setColorAt(0.0, col);
    QColor mid = col;
    mid.setAlphaF(col.alphaF() * 0.35);
    g.setColorAt(0.5, mid);
    QColor end = col;
    end.setAlpha(0);
    g.setColorAt(1.0, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

bool savePng(const QImage &img, const QString &path)
{
    // Creates the parent folders first; a failed write is reported on stderr and returned as false
    // so callers can fold it into their overall status.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), img.width(), img.height());
    return true;
}

// Colours of the product.

// ---------------------------------------------------------------------------
// Lottery ball in soft focus
// ---------------------------------------------------------------------------

void drawBall(QPainter &p, QPointF c, qreal r, QColor base, int number)
{
    // Saved and restored so the pen, brush and font changes stay inside this call.
    p.save();
    p.setPen(Qt::NoPen);
    // The focal point sits up and left of centre, so the lightest tone lies there and the darkest
    // at the lower right rim.
    QRadialGradient body(c, r, c + QPointF(-0.38 * r, -0.42 * r));
    body.setColorAt(0.0, base.lighter(185));
    body.setColorAt(0.35, base.lighter(115));
    body.setColorAt(0.8, base.darker(165));
    body.setColorAt(1.0, base.darker(300));
    p.setBrush(body);
    p.drawEllipse(c, r, r);

    // The white number disc, turned slightly towards the light.
    const QPointF dc = c + QPointF(-0.06 * r, -0.05 * r);
    const qreal dr = 0.5 * r;
    QRadialGradient disc(dc, dr, dc + QPointF(-0.3 * dr, -0.35 * dr));
    disc.setColorAt(0.0, QColor(255, 255, 255));
    disc.setColorAt(0.8, QColor(236, 236, 240));
    disc.setColorAt(1.0, QColor(200, 200, 210));
    p.setBrush(disc);
    p.drawEllipse(dc, dr, dr * 0.96);

    QFont f = sansFont(r * 0.56, true);
    p.setFont(f);
    p.setPen(QColor(30, 30, 40));
    const QString t = QString::number(number);
    // The text box is the disc's square, so the number is centred on the disc rather than on the
    // ball.
    p.drawText(QRectF(dc.x() - dr, dc.y() - dr, 2 * dr, 2 * dr), Qt::AlignCenter, t);

    // Specular highlight and a cool rim light from behind.
    QRadialGradient shine(c + QPointF(-0.42 * r, -0.48 * r), 0.42 * r);
    shine.setColorAt(0.0, QColor(255, 255, 255, 200));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(c + QPointF(-0.42 * r, -0.48 * r), 0.42 * r, 0.34 * r);

    QPen rim(QColor(150, 190, 255, 90), r * 0.06);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    // Arc angles are sixteenths of a degree, counter-clockwise from three o'clock; starting at -20
    // and sweeping -110 runs clockwise under the ball, from just below the right side to the lower
    // left.
    p.drawArc(QRectF(c.x() - r * 0.96, c.y() - r * 0.96, r * 1.92, r * 1.92), -20 * 16, -110 * 16);
    p.restore();
}

}  // namespace assets

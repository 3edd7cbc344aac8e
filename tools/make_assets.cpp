// make_assets: draws the pictures of the Quillon start program (the main
// window's backdrop, the five action-panel icons, the tip arrows and the
// application icon) and the two sample PDF manuals of the demo installation.
//
// Usage: make_assets <output root>
//   writes <root>/resources/images/*.png and <root>/demo/manuals/*.pdf
//
// Everything is drawn with QPainter from code, so the output is the same on
// every run (a fixed random seed places the soft lights).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

QString gSans = QStringLiteral("DejaVu Sans");  // replaced by Tahoma when present

// Loads the two font files at their fixed paths into Qt's application font database; a path that
// does not exist is skipped. Each file that loads and reports at least one family replaces gSans
// with its first family, so when both load the second file decides. When neither exists, gSans
// keeps its default family and every sansFont call uses that. Must run after the QGuiApplication
// is created, as main does.
void registerFonts()
{
    const char *files[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
    for (const char *f : files) {
        if (!QFileInfo::exists(QString::fromLatin1(f)))
            continue;
        // addApplicationFont returns -1 on failure; applicationFontFamilies then gives an empty
        // list, which the isEmpty check below turns into "keep the current family".
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f));
        const QStringList fams = QFontDatabase::applicationFontFamilies(id);
        if (!fams.isEmpty())
            gSans = fams.first();
    }
}

// Builds a font in the chosen family sized in pixels rather than points. Drawing code here works
// in its own units (icon units scaled 8x, PDF points at 72 dpi, preview pages scaled 2x), so pixel
// size follows the painter's transform directly.
QFont sansFont(qreal pixels, bool bold = false)
{
    QFont f(gSans);
    // Rounds to the nearest whole pixel and never goes below 1; for example 7.6 becomes 8 and 0.3
    // becomes 1, because QFont rejects pixel sizes under 1.
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setBold(bold);
    // Turns hinting off so glyph outlines are not snapped to a device grid; the same text keeps
    // its shape when drawn through the 8x icon scale, the 2x preview scale or into the PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A small deterministic generator (the same pictures on every machine).
class Rng {
public:
    // A seed of 0 is replaced by 1 because the xorshift steps in next() map zero to zero, which
    // would make every value 0.
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1u) {}
    // Advances a 32-bit xorshift state (shifts 13, 17, 5) and returns a fraction in [0, 1). The
    // low 24 bits are divided by 2^24, so the result never reaches 1.0; for example low bits
    // 0x800000 give exactly 0.5.
    double next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ & 0xFFFFFFu) / double(0x1000000);
    }
    // Maps next() linearly onto [a, b); b itself is never returned, so int(range(0, n)) yields 0
    // to n-1. Each call consumes one state step, so the order of calls fixes every later value.
    double range(double a, double b) { return a + (b - a) * next(); }

private:
    // The whole generator state; the same seed always gives the same sequence, which keeps the
    // pictures identical between runs.
    uint32_t s_;
};

// Box blur of a premultiplied ARGB image, three passes (close to a Gaussian).
void blurImage(QImage &img, int radius)
{
    // Radius 0 or below leaves the image untouched, so callers can pass 0 to mean no blur.
    if (radius < 1)
        return;
    // The pixel arithmetic reads each 32-bit pixel as four 8-bit channels, so the image is forced
    // into premultiplied ARGB32 first; averaging premultiplied values keeps transparent pixels
    // from bleeding colour into their neighbours.
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    // One scratch line long enough for either a row or a column, reused by every pass.
    std::vector<uint32_t> tmp(size_t(std::max(w, h)));
    // One box-blur pass over every row (horizontal) or every column (vertical). Each line keeps a
    // running per-channel sum of 2*radius+1 pixels; each output is the sum divided by the window
    // size, then the window slides one pixel by adding the entering pixel and removing the leaving
    // one.
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int len = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            // Returns a reference to pixel i of the current line. Indices outside the line are
            // clamped, so the border pixel is repeated; with radius 2 at i = -2 the window reads
            // pixel 0 three times.
            auto at = [&](int i) -> uint32_t & {
                i = std::clamp(i, 0, len - 1);
                return horizontal ? reinterpret_cast<uint32_t *>(img.scanLine(l))[i]
                                  : reinterpret_cast<uint32_t *>(img.scanLine(i))[l];
            };
            // Primes the window centred on pixel 0: sums pixels -radius..radius (clamped) for each
            // of the four channels, low byte first.
            int sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const uint32_t px = at(i);
                for (int c = 0; c < 4; ++c)
                    sum[c] += (px >> (8 * c)) & 0xFF;
            }
            // Window size; for radius 4 this is 9, so each channel of the output is the
            // integer-truncated mean of 9 samples. Sums stay far below int overflow (at most 255 *
            // n).
            const int n = 2 * radius + 1;
            for (int i = 0; i < len; ++i) {
                uint32_t out = 0;
                for (int c = 0; c < 4; ++c)
                    out |= uint32_t(sum[c] / n) << (8 * c);
                // Results go to tmp, not back into the image, because later window steps still
                // need the original pixels of this line.
                tmp[size_t(i)] = out;
                // Slides the window from centre i to centre i+1: the pixel at i+radius+1 enters
                // and the one at i-radius leaves.
                const uint32_t add = at(i + radius + 1);
                const uint32_t sub = at(i - radius);
                for (int c = 0; c < 4; ++c)
                    sum[c] += int((add >> (8 * c)) & 0xFF) - int((sub >> (8 * c)) & 0xFF);
            }
            // Copies the finished line back only after the whole line has been computed.
            for (int i = 0; i < len; ++i)
                at(i) = tmp[size_t(i)];
        }
    };
    // Three horizontal-plus-vertical box passes, alternating, approximate a Gaussian blur; each
    // pass widens the blur, so the visible softness is larger than radius alone suggests.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// A fully transparent premultiplied layer of the given size, the starting canvas for every
// separately composited layer and icon.
QImage blankLayer(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Fills a disc of radius r with a radial fade: full colour at the centre, 35% of the colour's
// alpha halfway out and zero alpha at the rim. Pen and brush of p are left changed.
void radialGlow(QPainter &p, QPointF c, qreal r, QColor col)
{
    QRadialGradient g(c, r);
    g.setColorAt(0.0, col);
    QColor mid = col;
    // Scales the existing alpha rather than setting a fixed one; a colour with alpha 120 gets 42
    // at the middle stop.
    mid.setAlphaF(col.alphaF() * 0.35);
    g.setColorAt(0.5, mid);
    QColor end = col;
    end.setAlpha(0);
    g.setColorAt(1.0, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// Creates the parent folder, then writes the image as PNG. Failure prints to stderr and returns
// false; success prints the path and pixel size to stdout.
bool savePng(const QImage &img, const QString &path)
{
    // mkpath succeeds when the folder already exists, so repeated runs write over earlier files.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), img.width(), img.height());
    return true;
}

// Colours of the product.
const QColor kGold(255, 204, 51);
// Background colour used for navy elements of the product palette.
const QColor kNavy(22, 33, 63);
// Near-black used for icon outlines.
const QColor kInk(11, 16, 34);

// ---------------------------------------------------------------------------
// Lottery ball in soft focus
// ---------------------------------------------------------------------------

void drawBall(QPainter &p, QPointF c, qreal r, QColor base, int number)
{
    // Saves the painter state so pen, brush and font changed below are restored for the caller by
    // the matching restore.
    p.save();
    p.setPen(Qt::NoPen);
    // Focal point is offset up and to the left of the centre, so the brightest stop sits there and
    // the ball looks lit from the upper left.
    QRadialGradient body(c, r, c + QPointF(-0.38 * r, -0.42 * r));
    // Stops go from a lightened base to a strongly darkened rim; lighter/darker factors are
    // percentages, so darker(300) gives a third of the brightness.
    body.setColorAt(0.0, base.lighter(185));
    body.setColorAt(0.35, base.lighter(115));
    body.setColorAt(0.8, base.darker(165));
    body.setColorAt(1.0, base.darker(300));
    p.setBrush(body);
    p.drawEllipse(c, r, r);

    // The white number disc, turned slightly towards the light.
    const QPointF dc = c + QPointF(-0.06 * r, -0.05 * r);
    // The number disc is half the ball radius, drawn slightly squashed vertically (0.96) and
    // nudged with the same up-left offset as the light.
    const qreal dr = 0.5 * r;
    QRadialGradient disc(dc, dr, dc + QPointF(-0.3 * dr, -0.35 * dr));
    disc.setColorAt(0.0, QColor(255, 255, 255));
    disc.setColorAt(0.8, QColor(236, 236, 240));
    disc.setColorAt(1.0, QColor(200, 200, 210));
    p.setBrush(disc);
    p.drawEllipse(dc, dr, dr * 0.96);

    // Text height follows the ball size, 0.56 r in pixels, so the number scales with the ball on
    // both the backdrop and the PDF cover.
    QFont f = sansFont(r * 0.56, true);
    p.setFont(f);
    p.setPen(QColor(30, 30, 40));
    const QString t = QString::number(number);
    // Centres the number inside the square that bounds the disc.
    p.drawText(QRectF(dc.x() - dr, dc.y() - dr, 2 * dr, 2 * dr), Qt::AlignCenter, t);

    // Specular highlight and a cool rim light from behind.
    QRadialGradient shine(c + QPointF(-0.42 * r, -0.48 * r), 0.42 * r);
    // Specular highlight: an ellipse fading from mostly opaque white to transparent, placed
    // up-left where the body gradient is brightest.
    shine.setColorAt(0.0, QColor(255, 255, 255, 200));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(c + QPointF(-0.42 * r, -0.48 * r), 0.42 * r, 0.34 * r);

    // Rim light pen width is 6% of the radius.
    QPen rim(QColor(150, 190, 255, 90), r * 0.06);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: this
    // starts at -20 degrees and sweeps 110 degrees clockwise, so the rim light runs along the
    // lower right of the ball.
    p.drawArc(QRectF(c.x() - r * 0.96, c.y() - r * 0.96, r * 1.92, r * 1.92), -20 * 16, -110 * 16);
    // Undoes every pen, brush and font change made above.
    p.restore();
}

// ---------------------------------------------------------------------------
// Backdrop of the main window's big panel (697 x 542)
// ---------------------------------------------------------------------------

QImage makeBackdrop()
{
    // Fixed size of the backdrop; the PDF code (cover band and launcher figure) copies and scales
    // from these same dimensions.
    const int W = 697, H = 542;
    // Every pixel is overwritten by the opaque gradient fill below, so the uninitialised image
    // data is never seen.
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Deep night-blue base.
    {
        // Vertical gradient from top to bottom of the image, darkest at the very bottom.
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0.00, QColor(7, 12, 27));
        g.setColorAt(0.20, QColor(13, 25, 54));
        g.setColorAt(0.55, QColor(10, 19, 41));
        g.setColorAt(1.00, QColor(4, 6, 13));
        p.fillRect(img.rect(), g);
        // Three large soft glows over the base; their alphas (120, 80, 70) keep them subtle.
        radialGlow(p, QPointF(150, 72), 380, QColor(42, 78, 150, 120));
        radialGlow(p, QPointF(610, 92), 250, QColor(150, 34, 28, 80));
        radialGlow(p, QPointF(300, 330), 330, QColor(26, 58, 118, 70));
    }

    // Number grid and chart lines, faded out towards the title and the bands.
    {
        // The grid is drawn on its own transparent layer so the fade below can cut its alpha
        // without touching the background.
        QImage grid = blankLayer(W, H);
        QPainter g(&grid);
        g.setRenderHint(QPainter::Antialiasing);
        // Grid pitch in pixels; lines sit on half-pixel offsets so 1 px antialiased lines land on
        // whole pixel columns.
        const qreal cell = 27.0;
        g.setPen(QPen(QColor(150, 180, 235, 22), 1.0));
        for (qreal x = 4.5; x < W; x += cell)
            g.drawLine(QPointF(x, 0), QPointF(x, H));
        for (qreal y = 14.5; y < H; y += cell)
            g.drawLine(QPointF(0, y), QPointF(W, y));
        g.setFont(sansFont(9));
        g.setPen(QColor(170, 200, 255, 34));
        int n = 1;
        // Labels every grid cell with a number that cycles 1, 2, ..., 49, 1, 2, ..., row by row.
        for (qreal y = 14.5; y < H; y += cell)
            for (qreal x = 4.5; x < W; x += cell) {
                g.drawText(QRectF(x + 2, y + 1, cell - 4, 11), Qt::AlignLeft | Qt::AlignTop,
                           QString::number(n));
                // Wraps 49 back to 1: 49 % 49 + 1 = 1, while for example 12 becomes 13.
                n = n % 49 + 1;
            }
        // A few "hot" numbers ringed, as an analyst would mark them.
        Rng r(7);
        // Rings 26 cells chosen by a seeded generator. Columns come from int(range(0, 697/27 =
        // 25.8)), i.e. 0 to 25; rows from int(range(1, 542/27 = 20.1)), i.e. 1 to 20, so the first
        // row is never ringed.
        g.setPen(QPen(QColor(255, 204, 51, 60), 1.2));
        g.setBrush(Qt::NoBrush);
        for (int i = 0; i < 26; ++i) {
            const int cx = int(r.range(0, W / cell));
            const int cy = int(r.range(1, H / cell));
            // The ring centre is offset (9, 7) into the cell so it encloses the cell's top-left
            // number.
            g.drawEllipse(QPointF(4.5 + cx * cell + 9, 14.5 + cy * cell + 7), 8.5, 7.0);
        }
        // Fade: light in the middle band, none under the title and the bottom text.
        g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, H);
        fade.setColorAt(0.00, QColor(0, 0, 0, 0));
        fade.setColorAt(0.22, QColor(0, 0, 0, 40));
        fade.setColorAt(0.30, QColor(0, 0, 0, 255));
        fade.setColorAt(0.80, QColor(0, 0, 0, 255));
        fade.setColorAt(0.87, QColor(0, 0, 0, 0));
        fade.setColorAt(1.00, QColor(0, 0, 0, 0));
        g.fillRect(grid.rect(), fade);
        // The painter must end before the layer is read or modified below.
        g.end();
        blurImage(grid, 0);
        p.drawImage(0, 0, grid);
    }

    // Frequency chart: a glowing line with a soft fill, across the middle.
    {
        // The chart is drawn on its own layer so a blurred copy can serve as its glow.
        QImage chart = blankLayer(W, H);
        QPainter c(&chart);
        c.setRenderHint(QPainter::Antialiasing);
        // A seeded random walk: each step moves y by up to 38 px either way and is clamped to
        // 200..430, so the line always stays in the middle band. x starts at -10 and steps by 23
        // to 703, past the right edge, so both ends run off the image.
        Rng r(31);
        QPainterPath line;
        qreal y = 300;
        for (int x = -10; x <= W + 10; x += 23) {
            y += r.range(-38, 38);
            y = std::clamp(y, 200.0, 430.0);
            if (x == -10)
                line.moveTo(x, y);
            else
                line.lineTo(x, y);
        }
        // The fill area is the line closed down to the bottom corners, filled with gold fading
        // from alpha 34 at y 200 to transparent at y 470.
        QPainterPath fill = line;
        fill.lineTo(W + 10, H);
        fill.lineTo(-10, H);
        fill.closeSubpath();
        QLinearGradient fg(0, 200, 0, 470);
        fg.setColorAt(0, QColor(255, 204, 51, 34));
        fg.setColorAt(1, QColor(255, 204, 51, 0));
        c.setPen(Qt::NoPen);
        c.setBrush(fg);
        c.drawPath(fill);
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(QColor(255, 196, 60, 110), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        c.drawPath(line);
        c.end();
        // A blurred copy is drawn first and the sharp line over it, which reads as a glow around
        // the line.
        QImage glow = chart;
        blurImage(glow, 4);
        p.drawImage(0, 0, glow);
        p.drawImage(0, 0, chart);

        // Frequency bars along the lower band, very quiet.
        Rng rb(99);
        p.setPen(Qt::NoPen);
        for (int x = 6; x < W; x += 11) {
            const qreal hgt = rb.range(10, 58);
            QLinearGradient bg(0, 462 - hgt, 0, 462);
            bg.setColorAt(0, QColor(120, 160, 240, 30));
            bg.setColorAt(1, QColor(120, 160, 240, 0));
            p.setBrush(bg);
            p.drawRect(QRectF(x, 462 - hgt, 7, hgt));
        }
    }

    // Bokeh: out-of-focus lights, blurred.
    {
        // Seventy discs on a layer, each with a random centre, radius 4..26, colour from the
        // six-entry palette and alpha 14..52, all from a fixed seed.
        QImage bokeh = blankLayer(W, H);
        QPainter b(&bokeh);
        b.setRenderHint(QPainter::Antialiasing);
        Rng r(2026);
        const QColor palette[] = {QColor(255, 204, 51), QColor(255, 150, 60), QColor(120, 165, 255),
                                  QColor(255, 255, 255), QColor(223, 40, 40), QColor(90, 200, 255)};
        for (int i = 0; i < 70; ++i) {
            const QPointF c(r.range(-20, W + 20), r.range(20, H - 40));
            const qreal rad = r.range(4, 26);
            QColor col = palette[int(r.range(0, 6)) % 6];
            const int alpha = int(r.range(14, 52));
            QRadialGradient g(c, rad);
            QColor a = col, e = col;
            a.setAlpha(alpha);
            // The outer ring (82%..95% of the radius) is twice as opaque as the inside, capped at
            // 255, which gives each light a brighter rim before it fades to zero at the edge.
            e.setAlpha(std::min(255, alpha * 2));
            g.setColorAt(0.0, a);
            g.setColorAt(0.82, a);
            g.setColorAt(0.95, e);
            QColor z = col;
            z.setAlpha(0);
            g.setColorAt(1.0, z);
            b.setPen(Qt::NoPen);
            b.setBrush(g);
            b.drawEllipse(c, rad, rad);
        }
        b.end();
        blurImage(bokeh, 2);
        p.save();
        // Screen blending only brightens, so the lights never darken the background beneath them.
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.drawImage(0, 0, bokeh);
        p.restore();
    }

    // Lottery balls at the right of the title band, at several depths.
    {
        // One ball: centre, radius, base colour, printed number and blur radius; a larger blur
        // places the ball further back.
        struct Ball {
            QPointF c;
            qreal r;
            QColor col;
            int num;
            int blur;
        };
        // Paint order follows this array, so later balls cover earlier ones where they overlap.
        const Ball balls[] = {
            {{690, 58}, 30, QColor(40, 110, 210), 42, 5},
            {{478, 112}, 24, QColor(30, 150, 90), 23, 4},
            {{612, 108}, 36, QColor(200, 20, 30), 7, 2},
            {{545, 72}, 27, QColor(235, 170, 20), 19, 1},
            {{665, 133}, 25, QColor(120, 50, 170), 36, 3},
        };
        for (const Ball &bl : balls) {
            // Each ball gets a full-size layer of its own so it can be blurred independently of
            // the others.
            QImage layer = blankLayer(W, H);
            QPainter b(&layer);
            b.setRenderHint(QPainter::Antialiasing);
            b.setRenderHint(QPainter::TextAntialiasing);
            drawBall(b, bl.c, bl.r, bl.col, bl.num);
            b.end();
            // A soft shadow-glow under the ball lifts it from the background.
            QImage halo = blankLayer(W, H);
            {
                QPainter h(&halo);
                h.setRenderHint(QPainter::Antialiasing);
                // The dark halo sits a little below the ball centre (0.15 r) and reaches 1.4 r,
                // and it is drawn before the ball so the ball covers its centre.
                radialGlow(h, bl.c + QPointF(0, bl.r * 0.15), bl.r * 1.4, QColor(0, 0, 0, 70));
            }
            p.drawImage(0, 0, halo);
            blurImage(layer, bl.blur);
            p.save();
            // Opacity rises as blur falls: blur 5 gives 0.55, blur 1 gives 0.55 + 0.08 * 4 = 0.87,
            // so nearer, sharper balls are also more solid.
            p.setOpacity(0.55 + 0.08 * (5 - bl.blur));
            p.drawImage(0, 0, layer);
            p.restore();
        }
    }

    // Darker bands where white labels sit: top strip and bottom band; and a
    // gentle vignette at the edges.
    {
        // Dark strip over the top 36 px, from alpha 170 at the edge to none at its bottom.
        QLinearGradient top(0, 0, 0, 36);
        top.setColorAt(0, QColor(0, 0, 0, 170));
        top.setColorAt(0.7, QColor(0, 0, 0, 90));
        top.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRect(0, 0, W, 36), top);
        // Bottom band from y 455 to the image bottom, quickly darkening to alpha 150 and then 200.
        QLinearGradient bot(0, 455, 0, H);
        bot.setColorAt(0, QColor(0, 0, 0, 0));
        bot.setColorAt(0.2, QColor(0, 0, 0, 150));
        bot.setColorAt(1, QColor(0, 0, 0, 200));
        p.fillRect(QRect(0, 455, W, H - 455), bot);

        // Vignette centred slightly left of and above the middle; transparent within 60% of its
        // radius and darkening to alpha 120 at the radius and beyond, where the corners fall.
        QRadialGradient vig(QPointF(W * 0.45, H * 0.42), W * 0.78);
        vig.setColorAt(0.6, QColor(0, 0, 0, 0));
        vig.setColorAt(1.0, QColor(0, 0, 0, 120));
        p.fillRect(img.rect(), vig);

        // A thin golden hairline at the very top ties the panel to the
        // window's maroon strip.
        QLinearGradient hair(0, 0, W, 0);
        hair.setColorAt(0, QColor(255, 204, 51, 0));
        hair.setColorAt(0.25, QColor(255, 204, 51, 90));
        hair.setColorAt(0.75, QColor(255, 204, 51, 90));
        hair.setColorAt(1, QColor(255, 204, 51, 0));
        p.fillRect(QRectF(0, 0, W, 1), hair);
    }

    // Word mark and tagline.
    {
        // Extra stroke width added around the glyph outlines to thicken the word mark.
        const qreal kEmbolden = 2.0;
        QFont big = sansFont(52, true);
        big.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        const QPointF base(24, 94);
        QPainterPath word;
        // The word is turned into a path with its baseline at (24, 94), so the same outline can be
        // shadowed, glowed, filled and stroked.
        word.addText(base, big, QStringLiteral("Quillon"));
        const QRectF wb = word.boundingRect();
        QPainterPath tm;
        // The trademark sign is placed 4 px right of the word's bounding box and 30 px above its
        // baseline.
        tm.addText(QPointF(wb.right() + 4, base.y() - 30), sansFont(15, true), QString(QChar(0x2122)));

        // Shadow and warm glow.
        QImage shadow = blankLayer(W, H);
        {
            QPainter s(&shadow);
            s.setRenderHint(QPainter::Antialiasing);
            // The shadow is offset 2 px right and 3 px down, drawn 1 px wider than the embolden
            // stroke, then blurred with radius 3 below.
            s.translate(2, 3);
            s.fillPath(word, QColor(0, 0, 0, 230));
            s.strokePath(word, QPen(QColor(0, 0, 0, 230), kEmbolden + 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            s.fillPath(tm, QColor(0, 0, 0, 200));
        }
        blurImage(shadow, 3);
        p.drawImage(0, 0, shadow);
        QImage glow = blankLayer(W, H);
        {
            QPainter s(&glow);
            s.setRenderHint(QPainter::Antialiasing);
            s.fillPath(word, QColor(255, 190, 60, 110));
            s.strokePath(word, QPen(QColor(255, 190, 60, 110), kEmbolden, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        // The warm glow uses the same outline, blurred strongly (radius 7) and added with Screen
        // so it only lightens.
        blurImage(glow, 7);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.drawImage(0, 0, glow);
        p.restore();

        // The gold gradient spans the word's own bounding box, so its bright band falls at the
        // same place on the letters whatever the font's metrics.
        QLinearGradient gold(0, wb.top(), 0, wb.bottom());
        gold.setColorAt(0.00, QColor(255, 244, 196));
        gold.setColorAt(0.45, QColor(255, 214, 80));
        gold.setColorAt(0.55, QColor(255, 196, 40));
        gold.setColorAt(1.00, QColor(214, 140, 20));
        // The wine Tahoma Bold is light; a stroke of the glyph outlines in the
        // same gold gives the word mark its weight, over a thin dark edge.
        p.strokePath(word, QPen(QColor(70, 36, 0, 170), kEmbolden + 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(word, gold);
        p.strokePath(word, QPen(QBrush(gold), kEmbolden, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(tm, QColor(255, 224, 140));

        // Golden rule and tagline.
        QLinearGradient rule(24, 0, 400, 0);
        rule.setColorAt(0, QColor(255, 204, 51, 210));
        rule.setColorAt(1, QColor(255, 204, 51, 0));
        p.fillRect(QRectF(26, 103, 374, 1.2), rule);

        QFont tag = sansFont(15);
        tag.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        QPainterPath tagPath;
        // The tagline is also a path so its blurred shadow and its fill share exactly the same
        // outline.
        tagPath.addText(QPointF(27, 122), tag, QStringLiteral("Lottery analysis for the serious player"));
        QImage ts = blankLayer(W, H);
        {
            QPainter s(&ts);
            s.setRenderHint(QPainter::Antialiasing);
            // Shadow offset of 1 px right and 1.5 px down, blurred with radius 1.
            s.translate(1, 1.5);
            s.fillPath(tagPath, QColor(0, 0, 0, 220));
        }
        blurImage(ts, 1);
        p.drawImage(0, 0, ts);
        p.fillPath(tagPath, QColor(236, 242, 255));

        // Small maker line above the word mark.
        QFont maker = sansFont(11, true);
        // Wide letter spacing (3 px) for the small capitals line above the word mark.
        maker.setLetterSpacing(QFont::AbsoluteSpacing, 3.0);
        p.setFont(maker);
        p.setPen(QColor(180, 200, 240, 200));
        p.drawText(QPointF(28, 44), QStringLiteral("MARROWBY"));
    }

    // Ends painting before the image is converted and returned.
    p.end();
    // Drops the alpha channel; every pixel is already opaque from the base fill.
    return img.convertToFormat(QImage::Format_RGB32);
}

// ---------------------------------------------------------------------------
// Icons: drawn eight times larger, shrunk, with a soft drop shadow
// ---------------------------------------------------------------------------

QImage drawIcon(int w, int h, const std::function<void(QPainter &)> &draw, qreal shadowAlpha = 0.45)
{
    // Supersampling factor: the picture is drawn at 8 times the final size and scaled down at the
    // end, which smooths edges and thin lines.
    const int S = 8;
    QImage big = blankLayer(w * S, h * S);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The callback draws in final-size units; this scale maps them onto the 8x canvas.
        p.scale(S, S);
        draw(p);
    }
    // The shadow starts as a copy of the icon; SourceIn then paints black only where the icon has
    // alpha, giving a black silhouette with the icon's soft edges.
    QImage shadow = big.copy();
    {
        QPainter s(&shadow);
        s.setCompositionMode(QPainter::CompositionMode_SourceIn);
        s.fillRect(shadow.rect(), QColor(0, 0, 0));
    }
    // Blur radius 4 on the large canvas is half a pixel at the final size.
    blurImage(shadow, S / 2);
    QImage out = blankLayer(w * S, h * S);
    {
        QPainter o(&out);
        o.setOpacity(shadowAlpha);
        // The shadow is offset 0.5 px right and 0.8 px down at final size, under the icon which is
        // drawn at full opacity on top.
        o.drawImage(QPointF(0.5 * S, 0.8 * S), shadow);
        o.setOpacity(1.0);
        o.drawImage(0, 0, big);
    }
    // Smooth scaling to the requested size, then conversion from premultiplied to straight ARGB32
    // for saving.
    return out.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Brush for round navy shapes of radius r around c, lit from the upper left by the offset focal
// point; a gradient converts to a QBrush implicitly.
QBrush navyBadge(QPointF c, qreal r)
{
    QRadialGradient g(c, r, c + QPointF(-0.4 * r, -0.5 * r));
    g.setColorAt(0.0, QColor(62, 92, 160));
    g.setColorAt(0.6, QColor(26, 40, 80));
    g.setColorAt(1.0, QColor(12, 18, 40));
    return g;
}

// Vertical white-to-pale-blue brush between two y values in the caller's coordinates; outside that
// span the end colours continue.
QBrush whiteFill(qreal top, qreal bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(222, 228, 240));
    return g;
}

// Vertical gold brush with three stops; callers pass the top and bottom of the shape so the whole
// ramp lands on it.
QBrush goldFill(qreal top, qreal bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, QColor(255, 236, 150));
    g.setColorAt(0.5, kGold);
    g.setColorAt(1, QColor(222, 150, 20));
    return g;
}

// Adds a glossy highlight restricted to the shape: a white ellipse from 35% of the area's height
// above its top to half its height down, 10% wider on each side, fading out by the area's vertical
// centre.
void gloss(QPainter &p, const QPainterPath &clip, QRectF area)
{
    p.save();
    // Clipping to the shape keeps the highlight ellipse, which is larger than the shape, inside
    // its outline.
    p.setClipPath(clip);
    QLinearGradient g(0, area.top(), 0, area.center().y());
    g.setColorAt(0, QColor(255, 255, 255, 70));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(area.left() - area.width() * 0.1, area.top() - area.height() * 0.35,
                         area.width() * 1.2, area.height() * 0.85));
    p.restore();
}

// Start the program: a play triangle in a round navy badge.
QImage iconStart()
{
    // Icon canvas of 34 x 33 units; badge of radius 14.2 at (16.5, 15.8) leaves room for the drop
    // shadow.
    return drawIcon(34, 33, [](QPainter &p) {
        const QPointF c(16.5, 15.8);
        const qreal r = 14.2;
        QPainterPath circle;
        circle.addEllipse(c, r, r);
        p.setPen(QPen(kGold, 1.4));
        p.setBrush(navyBadge(c, r));
        p.drawPath(circle);
        // Gloss goes on the badge before the triangle, so the triangle stays pure white on top of
        // it.
        gloss(p, circle, circle.boundingRect());
        QPainterPath tri;
        // Triangle vertices: two on x 12.6 at y 8.8 and 22.8, the tip at (24.2, 15.8), level with
        // the badge centre.
        tri.moveTo(12.6, 8.8);
        tri.lineTo(24.2, 15.8);
        tri.lineTo(12.6, 22.8);
        tri.closeSubpath();
        p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(whiteFill(8.8, 22.8));
        p.drawPath(tri);
    });
}

// Six-point lightning bolt in a box of size s whose top-left corner is (x, y); it spans 0.12 s to
// 0.88 s across and 0 to s down. With s = 17.2 at y 4.6 its bottom is at 21.8.
QPainterPath boltPath(qreal x, qreal y, qreal s)
{
    QPainterPath b;
    b.moveTo(x + 0.62 * s, y);
    b.lineTo(x + 0.12 * s, y + 0.56 * s);
    b.lineTo(x + 0.45 * s, y + 0.56 * s);
    b.lineTo(x + 0.30 * s, y + 1.00 * s);
    b.lineTo(x + 0.88 * s, y + 0.40 * s);
    b.lineTo(x + 0.54 * s, y + 0.40 * s);
    b.closeSubpath();
    return b;
}

// Quick start guide: a navy booklet with white pages and a golden bolt.
QImage iconGuide()
{
    // Pages are drawn first and the cover over them, so only the pages' right and bottom edges
    // show.
    return drawIcon(33, 30, [](QPainter &p) {
        // Pages peeking out to the right and below.
        QRectF pages(8.5, 3.5, 19.5, 23.5);
        p.setPen(QPen(kInk, 1.1));
        p.setBrush(whiteFill(pages.top(), pages.bottom()));
        p.drawRoundedRect(pages, 1.5, 1.5);
        p.setPen(QPen(QColor(160, 170, 190), 0.6));
        // Short grey ticks along the right edge every 2.2 units from y 7 suggest page edges.
        for (qreal y = 7; y < 25.5; y += 2.2)
            p.drawLine(QPointF(26.2, y), QPointF(27.3, y));
        // Cover.
        QRectF cover(5.5, 1.5, 20, 23.5);
        QPainterPath cp;
        cp.addRoundedRect(cover, 2, 2);
        QLinearGradient cg(cover.topLeft(), cover.bottomRight());
        cg.setColorAt(0, QColor(58, 86, 150));
        cg.setColorAt(1, QColor(16, 24, 52));
        p.setPen(QPen(kGold, 1.2));
        p.setBrush(cg);
        p.drawPath(cp);
        // A dark strip near the left edge of the cover reads as the spine.
        p.fillRect(QRectF(6.2, 2.2, 2.4, 22.1), QColor(8, 12, 28, 170));
        gloss(p, cp, cover);
        // Bolt.
        const QPainterPath bolt = boltPath(9.6, 4.6, 17.2);
        p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(goldFill(4.6, 21.8));
        p.drawPath(bolt);
    });
}

// PDF manual: a page with a folded corner and a "PDF" band.
QImage iconPdf()
{
    return drawIcon(33, 30, [](QPainter &p) {
        QPainterPath page;
        // Page outline with the top-right corner cut diagonally from (21.5, 1.2) to (27.5, 7.2).
        page.moveTo(9, 1.2);
        page.lineTo(21.5, 1.2);
        page.lineTo(27.5, 7.2);
        page.lineTo(27.5, 27.6);
        page.lineTo(9, 27.6);
        page.closeSubpath();
        p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(whiteFill(1, 28));
        p.drawPath(page);
        // The fold triangle fills the cut corner in a darker grey over the page.
        QPainterPath fold;
        fold.moveTo(21.5, 1.2);
        fold.lineTo(21.5, 7.2);
        fold.lineTo(27.5, 7.2);
        fold.closeSubpath();
        p.setBrush(QColor(190, 198, 214));
        p.drawPath(fold);
        p.setPen(QPen(QColor(140, 150, 175), 1.0));
        // Grey text lines above and below the band suggest page content.
        p.drawLine(QPointF(12, 5.5), QPointF(19, 5.5));
        p.drawLine(QPointF(12, 8.5), QPointF(24.5, 8.5));
        p.drawLine(QPointF(12, 11.5), QPointF(24.5, 11.5));
        p.drawLine(QPointF(12, 25), QPointF(24.5, 25));
        // The band.
        QRectF band(4.2, 13.6, 20.6, 9.2);
        p.setPen(QPen(kGold, 0.9));
        QLinearGradient bg(0, band.top(), 0, band.bottom());
        bg.setColorAt(0, QColor(46, 70, 130));
        bg.setColorAt(1, QColor(14, 22, 48));
        p.setBrush(bg);
        p.drawRoundedRect(band, 1.6, 1.6);
        QFont f = sansFont(7.6, true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255));
        // The text rectangle is raised by 0.2 units for optical centring.
        p.drawText(band.adjusted(0, -0.2, 0, 0), Qt::AlignCenter, QStringLiteral("PDF"));
    });
}

// Lottery history download: a cloud with a golden down arrow.
QImage iconDownload()
{
    return drawIcon(33, 30, [](QPainter &p) {
        // Three overlapping ellipses and a rounded base form the cloud.
        QPainterPath cloud;
        cloud.addEllipse(QPointF(10.2, 13.6), 6.0, 5.6);
        QPainterPath a;
        a.addEllipse(QPointF(17.2, 9.4), 7.6, 7.2);
        QPainterPath b;
        b.addEllipse(QPointF(24.6, 13.8), 5.4, 5.2);
        QPainterPath base;
        base.addRoundedRect(QRectF(4.2, 12.5, 26, 7.2), 3.6, 3.6);
        // Uniting the shapes into one path makes the outline pen trace only the outer boundary,
        // not the circles' inner arcs.
        cloud = cloud.united(a).united(b).united(base);
        p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(whiteFill(2, 20));
        p.drawPath(cloud);

        QPainterPath arrow;
        // Arrow shaft from y 10 to 19.4, then a head down to the tip at y 27.8, below the cloud.
        arrow.moveTo(15.2, 10.0);
        arrow.lineTo(19.8, 10.0);
        arrow.lineTo(19.8, 19.4);
        arrow.lineTo(24.2, 19.4);
        arrow.lineTo(17.5, 27.8);
        arrow.lineTo(10.8, 19.4);
        arrow.lineTo(15.2, 19.4);
        arrow.closeSubpath();
        p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(goldFill(10, 28));
        p.drawPath(arrow);
    });
}

// Web site: a navy globe with white meridians on a golden stand.
QImage iconGlobe()
{
    // Canvas 34 x 42 units, taller than the others to fit the stand under the globe.
    return drawIcon(34, 42, [](QPainter &p) {
        const QPointF c(17, 16.2);
        const qreal r = 13.0;
        // Stand: meridian ring, stem and foot.
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(goldFill(36, 41));
        // Foot and stem are drawn first so the globe covers the top of the stem.
        p.drawRoundedRect(QRectF(9.5, 36.0, 15, 4.4), 2.0, 2.0);
        p.drawRect(QRectF(15.6, 31.5, 2.8, 5.0));
        // The ring is stroked twice on the same arc: a thick dark pen first, then a thinner gold
        // one, which leaves a dark edge on both sides of the gold.
        QPen ring(kInk, 3.4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // The ring's rectangle is 2.6 units larger than the globe on every side.
        const QRectF rr(c.x() - r - 2.6, c.y() - r - 2.6, 2 * (r + 2.6), 2 * (r + 2.6));
        // Arc from 200 to 370 degrees (in sixteenths), running counter-clockwise under the globe
        // from its lower left to just above its right.
        p.drawArc(rr, 200 * 16, 170 * 16);
        p.setPen(QPen(kGold, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(rr, 200 * 16, 170 * 16);

        QPainterPath globe;
        globe.addEllipse(c, r, r);
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(navyBadge(c, r));
        p.drawPath(globe);

        p.save();
        // Meridian and latitude lines are clipped to the globe so they stop at its edge.
        p.setClipPath(globe);
        p.setPen(QPen(QColor(255, 255, 255, 225), 1.0));
        p.setBrush(Qt::NoBrush);
        // Narrow ellipse of width 0.42 r for a meridian, plus vertical and horizontal lines
        // through the centre.
        p.drawEllipse(c, r * 0.42, r);
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        // Two latitude lines at 55% of the radius above and below the equator.
        for (qreal k : {-0.55, 0.55}) {
            const qreal yy = c.y() + k * r;
            // Half-width where the latitude meets the circle; for k = 0.55, sqrt(1 - 0.3025) =
            // 0.835, so hw is about 10.9 for r = 13.
            const qreal hw = r * std::sqrt(1 - k * k);
            QPainterPath lat;
            lat.moveTo(c.x() - hw, yy);
            // The control point bows each latitude 1.6 units away from the equator.
            lat.quadTo(c.x(), yy + (k < 0 ? -1.6 : 1.6), c.x() + hw, yy);
            p.drawPath(lat);
        }
        p.restore();
        // Gloss and the gold outline come after the clipped state is restored, so they are not
        // clipped to the inside of the globe.
        gloss(p, globe, globe.boundingRect());
        p.setPen(QPen(kGold, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r, r);

        // Compass needle across the globe.
        p.save();
        p.translate(c);
        // Rotation about the globe centre; the needle shapes below are built in this rotated
        // frame, along the local vertical axis.
        p.rotate(40);
        QPainterPath north, south;
        north.moveTo(0, -r * 0.92);
        north.lineTo(2.6, 0);
        north.lineTo(-2.6, 0);
        north.closeSubpath();
        south.moveTo(0, r * 0.92);
        south.lineTo(2.6, 0);
        south.lineTo(-2.6, 0);
        south.closeSubpath();
        p.setPen(QPen(kInk, 0.9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The gold ramp runs from -r to 0 in the rotated frame, so it covers the north half only.
        p.setBrush(goldFill(-r, 0));
        p.drawPath(north);
        p.setBrush(QColor(245, 245, 250));
        p.drawPath(south);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
        p.restore();
    });
}

// Tip arrows: a golden triangle with a dark outline.
QImage iconArrow(bool right)
{
    // Both arrows come from one triangle pointing left; the right arrow is the same drawing
    // mirrored.
    return drawIcon(16, 16, [right](QPainter &p) {
        if (right) {
            // Mirrors across the vertical centre line of the 16-unit canvas: x maps to 16 - x.
            p.translate(16, 0);
            p.scale(-1, 1);
        }
        QPainterPath t;
        t.moveTo(3.2, 7.6);
        t.lineTo(11.6, 2.4);
        t.lineTo(11.6, 12.8);
        t.closeSubpath();
        p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(goldFill(2.4, 12.8));
        p.drawPath(t);
    }, 0.5);
}

// Application icon: a maroon tile with a white lottery ball marked "Q".
QImage iconApp()
{
    // The tile is 57 units square inside a 64 canvas, leaving margin for the shadow.
    return drawIcon(64, 64, [](QPainter &p) {
        QRectF tile(3, 2.5, 57, 57);
        QPainterPath tp;
        tp.addRoundedRect(tile, 12, 12);
        QLinearGradient tg(0, tile.top(), 0, tile.bottom());
        tg.setColorAt(0, QColor(176, 22, 28));
        tg.setColorAt(1, QColor(96, 0, 0));
        p.setPen(QPen(kGold, 2.0));
        p.setBrush(tg);
        p.drawPath(tp);
        gloss(p, tp, tile);

        const QPointF c(31.5, 31);
        const qreal r = 19.5;
        // Ball lit from 7 units left and 8 units above its centre.
        QRadialGradient ball(c, r, c + QPointF(-7, -8));
        ball.setColorAt(0, QColor(255, 255, 255));
        ball.setColorAt(0.7, QColor(232, 234, 240));
        ball.setColorAt(1, QColor(170, 172, 186));
        p.setPen(QPen(QColor(60, 0, 0, 160), 1.0));
        p.setBrush(ball);
        p.drawEllipse(c, r, r);
        QPainterPath q;
        // The letter is built at the origin first and moved afterwards, because its box is only
        // known after addText.
        q.addText(QPointF(0, 0), sansFont(27, true), QStringLiteral("Q"));
        const QRectF qb = q.boundingRect();
        // Moves the glyph's bounding box centre onto the ball centre, then 1.5 units lower.
        q.translate(c.x() - qb.center().x(), c.y() - qb.center().y() + 1.5);
        p.fillPath(q, QColor(128, 0, 0));
        // The stroke in the fill colour thickens the letter.
        p.strokePath(q, QPen(QColor(128, 0, 0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A golden star on the ball's shoulder.
        QPainterPath star;
        const QPointF sc(47, 15.5);
        // Ten points alternating outer radius 7 and inner radius 2.9, every 36 degrees starting
        // straight up; i = 1 is at -54 degrees on the inner radius.
        for (int i = 0; i < 10; ++i) {
            const qreal ang = -M_PI / 2 + i * M_PI / 5;
            const qreal rad = (i % 2 == 0) ? 7.0 : 2.9;
            const QPointF pt(sc.x() + rad * std::cos(ang), sc.y() + rad * std::sin(ang));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(90, 40, 0), 0.9, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(goldFill(8, 23));
        p.drawPath(star);
    }, 0.35);
}

// ---------------------------------------------------------------------------
// PDF documents
// ---------------------------------------------------------------------------

// A small page-layout helper over QPdfWriter. Units are points (72 per inch),
// US Letter pages.
class PdfBook {
public:
    // With a preview folder the pages are drawn as PNG pictures there instead
    // (page-01.png, ...), for checking the layout without a PDF viewer.
    PdfBook(const QString &path, const QString &title, const QString &footer, const QString &previewDir)
        : path_(path), footer_(footer), previewDir_(previewDir)
    {
        // An empty preview folder means real PDF output; otherwise pages are rendered as images
        // and no PDF is made.
        if (previewDir_.isEmpty()) {
            writer_ = std::make_unique<QPdfWriter>(path);
            writer_->setPageSize(QPageSize(QPageSize::Letter));
            // 72 dots per inch makes one device unit one point, so every coordinate in this class
            // is in points.
            writer_->setResolution(72);
            // Zero margins put (0, 0) at the paper corner, which the full-width header and cover
            // fills rely on.
            writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
            writer_->setTitle(title);
            writer_->setCreator(QStringLiteral("Marrowby"));
            painter_.begin(writer_.get());
            // Render hints are set after begin, because begin resets the painter's state.
            hints();
        } else {
            QDir().mkpath(previewDir_);
            startImage();
        }
    }

    // Painter for drawing directly on the current page; it stays valid until finish().
    QPainter &painter() { return painter_; }
    // Letter page size in points (8.5 x 72 and 11 x 72) and the text column edges, giving a
    // 492-point column.
    static constexpr qreal kW = 612, kH = 792, kLeft = 60, kRight = 552;
    // Vertical cursor in points: the top of the next block. Page methods advance it, and callers
    // may move it directly.
    qreal y = 0;

    // Lays out text in a column with a fixed line height (the wine Tahoma
    // has almost no line gap of its own); draws it and returns its height.
    qreal flow(QPointF topLeft, qreal width, const QString &text, const QFont &font, qreal lineHeight,
               bool draw = true)
    {
        // Splits text at newlines, lays each piece out with wrapping at the given width and stacks
        // every line at a fixed pitch. Layout happens even when draw is false, so callers can
        // measure first.
        QPainter &p = painter_;
        qreal h = 0;
        for (const QString &piece : text.split(QLatin1Char('\n'))) {
            // Uses the painter's device for metrics, so line breaks match the PDF or the preview
            // image being drawn.
            QTextLayout layout(piece, font, p.device());
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                // Each line is centred vertically in its slot; a 13-point-high line in a 16-point
                // slot starts 1.5 points down. h runs on across pieces, so later pieces lie under
                // earlier ones at the same topLeft.
                line.setPosition(QPointF(0, h + (lineHeight - line.height()) / 2));
                h += lineHeight;
            }
            layout.endLayout();
            if (draw)
                layout.draw(&p, topLeft);
        }
        return h;
    }

    // Starts a content page with the running header and a page title.
    void beginPage(const QString &heading)
    {
        // Closes the previous page (footer and page break) before drawing this one.
        newPhysicalPage();
        QPainter &p = painter_;
        // Maroon header band 40 points high across the full width, with a 2.5-point gold line
        // beneath it.
        p.fillRect(QRectF(0, 0, kW, 40), QColor(128, 0, 0));
        p.fillRect(QRectF(0, 40, kW, 2.5), kGold);
        p.setFont(sansFont(10, true));
        p.setPen(kGold);
        p.drawText(QRectF(kLeft, 0, 300, 40), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Quillon") + QChar(0x2122));
        p.setPen(QColor(255, 255, 255));
        p.setFont(sansFont(10));
        p.drawText(QRectF(kRight - 300, 0, 300, 40), Qt::AlignVCenter | Qt::AlignRight, footer_);
        // Content starts 72 points from the top, one inch.
        y = 72;
        p.setPen(QColor(128, 0, 0));
        // The heading may wrap; its flowed height is added to y.
        y += flow(QPointF(kLeft, y), kRight - kLeft, heading, sansFont(22, true), 28);
        y += 4;
        p.fillRect(QRectF(kLeft, y, 80, 2), kGold);
        y += 18;
    }

    void subheading(const QString &text)
    {
        y += 6;
        painter_.setPen(QColor(22, 33, 63));
        // 6 points above and 5 below the subheading, in navy.
        y += flow(QPointF(kLeft, y), kRight - kLeft, text, sansFont(13.5, true), 18);
        y += 5;
    }

    void para(const QString &text, qreal indent = 0)
    {
        painter_.setPen(QColor(30, 30, 36));
        // indent shifts the text right and shortens the line by the same amount, so the right edge
        // stays at kRight.
        y += flow(QPointF(kLeft + indent, y), kRight - kLeft - indent, text, sansFont(11.5), 16);
        y += 9;
    }

    // Draws each item with a maroon marker (a number or a small square) in a 26-point gutter,
    // wrapping the text in the rest of the column.
    void bullets(const QStringList &items, bool numbered = false)
    {
        QPainter &p = painter_;
        int n = 1;
        for (const QString &it : items) {
            p.setPen(QColor(128, 0, 0));
            if (numbered) {
                // The number's height is not added to y; the item text below sets the advance.
                flow(QPointF(kLeft + 6, y), 24, QString::number(n++) + QLatin1Char('.'), sansFont(11.5, true), 16);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(128, 0, 0));
                // Square marker 5 points wide, 5.5 points below the item's top.
                p.drawRect(QRectF(kLeft + 9, y + 5.5, 5, 5));
                p.setBrush(Qt::NoBrush);
            }
            p.setPen(QColor(30, 30, 36));
            y += flow(QPointF(kLeft + 26, y), kRight - kLeft - 26, it, sansFont(11.5), 16);
            y += 5;
        }
        y += 5;
    }

    // A shaded note box with a label in the product's colour.
    void note(const QString &label, const QString &text)
    {
        QPainter &p = painter_;
        const qreal top = y;
        // Measures the text first with drawing off, so the box can be sized before anything is
        // painted.
        const qreal h = flow(QPointF(kLeft + 16, 0), kRight - kLeft - 32, text, sansFont(11.5), 16, false);
        // Box height is text height plus 40: label at 9, text at 27, and 13 points of padding
        // below.
        const QRectF box(kLeft, top, kRight - kLeft, h + 40);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 246, 214));
        p.drawRect(box);
        p.setBrush(Qt::NoBrush);
        // Gold bar 4 points wide down the box's left edge.
        p.fillRect(QRectF(kLeft, top, 4, box.height()), kGold);
        p.setPen(QColor(128, 0, 0));
        flow(QPointF(kLeft + 16, top + 9), kRight - kLeft - 32, label, sansFont(11.5, true), 16);
        p.setPen(QColor(30, 30, 36));
        flow(QPointF(kLeft + 16, top + 27), kRight - kLeft - 32, text, sansFont(11.5), 16);
        // The next block starts 14 points below the box.
        y = box.bottom() + 14;
    }

    // Reserves a figure area of the given height; the caller draws into it.
    QRectF figure(qreal height, const QString &caption)
    {
        // The returned rectangle is the figure area above the caption; the caller draws into it
        // after this call.
        const QRectF r(kLeft, y, kRight - kLeft, height);
        y += height + 4;
        QPainter &p = painter_;
        p.setFont(sansFont(9.5));
        p.setPen(QColor(100, 100, 110));
        p.drawText(QRectF(kLeft, y, kRight - kLeft, 14), Qt::AlignHCenter | Qt::AlignTop, caption);
        // The caption is 14 points high, followed by 8 points of space.
        y += 22;
        return r;
    }

    // Must be called once after the last page: it draws the last footer and ends the painter,
    // which finishes the PDF; in preview mode it saves the last page image.
    void finish()
    {
        drawFooter();
        painter_.end();
        if (writer_ == nullptr)
            saveImage();
    }

    // Number of pages begun, counting the cover.
    int pages() const { return page_; }

private:
    // Needed after every painter begin, since begin resets hints.
    void hints()
    {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }

    void startImage()
    {
        // The preview page is rendered at twice the point size, 1224 x 1584 pixels; the scale
        // below keeps all layout code in points.
        image_ = QImage(int(kW * 2), int(kH * 2), QImage::Format_RGB32);
        image_.fill(Qt::white);
        painter_.begin(&image_);
        painter_.scale(2, 2);
        hints();
    }

    void saveImage()
    {
        // Name is preview folder, PDF base name and two-digit page number, for example
        // folder/quilo-page-03.png.
        const QString name = QStringLiteral("%1/%2-page-%3.png")
                                 .arg(previewDir_, QFileInfo(path_).completeBaseName())
                                 .arg(page_, 2, 10, QLatin1Char('0'));
        image_.save(name, "PNG");
    }

    // Starts a page: for any page after the first, draws the footer on the current page and then
    // breaks (new PDF page, or save the current image and start a fresh one).
    void newPhysicalPage()
    {
        // Nothing to close before the first page.
        if (page_ > 0) {
            drawFooter();
            if (writer_ != nullptr) {
                writer_->newPage();
            } else {
                painter_.end();
                saveImage();
                startImage();
            }
        }
        // page_ now numbers the page being drawn, so the footer and the page count read it
        // directly.
        ++page_;
    }

    void drawFooter()
    {
        // Only pages after the cover get a footer.
        if (page_ <= 1)
            return;  // the cover has no footer
        QPainter &p = painter_;
        p.setPen(QPen(QColor(200, 200, 205), 0.6));
        // Hairline 46 points above the bottom edge, with the footer text just below it.
        p.drawLine(QPointF(kLeft, kH - 46), QPointF(kRight, kH - 46));
        p.setFont(sansFont(9));
        p.setPen(QColor(110, 110, 120));
        p.drawText(QRectF(kLeft, kH - 42, 300, 14), Qt::AlignLeft,
                   QStringLiteral("Marrowby  \u00B7  www.marrowby.com"));
        p.drawText(QRectF(kRight - 200, kH - 42, 200, 14), Qt::AlignRight,
                   QStringLiteral("Page %1").arg(page_));
    }

public:
    // The cover page (page 1).
    void cover(const QString &title, const QString &subtitle, const QImage &backdrop)
    {
        // The cover must be the first page drawn, since drawFooter treats page 1 as the cover.
        newPhysicalPage();
        QPainter &p = painter_;
        QLinearGradient g(0, 0, 0, kH);
        g.setColorAt(0, QColor(14, 26, 56));
        g.setColorAt(1, QColor(5, 8, 18));
        p.fillRect(QRectF(0, 0, kW, kH), g);
        // The product backdrop as a band across the upper half.
        if (!backdrop.isNull()) {
            // Copies rows 30 to 129 of the full-width backdrop and squeezes them to 612 x 88, the
            // page width, placed 150 points down.
            const QImage band = backdrop.copy(0, 30, 697, 100)
                                    .scaled(612, 88, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            p.drawImage(QPointF(0, 150), band);
        }
        p.fillRect(QRectF(0, 0, kW, 14), QColor(128, 0, 0));
        p.fillRect(QRectF(0, 14, kW, 2), kGold);
        p.setPen(kGold);
        p.setFont(sansFont(34, true));
        // The title wraps within a 90-point box at y 300; the gold rule at 390 sits between title
        // and subtitle.
        p.drawText(QRectF(kLeft, 300, kRight - kLeft, 90), Qt::TextWordWrap, title);
        p.setPen(QColor(230, 236, 250));
        p.setFont(sansFont(15));
        p.drawText(QRectF(kLeft, 400, kRight - kLeft, 60), Qt::TextWordWrap, subtitle);
        p.fillRect(QRectF(kLeft, 390, 120, 2), kGold);
        // Three balls drawn as vectors.
        drawBall(p, QPointF(kRight - 150, 560), 34, QColor(200, 20, 30), 7);
        drawBall(p, QPointF(kRight - 86, 600), 28, QColor(235, 170, 20), 19);
        drawBall(p, QPointF(kRight - 40, 545), 22, QColor(40, 110, 210), 42);
        p.setFont(sansFont(11, true));
        p.setPen(QColor(200, 210, 235));
        p.drawText(QRectF(kLeft, kH - 90, 400, 16), Qt::AlignLeft, QStringLiteral("MARROWBY"));
        p.setFont(sansFont(10));
        p.drawText(QRectF(kLeft, kH - 72, 400, 16), Qt::AlignLeft,
                   QStringLiteral("For Quillon Start Program 3.56  \u00B7  www.marrowby.com"));
    }

private:
    // Only set in PDF mode; null means preview mode.
    std::unique_ptr<QPdfWriter> writer_;
    QImage image_;
    // Declared after writer_, so it is destroyed before the writer it may paint on.
    QPainter painter_;
    QString path_;
    QString footer_;
    QString previewDir_;
    // Number of the page being drawn; 0 before the first page.
    int page_ = 0;
};

// A small picture of the start program's window for the guides.
void drawLauncherFigure(QPainter &p, QRectF area, const QImage &backdrop, bool numbers)
{
    // Fits a 700 x 520 window mock-up into the area; for a 492 x 270 area, 270/520 = 0.519 is the
    // smaller ratio, so s = 0.519.
    const qreal s = std::min(area.width() / 700.0, area.height() / 520.0);
    // Centres horizontally and aligns to the top of the area.
    const QPointF o(area.center().x() - 350 * s, area.top());
    p.save();
    p.translate(o);
    p.scale(s, s);
    p.fillRect(QRectF(0, 0, 700, 520), QColor(128, 0, 0));
    // The backdrop below extends past 520 units (21 + 542), so it is clipped to the window.
    p.setClipRect(QRectF(0, 0, 700, 520));
    if (!backdrop.isNull()) {
        // A smaller copy keeps the PDF small; it is shown at about half size.
        const QImage small = backdrop.scaled(int(697 * s), int(542 * s), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
        p.drawImage(QRectF(8, 21, 697, 542), small);
    }
    p.setFont(sansFont(13, true));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QPointF(17, 15), QStringLiteral("Quillon") + QChar(0x2122) + QStringLiteral(" Start Program"));
    p.drawText(QPointF(672, 14), QStringLiteral("x"));
    QFont link = sansFont(13, true);
    link.setUnderline(true);
    p.setFont(link);
    p.drawText(QPointF(456, 42), QStringLiteral("Settings"));
    p.drawText(QPointF(526, 42), QStringLiteral("Web FAQ"));
    p.drawText(QPointF(598, 42), QStringLiteral("Contact Us"));
    p.fillRect(QRectF(36, 162, 248, 325), QColor(255, 255, 255));
    p.setFont(sansFont(14, true));
    p.setPen(QColor(128, 0, 0));
    p.drawText(QRectF(48, 176, 224, 30), Qt::AlignLeft, QStringLiteral("Tip of the day"));
    p.setPen(QPen(QColor(200, 200, 210), 6));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(48, 222 + i * 22), QPointF(i % 3 == 2 ? 200 : 268, 222 + i * 22));
    const char *labels[] = {"Start Quillon\u2122", "View Quick Start Guide", "View PDF Manual",
                            "Start Vorizor Odedizu", "Go to www.marrowby.com"};
    // Tops of the five buttons; each button is at 21 + top and 51 units high.
    const int tops[] = {131, 202, 275, 347, 418};
    for (int i = 0; i < 5; ++i) {
        const QRectF r(319, 21 + tops[i], 367, 51);
        p.fillRect(r, QColor(223, 1, 12));
        p.setFont(sansFont(23, true));
        p.setPen(kGold);
        p.drawText(r.adjusted(56, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(labels[i]));
        p.setBrush(QColor(22, 33, 63));
        p.setPen(QPen(kGold, 1.5));
        p.drawRoundedRect(QRectF(r.left() + 10, r.top() + 9, 33, 33), 6, 6);
        // Numbered badges tie each button to the numbered text around the figure.
        if (numbers) {
            p.setPen(QColor(255, 255, 255));
            p.setFont(sansFont(20, true));
            p.drawText(QRectF(r.left() + 10, r.top() + 9, 33, 33), Qt::AlignCenter, QString::number(i + 1));
        }
    }
    p.setFont(sansFont(12));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QPointF(19, 512), QStringLiteral("/opt/marrowby/qv"));
    p.drawText(QPointF(570, 512), QStringLiteral("quilo.exe version 3.56.0.4"));
    p.restore();
    // The frame is drawn after restore, in page coordinates, so its 0.8-point pen is not scaled
    // down.
    p.setPen(QPen(QColor(60, 60, 70), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(o.x(), o.y(), 700 * s, 520 * s));
}

// Builds the guide page by page in fixed order: cover, contents, then one heading per page.
// Returns true in preview mode, otherwise only when the written file is non-empty.
bool writeGuide(const QString &path, const QImage &backdrop, const QString &preview)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    PdfBook b(path, QStringLiteral("Quillon Quick Start Guide"), QStringLiteral("Quick Start Guide"), preview);
    QPainter &p = b.painter();

    // 1
    b.cover(QStringLiteral("Quillon\u2122 Quick Start Guide"),
            QStringLiteral("Lottery analysis for the serious player.\nFrom installation to your first analysis in "
                           "a few minutes."),
            backdrop);

    // 2
    b.beginPage(QStringLiteral("Contents"));
    {
        // Title and page number pairs; the numbers are fixed text matching the order of the pages
        // built below.
        const char *rows[][2] = {{"Welcome to Quillon", "3"},
                                 {"The Start Program window", "4"},
                                 {"Start Quillon", "5"},
                                 {"The Quick Start Guide and the PDF Manual", "6"},
                                 {"Vorizor Odedizu and your lottery history", "7"},
                                 {"Web site, Web FAQ and Contact Us", "8"},
                                 {"Tips", "9"},
                                 {"The Settings menu", "10"},
                                 {"The DOS window size", "11"},
                                 {"Backing up and getting help", "12"}};
        p.setFont(sansFont(12));
        for (auto &row : rows) {
            p.setPen(QColor(30, 30, 36));
            p.drawText(QPointF(PdfBook::kLeft, b.y + 12), QString::fromUtf8(row[0]));
            // Measures the title to start its dotted leader 8 points after it; the leader stops 24
            // points before kRight, where the right-aligned page number sits.
            const qreal tw = QFontMetricsF(sansFont(12)).horizontalAdvance(QString::fromUtf8(row[0]));
            p.setPen(QPen(QColor(170, 170, 180), 0.8, Qt::DotLine));
            p.drawLine(QPointF(PdfBook::kLeft + tw + 8, b.y + 11), QPointF(PdfBook::kRight - 24, b.y + 11));
            p.setPen(QColor(128, 0, 0));
            p.drawText(QRectF(PdfBook::kRight - 22, b.y, 22, 16), Qt::AlignRight, QString::fromUtf8(row[1]));
            // Fixed 26-point pitch per row, written directly to the book's cursor.
            b.y += 26;
        }
        b.y += 14;
        b.note(QStringLiteral("Tip:"),
               QStringLiteral("This guide is always at hand: click \"View Quick Start Guide\" in the Start Program. "
                              "It does not need an Internet connection."));
    }

    // 3
    b.beginPage(QStringLiteral("Welcome to Quillon"));
    b.para(QStringLiteral(
        "Quillon studies the past draws of your lottery and helps you choose the numbers you play. It is a DOS "
        "program with a long history, and it runs inside its own private copy of DOSBox, so it works on today's "
        "computers exactly as it always has."));
    b.para(QStringLiteral(
        "You do not start the DOS program directly. The Quillon Start Program (quilo) opens first: one window "
        "with five large buttons that start Quillon, open the guides, update your lottery history and take you "
        "to our web site."));
    b.subheading(QStringLiteral("What is in the Quillon folder"));
    b.bullets({QStringLiteral("quilo - the Start Program described in this guide."),
               QStringLiteral("mbdosmon.exe - the monitor that runs Quillon inside DOSBox."),
               QStringLiteral("dosbox.conf - the DOSBox settings, including the size of the Quillon window."),
               QStringLiteral("mbhhttp.exe - Vorizor Odedizu, which downloads lottery history."),
               QStringLiteral("manuals - this guide, the full manual and the PDF viewer."),
               QStringLiteral("tips - the short tips shown in the Start Program window.")});
    b.note(QStringLiteral("Note:"),
           QStringLiteral("Keep all these files together. Moving single files out of the folder stops the "
                          "buttons from finding them."));

    // 4
    b.beginPage(QStringLiteral("The Start Program window"));
    b.para(QStringLiteral("The window has no frame of its own. Drag it by the maroon strip at the top; the small "
                          "buttons at the top right minimise and close it. Esc closes it too."));
    {
        const QRectF area = b.figure(270, QStringLiteral("The Start Program: tips on the left, the five buttons on the right."));
        // Numbers are shown in the badges here to match the list of buttons 1 to 5 below.
        drawLauncherFigure(p, area, backdrop, true);
    }
    b.bullets({QStringLiteral("Buttons 1 to 5 start Quillon, open the Quick Start Guide, open the PDF Manual, run "
                              "Vorizor Odedizu and open www.marrowby.com."),
               QStringLiteral("Settings, Web FAQ and Contact Us are the links at the top right."),
               QStringLiteral("Bottom left: the folder Quillon is installed in. Bottom right: the version of the "
                              "Start Program. Please mention it when you contact us.")});

    // 5
    b.beginPage(QStringLiteral("Start Quillon"));
    b.para(QStringLiteral("Click \"Start Quillon\" (button 1). The Start Program hands over to the monitor "
                          "program, which opens a DOSBox window and starts Quillon's main menu in it."));
    b.bullets({QStringLiteral("The first start can take a few seconds while DOSBox prepares the C: drive, which "
                              "is your Quillon folder."),
               QStringLiteral("Click inside the DOS window to give it the keyboard. The mouse is captured; "
                              "press Ctrl+F10 to release it."),
               QStringLiteral("Alt+Enter switches between a window and the full screen."),
               QStringLiteral("Leave Quillon through its own menu (Esc, then Exit) so that your data files are "
                              "saved properly before the window closes.")},
              false);
    b.subheading(QStringLiteral("Your first session"));
    b.bullets({QStringLiteral("Choose your lottery from the list of games."),
               QStringLiteral("Check that the newest draw is in the history (Draws, then View)."),
               QStringLiteral("Run a Frequency report to see which numbers came up most and least often."),
               QStringLiteral("Open the Skip chart to see how long each number has been out."),
               QStringLiteral("Apply a filter and print or save your combinations.")},
              true);
    b.note(QStringLiteral("Tip:"),
           QStringLiteral("You can leave the Start Program open while Quillon runs. It does not wait for Quillon "
                          "and uses almost no memory."));

    // 6
    b.beginPage(QStringLiteral("The Quick Start Guide and the PDF Manual"));
    b.para(QStringLiteral("\"View Quick Start Guide\" (button 2) opens this guide; \"View PDF Manual\" (button 3) "
                          "opens the Quillon Manual and Tutorial. Both are in the manuals folder and open in the "
                          "small PDF viewer installed with Quillon, so no Internet connection and no other PDF "
                          "program are needed."));
    b.subheading(QStringLiteral("Reading comfortably"));
    b.bullets({QStringLiteral("Page Down and Page Up turn the pages; Ctrl+F finds a word."),
               QStringLiteral("Ctrl+plus and Ctrl+minus zoom; Ctrl+P prints the pages you need."),
               QStringLiteral("The manual's tutorial follows one lottery from the first import of draws to a "
                              "finished, filtered set of combinations.")});
    b.note(QStringLiteral("Tip:"),
           QStringLiteral("Keep the guide open beside the DOS window while you try each step."));

    // 7
    b.beginPage(QStringLiteral("Vorizor Odedizu and your lottery history"));
    b.para(QStringLiteral("Quillon's reports are only as good as the draw history behind them. \"Start Vorizor "
                          "Odedizu\" (button 4) connects to our web site and brings the history files of your "
                          "favourite lotteries up to date."));
    b.bullets({QStringLiteral("It needs an Internet connection; everything else in Quillon works without one."),
               QStringLiteral("It updates only the games you have chosen, and only the draws you are missing."),
               QStringLiteral("Run it after every draw night, before you start Quillon."),
               QStringLiteral("History files live in the Quillon folder; one file per game.")});
    b.subheading(QStringLiteral("Entering draws by hand"));
    b.para(QStringLiteral("If you play a game that we do not publish, type the draws in Quillon itself (Draws, "
                          "then Add). Vorizor Odedizu never changes a game it does not know."));

    // 8
    b.beginPage(QStringLiteral("Web site, Web FAQ and Contact Us"));
    b.para(QStringLiteral("\"Go to www.marrowby.com\" (button 5) opens our web site in your own web browser: news, "
                          "lottery results, upgrades and articles about playing smarter."));
    b.bullets({QStringLiteral("Web FAQ opens the answers to the questions we are asked most, starting with the "
                              "technical ones."),
               QStringLiteral("Contact Us shows our telephone lines with their office hours (US Eastern time), "
                              "whether each line is open right now, and our e-mail addresses.")});
    b.note(QStringLiteral("Before you call:"),
           QStringLiteral("Have the version number at the bottom right of the Start Program window at hand, and "
                          "tell us which lottery you play."));

    // 9
    b.beginPage(QStringLiteral("Tips"));
    b.para(QStringLiteral("The white pane on the left of the window shows short tips about Quillon and the Start "
                          "Program."));
    b.bullets({QStringLiteral("While the pointer rests on the window, a new tip appears every few seconds."),
               QStringLiteral("The small arrows on either side of the pane step back and forward through the "
                              "tips."),
               QStringLiteral("Links in a tip open in your own web browser or e-mail program."),
               QStringLiteral("The Start Program remembers the last tip you saw and continues from there next "
                              "time.")});

    // 10
    b.beginPage(QStringLiteral("The Settings menu"));
    b.para(QStringLiteral("Click Settings at the top of the window (or right-click it) to open the menu:"));
    b.bullets({QStringLiteral("Change Quillon WINDOW SIZE - choose how large the DOS window opens (page 11)."),
               QStringLiteral("Edit Dosbox.conf (ADVANCED USE ONLY) - open the DOSBox settings in a text editor."),
               QStringLiteral("Check for Quilo.exe PROGRAM UPDATE - look for a newer Start Program now."),
               QStringLiteral("Check for NEW MESSAGE from Marrowby - fetch news for Quillon users now."),
               QStringLiteral("Browse PAST MESSAGES - read again the messages you have already seen."),
               QStringLiteral("Enable Internet AUTO CHECKS on startup - when ticked, the Start Program looks for "
                              "updates and messages once a day by itself."),
               QStringLiteral("See What's NEW - the change notes of the Start Program."),
               QStringLiteral("ABOUT Quilo Start Program - versions and credits.")});

    // 11: the DOS window size (the Start Program opens the guide at this page)
    b.beginPage(QStringLiteral("The DOS window size"));
    b.para(QStringLiteral("Quillon runs in a DOSBox window. Its size is set in the Start Program: click Settings, "
                          "then \"Change Quillon WINDOW SIZE\". A picture of your screen appears, with the "
                          "Quillon window drawn in blue inside it."));
    {
        const QRectF area = b.figure(170, QStringLiteral("The window size picker: your screen in black, the Quillon window in blue."));
        p.save();
        // A 300 x 170 mock-up centred in the figure area; everything below is placed relative to
        // it.
        const QRectF frame(area.center().x() - 150, area.top(), 300, 170);
        p.setPen(QPen(QColor(120, 120, 130), 0.8));
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(frame);
        const QRectF desk(frame.left() + 20, frame.top() + 14, 200, 125);
        p.setBrush(QColor(0, 0, 0));
        p.drawRect(desk);
        const QRectF win(desk.left() + 40, desk.top() + 20, 120, 90);
        p.setBrush(QColor(0, 0, 255));
        p.drawRect(win);
        p.setPen(QColor(255, 255, 255));
        p.setFont(sansFont(10, true));
        p.drawText(win, Qt::AlignCenter, QStringLiteral("1024 x 768"));
        p.setPen(QPen(QColor(90, 90, 100), 2));
        // A vertical line at frame x 245 with a small rectangle on it suggests the slider.
        p.drawLine(QPointF(frame.left() + 245, desk.top()), QPointF(frame.left() + 245, desk.bottom()));
        p.setBrush(QColor(200, 200, 210));
        p.setPen(QPen(QColor(90, 90, 100), 0.8));
        p.drawRect(QRectF(frame.left() + 237, desk.top() + 40, 16, 8));
        p.setBrush(QColor(225, 225, 230));
        p.drawRect(QRectF(frame.left() + 150, frame.bottom() - 24, 60, 16));
        p.drawRect(QRectF(frame.left() + 220, frame.bottom() - 24, 60, 16));
        p.setPen(QColor(20, 20, 20));
        p.setFont(sansFont(9));
        p.drawText(QRectF(frame.left() + 150, frame.bottom() - 24, 60, 16), Qt::AlignCenter, QStringLiteral("Save"));
        p.drawText(QRectF(frame.left() + 220, frame.bottom() - 24, 60, 16), Qt::AlignCenter, QStringLiteral("Cancel"));
        p.restore();
    }
    b.bullets({QStringLiteral("Move the slider to choose the height; the width follows, because a DOS screen is "
                              "always 4 wide by 3 high (for example 800 x 600, 1024 x 768, 1280 x 960)."),
               QStringLiteral("The smallest size is 640 x 480; the largest fits on your screen."),
               QStringLiteral("Click Save. The new size is used the next time you start Quillon; close Quillon "
                              "first if it is running."),
               QStringLiteral("Your choice is kept, and put back automatically after the Start Program is "
                              "updated.")},
              true);
    b.note(QStringLiteral("Advanced:"),
           QStringLiteral("The size is the windowresolution line in the [sdl] section of dosbox.conf, for example "
                          "windowresolution=1024x768. Settings, \"Edit Dosbox.conf\" opens that file; change other "
                          "lines only if you know DOSBox well."));

    // 12
    b.beginPage(QStringLiteral("Backing up and getting help"));
    b.subheading(QStringLiteral("Back up your data"));
    b.para(QStringLiteral("Your draw histories, filters and saved combinations are ordinary files in the Quillon "
                          "folder. Copy the whole folder to a USB stick or another disk now and then, and always "
                          "before you reinstall or move to a new computer."));
    b.subheading(QStringLiteral("If something does not work"));
    b.bullets({QStringLiteral("Nothing happens on \"Start Quillon\": check that the folder still holds "
                              "mbdosmon.exe and dosbox.conf."),
               QStringLiteral("The DOS window is too small or too large: see page 11."),
               QStringLiteral("History does not update: check your Internet connection, then run Vorizor Odedizu "
                              "again."),
               QStringLiteral("Still stuck? Web FAQ answers most questions; Contact Us shows how to reach us.")});
    b.note(QStringLiteral("Contact:"),
           QStringLiteral("support@marrowby.com  \u00B7  www.marrowby.com. Please include the Start Program "
                          "version shown at the bottom right of its window."));
    // Must come before checking the file size, since the PDF is written out when the painter ends.
    b.finish();
    std::printf("%s %s (%d pages)\n", preview.isEmpty() ? "wrote" : "previewed", qPrintable(path), b.pages());
    return !preview.isEmpty() || QFileInfo(path).size() > 0;
}

// Same structure as writeGuide with fewer pages; the same return rules apply.
bool writeManual(const QString &path, const QImage &backdrop, const QString &preview)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    PdfBook b(path, QStringLiteral("Quillon Manual and Tutorial"), QStringLiteral("Manual and Tutorial"), preview);
    QPainter &p = b.painter();

    b.cover(QStringLiteral("Quillon\u2122 Manual and Tutorial"),
            QStringLiteral("How Quillon analyses a lottery, and a guided first session."), backdrop);

    b.beginPage(QStringLiteral("1. How Quillon looks at a lottery"));
    b.para(QStringLiteral("Every draw is random, and Quillon does not pretend otherwise. What it does is show you "
                          "the history of your game clearly, so that you choose your numbers with a plan instead "
                          "of by habit, and so that you can cut a large field of combinations down to the ones "
                          "that fit your plan."));
    b.subheading(QStringLiteral("Frequency"));
    b.para(QStringLiteral("How often each number was drawn over a span of draws you choose. Hot numbers came up "
                          "more often than average in that span, cold numbers less often."));
    {
        const QRectF area = b.figure(120, QStringLiteral("A frequency report over the last 100 draws (example)."));
        p.save();
        // Thirty example bars from a fixed formula, not from data.
        const int n = 30;
        // Bar pitch: (492 - 20) / 30 is about 15.7 points, with 1 point of gap on each side.
        const qreal bw = (area.width() - 20) / n;
        for (int i = 0; i < n; ++i) {
            // v runs from 0.35 to 0.95; for i = 0, sin(0.4) = 0.389 and cos(0) = 1 give v = 0.583,
            // a navy bar 56 points tall.
            const qreal v = 0.35 + 0.6 * std::fabs(std::sin(i * 1.7 + 0.4) * std::cos(i * 0.6));
            const QRectF bar(area.left() + 10 + i * bw + 1, area.bottom() - 14 - v * 96, bw - 2, v * 96);
            // Bars above 0.75 are red to mark hot numbers.
            p.fillRect(bar, v > 0.75 ? QColor(223, 1, 12) : QColor(22, 33, 63));
            p.setFont(sansFont(6.5));
            p.setPen(QColor(80, 80, 90));
            p.drawText(QRectF(bar.left() - 2, area.bottom() - 12, bw + 2, 10), Qt::AlignCenter, QString::number(i + 1));
        }
        p.restore();
    }
    b.subheading(QStringLiteral("Skips"));
    b.para(QStringLiteral("A skip is the number of draws between two hits of the same number. Quillon lists the "
                          "current skip of every number beside its average skip, so you can see which numbers are "
                          "overdue by their own standard rather than by a feeling."));
    b.subheading(QStringLiteral("Filters"));
    b.para(QStringLiteral("Filters remove combinations you would not play: too many odd numbers, a sum far from the "
                          "usual range, five numbers from one decade, a repeat of a past winning line. Quillon "
                          "tells you how many combinations each filter removes and how often it would have been "
                          "wrong in the past."));

    b.beginPage(QStringLiteral("2. Tutorial: your first analysis"));
    b.bullets({QStringLiteral("In the Start Program, click \"Start Vorizor Odedizu\" and update your game."),
               QStringLiteral("Click \"Start Quillon\". In the main menu choose Game and pick your lottery."),
               QStringLiteral("Choose Reports, Frequency. Set the span to 100 draws and press Enter. Note the five "
                              "hottest and the five coldest numbers."),
               QStringLiteral("Choose Reports, Skips. Mark numbers whose current skip is more than twice their "
                              "average."),
               QStringLiteral("Choose Wheels, New. Enter about twelve numbers taken from your two lists."),
               QStringLiteral("Choose Filters. Switch on Odd/Even (2 to 4 odd) and Sum Range (the middle 70%). "
                              "Quillon shows how many combinations are left."),
               QStringLiteral("Choose Print or Save to keep your combinations. Press Esc to go back, then Exit.")},
              true);
    b.note(QStringLiteral("Tip:"),
           QStringLiteral("Save your filter set under a name (Filters, Save As). Next week it is one key press "
                          "away."));

    b.beginPage(QStringLiteral("3. Keeping your data safe and current"));
    b.bullets({QStringLiteral("Update the history with Vorizor Odedizu after every draw."),
               QStringLiteral("Back up the whole Quillon folder regularly; the data files are small."),
               QStringLiteral("Leave Quillon through its menu, not by closing the DOS window, so every file is "
                              "written completely."),
               QStringLiteral("The DOS window size is a setting of the Start Program (Settings, Change Quillon "
                              "WINDOW SIZE); see the Quick Start Guide, page 11.")});
    b.subheading(QStringLiteral("Keys in Quillon"));
    b.bullets({QStringLiteral("F1 - help for the current screen."),
               QStringLiteral("Esc - back one level; in the main menu, leave Quillon."),
               QStringLiteral("Alt+Enter - full screen or window (DOSBox)."),
               QStringLiteral("Ctrl+F10 - release the mouse from the DOS window (DOSBox).")});
    b.finish();
    std::printf("%s %s (%d pages)\n", preview.isEmpty() ? "wrote" : "previewed", qPrintable(path), b.pages());
    return !preview.isEmpty() || QFileInfo(path).size() > 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is created, so Qt picks the offscreen platform and the tool runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString preview;
    // "--preview <folder>" is accepted only as the first two of exactly three arguments.
    if (args.size() == 3 && args.at(0) == QLatin1String("--preview")) {
        preview = QDir(args.at(1)).absolutePath();
        args = args.mid(2);
    }
    // Exit code 2 for wrong usage, 1 when any file fails, 0 on success.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: make_assets [--preview <folder>] <output root>\n"
                             "  writes resources/images/*.png and demo/manuals/*.pdf under the root;\n"
                             "  with --preview the manual pages go to the folder as PNG pictures instead\n");
        return 2;
    }
    // After the application exists, since the font database needs it; before any drawing, so every
    // font picks up the chosen family.
    registerFonts();
    const QString root = QDir(args.at(0)).absolutePath();
    const QString images = root + QStringLiteral("/resources/images/");

    // ok is combined with &=, so every asset is still attempted after an earlier one fails.
    bool ok = true;
    // Built once and reused for the PDF covers and the launcher figure.
    const QImage backdrop = makeBackdrop();
    ok &= savePng(backdrop, images + QStringLiteral("backdrop.png"));
    ok &= savePng(iconStart(), images + QStringLiteral("panel1.png"));
    ok &= savePng(iconGuide(), images + QStringLiteral("panel2.png"));
    ok &= savePng(iconPdf(), images + QStringLiteral("panel3.png"));
    ok &= savePng(iconDownload(), images + QStringLiteral("panel4.png"));
    ok &= savePng(iconGlobe(), images + QStringLiteral("panel5.png"));
    ok &= savePng(iconArrow(false), images + QStringLiteral("arrow_left.png"));
    ok &= savePng(iconArrow(true), images + QStringLiteral("arrow_right.png"));
    ok &= savePng(iconApp(), images + QStringLiteral("quilo.png"));

    ok &= writeGuide(root + QStringLiteral("/demo/manuals/quiloguide.pdf"), backdrop, preview);
    ok &= writeManual(root + QStringLiteral("/demo/manuals/quilo.pdf"), backdrop, preview);
    return ok ? 0 : 1;
}

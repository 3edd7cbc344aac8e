// Drawing helpers shared by the parts of make_assets, and the pictures each
// part draws: the backdrop, the icons and the two sample PDF manuals.
#pragma once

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

namespace assets {

// The palette of the artwork.
inline const QColor kGold(255, 204, 51);
inline const QColor kNavy(22, 33, 63);
inline const QColor kInk(11, 16, 34);

// The sans-serif face the pictures use: Tahoma when present, else DejaVu Sans.
extern QString gSans;
void registerFonts();
QFont sansFont(qreal pixels, bool bold = false);

// A small deterministic generator (the same pictures on every machine).
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1u) {}
    double next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ & 0xFFFFFFu) / double(0x1000000);
    }
    double range(double a, double b) { return a + (b - a) * next(); }

private:
    uint32_t s_;
};

// The scale the pictures are drawn at: 1 for the committed pictures, 2 for
// the @2x ones of scaled screens. Drawing code works in the pictures' own
// (1x) coordinates throughout: the layers carry the scale as their
// device-pixel ratio, and blur radii grow with it.
extern qreal gScale;

// Blurs with a radius in the picture's own pixels (device pixels at gScale).
void blurImage(QImage &img, int radius);
// A transparent layer of w x h picture pixels, at gScale.
QImage blankLayer(int w, int h);
void radialGlow(QPainter &p, QPointF c, qreal r, QColor col);
bool savePng(const QImage &img, const QString &path);
void drawBall(QPainter &p, QPointF c, qreal r, QColor base, int number);

// backdrop.cpp
QImage makeBackdrop();

// icons.cpp
QImage iconStart();
QImage iconGuide();
QImage iconPdf();
QImage iconDownload();
QImage iconGlobe();
QImage iconArrow(bool right);
QImage iconApp();

// manuals.cpp
bool writeGuide(const QString &path, const QImage &backdrop, const QString &preview);
bool writeManual(const QString &path, const QImage &backdrop, const QString &preview);

}  // namespace assets

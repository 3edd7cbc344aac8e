// Decoding the pictures of a message within its budget.
#include "messages/PictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>

namespace quilo {

namespace {

// Pictures are drawn at most this many pixels wide or high.
constexpr int kMaxPicturePixels = 4096;
// A picture of no known size is framed an inch square.
constexpr int kUnknownPicturePixels = 96;

// Pixels of a length in twips at 96 dots per inch.
int TwipsToPixels(int twips) { return (twips + 7) / 15; }

// The size a picture is shown at: its goal size scaled, else its own.
QSize ShownSize(const RtfPicture& pic, QSize own) {
    int w = pic.goalWidthTwips > 0 ? TwipsToPixels(pic.goalWidthTwips) : own.width();
    int h = pic.goalHeightTwips > 0 ? TwipsToPixels(pic.goalHeightTwips) : own.height();
    w = std::clamp(int(std::min<long long>(1LL * w * pic.scaleX / 100, kMaxPicturePixels)), 1,
                   kMaxPicturePixels);
    h = std::clamp(int(std::min<long long>(1LL * h * pic.scaleY / 100, kMaxPicturePixels)), 1,
                   kMaxPicturePixels);
    return QSize(w, h);
}

}  // namespace

long long PictureDecodeCharge(RtfPictureKind kind, QSize own, QSize target) {
    const long long whole = 1LL * own.width() * own.height();
    if (kind != RtfPictureKind::Jpeg) return whole;
    const long long eighth = ((own.width() + 7LL) / 8) * ((own.height() + 7LL) / 8);
    return std::min(whole, std::max(4LL * target.width() * target.height(), eighth));
}

PictureDecoder::Result PictureDecoder::Decode(const RtfPicture& pic, qreal pixelRatio) {
    Result r;
    if (pic.kind == RtfPictureKind::Placeholder || pic.data.empty()) {
        r.shown = ShownSize(pic, QSize(kUnknownPicturePixels, kUnknownPicturePixels));
        return r;
    }
    QByteArray bytes = QByteArray::fromRawData(pic.data.data(), qsizetype(pic.data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool jpeg = pic.kind == RtfPictureKind::Jpeg;
    QImageReader reader(&buffer, jpeg ? "jpeg" : "png");
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty()) {
        r.shown = ShownSize(pic, QSize(kUnknownPicturePixels, kUnknownPicturePixels));
        return r;
    }
    r.shown = ShownSize(pic, own);
    // Never larger than the picture itself.
    const QSize target(std::min(own.width(), std::max(1, int(r.shown.width() * pixelRatio))),
                       std::min(own.height(), std::max(1, int(r.shown.height() * pixelRatio))));
    const long long source = 1LL * own.width() * own.height();
    const long long charge = PictureDecodeCharge(pic.kind, own, target);
    if (source > sourcePixels_ - sourceUsed_ || charge > pixels_ - used_) return r;
    // The JPEG decoder shrinks while it decodes; a PNG is decoded whole and
    // then scaled here.
    if (jpeg && target != own) reader.setScaledSize(target);
    QImage image = reader.read();
    // A picture that fails part way has cost the decoder as much.
    used_ += charge;
    sourceUsed_ += source;
    r.charged = charge;
    if (image.isNull()) return r;
    r.decoded = image.size();
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    r.image = std::move(image);
    return r;
}

}  // namespace quilo

// The pictures of one message decoded within the message's budget: a
// picture is decoded at the size it is shown (times the screen's pixel
// ratio), and charged what its decoder really holds in memory on the way.
// A PNG decodes whole before it is scaled: it is charged its whole size. A
// JPEG decodes at a fraction of its size no smaller than the target, and
// that fraction is at least an eighth each way: it is charged
// max(4 x target, ceil(w/8) x ceil(h/8)) pixels, never more than its whole
// size. The pictures together may be charged kMessagePicturePixels, and
// their own (source) sizes may add up to kMessagePictureSourcePixels, as
// the decoder reads every source pixel however small it makes the picture.
// A picture beyond either is not decoded: the viewer frames it.
#pragma once

#include <QImage>
#include <QSize>

#include "messages/RtfReader.h"

namespace quilo {

// The pixels all pictures of one message may decode to (4 bytes each).
inline constexpr long long kMessagePicturePixels = 40LL * 1000 * 1000;
// The pixels of the pictures' own sizes one message may decode from.
inline constexpr long long kMessagePictureSourcePixels = 256LL * 1000 * 1000;

// A picture's own size, as its header says, and the size it is decoded to:
// the pixels it is charged (see above).
long long PictureDecodeCharge(RtfPictureKind kind, QSize own, QSize target);

class PictureDecoder {
public:
    explicit PictureDecoder(long long pixels = kMessagePicturePixels,
                            long long sourcePixels = kMessagePictureSourcePixels)
        : pixels_(pixels), sourcePixels_(sourcePixels) {}

    struct Result {
        QImage image;      // at the target size; null when it must be framed
        QSize shown;       // the size it is shown at, framed or not
        QSize decoded;     // the size the image decoder gave, before scaling; empty when not decoded
        long long charged = 0;
    };
    Result Decode(const RtfPicture& pic, qreal pixelRatio);

    long long Used() const { return used_; }
    long long SourceUsed() const { return sourceUsed_; }

private:
    long long pixels_;
    long long sourcePixels_;
    long long used_ = 0;
    long long sourceUsed_ = 0;
};

}  // namespace quilo

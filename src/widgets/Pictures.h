// The compiled-in pictures, with the large ones of the first window decoded
// ahead on another thread.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace quilo {

// Starts decoding a compiled-in PNG picture (":/images/...") on another
// thread, so that a later Picture() of the same path finds it decoded. Safe
// before the application object exists: the decoding uses libpng alone, on
// bytes taken from the resources on the calling thread. Anything else (not
// a resource, stored compressed, no thread to be had) is left for Picture()
// to load as usual.
void PreloadPicture(const QString& path);

// The same for several small pictures, decoded one after the other on one
// other thread (in the order given), so that a window's icons cost it
// neither Qt's image reader (which looks through every image format plugin
// the first time it reads) nor a thread each.
void PreloadPictures(const QStringList& paths);

// The picture at the path: the preloaded one (waiting for its decoding to
// end; a preload is taken once), or else loaded here. GUI thread only.
QPixmap Picture(const QString& path);

// The picture at the path for a screen of the device-pixel ratio: above 1,
// the picture of twice the pixels ("<name>@2x.png" beside it), carrying
// ratio 2 so that it takes the 1x picture's place at its size; at 1, or
// without such a picture, Picture(path). GUI thread only.
QPixmap ScaledPicture(const QString& path, qreal ratio);

// Whether a preload of the path waits to be taken by Picture().
bool PicturePreloaded(const QString& path);

}  // namespace quilo

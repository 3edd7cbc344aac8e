// Compiled-in pictures, decoded ahead where asked.
#include "widgets/Pictures.h"

#include <png.h>

#include <QImage>
#include <QResource>
#include <QSysInfo>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "widgets/Widgets.h"

namespace quilo {

namespace {

// Pixels as QImage lays out 32-bit ARGB on this machine: B, G, R, A bytes.
struct Decoded {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    bool alpha = false;
};

Decoded DecodePng(const unsigned char* data, std::size_t size) {
    Decoded out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return out;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;  // opaque pictures get alpha 255
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.pixels = std::move(pixels);
    out.width = int(image.width);
    out.height = int(image.height);
    out.alpha = alpha;
    return out;
}

std::mutex g_mutex;
std::map<QString, std::future<Decoded>> g_preloads;
// Preloads no longer wanted: kept until the program ends, so that dropping
// one never waits for its decoding to finish.
std::vector<std::future<Decoded>> g_unwanted;
// The threads that decode several pictures, likewise kept until the end.
std::vector<std::future<void>> g_batches;

// A compiled-in picture's bytes, when it can be decoded ahead: a PNG stored
// as it is. Read on the calling thread: the resource tree is not touched
// from the other.
bool ResourceBytes(const QString& path, const unsigned char** data, std::size_t* size) {
    QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) return false;
    *data = resource.data();
    *size = std::size_t(resource.size());
    return *data != nullptr;
}

}  // namespace

void PreloadPicture(const QString& path) {
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return;
    EnsureResources();
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!ResourceBytes(path, &data, &size)) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_preloads.count(path) != 0) return;
    try {
        // Compiled-in data stays where it is for the life of the program.
        g_preloads.emplace(path, std::async(std::launch::async, [data, size] { return DecodePng(data, size); }));
    } catch (const std::system_error&) {
        // No thread: Picture() loads it when it is needed.
    }
}

void PreloadPictures(const QStringList& paths) {
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return;
    EnsureResources();
    struct Job {
        QString path;
        const unsigned char* data;
        std::size_t size;
        std::promise<Decoded> decoded;
    };
    auto jobs = std::make_shared<std::vector<Job>>();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const QString& path : paths) {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        if (g_preloads.count(path) != 0 || !ResourceBytes(path, &data, &size)) continue;
        jobs->push_back(Job{path, data, size, {}});
    }
    if (jobs->empty()) return;
    std::vector<std::future<Decoded>> futures;
    for (Job& job : *jobs) futures.push_back(job.decoded.get_future());
    try {
        g_batches.push_back(std::async(std::launch::async, [jobs] {
            for (Job& job : *jobs) {
                Decoded decoded;
                try {
                    decoded = DecodePng(job.data, job.size);
                } catch (const std::bad_alloc&) {
                    // Left empty: Picture() loads it as usual.
                }
                job.decoded.set_value(std::move(decoded));
            }
        }));
    } catch (const std::system_error&) {
        return;  // no thread: Picture() loads them when they are needed
    }
    for (std::size_t i = 0; i < futures.size(); ++i) g_preloads.emplace((*jobs)[i].path, std::move(futures[i]));
}

QPixmap ScaledPicture(const QString& path, qreal ratio) {
    EnsureResources();
    if (ratio > 1.0 && path.endsWith(QStringLiteral(".png"))) {
        QString doubled = path;
        doubled.insert(doubled.size() - 4, QStringLiteral("@2x"));
        QPixmap picture = Picture(doubled);
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(2.0);
            // A 1x picture decoded ahead is not wanted any more.
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = g_preloads.find(path);
            if (it != g_preloads.end()) {
                g_unwanted.push_back(std::move(it->second));
                g_preloads.erase(it);
            }
            return picture;
        }
    }
    return Picture(path);
}

QPixmap Picture(const QString& path) {
    EnsureResources();
    std::future<Decoded> pending;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_preloads.find(path);
        if (it != g_preloads.end()) {
            pending = std::move(it->second);
            g_preloads.erase(it);
        }
    }
    if (pending.valid()) {
        auto decoded = std::make_unique<Decoded>(pending.get());
        if (decoded->width > 0 && decoded->height > 0) {
            // The image borrows the pixels; its clean-up frees them.
            Decoded* owned = decoded.release();
            QImage image(owned->pixels.data(), owned->width, owned->height, qsizetype(owned->width) * 4,
                         owned->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                         [](void* p) { delete static_cast<Decoded*>(p); }, owned);
            return QPixmap::fromImage(std::move(image));
        }
    }
    return QPixmap(path);
}

bool PicturePreloaded(const QString& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_preloads.count(path) != 0;
}

}  // namespace quilo

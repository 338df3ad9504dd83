#include "certificate/CertificatePicture.h"

#include <algorithm>
#include <vector>

#include "pictures/Pictures.h"

namespace {
// Whether a decodable picture can be used is settled by decoding it whole; at this size the
// decoders do it without ever holding the picture at its own size (a JPEG's inverse DCT at 1/8,
// a PNG's rows reduced as they come).
const QSize CheckBound(1, 1);

// A certificate draws a picture at two sizes at most (the preview, a page); with the check's
// decode that makes three.
constexpr std::size_t KeptDecodes = 3;

// Transparent parts flattened onto white, in place, so that nothing drawn before shows through.
// A picture without any (every JPEG, most PNGs) is only relabelled: no copy, no second buffer.
QImage Flattened(QImage picture) {
    if (picture.isNull() || !picture.hasAlphaChannel()) return picture;
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < picture.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int column = 0; column < picture.width(); ++column) {
            const QRgb pixel = line[column];
            const int alpha = qAlpha(pixel);
            if (alpha == 255) continue;
            const auto over = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
            line[column] = qRgb(over(qRed(pixel)), over(qGreen(pixel)), over(qBlue(pixel)));
        }
    }
    picture.reinterpretAsFormat(QImage::Format_RGB32);
    return picture;
}
}  // namespace

// What was made of the bytes so far: the last few decodes, and the last scaled image of each
// kind. A certificate draws each picture at one or two sizes (the preview, a page), so that every
// redraw and every page after the first take them as they are.
struct CertificatePicture::Cache {
    struct Decode {
        QSize bound;
        QImage picture;
        QString problem;
    };
    std::vector<Decode> decodes;  // the most recent last
    QSize opaqueBound, opaquePixels;
    QImage opaque;
    QSize keyedBound, keyedPixels;
    QImage keyed;

    const Decode* Find(QSize bound) const {
        const auto found =
            std::find_if(decodes.begin(), decodes.end(), [bound](const Decode& d) { return d.bound == bound; });
        return found == decodes.end() ? nullptr : &*found;
    }
};

CertificatePicture::CertificatePicture(const QByteArray& bytes) : bytes_(bytes), cache_(std::make_shared<Cache>()) {}

QImage CertificatePicture::Decoded(QSize atMost) const {
    if (bytes_.isEmpty() || !cache_) return {};
    Cache& cache = *cache_;
    if (const Cache::Decode* kept = cache.Find(atMost)) return kept->picture;
    PictureLoad load = LoadPictureFor(bytes_, atMost);
    if (cache.decodes.size() >= KeptDecodes) cache.decodes.erase(cache.decodes.begin());
    cache.decodes.push_back({atMost, Flattened(std::move(load.picture)), load.reason});
    return cache.decodes.back().picture;
}

QString CertificatePicture::Problem() const {
    if (bytes_.isEmpty() || !cache_) return QStringLiteral("图片文件是空的");
    // A decode at any size has read the whole file: its verdict is the picture's.
    if (cache_->decodes.empty()) Decoded(CheckBound);
    return cache_->decodes.back().problem;
}

QImage CertificatePicture::Opaque(QSize atMost, QSize pixels) const {
    if (bytes_.isEmpty() || !cache_ || pixels.isEmpty()) return {};
    Cache& cache = *cache_;
    if (!cache.opaque.isNull() && cache.opaqueBound == atMost && cache.opaquePixels == pixels) return cache.opaque;
    const QImage decoded = Decoded(atMost);
    if (decoded.isNull()) return {};
    cache.opaque = decoded.size() == pixels ? decoded.convertToFormat(QImage::Format_RGB32)
                                            : decoded.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                  .convertToFormat(QImage::Format_RGB32);
    cache.opaqueBound = atMost;
    cache.opaquePixels = pixels;
    return cache.opaque;
}

QImage CertificatePicture::WhiteLeftOut(QSize atMost, QSize pixels) const {
    if (bytes_.isEmpty() || !cache_ || pixels.isEmpty()) return {};
    Cache& cache = *cache_;
    if (!cache.keyed.isNull() && cache.keyedBound == atMost && cache.keyedPixels == pixels) return cache.keyed;
    const QImage decoded = Decoded(atMost);
    if (decoded.isNull()) return {};
    QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    if (image.size() != pixels) image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < image.width(); ++column)
            if ((line[column] & 0xFFFFFF) == 0xFFFFFF) line[column] = 0;
    }
    cache.keyed = std::move(image);
    cache.keyedBound = atMost;
    cache.keyedPixels = pixels;
    return cache.keyed;
}

#include "certificate/CertificatePicture.h"

#include <QPainter>

#include "pictures/Pictures.h"

// What was made of the bytes so far: the last decode and the last scaled image of each kind. A
// certificate draws each picture at one or two sizes (the preview, a page), so one of each is
// enough to make every redraw and every page after the first take them as they are.
struct CertificatePicture::Cache {
    QSize decodedBound;
    bool decodedValid = false;
    QImage decoded;
    QString problem;
    QSize opaquePixels;
    QImage opaque;
    QSize keyedPixels;
    QImage keyed;
};

CertificatePicture::CertificatePicture(const QByteArray& bytes)
    : bytes_(bytes), cache_(std::make_shared<Cache>()) {}

QImage CertificatePicture::Decoded(QSize atMost) const {
    if (bytes_.isEmpty() || !cache_) return {};
    Cache& cache = *cache_;
    if (cache.decodedValid && cache.decodedBound == atMost) return cache.decoded;
    PictureLoad load = LoadPictureFor(bytes_, atMost);
    QImage picture = std::move(load.picture);
    cache.problem = load.reason;
    // Transparent parts are flattened onto white, so nothing drawn before shows through.
    if (!picture.isNull() && picture.hasAlphaChannel()) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = std::move(flat);
    }
    cache.decodedBound = atMost;
    cache.decodedValid = true;
    cache.decoded = std::move(picture);
    cache.opaque = QImage();
    cache.keyed = QImage();
    return cache.decoded;
}

QString CertificatePicture::Problem(QSize atMost) const {
    if (bytes_.isEmpty() || !cache_) return QStringLiteral("图片文件是空的");
    Decoded(atMost);
    return cache_->problem;
}

QImage CertificatePicture::Opaque(QSize atMost, QSize pixels) const {
    const QImage decoded = Decoded(atMost);
    if (decoded.isNull() || pixels.isEmpty()) return {};
    Cache& cache = *cache_;
    if (!cache.opaque.isNull() && cache.opaquePixels == pixels) return cache.opaque;
    cache.opaque = decoded.size() == pixels
                       ? decoded.convertToFormat(QImage::Format_RGB32)
                       : decoded.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    cache.opaquePixels = pixels;
    return cache.opaque;
}

QImage CertificatePicture::WhiteLeftOut(QSize atMost, QSize pixels) const {
    const QImage decoded = Decoded(atMost);
    if (decoded.isNull() || pixels.isEmpty()) return {};
    Cache& cache = *cache_;
    if (!cache.keyed.isNull() && cache.keyedPixels == pixels) return cache.keyed;
    QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    if (image.size() != pixels) image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < image.width(); ++column)
            if ((line[column] & 0xFFFFFF) == 0xFFFFFF) line[column] = 0;
    }
    cache.keyed = std::move(image);
    cache.keyedPixels = pixels;
    return cache.keyed;
}

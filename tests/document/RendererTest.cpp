// The renderer draws a document on any painter without a window anywhere in the process.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "certificate/CertificateDocument.h"
#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"

namespace {
QByteArray RedDiscPng(int size) {
    QImage seal(size, size, QImage::Format_RGB32);
    seal.fill(Qt::white);
    QPainter painter(&seal);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    seal.save(&buffer, "PNG");
    return bytes;
}

bool IsRed(QRgb c) {
    return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}
bool IsDark(QRgb c) {
    return qGray(c) < 90;
}

QRect BoundsOf(const QImage& image, QRect within, bool (*test)(QRgb)) {
    QRect bounds;
    within = within.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (test(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The document drawn at `scale` device pixels per canvas pixel on a white image.
QImage Render(const CertificateDocument& document, int scale) {
    QImage image(CertificateCanvasWidth * scale, CertificateCanvasHeight * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    CertificateRenderer renderer;
    renderer.PaintPage(painter, PlanOf(document));
    painter.end();
    return image;
}
}  // namespace

TEST(Renderer, DrawsADocumentWithoutAnyWindow) {
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QApplication"));

    CertificateDocument document = DefaultCertificateDocument();
    document.SealImage = RedDiscPng(200);
    const CertificateLayout layout = LayOutCertificate(document);
    ASSERT_EQ(layout.Result, (LayoutResult{54, 143, 334, 227}));

    for (const int scale : {1, 2, 3}) {
        const QImage image = Render(document, scale);
        // The seal fills its 120-pixel square at the layout's place, at every resolution.
        const QRect seal = BoundsOf(image, image.rect(), IsRed);
        EXPECT_NEAR(seal.left(), 334 * scale, scale) << scale;
        EXPECT_NEAR(seal.top(), 227 * scale, scale) << scale;
        EXPECT_NEAR(seal.width(), 120 * scale, 2 * scale) << scale;
        // The salutation starts at the text origin: its glyphs within a type size of (54, 143).
        const QRect salutation = BoundsOf(image, QRect(0, 130 * scale, 300 * scale, 35 * scale), IsDark);
        ASSERT_FALSE(salutation.isEmpty()) << scale;
        EXPECT_NEAR(salutation.left(), 54 * scale, 4 * scale) << scale;
        EXPECT_GE(salutation.top(), 143 * scale) << scale;
        EXPECT_LT(salutation.top(), (143 + 24) * scale) << scale;
        // The signature lies over the seal: dark glyph pixels inside the red disc.
        const QRect overSeal = BoundsOf(image, seal.adjusted(scale * 10, 0, -scale * 10, 0), IsDark);
        EXPECT_FALSE(overSeal.isEmpty()) << scale;
    }
}

TEST(Renderer, SizesThatDrawNothing) {
    CertificateDocument document = DefaultCertificateDocument();
    document.SealImage = RedDiscPng(100);
    document.Settings.TypeSize = 0;
    document.SealDiameter = 0;
    const QImage image = Render(document, 1);
    EXPECT_TRUE(BoundsOf(image, image.rect(), IsDark).isEmpty());
    EXPECT_TRUE(BoundsOf(image, image.rect(), IsRed).isEmpty());

    // Bytes that are not a picture leave the seal out; the texts are drawn all the same.
    document = DefaultCertificateDocument();
    document.SealImage = QByteArrayLiteral("not a picture");
    const QImage withoutSeal = Render(document, 1);
    EXPECT_TRUE(BoundsOf(withoutSeal, withoutSeal.rect(), IsRed).isEmpty());
    EXPECT_FALSE(BoundsOf(withoutSeal, withoutSeal.rect(), IsDark).isEmpty());
}

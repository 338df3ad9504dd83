// Files written by ImageMagick (the fuzzer's starting inputs): gradients from red at the top to blue at the
// bottom (gray ones from white to black, alpha ones from opaque red to transparent).
#include <QFile>

#include "PictureChecks.h"
#include "pictures/Pictures.h"

TEST(LoadPicture, ReadsFilesImageMagickWrote) {
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    const struct {
        const char* name;
        QSize size;
        QRgb top, bottom;
        int tolerance;
    } cases[] = {
        {"baseline.jpg", {16, 12}, red, blue, 40},
        {"progressive.jpg", {16, 12}, red, blue, 40},
        {"gray.jpg", {16, 12}, white, black, 12},
        {"cmyk.jpg", {16, 12}, red, blue, 40},
        {"palette.png", {9, 7}, red, blue, 40},
        {"interlaced-alpha.png", {9, 7}, red, qRgba(255, 0, 0, 0), 40},
        {"gray16.png", {9, 7}, white, black, 2},
        {"palette4.bmp", {9, 7}, red, blue, 40},
        {"rgb24.bmp", {9, 7}, red, blue, 2},
        {"argb32.bmp", {9, 7}, red, qRgba(255, 0, 0, 0), 2},
        {"rle8.bmp", {9, 7}, red, blue, 40},
        {"rgb565.bmp", {9, 7}, red, blue, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(QStringLiteral(TESSALY_SOURCE_DIR "/fuzz/inputs/pictures/") + QString::fromUtf8(c.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QImage picture = LoadPicture(file.readAll());
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        const QRgb top = picture.pixel(c.size.width() / 2, 0);
        const QRgb bottom = picture.pixel(c.size.width() / 2, c.size.height() - 1);
        EXPECT_TRUE(Near(top, c.top, c.tolerance)) << Describe(top);
        // A fully transparent pixel's colour does not matter.
        if (qAlpha(c.bottom) == 0)
            EXPECT_LE(qAlpha(bottom), c.tolerance) << Describe(bottom);
        else
            EXPECT_TRUE(Near(bottom, c.bottom, c.tolerance)) << Describe(bottom);
    }
}

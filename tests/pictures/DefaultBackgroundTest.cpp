/*
 * Checks the built-in default background. Its bytes must form a baseline three-component JPEG with
 * an EXIF block first, and decode to a 1024 x 697 opaque picture with a red border and a pale
 * middle. The JPEG stored in the run directory must hold the same bytes, and the PNG stored beside
 * it must decode.
 */
#include <QFile>

#include "PictureChecks.h"
#include "certificate/DefaultBackground.h"
#include "pictures/Pictures.h"

TEST(DefaultBackground, IsABaselineJpegOfTheCertificateSize) {
    const QByteArray bytes = DefaultBackground();
    ASSERT_GT(bytes.size(), 1000);
    // A baseline frame (SOF0) with three components, and the EXIF block right after the start.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xD8\xFF\xE1", 4)));
    // Bytes 4 and 5 are the APP1 length, so the block's identifier starts at offset 6.
    EXPECT_EQ(bytes.mid(6, 6), QByteArray("Exif\0\0", 6));
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // Past the marker, length, precision, height and width comes the component count, at offset 9.
    EXPECT_EQ(bytes.at(frame + 9), 3);
    // There must be no progressive frame marker anywhere in the data.
    EXPECT_EQ(bytes.indexOf(QByteArray("\xFF\xC2", 2)), -1);

    const QImage picture = LoadPicture(bytes);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1024, 697));
    EXPECT_TRUE(IsOpaqueArgb32(picture));
    // Red at the border, a pale field in the middle.
    const QRgb border = picture.pixel(4, 348), field = picture.pixel(512, 400);
    EXPECT_GT(qRed(border), 100);
    EXPECT_LT(qGreen(border), 60);
    EXPECT_GT(qGray(field), 225);
}

TEST(DefaultBackground, TheRunDirectoryHoldsTheSamplePictures) {
    QFile sample(QStringLiteral(TESSALY_RUN_DIR "/证书样图/荣誉证书.jpg"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // The stored file must match the built-in bytes exactly, not just decode alike.
    EXPECT_EQ(sample.readAll(), DefaultBackground());
    QFile seal(QStringLiteral(TESSALY_RUN_DIR "/电子印章/示例印章.png"));
    ASSERT_TRUE(seal.open(QIODevice::ReadOnly));
    const QImage picture = LoadPicture(seal.readAll());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
}

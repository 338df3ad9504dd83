#include <QBuffer>
#include <QPainter>

#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/Pictures.h"

namespace {
// Six flat 16 x 16 patches, aligned with the encoder's blocks so that each patch centre decodes
// to its colour within rounding.
const QRgb Patches[6] = {qRgb(200, 30, 40), qRgb(40, 160, 60), qRgb(30, 60, 200),
                         qRgb(212, 175, 55), qRgb(255, 255, 255), qRgb(20, 20, 20)};

QImage PatchPicture() {
    QImage picture(48, 32, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int i = 0; i < 6; ++i) painter.fillRect((i % 3) * 16, (i / 3) * 16, 16, 16, QColor(Patches[i]));
    return picture;
}

QRgb PatchCentre(const QImage& picture, int i) { return picture.pixel((i % 3) * 16 + 8, (i / 3) * 16 + 8); }
}  // namespace

TEST(DecodeJpeg, EveryKindDecodesToItsColours) {
    const struct {
        const char* name;
        Fixture::JpegKind kind;
        bool gray;
    } cases[] = {
        {"baseline", Fixture::JpegKind::Baseline, false},
        {"progressive", Fixture::JpegKind::Progressive, false},
        {"arithmetic", Fixture::JpegKind::Arithmetic, false},
        {"restart intervals", Fixture::JpegKind::RestartIntervals, false},
        {"grayscale", Fixture::JpegKind::Gray, true},
        {"Adobe CMYK", Fixture::JpegKind::InvertedCmyk, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = LoadPicture(Fixture::Jpeg(PatchPicture(), c.kind));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(48, 32));
        EXPECT_TRUE(IsOpaqueArgb32(picture));
        for (int i = 0; i < 6; ++i) {
            const QRgb expected = c.gray ? qRgb(qGray(Patches[i]), qGray(Patches[i]), qGray(Patches[i])) : Patches[i];
            EXPECT_TRUE(Near(PatchCentre(picture, i), expected, 6))
                << "patch " << i << ": " << Describe(PatchCentre(picture, i)) << " expected " << Describe(expected);
        }
    }
}

TEST(DecodeJpeg, ReadsWhatAnotherEncoderWrites) {
    // Qt's writer: 4:2:0 chroma, JFIF header, an odd size that leaves partial blocks.
    QImage source = PatchPicture().copy(0, 0, 45, 29);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "JPG", 95));
    const QImage picture = LoadPicture(bytes);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(45, 29));
    EXPECT_TRUE(IsOpaqueArgb32(picture));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(Near(PatchCentre(picture, i), Patches[i], 10)) << "patch " << i;
}

TEST(DecodeJpeg, TrailingBytesAfterTheLastScanDoNotMatter) {
    QByteArray bytes = Fixture::Jpeg(PatchPicture(), Fixture::JpegKind::Baseline);
    const QImage reference = LoadPicture(bytes);
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(LoadPicture(bytes + QByteArray(100, 'z')), reference);
    bytes.chop(2);  // the end marker
    EXPECT_EQ(LoadPicture(bytes), reference);
}

#include <QBuffer>
#include <QPainter>

#include "AllocationProbe.h"
#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/Pictures.h"

#include <cstddef>
#include <cstring>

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


// At 1/8 scale a progressive picture is decoded keeping only what that scale uses: the pixels
// must be exactly libjpeg's own with every coefficient kept, however the file orders, refines or
// codes its scans (the same coefficients as one baseline scan give the same pixels too, where no
// smoothing of unfinished coefficients comes in), and without a whole buffer of luma blocks.
TEST(DecodeJpeg, ProgressiveAtAnEighthIsExactlyLibjpegsOwnPicture) {
    constexpr int Width = 648, Height = 488;  // 81 x 61 blocks: partial 16 x 16 colour units
    // Detail in every block (so that the refinement scans have nonzero coefficients to follow),
    // over colour gradients.
    QImage busy(Width, Height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>(noise >> 24) % 64;
            busy.setPixel(x, y, qRgb((x * 255 / Width + n) % 256, (y * 255 / Height + 2 * n) % 256, (x + y + 3 * n) % 256));
        }
    const struct {
        const char* name;
        QByteArray source;
        bool cmyk;
    } sources[] = {
        {"colour 4:2:0", Fixture::JpegFromRows(Width, Height,
                                               [&](int y, QRgb* row) {
                                                   std::memcpy(row, busy.constScanLine(y), Width * sizeof(QRgb));
                                               },
                                               90),
         false},
        {"grayscale", Fixture::Jpeg(busy, Fixture::JpegKind::Gray, 90), false},
        {"Adobe CMYK", Fixture::Jpeg(busy, Fixture::JpegKind::InvertedCmyk, 90), true},
    };
    const QSize eighth(Width / 8, Height / 8);
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        const PictureLoad baseline = LoadPictureFor(Fixture::JpegRewritten(s.source, Fixture::JpegLayout::Baseline), eighth);
        ASSERT_FALSE(baseline.picture.isNull()) << baseline.reason.toStdString();
        ASSERT_EQ(baseline.picture.size(), eighth);
        for (const auto& [layoutName, layout] : {std::pair{"progressive", Fixture::JpegLayout::Progressive},
                                                 std::pair{"coarse progressive", Fixture::JpegLayout::ProgressiveCoarse},
                                                 std::pair{"arithmetic progressive", Fixture::JpegLayout::ProgressiveArithmetic}}) {
            SCOPED_TRACE(layoutName);
            const QByteArray progressive = Fixture::JpegRewritten(s.source, layout);
            AllocationProbe::Reset();
            const PictureLoad load = LoadPictureFor(progressive, eighth);
            const size_t largest = AllocationProbe::Largest();
            ASSERT_FALSE(load.picture.isNull()) << load.reason.toStdString();
            // CMYK is turned into RGB by us, not by libjpeg; its components are all fully sampled
            // and nothing but DC makes its pixels, so it must match the baseline file exactly.
            if (s.cmyk)
                EXPECT_EQ(load.picture, baseline.picture);
            else
                EXPECT_EQ(load.picture, Fixture::LibjpegAtAnEighth(progressive));
            if (layout != Fixture::JpegLayout::ProgressiveCoarse) EXPECT_EQ(load.picture, baseline.picture);
            // libjpeg's own buffer for the luma would be one allocation of this; a colour
            // component is a quarter of it.
            const size_t lumaBuffer = static_cast<size_t>(eighth.width()) * eighth.height() * 64 * sizeof(short);
            if (AllocationProbe::Active()) EXPECT_LT(largest, lumaBuffer / 2);
        }
    }
}

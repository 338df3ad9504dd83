// A document's picture: checked without decoding it at its own size, decoded at the size each
// use draws it, transparent parts flattened onto white.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "certificate/CertificatePicture.h"

namespace {
// Writes the image into an in-memory byte array in the given format at quality 95, so each test
// hands CertificatePicture the bytes a file would hold rather than a ready QImage.
QByteArray Encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, 95);
    return bytes;
}

// A scan-sized stock picture: its left half blue, its right half yellow.
QByteArray HalvesJpeg() {
    // The halves meet at x = 1200; a tenth of this size (240 by 160) and an eighth (300 by 200)
    // keep its three-to-two shape.
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 200));
    QPainter painter(&picture);
    painter.fillRect(1200, 0, 1200, 1600, QColor(240, 220, 30));
    painter.end();
    return Encoded(picture, "JPEG");
}

// Compares red, green and blue, each within the tolerance, and ignores alpha; JPEG compression and
// scaling shift colours by a few levels, so exact equality would fail.
bool Near(QRgb found, QColor expected, int tolerance) {
    return std::abs(qRed(found) - expected.red()) <= tolerance &&
           std::abs(qGreen(found) - expected.green()) <= tolerance &&
           std::abs(qBlue(found) - expected.blue()) <= tolerance;
}

// bytes is a plain function pointer, which the capture-free lambdas below convert to, so each case
// builds its bytes only when it runs; an empty problem means the bytes are expected to load.
struct ProblemCase {
    const char* name;
    QByteArray (*bytes)();
    const char16_t* problem;
};

// JpegCutShort keeps only the first half of a whole encoded JPEG.
const ProblemCase ProblemCases[] = {
    {"WholeJpeg", [] { return HalvesJpeg(); }, u""},
    {"JpegCutShort", [] { return HalvesJpeg().left(HalvesJpeg().size() / 2); }, u"图片已损坏"},
    {"NotAPicture", [] { return QByteArray("姓名,奖项\n王磊,三好学生\n"); }, u"不是支持的图片格式（JPG、PNG、BMP）"},
    {"Empty", [] { return QByteArray(); }, u"图片文件是空的"},
};
}  // namespace

class PictureProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(PictureProblem, IsTheWholeFilesVerdictWhateverSizeItIsDrawnAt) {
    const ProblemCase& c = GetParam();
    const QString expected = QString::fromUtf16(c.problem);
    const CertificatePicture picture(c.bytes());
    EXPECT_EQ(picture.Problem(), expected);
    // The check keeps no picture that the uses would take for theirs: each decodes at its size.
    const QImage preview = picture.Decoded(QSize(300, 200));
    const QImage page = picture.Decoded(QSize(4961, 4961));
    EXPECT_EQ(preview.isNull(), !expected.isEmpty());
    EXPECT_EQ(page.isNull(), !expected.isEmpty());
    if (expected.isEmpty()) {
        // The preview is shrunk to exactly 300 by 200, but the 4961-square request returns the
        // natural 2400 by 1600: a decode is not enlarged past the picture's own size.
        EXPECT_EQ(preview.size(), QSize(300, 200));
        EXPECT_EQ(page.size(), QSize(2400, 1600));
    }
    // Asked again after the decodes, the answer stands.
    EXPECT_EQ(picture.Problem(), expected);
}

// The generator names each test after its case, so the names must stay unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureProblem, testing::ValuesIn(ProblemCases),
                         [](const testing::TestParamInfo<ProblemCase>& info) { return info.param.name; });

TEST(CertificatePicture, PreviewSizeDecodeShowsThePictureAsTheFullOneScaledDoes) {
    const CertificatePicture picture(HalvesJpeg());
    const QImage preview = picture.Opaque(QSize(240, 160), QSize(240, 160));
    const QImage full = picture.Decoded(QSize(4961, 4961));
    ASSERT_EQ(preview.size(), QSize(240, 160));
    ASSERT_EQ(full.size(), QSize(2400, 1600));
    EXPECT_FALSE(full.hasAlphaChannel());
    // Each point times ten gives the matching full-size pixel: (100, 10) reads (1000, 100), 200
    // pixels inside the blue half; every point stays clear of the boundary at x = 120, so each
    // reads one flat colour.
    for (const QPoint at : {QPoint(30, 80), QPoint(100, 10), QPoint(150, 150), QPoint(210, 40)}) {
        const QRgb fromFull = full.pixel(at * 10);
        EXPECT_TRUE(Near(preview.pixel(at), QColor(fromFull), 6))
            << at.x() << "," << at.y() << ": " << std::hex << preview.pixel(at) << " against " << fromFull;
    }
}

TEST(CertificatePicture, TransparentPartsAreFlattenedOntoWhite) {
    // Left third opaque red, middle third red at half opacity, right third fully transparent.
    QImage picture(300, 100, QImage::Format_ARGB32);
    // Every pixel is made transparent first, because the loop paints only x below 200 and leaves
    // the right third as filled.
    picture.fill(Qt::transparent);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) picture.setPixel(x, y, qRgba(200, 0, 0, x < 100 ? 255 : 128));
    // PNG keeps the alpha channel, so the decoded picture still has transparent parts to flatten.
    const CertificatePicture certificatePicture(Encoded(picture, "PNG"));
    ASSERT_TRUE(certificatePicture.Problem().isEmpty());
    const QImage flat = certificatePicture.Decoded(QSize(300, 100));
    ASSERT_EQ(flat.size(), QSize(300, 100));
    EXPECT_FALSE(flat.hasAlphaChannel());
    // 200 * 128/255 + 255 * 127/255 = 227.4; 0 * 128/255 + 255 * 127/255 = 127.
    EXPECT_TRUE(Near(flat.pixel(50, 50), QColor(200, 0, 0), 1)) << std::hex << flat.pixel(50, 50);
    EXPECT_TRUE(Near(flat.pixel(150, 50), QColor(227, 127, 127), 1)) << std::hex << flat.pixel(150, 50);
    EXPECT_TRUE(Near(flat.pixel(250, 50), QColor(255, 255, 255), 0)) << std::hex << flat.pixel(250, 50);
}

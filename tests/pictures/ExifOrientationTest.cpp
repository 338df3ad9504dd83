// Photos carry the way the camera was held as an EXIF orientation; both entry points turn the
// picture upright by it.
#include <QPainter>

#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/Pictures.h"

namespace {
const QRgb Red = qRgb(220, 20, 30), Green = qRgb(20, 170, 50), Blue = qRgb(30, 40, 210), White = qRgb(255, 255, 255);

// 64 x 32 as stored: red, green above blue, white, each a 32 x 16 patch on the encoder's blocks.
QImage StoredPicture() {
    QImage picture(64, 32, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 32, 16, QColor(Red));
    painter.fillRect(32, 0, 32, 16, QColor(Green));
    painter.fillRect(0, 16, 32, 16, QColor(Blue));
    painter.fillRect(32, 16, 32, 16, QColor(White));
    return picture;
}

struct Tag {
    uint16_t id, type;
    uint32_t count, value;
};

// An APP1 "Exif" block: a TIFF header in the given byte order and one directory of `tags`.
QByteArray ExifBlock(const std::vector<Tag>& tags, bool motorola) {
    QByteArray tiff(motorola ? "MM" : "II");
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = motorola ? 8 * (bytes - 1 - i) : 8 * i;
            tiff.append(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    put(42, 2);
    put(8, 4);
    put(static_cast<uint32_t>(tags.size()), 2);
    for (const Tag& t : tags) {
        put(t.id, 2);
        put(t.type, 2);
        put(t.count, 4);
        // A SHORT value sits in the first two bytes of the field, in the file's byte order.
        if (t.type == 3) {
            put(t.value, 2);
            put(0, 2);
        } else {
            put(t.value, 4);
        }
    }
    put(0, 4);  // no further directory
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray Orientation(int value, bool motorola = false) {
    return ExifBlock({{0x0100, 4, 1, 64}, {0x0112, 3, 1, static_cast<uint32_t>(value)}, {0x011A, 5, 1, 0}}, motorola);
}

// The JPEG with APP1 segments inserted right after its start, as a camera writes them.
QByteArray WithApp1(const QByteArray& jpeg, const std::vector<QByteArray>& blocks) {
    QByteArray segments;
    for (const QByteArray& b : blocks) {
        const int length = static_cast<int>(b.size()) + 2;
        segments += QByteArray("\xFF\xE1", 2);
        segments.append(static_cast<char>(length >> 8));
        segments.append(static_cast<char>(length & 0xFF));
        segments += b;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

struct Corners {
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};

// The colours at the centres of the four patches of an upright picture.
::testing::AssertionResult HasCorners(const QImage& p, const Corners& c) {
    const int w = p.width(), h = p.height();
    const struct {
        const char* where;
        QPoint at;
        QRgb colour;
    } checks[] = {{"top left", {w / 4, h / 4}, c.topLeft},
                  {"top right", {3 * w / 4, h / 4}, c.topRight},
                  {"bottom left", {w / 4, 3 * h / 4}, c.bottomLeft},
                  {"bottom right", {3 * w / 4, 3 * h / 4}, c.bottomRight}};
    for (const auto& check : checks)
        if (!Near(p.pixel(check.at), check.colour, 12))
            return ::testing::AssertionFailure()
                   << check.where << " is " << Describe(p.pixel(check.at)) << ", expected " << Describe(check.colour);
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST(ExifOrientation, EveryOrientationComesOutUpright) {
    // Where the stored first row and first column belong, as EXIF names them, and so where each
    // stored patch shows: red is the stored top left, green top right, blue bottom left.
    const struct {
        int orientation;
        const char* meaning;
        bool turned;  // 64 x 32 becomes 32 x 64
        Corners upright;
    } cases[] = {
        {1, "row 0 top, column 0 left", false, {Red, Green, Blue, White}},
        {2, "row 0 top, column 0 right", false, {Green, Red, White, Blue}},
        {3, "row 0 bottom, column 0 right", false, {White, Blue, Green, Red}},
        {4, "row 0 bottom, column 0 left", false, {Blue, White, Red, Green}},
        {5, "row 0 left, column 0 top", true, {Red, Blue, Green, White}},
        {6, "row 0 right, column 0 top", true, {Blue, Red, White, Green}},
        {7, "row 0 right, column 0 bottom", true, {White, Green, Blue, Red}},
        {8, "row 0 left, column 0 bottom", true, {Green, White, Red, Blue}},
    };
    const QByteArray plain = Fixture::Jpeg(StoredPicture(), Fixture::JpegKind::Baseline);
    for (const auto& c : cases) {
        for (const bool motorola : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 (%2), %3").arg(c.orientation).arg(QString::fromLatin1(c.meaning))
                             .arg(motorola ? QStringLiteral("Motorola order") : QStringLiteral("Intel order"))
                             .toStdString());
            const QByteArray bytes = WithApp1(plain, {Orientation(c.orientation, motorola)});
            const QImage full = LoadPicture(bytes);
            ASSERT_EQ(full.size(), c.turned ? QSize(32, 64) : QSize(64, 32));
            EXPECT_TRUE(IsOpaqueArgb32(full));
            EXPECT_TRUE(HasCorners(full, c.upright));

            // The bounds are those of the upright picture: 40 x 20 holds a turned one as 10 x 20.
            const PictureLoad reduced = LoadPictureFor(bytes, QSize(40, 20));
            ASSERT_FALSE(reduced.picture.isNull()) << reduced.reason.toStdString();
            EXPECT_EQ(reduced.picture.size(), c.turned ? QSize(10, 20) : QSize(40, 20));
            EXPECT_TRUE(HasCorners(reduced.picture, c.upright));
        }
    }
}

TEST(ExifOrientation, BlocksThatSayNothingUsableLeaveThePictureAsStored) {
    const QByteArray plain = Fixture::Jpeg(StoredPicture(), Fixture::JpegKind::Baseline);
    const QByteArray turned = Orientation(6);
    const struct {
        const char* name;
        QByteArray bytes;
        Corners expected;
    } cases[] = {
        {"no EXIF block", plain, {Red, Green, Blue, White}},
        {"EXIF without an orientation", WithApp1(plain, {ExifBlock({{0x0100, 4, 1, 64}}, false)}), {Red, Green, Blue, White}},
        {"orientation 0", WithApp1(plain, {Orientation(0)}), {Red, Green, Blue, White}},
        {"orientation 9", WithApp1(plain, {Orientation(9)}), {Red, Green, Blue, White}},
        {"orientation as a LONG", WithApp1(plain, {ExifBlock({{0x0112, 4, 1, 6}}, false)}), {Red, Green, Blue, White}},
        {"directory past the end of the block", WithApp1(plain, {[&] {
             QByteArray b = turned;
             b[6 + 4] = '\x70';  // the first directory's offset (Intel order)
             return b;
         }()}), {Red, Green, Blue, White}},
        {"entries cut off", WithApp1(plain, {turned.left(6 + 8 + 2 + 12 + 6)}), {Red, Green, Blue, White}},
        {"unknown byte order", WithApp1(plain, {[&] {
             QByteArray b = turned;
             b[6] = 'X';
             return b;
         }()}), {Red, Green, Blue, White}},
        // An XMP block first, as some editors write: the EXIF block after it still counts.
        {"after an XMP block", WithApp1(plain, {QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41), turned}),
         {Blue, Red, White, Green}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = LoadPicture(c.bytes);
        ASSERT_FALSE(picture.isNull());
        const bool turnedUpright = c.expected.topLeft == Blue;
        EXPECT_EQ(picture.size(), turnedUpright ? QSize(32, 64) : QSize(64, 32));
        EXPECT_TRUE(HasCorners(picture, c.expected));
    }
}

/*
 * Checks that LoadPicture and LoadPictureFor turn away empty, unknown, truncated, corrupt,
 * oversized and deliberately costly inputs. Each refusal must give a null picture and the reason
 * the user reads, and no single allocation may reach AllocationCeiling, as measured by
 * AllocationProbe. Most inputs start from small valid JPEG, PNG and BMP files and are then cut
 * short, patched at fixed header offsets, or given headers that declare sizes far beyond their
 * data. A few cases check that pictures close to the limits still decode.
 */
#include <png.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include "AllocationProbe.h"
#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/Pictures.h"

namespace {
// Far below any picture the refused inputs declare, far above what decoding their headers needs.
constexpr size_t AllocationCeiling = 64u << 20;

// A flat fill with an ellipse outline on it, so the JPEG fixtures carry content that varies across
// the picture rather than a single colour.
QImage SomePicture() {
    QImage picture(64, 48, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(230, 220, 190));
    painter.setPen(QPen(QColor(180, 20, 30), 5));
    painter.drawEllipse(10, 6, 40, 36);
    return picture;
}

// The baseline encoding holds the FF C0 frame marker that JpegDeclaring and
// CorruptFilesGiveNoPicture search for; the progressive one is searched for FF C2 instead.
QByteArray ValidJpeg() { return Fixture::Jpeg(SomePicture(), Fixture::JpegKind::Baseline, 90); }
QByteArray ValidProgressiveJpeg() { return Fixture::Jpeg(SomePicture(), Fixture::JpegKind::Progressive, 90); }

QByteArray ValidPng() {
    Fixture::PngLayout layout;
    layout.width = 40;
    layout.height = 30;
    layout.colourType = PNG_COLOR_TYPE_RGB;
    // 40 x 30 RGB gives 3600 samples; (i * 7919) % 251 gives each one a value from 0 to 250 that
    // changes from one sample to the next.
    for (int i = 0; i < 40 * 30 * 3; ++i) layout.samples.push_back(static_cast<uint16_t>((i * 7919) % 251));
    return Fixture::Png(layout);
}

// Every pixel is 0x336699, which PicturesAtTheLimitStillDecode reads back as qRgb(0x33, 0x66,
// 0x99).
Fixture::BmpLayout BmpSpec24(int width, int height) {
    Fixture::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bits = 24;
    layout.pixels.assign(static_cast<size_t>(width) * height, 0x336699);
    return layout;
}

// BmpDeclaring and CorruptFilesGiveNoPicture patch this file at fixed offsets that count on the
// 14-byte file header followed by a 40-byte info header.
QByteArray ValidBmp() { return Fixture::Bmp(BmpSpec24(9, 7)); }

// A PNG chunk with its length and a correct checksum, so that only its content is at fault.
QByteArray Chunk(const char* type, const QByteArray& content) {
    QByteArray out(4, '\0');
    // The length field counts the content only; the PNG checksum below covers the type and the
    // content but not the length.
    qToBigEndian<uint32_t>(static_cast<uint32_t>(content.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + content;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<uint32_t>(
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))),
        crc.data());
    return out + crc;
}

// A tiny PNG whose header declares width x height pixels (RGBA unless told); its data holds one
// row at most. `padding` bytes of a private ancillary chunk make the file as long as asked.
QByteArray PngDeclaring(uint32_t width, uint32_t height, int bitDepth = 8, int colourType = 6, int padding = 0) {
    // The 13 IHDR bytes are width, height, bit depth and colour type, followed by compression,
    // filter and interlace, which stay 0.
    QByteArray header(13, '\0');
    qToBigEndian<uint32_t>(width, header.data());
    qToBigEndian<uint32_t>(height, header.data() + 4);
    header[8] = static_cast<char>(bitDepth);
    header[9] = static_cast<char>(colourType);
    // One filter byte and 64 data bytes, all zero, so a header that declares 100000 x 100000 still
    // leaves the whole file under 100 bytes.
    QByteArray raw(1 + 64, '\0');
    // compressBound gives the most output compress can need; length comes back holding the size
    // actually written, and the array is cut to that size.
    QByteArray compressed(static_cast<qsizetype>(compressBound(static_cast<uLong>(raw.size()))), '\0');
    uLongf length = static_cast<uLongf>(compressed.size());
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length, reinterpret_cast<const Bytef*>(raw.constData()),
             static_cast<uLong>(raw.size()));
    compressed.resize(static_cast<qsizetype>(length));
    // The padding chunk sits between IHDR and IDAT; Chunk adds 12 bytes of length, type and
    // checksum around it.
    const QByteArray filler = padding > 0 ? Chunk("prIv", QByteArray(padding, '\0')) : QByteArray();
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) + filler + Chunk("IDAT", compressed) +
           Chunk("IEND", {});
}

// In the frame segment the marker is followed by 2 length bytes and 1 precision byte, so height
// sits at +5 and width at +7; CorruptFilesGiveNoPicture patches the precision at +4 and the
// component count at +9.
QByteArray JpegDeclaring(uint16_t width, uint16_t height) {
    QByteArray bytes = ValidJpeg();
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian<uint16_t>(height, bytes.data() + frame + 5);
    qToBigEndian<uint16_t>(width, bytes.data() + frame + 7);
    return bytes;
}

// Offsets 18, 22 and 28 hold width, height and bits per pixel in the info header; a negative
// height is the BMP form for rows stored top row first.
QByteArray BmpDeclaring(int32_t width, int32_t height, int bits = 24) {
    QByteArray bytes = ValidBmp();
    qToLittleEndian<int32_t>(width, bytes.data() + 18);
    qToLittleEndian<int32_t>(height, bytes.data() + 22);
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(bits), bytes.data() + 28);
    return bytes;
}

// Overwrites with.size() bytes starting at `at`, so the length of the file is unchanged; `bytes`
// is a by-value parameter, so the caller's array is left as it was.
QByteArray Patched(QByteArray bytes, qsizetype at, const QByteArray& with) {
    bytes.replace(at, with.size(), with);
    return bytes;
}

QByteArray Garbage(int size, uint32_t state) {
    QByteArray out;
    for (int i = 0; i < size; ++i) {
        // A 32-bit linear congruential step that wraps modulo 2^32; only its top 8 bits are kept,
        // and the same seed gives the same bytes on every run.
        state = state * 1664525u + 1013904223u;
        out.append(static_cast<char>(state >> 24));
    }
    out[0] = 'G';  // no signature by accident
    return out;
}

// ExpectAllRefused compares these with the reported reason character for character, so they must
// match the library's text exactly.
const QString NotAPicture = QStringLiteral("不是支持的图片格式（JPG、PNG、BMP）");
const QString Damaged = QStringLiteral("图片已损坏");
const QString TooLarge = QStringLiteral("图片过大");
const QString Unsupported = QStringLiteral("不支持这种图片编码");
const QString TooManyScans = QStringLiteral("图片扫描层数过多");

struct RefusedCase {
    const char* name;
    QByteArray bytes;
    // A name of NULL would reach SCOPED_TRACE, so every case names itself.
    QString reason = {};  // the reason the user reads; the test's usual one when empty
};

// Both entry points refuse each picture without a large allocation; LoadPictureFor says why.
void ExpectAllRefused(const std::vector<RefusedCase>& cases, const QString& usualReason) {
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset comes before both calls, so Largest covers both entry points for this case and
        // nothing earlier.
        AllocationProbe::Reset();
        EXPECT_TRUE(LoadPicture(c.bytes).isNull());
        // The same 1200 x 800 bound applies to every case refused here.
        const PictureLoad forPreview = LoadPictureFor(c.bytes, QSize(1200, 800));
        EXPECT_TRUE(forPreview.picture.isNull());
        EXPECT_EQ(forPreview.reason, c.reason.isEmpty() ? usualReason : c.reason);
        EXPECT_LT(AllocationProbe::Largest(), AllocationCeiling);
    }
}
}  // namespace

// A valid file fails once its first byte is replaced, and also once one byte is put in front of
// it, so recognition looks at the opening bytes only and does not search further in.
TEST(LoadPicture, RecognisesTheFormatByItsLeadingBytesOnly) {
    const struct {
        const char* name;
        QByteArray bytes;
    } formats[] = {{"JPEG", ValidJpeg()}, {"PNG", ValidPng()}, {"BMP", ValidBmp()}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(LoadPicture(f.bytes).isNull());
        QByteArray unsigned_ = f.bytes;
        unsigned_[0] = 'X';
        EXPECT_TRUE(LoadPicture(unsigned_).isNull());
        EXPECT_TRUE(LoadPicture(QByteArray(1, 'x') + f.bytes).isNull());
    }
}

TEST(LoadPicture, EmptyUnknownAndBareSignaturesGiveNoPicture) {
    QImage gif(4, 4, QImage::Format_RGB32);
    gif.fill(Qt::red);
    // The empty file and unknown formats get their own reasons; a recognised signature with
    // nothing usable after it falls back to Damaged.
    ExpectAllRefused({
        {"empty", QByteArray(), QStringLiteral("图片文件是空的")},
        {"one byte", QByteArray("\xFF", 1), NotAPicture},
        {"garbage", Garbage(4000, 7), NotAPicture},
        {"text", QByteArray("GIF89a is not one of ours"), NotAPicture},
        {"JPEG signature only", QByteArray("\xFF\xD8\xFF", 3)},
        {"PNG signature only", QByteArray("\x89PNG\r\n\x1A\n", 8)},
        {"BMP signature only", QByteArray("BM")},
        {"BMP file header only", ValidBmp().left(14)},
        {"JPEG signature then garbage", QByteArray("\xFF\xD8\xFF", 3) + Garbage(500, 3)},
        {"PNG signature then garbage", QByteArray("\x89PNG\r\n\x1A\n", 8) + Garbage(500, 4)},
        {"BMP signature then garbage", QByteArray("BM") + Garbage(500, 5)},
    }, Damaged);
}

TEST(LoadPicture, TruncatedFilesGiveNoPicture) {
    // Truncations are measured from markers inside the files: cutting at the last FF DA leaves a
    // progressive JPEG with every scan except its final one.
    const QByteArray jpeg = ValidJpeg(), progressive = ValidProgressiveJpeg(), png = ValidPng(), bmp = ValidBmp();
    ExpectAllRefused({
        {"JPEG, header only", jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2)) + 4)},
        {"JPEG, half", jpeg.left(jpeg.size() / 2)},
        {"JPEG, all but the last 40 bytes", jpeg.left(jpeg.size() - 40)},
        {"progressive JPEG, half", progressive.left(progressive.size() / 2)},
        {"progressive JPEG, all but the last 40 bytes", progressive.left(progressive.size() - 40)},
        {"progressive JPEG, all but its last scan", progressive.left(progressive.lastIndexOf(QByteArray("\xFF\xDA", 2)))},
        {"PNG, header only", png.left(33)},
        {"PNG, half", png.left(png.size() / 2)},
        {"PNG, image data without its checksum", png.left(png.indexOf("IEND") - 8)},
        {"BMP, one byte short", bmp.left(bmp.size() - 1)},
        {"BMP, palette cut", Fixture::Bmp([] {
             // A 4 x 4, 8-bit bitmap with two 4-byte palette entries, cut to 14 + 40 + 5 = 59
             // bytes, which keeps 5 of the palette's 8 bytes.
             Fixture::BmpLayout s;
             s.width = 4;
             s.height = 4;
             s.bits = 8;
             s.palette = {0xFF0000, 0x00FF00};
             s.colourCount = 2;
             s.pixels.assign(16, 1);
             return s;
         }()).left(14 + 40 + 5)},
        {"BMP run-length data without its end", Fixture::Bmp([] {
             // Runs of 4 in index 0, an end of line (0, 0), then a second run of 4, with no
             // end-of-bitmap mark (0, 1); the third of the 3 declared rows is never reached.
             Fixture::BmpLayout s;
             s.width = 4;
             s.height = 3;
             s.bits = 8;
             s.compression = 1;
             s.palette = {0xFF0000};
             s.colourCount = 1;
             s.rleData = {4, 0, 0, 0, 4, 0};
             return s;
         }())},
    }, Damaged);
}

TEST(LoadPicture, CorruptFilesGiveNoPicture) {
    const QByteArray jpeg = ValidJpeg(), png = ValidPng(), bmp = ValidBmp();
    // The frame offset serves the 12-bit and no-component patches at +4 and +9.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // Replacing FF DB with FF FE turns the quantisation segment into a comment segment, so the
    // file carries no quantisation tables.
    const qsizetype quantisation = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    // The first byte of IDAT content; the patch at +20 lands inside the deflate stream.
    const qsizetype imageData = png.indexOf("IDAT") + 4;
    ExpectAllRefused({
        {"JPEG without quantisation tables", Patched(jpeg, quantisation, QByteArray("\xFF\xFE", 2))},
        {"JPEG with no components", Patched(jpeg, frame + 9, QByteArray(1, '\0'))},
        {"JPEG with 12-bit samples", Patched(jpeg, frame + 4, QByteArray(1, '\x0C')), Unsupported},
        {"JPEG of zero height", JpegDeclaring(64, 0)},
        {"PNG with a damaged header checksum", Patched(png, 29, QByteArray("\0\0\0\0", 4))},
        {"PNG with damaged image data", Patched(png, imageData + 20, QByteArray("\x55\xAA\x55\xAA", 4))},
        {"PNG of bit depth 3", PngDeclaring(4, 4, 3, 0)},
        {"PNG of colour type 5", PngDeclaring(4, 4, 8, 5)},
        {"PNG of zero width", PngDeclaring(0, 4)},
        {"BMP of 7 bits", BmpDeclaring(9, 7, 7)},
        {"BMP of zero width", BmpDeclaring(0, 7)},
        {"BMP of negative width", BmpDeclaring(-9, 7)},
        {"BMP with an unknown header size", Patched(bmp, 14, QByteArray("\x63\0\0\0", 4))},
        {"BMP with its pixels past the end", Patched(bmp, 10, QByteArray("\xFF\xFF\0\0", 4))},
        {"BMP with an unknown compression", Patched(bmp, 30, QByteArray("\x09\0\0\0", 4)), Unsupported},
        {"BMP holding a JPEG", Patched(bmp, 30, QByteArray("\x04\0\0\0", 4)), Unsupported},
        {"BMP run-length data stored top-down", Fixture::Bmp([] {
             // {2, 0, 0, 1} would be a complete 2 x 1 bitmap, a run of two and then the end mark;
             // the only thing at odds is topDown on run-length data, and that alone is expected to
             // give Damaged.
             Fixture::BmpLayout s;
             s.width = 2;
             s.height = 1;
             s.topDown = true;
             s.bits = 8;
             s.compression = 1;
             s.palette = {0xFF0000};
             s.colourCount = 1;
             s.rleData = {2, 0, 0, 1};
             return s;
         }())},
    }, Damaged);
}

TEST(LoadPicture, OversizedPicturesAreRefusedBeforeTheirMemoryIsTaken) {
    // 100000 x 100000 RGBA would be 40 GB; the file is under a hundred bytes.
    const QByteArray bomb = PngDeclaring(100000, 100000);
    // Confirms that any refusal must come from the declared size, because the file's length gives
    // nothing away.
    ASSERT_LT(bomb.size(), 100);
    ExpectAllRefused({
        {"PNG 100000 x 100000", bomb},
        // One bit a pixel and long enough that its size alone does not give it away.
        {"PNG 100000 x 100000 of 1 bit, 1.3 MB long", PngDeclaring(100000, 100000, 1, 0, 1'300'000)},
        {"PNG 2^31-1 x 1", PngDeclaring(0x7FFFFFFF, 1)},
        // Within the pixel limit, but no deflate stream this short inflates to 400 MB.
        {"PNG 10000 x 10000 in a few bytes", PngDeclaring(10000, 10000), Damaged},
        {"JPEG 65000 x 65000", JpegDeclaring(65000, 65000)},
        {"JPEG 30000 x 4000", JpegDeclaring(30000, 4000)},
        {"BMP 100000 x 100000", BmpDeclaring(100000, 100000)},
        {"BMP 100000 x -100000", BmpDeclaring(100000, -100000)},
        {"BMP 2^31-1 x 1", BmpDeclaring(0x7FFFFFFF, 1)},
        {"BMP 1 x -2^31", BmpDeclaring(1, INT32_MIN)},
        // Within the pixel limit, but the file holds a few pixels, not 300 MB of them.
        {"BMP 10000 x 10000 in a few bytes", BmpDeclaring(10000, 10000), Damaged},
        {"BMP 10000 x 10000 of run-length data cut short", Fixture::Bmp([] {
             // 10000 x 10000 is within the pixel limit, so this case expects Damaged rather than
             // TooLarge: two runs of 255 and an end of line, then one more run, and no end mark.
             Fixture::BmpLayout s;
             s.width = 10000;
             s.height = 10000;
             s.bits = 8;
             s.compression = 1;
             s.palette = {0xFF0000};
             s.colourCount = 1;
             s.rleData = {255, 0, 255, 0, 0, 0, 255, 0};
             return s;
         }()), Damaged},
    }, TooLarge);
}

TEST(LoadPicture, PicturesAtTheLimitStillDecode) {
    // A long thin picture of plausible size: the limits are on pixels and data, not on shape.
    const QImage wide = LoadPicture(Fixture::Bmp(BmpSpec24(20000, 2)));
    // The last pixel of the last row holds the fill colour, so the full 20000-pixel width (40000
    // pixels in all) was decoded.
    EXPECT_EQ(wide.size(), QSize(20000, 2));
    EXPECT_EQ(wide.pixel(19999, 1), qRgb(0x33, 0x66, 0x99));
}

// Inputs that once broke the decoders (the fuzzer's finds among them) stay refused.
TEST(LoadPicture, KnownHostileFilesGiveNoPicture) {
    const QDir fixtures(QStringLiteral(TESSALY_SOURCE_DIR "/tests/pictures/fixtures"));
    const QStringList names = fixtures.entryList(QDir::Files, QDir::Name);
    // An empty or missing directory fails here, because otherwise the loop would pass having
    // checked nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        // Every file except .md files is treated as an input that must be refused.
        if (name.endsWith(QStringLiteral(".md"))) continue;
        SCOPED_TRACE(name.toStdString());
        QFile file(fixtures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        AllocationProbe::Reset();
        EXPECT_TRUE(LoadPicture(bytes).isNull());
        const PictureLoad load = LoadPictureFor(bytes, QSize(945, 945));
        EXPECT_TRUE(load.picture.isNull());
        // Any non-empty reason passes; which reason is given is not checked.
        EXPECT_FALSE(load.reason.isEmpty());
        EXPECT_LT(AllocationProbe::Largest(), AllocationCeiling);
    }
}

// Pictures made to take the machine: seconds of decoding and a gigabyte of memory from a file of
// a kilobyte or a few hundred. Made here, as they are too large to keep as fixtures.
TEST(LoadPicture, PicturesMadeToTakeTheMachineAreRefusedWithoutItsMemory) {
    QByteArray shortProgressive = ValidProgressiveJpeg();
    // The same +5 and +7 offsets as in JpegDeclaring, applied to the FF C2 frame of the
    // progressive file; its scan data still describes 64 x 48 pixels, while 9000 x 9000 needs 1125
    // x 1125 = 1,265,625 luma blocks.
    const qsizetype frame = shortProgressive.indexOf(QByteArray("\xFF\xC2", 2));
    qToBigEndian<uint16_t>(9000, shortProgressive.data() + frame + 5);
    qToBigEndian<uint16_t>(9000, shortProgressive.data() + frame + 7);
    std::vector<uint8_t> kilobyteOfRuns;
    // 512 runs of 255 pixels in index 0 make 1024 bytes and cover 130,560 of 100,000,000 pixels,
    // about 0.13%, before the end mark (0, 1) is added.
    for (int i = 0; i < 512; ++i) kilobyteOfRuns.insert(kilobyteOfRuns.end(), {255, 0});
    kilobyteOfRuns.insert(kilobyteOfRuns.end(), {0, 1});
    // 100 scans still decode (ProgressiveJpegsOfUpToAHundredScansDecode), so 101 is the smallest
    // count refused as TooManyScans; the jump case uses two delta escapes (0, 2, then 255 columns
    // and 255 rows) and then ends the bitmap.
    ExpectAllRefused({
        {"progressive JPEG, 10000 x 10000 in 1,000 scans", Fixture::ScanFloodJpeg(10000, 10000, 1000), TooManyScans},
        {"progressive JPEG, 10000 x 10000 in 10,001 scans", Fixture::ScanFloodJpeg(10000, 10000, 10001), TooManyScans},
        {"progressive JPEG, 64 x 64 in 101 scans", Fixture::ScanFloodJpeg(64, 64, 101), TooManyScans},
        // A bit a block is the least any Huffman-coded picture takes; this one has 0.002.
        {"progressive JPEG declaring 9000 x 9000 in a kilobyte", shortProgressive},
        {"run-length BMP 10000 x 10000 holding only its end mark", Fixture::RunLengthBmp(10000, 10000, {0, 1})},
        {"run-length BMP 10000 x 10000 with a kilobyte of runs", Fixture::RunLengthBmp(10000, 10000, kilobyteOfRuns)},
        {"run-length BMP 10000 x 10000 of jumps", Fixture::RunLengthBmp(10000, 10000, {0, 2, 255, 255, 0, 2, 255, 255, 0, 1})},
    }, Damaged);
}

TEST(LoadPicture, ProgressiveJpegsOfUpToAHundredScansDecode) {
    // Nothing but zero coefficients: mid grey everywhere. One scan more is refused (above).
    for (const int scans : {1, 10, 100}) {
        SCOPED_TRACE(scans);
        const PictureLoad load = LoadPictureFor(Fixture::ScanFloodJpeg(64, 64, scans), QSize(945, 945));
        ASSERT_FALSE(load.picture.isNull()) << load.reason.toStdString();
        EXPECT_EQ(load.picture.size(), QSize(64, 64));
        for (const QPoint at : {QPoint(0, 0), QPoint(31, 40), QPoint(63, 63)})
            EXPECT_TRUE(Near(load.picture.pixel(at), qRgb(128, 128, 128), 1)) << Describe(load.picture.pixel(at));
    }
}

TEST(LoadPicture, SparseRunLengthBitmapsOfOrdinarySizeStillDecode) {
    // Below a million pixels a bitmap may leave as much undefined as it likes: the same
    // end-of-bitmap-only data that is refused at 10000 x 10000 gives a transparent 1000 x 1000.
    const QImage picture = LoadPicture(Fixture::RunLengthBmp(1000, 1000, {0, 1}));
    ASSERT_EQ(picture.size(), QSize(1000, 1000));
    // Pixels that the run-length data never sets come out as 0: black with alpha 0.
    EXPECT_EQ(picture.pixel(0, 0), 0u);
    EXPECT_EQ(picture.pixel(999, 999), 0u);
    // Large, and defined enough: a run on every row.
    std::vector<uint8_t> runs;
    // Each of the 2000 rows gets one run of 255 pixels in index 0 and an end of line (0, 0); the
    // end-of-bitmap mark follows after the last row.
    for (int row = 0; row < 2000; ++row) runs.insert(runs.end(), {255, 0, 0, 0});
    runs.insert(runs.end(), {0, 1});
    // 2000 x 2000 into 200 x 200 is exactly a tenth: each output pixel averages 10 x 10 source
    // pixels.
    const PictureLoad load = LoadPictureFor(Fixture::RunLengthBmp(2000, 2000, runs), QSize(200, 200));
    ASSERT_FALSE(load.picture.isNull()) << load.reason.toStdString();
    EXPECT_EQ(load.picture.size(), QSize(200, 200));
    // The runs cover the left 255 columns, a little over 25 of the 200.
    EXPECT_EQ(load.picture.pixel(10, 100), qRgb(0x20, 0x40, 0x80));
    EXPECT_EQ(load.picture.pixel(100, 100), 0u);
}

/*
 * Tests the design file (a ZIP archive holding design.json and the seal and background pictures)
 * and the list of recent designs. Round-trip tests build a Design, write it with WriteDesign, read
 * it back with ReadDesign and compare field by field. Two libzip helpers let tests build archives
 * by hand or pull out single entries, so they can check what another program would see and plant
 * damaged contents. The refusal cases also check that a failed read leaves the caller's Design
 * exactly as it was.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include "designs/DesignFile.h"
#include "designs/RecentDesigns.h"

namespace {
using M = CertificateModel;

// Returns real, decodable image bytes of the given size and format: a filled ellipse inset 4
// pixels on white. A failed encode fails the calling test but still returns whatever was written.
QByteArray Encoded(QSize size, const char* format, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setBrush(colour);
    painter.drawEllipse(QRect(QPoint(0, 0), size).adjusted(4, 4, -4, -4));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format));
    return bytes;
}

// A design in which every text differs from its default and from every other.
Design EveryFieldSet(const QString& rosterPath) {
    Design design;
    // Number fields get their default plus 3 plus the field index, so a number field at index 5
    // whose default is 18 gets 26. The other fields get a text naming their index, with curly
    // quotes and a backslash that must survive JSON escaping.
    const M defaults;
    for (int field = 0; field < M::TextFieldCount; ++field)
        design.Texts[field] = IsNumberField(static_cast<M::Field>(field))
                                  ? QString::number(defaults.Text(static_cast<M::Field>(field)).toInt() + 3 + field)
                                  : QStringLiteral("字段%1 “引号” \\ 斜杠").arg(field);
    design.Texts[M::Typeface] = QStringLiteral("楷体");
    design.Texts[M::PaperWidth] = QStringLiteral("0289");  // not written plainly: kept as the box shows it
    // An empty text must come back empty, not as the default.
    design.Texts[M::Body3] = QString();
    design.Seal = Encoded(QSize(120, 120), "PNG", Qt::red);
    design.Background = Encoded(QSize(300, 200), "JPEG", Qt::darkYellow);
    design.SignatureKept = false;
    design.RosterPath = rosterPath;
    design.HeaderRowText = QStringLiteral("2");
    design.BoundHeadings[SalutationNameField] = QStringLiteral("姓名");
    // A heading with a space checks that inner blanks are kept.
    design.BoundHeadings[Body2Field] = QStringLiteral("奖项 名称");
    return design;
}

void ExpectSame(const Design& read, const Design& written) {
    for (int field = 0; field < M::TextFieldCount; ++field)
        EXPECT_EQ(read.Texts[field], written.Texts[field]) << "field " << field;
    // Pictures are compared byte for byte, so the file must carry the exact encoded bytes rather
    // than a re-encoding of the decoded image.
    EXPECT_EQ(read.Seal.Bytes(), written.Seal.Bytes());
    EXPECT_EQ(read.Background.Bytes(), written.Background.Bytes());
    EXPECT_EQ(read.SignatureKept, written.SignatureKept);
    EXPECT_EQ(read.RosterPath, written.RosterPath);
    EXPECT_EQ(read.HeaderRowText, written.HeaderRowText);
    EXPECT_EQ(read.BoundHeadings, written.BoundHeadings);
}

// A ZIP of the given entries, written with libzip as any archiver would.
void WriteZip(const QString& path, const std::vector<std::pair<std::string, QByteArray>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE replaces any file already there, which lets a test overwrite an archive that
    // WriteDesign made.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it only at zip_close.
        // The entries must therefore outlive this call, which the const reference ensures.
        zip_source_t* source = zip_source_buffer(zip, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

QByteArray EntryOf(const QString& path, const char* name) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // Both an unopenable archive and a missing entry yield empty bytes, so a missing entry
    // compares equal only to an empty expectation.
    if (!zip) return {};
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_stat(zip, name, 0, &stat) == 0) {
        // The buffer is sized from the entry's uncompressed size before reading.
        bytes.resize(static_cast<qsizetype>(stat.size));
        zip_file_t* file = zip_fopen(zip, name, 0);
        if (file) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
    }
    zip_close(zip);
    return bytes;
}
}  // namespace

TEST(DesignFile, EverySettingAndBothPicturesComeBackExactly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("三好学生.tessaly"));
    const Design written = EveryFieldSet(dir.filePath(QStringLiteral("名单/2026 秋.xlsx")));
    QString failure;
    ASSERT_TRUE(WriteDesign(path, written, failure)) << failure.toStdString();
    Design read;
    ASSERT_TRUE(ReadDesign(path, read, failure)) << failure.toStdString();
    ExpectSame(read, written);

    // The archive as another program sees it: design.json first with its version, the pictures
    // as the user's own files, the roster below the design kept relative.
    const QJsonObject json = QJsonDocument::fromJson(EntryOf(path, "design.json")).object();
    // The version is stored as a string, "1.0"; the reader's handling of "2.0" and "1.7" below
    // depends on this form.
    EXPECT_EQ(json.value(QStringLiteral("formatVersion")).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(json.value(QStringLiteral("settings")).toObject().value(QStringLiteral("typeface")).toString(),
              QStringLiteral("楷体"));
    // The roster lay under the design's folder, so only its path relative to that folder is
    // stored.
    EXPECT_EQ(json.value(QStringLiteral("roster")).toObject().value(QStringLiteral("path")).toString(),
              QStringLiteral("名单/2026 秋.xlsx"));
    EXPECT_EQ(EntryOf(path, "pictures/seal.png"), written.Seal.Bytes());
    EXPECT_EQ(EntryOf(path, "pictures/background.jpg"), written.Background.Bytes());
    // Nothing but the design is left in the folder: the temporary file was renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("三好学生.tessaly")});
}

TEST(DesignFile, ADesignWithoutPicturesOrRosterComesBackEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("空白.tessaly"));
    // Pictures, header row and headings are all cleared, so the file holds none of them.
    Design written = EveryFieldSet(QString());
    written.Seal = CertificatePicture();
    written.Background = CertificatePicture();
    written.HeaderRowText.clear();
    written.BoundHeadings = {};
    QString failure;
    ASSERT_TRUE(WriteDesign(path, written, failure)) << failure.toStdString();
    // The read starts from a fully set design with another roster. Passing therefore proves
    // ReadDesign clears whatever the file lacks rather than keeping the caller's values.
    Design read = EveryFieldSet(QStringLiteral("/elsewhere.xlsx"));
    ASSERT_TRUE(ReadDesign(path, read, failure)) << failure.toStdString();
    ExpectSame(read, written);
}

TEST(DesignFile, ARosterBesideTheDesignMovesWithIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("旧/上学期")));
    const QString path = dir.filePath(QStringLiteral("旧/上学期/奖状.tessaly"));
    const QString outside = dir.filePath(QStringLiteral("旧/总名单.csv"));
    Design beside = EveryFieldSet(dir.filePath(QStringLiteral("旧/上学期/名单.csv")));
    QString failure;
    ASSERT_TRUE(WriteDesign(path, beside, failure)) << failure.toStdString();
    const QString other = dir.filePath(QStringLiteral("旧/上学期/外部.tessaly"));
    // A second design whose roster lies one level above the folder, outside it.
    ASSERT_TRUE(WriteDesign(other, EveryFieldSet(outside), failure)) << failure.toStdString();

    // The folder is renamed and moved up a level, so the old absolute roster path no longer
    // exists. Only the stored relative path, resolved against the design's new folder, can find
    // the roster.
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("旧/上学期"), QStringLiteral("新学期")));
    Design read;
    ASSERT_TRUE(ReadDesign(dir.filePath(QStringLiteral("新学期/奖状.tessaly")), read, failure));
    EXPECT_EQ(read.RosterPath, dir.filePath(QStringLiteral("新学期/名单.csv")));
    // A roster that lay outside the design's folder is kept where it was.
    ASSERT_TRUE(ReadDesign(dir.filePath(QStringLiteral("新学期/外部.tessaly")), read, failure));
    EXPECT_EQ(read.RosterPath, outside);
}

// Every file that is no design of this program's is refused with a reason, and the design the
// caller had is left as it was.
TEST(DesignFile, FilesThatAreNoUsableDesignAreRefusedAndChangeNothing) {
    QTemporaryDir dir;
    const Design good = EveryFieldSet(QString());
    const QString goodPath = dir.filePath(QStringLiteral("good.tessaly"));
    QString failure;
    ASSERT_TRUE(WriteDesign(goodPath, good, failure));
    QFile goodFile(goodPath);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // The whole archive is kept for truncating; its design.json is reused in the hand-built
    // archives below.
    const QByteArray goodBytes = goodFile.readAll();
    const QByteArray goodJson = EntryOf(goodPath, "design.json");
    QJsonObject newer = QJsonDocument::fromJson(goodJson).object();
    // 2.0 is a newer major version and is refused, unlike the 1.7 accepted in the minor-version
    // test.
    newer[QStringLiteral("formatVersion")] = QStringLiteral("2.0");
    QJsonObject noVersion = QJsonDocument::fromJson(goodJson).object();
    noVersion.remove(QStringLiteral("formatVersion"));

    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char16_t* told;  // a part of the message
    };
    const std::vector<Case> cases = {
        {"cut short", [&](const QString& p) { QFile f(p); f.open(QIODevice::WriteOnly); f.write(goodBytes.left(goodBytes.size() / 2)); },
         u"已损坏"},
        {"not a zip", [&](const QString& p) { QFile f(p); f.open(QIODevice::WriteOnly); f.write("name,award\n"); }, u"已损坏"},
        {"no design.json", [&](const QString& p) { WriteZip(p, {{"readme.txt", "x"}}); }, u"design.json"},
        {"json broken", [&](const QString& p) { WriteZip(p, {{"design.json", goodJson.left(40)}}); }, u"design.json"},
        {"no version", [&](const QString& p) { WriteZip(p, {{"design.json", QJsonDocument(noVersion).toJson()}}); },
         u"格式版本"},
        {"newer version", [&](const QString& p) { WriteZip(p, {{"design.json", QJsonDocument(newer).toJson()}}); },
         u"更新版本的 Tessaly"},
        {"seal missing", [&](const QString& p) { WriteZip(p, {{"design.json", goodJson}}); }, u"印章图片"},
        {"seal no picture",
         [&](const QString& p) {
             // The entry starts with the PNG signature but is no image, so the archive is complete
             // yet its seal is unusable.
             WriteZip(p, {{"design.json", goodJson},
                          {"pictures/seal.png", "\x89PNG but nothing more"},
                          {"pictures/background.jpg", good.Background.Bytes()}});
         },
         u"印章图片无法使用"},
        {"background no picture",
         [&](const QString& p) {
             // 5000 bytes of 0xFF: the background entry exists but cannot be decoded.
             WriteZip(p, {{"design.json", goodJson},
                          {"pictures/seal.png", good.Seal.Bytes()},
                          {"pictures/background.jpg", QByteArray(5000, '\xFF')}});
         },
         u"证书样图无法使用"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".tessaly"));
        c.make(path);
        // Each case starts from the good design, so ExpectSame after the failed read proves
        // nothing was half-applied.
        Design design = good;
        QString reason;
        EXPECT_FALSE(ReadDesign(path, design, reason)) << c.name;
        EXPECT_TRUE(reason.contains(QString::fromUtf16(c.told))) << c.name << ": " << reason.toStdString();
        ExpectSame(design, good);
    }
}

TEST(DesignFile, ANewerMinorVersionIsReadAndItsUnknownKeysIgnored) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("minor.tessaly"));
    Design written = EveryFieldSet(QString());
    // Without pictures, the archive rewritten below with design.json alone is still complete; with
    // them, the read would fail on the missing seal, as the "seal missing" case shows.
    written.Seal = CertificatePicture();
    written.Background = CertificatePicture();
    QString failure;
    ASSERT_TRUE(WriteDesign(path, written, failure));
    QJsonObject json = QJsonDocument::fromJson(EntryOf(path, "design.json")).object();
    // A newer minor version plus a key this reader does not know; both must be tolerated.
    json[QStringLiteral("formatVersion")] = QStringLiteral("1.7");
    json[QStringLiteral("laterKey")] = QStringLiteral("from a later program");
    // WriteZip truncates, replacing the whole archive WriteDesign made.
    WriteZip(path, {{"design.json", QJsonDocument(json).toJson()}});
    Design read;
    ASSERT_TRUE(ReadDesign(path, read, failure)) << failure.toStdString();
    EXPECT_EQ(read.Texts, written.Texts);
}

TEST(DesignFile, ASymbolicLinkIsNotWrittenThrough) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    const QString link = dir.filePath(QStringLiteral("link.tessaly"));
    // The design path is a symbolic link to an ordinary file.
    ASSERT_TRUE(QFile::link(real, link));
    QString failure;
    // Writing through the link must fail with a message about the link, and the linked file must
    // keep its bytes.
    EXPECT_FALSE(WriteDesign(link, EveryFieldSet(QString()), failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("链接"))) << failure.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST(RecentDesigns, KeepsTheLastFiveNewestFirstEachOnce) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("recent-designs.txt"));
    // c is remembered twice. The second time it moves to the front instead of appearing again, and
    // a, the oldest, falls off the five-entry list: after f the list is f,e,d,c,b, and after c it
    // is c,f,e,d,b.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "c"})
        RememberDesign(list, dir.filePath(QString::fromLatin1(name) + QStringLiteral(".tessaly")));
    QStringList expected;
    for (const char* name : {"c", "f", "e", "d", "b"})
        expected << dir.filePath(QString::fromLatin1(name) + QStringLiteral(".tessaly"));
    EXPECT_EQ(ReadRecentDesigns(list), expected);
}

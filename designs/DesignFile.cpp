/*
 * Saves a Design as a ZIP archive that holds design.json and its pictures, and reads one back.
 * Writing builds the JSON first, because it names the picture entries, then assembles the archive
 * in memory and hands the bytes to WriteFileSafely. Reading checks the file, the archive, the JSON
 * and its major format version in turn, and caps each part's size. It fills a separate Design that
 * replaces the caller's only when everything has been read.
 */
#include "designs/DesignFile.h"

#include <zip.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <string>

#include "certificate/CertificateRenderer.h"
#include "certificate/Numbers.h"
#include "certificate/PaperSizes.h"
#include "files/SafeFile.h"
#include "workbook/ZipArchive.h"

namespace {
using Field = CertificateModel::Field;

const QString DesignEntry = QStringLiteral("design.json");
// 4 << 20 bytes is 4 MiB for design.json. Each picture may take 128 MiB, so the whole archive is
// capped at 2 × 128 + 4 = 260 MiB.
constexpr std::int64_t DesignJsonLimit = std::int64_t{4} << 20;
constexpr std::int64_t PictureLimit = std::int64_t{128} << 20;
constexpr std::int64_t ArchiveLimit = 2 * PictureLimit + DesignJsonLimit;

// A binding's key under roster.bindings: its field's key, a body piece as body1 … body5.
QString BindingKey(int field) {
    const FieldRow& row = FieldRowOf(FieldOfBindable(static_cast<BindableField>(field)));
    // A body row with BodyIndex 0 is keyed "body1". Other fields use their table DesignKey.
    return row.BodyIndex >= 0 ? QStringLiteral("body%1").arg(row.BodyIndex + 1) : QString::fromLatin1(row.DesignKey);
}

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// A number box's text as a JSON number where it is one written plainly, else as the text itself,
// so that what the box showed comes back exactly.
QJsonValue NumberOrText(Field field, const QString& text) {
    if (FieldRowOf(field).Kind != FieldKind::Number) return text;
    const int value = Numbers::IntegerValue(text);
    // "12" is stored as the number 12. "012" or " 12" can never equal QString::number of any int,
    // so they stay text and read back unchanged.
    if (QString::number(value) == text) return value;
    return text;
}

QString TextOf(const QJsonValue& value, const QString& otherwise) {
    if (value.isString()) return value.toString();
    // A number read back is truncated toward zero, so 12.7 gives "12". A boolean, object, array or
    // missing value keeps the default passed in.
    if (value.isDouble()) return QString::number(static_cast<qint64>(value.toDouble()));
    return otherwise;
}

// What kind of picture file the bytes are, for the entry's name.
QString PictureSuffix(const QByteArray& bytes) {
    // The suffix only names the entry. The reader finds a picture by the name stored in the JSON,
    // so an unknown kind stored under ".bin" still reads back.
    if (bytes.startsWith("\x89PNG")) return QStringLiteral("png");
    if (bytes.startsWith("\xFF\xD8")) return QStringLiteral("jpg");
    if (bytes.startsWith("BM")) return QStringLiteral("bmp");
    return QStringLiteral("bin");
}

QJsonDocument DesignJson(const QString& path, const Design& design, QString& sealEntry, QString& backgroundEntry) {
    QJsonObject root;
    root[QStringLiteral("formatVersion")] = QStringLiteral("%1.%2").arg(DesignFormatMajor).arg(DesignFormatMinor);
    root[QStringLiteral("program")] = QStringLiteral("Tessaly");
    // Every field the table gives a place in the file, in its section.
    QJsonObject sections[3];
    const char* const sectionNames[3] = {"settings", "texts", "paper"};
    QJsonArray body;
    for (const FieldRow& row : CertificateFields()) {
        if (!row.DesignSection) continue;
        // Body pieces are appended in the table's order, and the reader takes array element
        // BodyIndex. So the table must list body rows in BodyIndex order for pieces to come back
        // in place.
        if (row.BodyIndex >= 0) {
            body.append(design.Texts[row.Field]);
            continue;
        }
        // A row whose section is none of the three, and which is not a body piece, is not written.
        for (int i = 0; i < 3; ++i)
            if (qstrcmp(row.DesignSection, sectionNames[i]) == 0)
                sections[i][Key(row.DesignKey)] = NumberOrText(row.Field, design.Texts[row.Field]);
    }
    sections[1][QStringLiteral("body")] = body;
    for (int i = 0; i < 3; ++i) root[Key(sectionNames[i])] = sections[i];
    if (design.SavedOn.isValid()) root[QStringLiteral("savedOn")] = design.SavedOn.toString(Qt::ISODate);
    root[QStringLiteral("signatureKept")] = design.SignatureKept;
    QJsonObject pictures;
    // The entry names are returned through the out-parameters only for pictures that exist.
    // WriteDesign adds exactly those entries to the archive.
    if (!design.Seal.IsEmpty()) {
        sealEntry = QStringLiteral("pictures/seal.") + PictureSuffix(design.Seal.Bytes());
        pictures[QStringLiteral("seal")] = sealEntry;
    }
    if (!design.Background.IsEmpty()) {
        backgroundEntry = QStringLiteral("pictures/background.") + PictureSuffix(design.Background.Bytes());
        pictures[QStringLiteral("background")] = backgroundEntry;
    }
    root[QStringLiteral("pictures")] = pictures;
    if (!design.RosterPath.isEmpty()) {
        QJsonObject roster;
        // Beside the design or below it: relative, so the folder can move as a whole.
        const QString relative = QFileInfo(path).absoluteDir().relativeFilePath(design.RosterPath);
        // For a design in /d, the roster /d/lists/r.xlsx gives "lists/r.xlsx" and is stored
        // relative. A roster in /e gives "../e/…" and is stored as its cleaned absolute path. A
        // path on another drive comes back absolute from relativeFilePath and is stored the same
        // way.
        const bool below = !relative.startsWith(QStringLiteral("..")) && !QDir::isAbsolutePath(relative);
        roster[QStringLiteral("path")] = below ? relative : QDir::cleanPath(design.RosterPath);
        roster[QStringLiteral("relative")] = below;
        roster[QStringLiteral("headerRow")] = design.HeaderRowText;
        QJsonObject bindings;
        for (int field = 0; field < BindableFieldCount; ++field)
            if (!design.BoundHeadings[field].isEmpty()) bindings[BindingKey(field)] = design.BoundHeadings[field];
        roster[QStringLiteral("bindings")] = bindings;
        root[QStringLiteral("roster")] = roster;
    }
    return QJsonDocument(root);
}

struct ZipSourceDeleter {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The archive in memory: design.json deflated, the pictures stored as they are (they are
// compressed already).
bool BuildArchive(const QByteArray& json, const std::vector<std::pair<QString, QByteArray>>& pictures,
                  QByteArray& archive, QString& failure) {
    zip_error_t error;
    zip_error_init(&error);
    // This is an empty in-memory source that the archive writes into. The unique_ptr frees it if
    // opening fails, since libzip takes ownership only on success.
    std::unique_ptr<zip_source_t, ZipSourceDeleter> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        failure = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    zip_t* zip = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!zip) {
        failure = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    // zip_close frees the archive's sources. Keeping an extra reference lets the finished bytes be
    // read back after it, and the unique_ptr drops that reference at the end.
    zip_source_keep(buffer.get());
    auto add = [&](const QString& name, const QByteArray& bytes, bool deflate) {
        // The part neither copies nor frees the bytes; libzip reads them during zip_close.
        zip_source_t* part = zip_source_buffer(zip, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!part) return false;
        const QByteArray entry = name.toUtf8();
        const zip_int64_t index = zip_file_add(zip, entry.constData(), part, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A part that zip_file_add rejects still belongs to the caller and must be freed here.
            zip_source_free(part);
            return false;
        }
        return zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                        0) == 0;
    };
    bool added = add(DesignEntry, json, true);
    // Once an add fails, the && stops every later add, and the first failure is the one reported.
    for (const auto& [name, bytes] : pictures) added = added && add(name, bytes, false);
    if (!added) {
        failure = QString::fromUtf8(zip_strerror(zip));
        // Discarding closes the archive without writing it and frees it. This is still needed
        // after a failed zip_close, which leaves the archive open.
        zip_discard(zip);
        return false;
    }
    // The parts' buffers are read here, while json and the pictures are still alive.
    if (zip_close(zip) != 0) {
        failure = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        return false;
    }
    zip_stat_t stat;
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
        failure = QStringLiteral("内存不足");
        return false;
    }
    // The whole finished archive is read back in one go. A short read counts as a failure, so a
    // truncated archive is never returned.
    archive.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(buffer.get(), archive.data(), stat.size);
    zip_source_close(buffer.get());
    if (read != static_cast<zip_int64_t>(stat.size)) {
        failure = QStringLiteral("内存不足");
        return false;
    }
    return true;
}

QString DamagedMessage(const QString& path, const QString& detail) {
    // Only the file name appears in the message, not its folder.
    return QStringLiteral("无法打开方案“%1”：文件已损坏或不是 Tessaly 方案（%2）。")
        .arg(QFileInfo(path).fileName(), detail);
}

bool ReadPicture(const QString& path, ZipArchive& zip, const QJsonObject& pictures, const QString& key,
                 const QString& what, CertificatePicture& picture, QString& failure) {
    const QJsonValue entry = pictures.value(key);
    // A missing or null key means the design has no such picture: the picture is set empty and
    // reading goes on.
    if (entry.isUndefined() || entry.isNull()) {
        picture = CertificatePicture();
        return true;
    }
    const std::optional<std::uint64_t> index = zip.Locate(entry.toString().toStdString());
    std::string bytes;
    // A key that is not a string, an entry that is absent, or an entry over PictureLimit all count
    // as damage, reported with the picture's description.
    if (!entry.isString() || !index || zip.ReadPart(*index, PictureLimit, bytes) != WorkbookFailure::None) {
        failure = DamagedMessage(path, QStringLiteral("缺少%1").arg(what));
        return false;
    }
    picture = CertificatePicture(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QString problem = picture.Problem();
    // The bytes were found but are unusable as a picture; the message then gives the picture's own
    // problem rather than calling the file damaged.
    if (!problem.isEmpty()) {
        failure =
            QStringLiteral("无法打开方案“%1”：其中的%2无法使用：%3").arg(QFileInfo(path).fileName(), what, problem);
        return false;
    }
    return true;
}
}  // namespace

QString DesignFileFilter() {
    // The description and the pattern are separated by '|'.
    return QStringLiteral("证书方案(*.tessaly)|*.tessaly");
}

QString DesignName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    // The match ignores case and removes one suffix: "A.TESSALY" gives "A", and
    // "A.tessaly.tessaly" gives "A.tessaly".
    if (name.endsWith(QStringLiteral(".tessaly"), Qt::CaseInsensitive)) name.chop(8);
    return name;
}

bool ReadDesign(const QString& path, Design& design, QString& failure) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        failure = QStringLiteral("无法打开方案“%1”：文件不存在或无法读取。").arg(file.fileName());
        return false;
    }
    // ArchiveLimit caps the archive as a whole; each part read below has its own smaller cap.
    ZipArchive zip(path, ArchiveLimit);
    if (zip.openFailure() != WorkbookFailure::None) {
        failure = DamagedMessage(path, QStringLiteral("不是完好的 ZIP 文件"));
        return false;
    }
    const std::optional<std::uint64_t> jsonIndex = zip.Locate(DesignEntry.toStdString());
    std::string json;
    if (!jsonIndex || zip.ReadPart(*jsonIndex, DesignJsonLimit, json) != WorkbookFailure::None) {
        failure = DamagedMessage(path, QStringLiteral("缺少完好的 design.json"));
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        failure = DamagedMessage(path, QStringLiteral("design.json 无法读取"));
        return false;
    }
    const QJsonObject root = document.object();
    const QString version = root.value(QStringLiteral("formatVersion")).toString();
    bool numeric = false;
    // Only the text before the first '.' is checked. "1.7" opens for any minor version, while "",
    // "x.1" or "0.9" count as having no version.
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&numeric);
    if (!numeric || major < 1) {
        failure = DamagedMessage(path, QStringLiteral("没有格式版本"));
        return false;
    }
    if (major > DesignFormatMajor) {
        failure =
            QStringLiteral("无法打开方案“%1”：它是由更新版本的 Tessaly 保存的（格式版本 %2），本程序只能打开 %3.x 版。")
                .arg(file.fileName(), version)
                .arg(DesignFormatMajor);
        return false;
    }

    // Everything is read into a new design first: a failure part-way leaves the caller's as it was.
    Design read;
    // Every text starts as a fresh model's default. A key that is missing, or a body array shorter
    // than BodyIndex + 1, leaves the default, because TextOf falls back to it.
    const CertificateModel defaults;
    for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
        read.Texts[field] = defaults.Text(static_cast<Field>(field));
    for (const FieldRow& row : CertificateFields()) {
        if (!row.DesignSection) continue;
        const QJsonObject section = root.value(Key(row.DesignSection)).toObject();
        const QJsonValue value = row.BodyIndex >= 0 ? section.value(Key(row.DesignKey)).toArray().at(row.BodyIndex)
                                                    : section.value(Key(row.DesignKey));
        read.Texts[row.Field] = TextOf(value, read.Texts[row.Field]);
    }
    // The paper row names the customary paper of the design's size when there is one, whatever
    // name it was saved with (the size may have been typed or undone since).
    for (const PaperSize& size : PaperSizeTable)
        if (QString::number(size.WidthMm) == read.Texts[CertificateModel::PaperWidth] &&
            QString::number(size.HeightMm) == read.Texts[CertificateModel::PaperHeight])
            read.Texts[CertificateModel::PaperKind] = QString::fromUtf16(size.ItemText);
    // A missing or unreadable savedOn gives an invalid date, which DateWhenOpened leaves
    // untouched.
    read.SavedOn = QDate::fromString(root.value(QStringLiteral("savedOn")).toString(), Qt::ISODate);
    // A design without the key keeps the signature, the same default as Design's.
    read.SignatureKept = root.value(QStringLiteral("signatureKept")).toBool(true);

    const QJsonObject pictures = root.value(QStringLiteral("pictures")).toObject();
    if (!ReadPicture(path, zip, pictures, QStringLiteral("seal"), QStringLiteral("印章图片"), read.Seal, failure) ||
        !ReadPicture(path, zip, pictures, QStringLiteral("background"), QStringLiteral("证书样图"), read.Background,
                     failure))
        return false;

    // Without a roster path, the roster path, header row and all headings stay empty, so the
    // design opens unbound.
    const QJsonObject roster = root.value(QStringLiteral("roster")).toObject();
    const QString rosterPath = roster.value(QStringLiteral("path")).toString();
    if (!rosterPath.isEmpty()) {
        read.RosterPath =
            QDir::cleanPath(QDir::isAbsolutePath(rosterPath) ? rosterPath : file.absoluteDir().filePath(rosterPath));
        read.HeaderRowText = TextOf(roster.value(QStringLiteral("headerRow")), QString());
        const QJsonObject bindings = roster.value(QStringLiteral("bindings")).toObject();
        for (int field = 0; field < BindableFieldCount; ++field)
            read.BoundHeadings[field] = bindings.value(BindingKey(field)).toString();
    }
    // The caller's design changes only here, after every check has passed.
    design = std::move(read);
    return true;
}

bool WriteDesign(const QString& path, const Design& design, QString& failure) {
    const QString name = QFileInfo(path).fileName();
    QString sealEntry, backgroundEntry;
    // The JSON is built first because it picks the picture entry names from the picture bytes.
    const QByteArray json = DesignJson(path, design, sealEntry, backgroundEntry).toJson(QJsonDocument::Indented);
    std::vector<std::pair<QString, QByteArray>> pictures;
    if (!sealEntry.isEmpty()) pictures.emplace_back(sealEntry, design.Seal.Bytes());
    // The seal goes in before the background; BuildArchive adds them in this order.
    if (!backgroundEntry.isEmpty()) pictures.emplace_back(backgroundEntry, design.Background.Bytes());
    QByteArray archive;
    QString reason;
    if (!BuildArchive(json, pictures, archive, reason)) {
        failure = QStringLiteral("无法保存方案“%1”：%2").arg(name, reason);
        return false;
    }
    // The user chose the name (the save dialog asked before replacing a file) or saves the design
    // over itself; the file is written whole beside it and renamed, and a link is never followed.
    return WriteFileSafely(path, archive, SafeFile::Existing::Replace, failure);
}

#include "workbook/Workbook.h"

#include "workbook/CellAddress.h"
#include "workbook/WorkbookFormats.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

QString LoadedSheet::TextAt(std::uint32_t index) const {
    const qsizetype length = TextLength(index);
    if (length <= 0) return QString();
    // Another reference to the block, pointing at the text: what QString itself does when a
    // copy is taken, only narrowed to this text. The NUL after it keeps it a proper QString.
    QString::DataPointer shared = textUnits_.data_ptr();
    shared.ptr += textStarts_[index];
    shared.size = length;
    return QString(std::move(shared));
}

QString LoadedSheet::Text(int row, int column) const {
    if (cells_.empty() || row < firstValueRow_ || row > lastValueRow_ || column < 1) return QString();
    const std::size_t k = static_cast<std::size_t>(row - firstValueRow_);
    const auto first = cells_.begin() + rowStarts_[k];
    const auto last = cells_.begin() + rowStarts_[k + 1];
    const auto it = std::lower_bound(first, last, static_cast<std::uint32_t>(column),
                                     [](const Cell& cell, std::uint32_t c) { return cell.column < c; });
    if (it == last || it->column != static_cast<std::uint32_t>(column)) return QString();
    return TextAt(it->text);
}

QString WorkbookFailureText(WorkbookFailure failure, SheetFormat format) {
    switch (format) {
        case SheetFormat::Excel: break;
        case SheetFormat::Ods:
            switch (failure) {
                case WorkbookFailure::NotWorkbook: return QStringLiteral("文件不是ODS表格");
                case WorkbookFailure::Damaged: return QStringLiteral("ODS表格文件已损坏");
                case WorkbookFailure::Encrypted: return QStringLiteral("ODS表格有密码保护");
                case WorkbookFailure::TooLarge: return QStringLiteral("ODS表格太大，无法读取");
                case WorkbookFailure::OutOfMemory: return QStringLiteral("内存不足，无法读取ODS表格");
                default: break;
            }
            break;
        case SheetFormat::DelimitedText:
            switch (failure) {
                case WorkbookFailure::TooLarge: return QStringLiteral("CSV文本文件太大，无法读取");
                case WorkbookFailure::OutOfMemory: return QStringLiteral("内存不足，无法读取CSV文本文件");
                default: break;
            }
            break;
        case SheetFormat::Unknown:
            if (failure == WorkbookFailure::NotWorkbook)
                return QStringLiteral("文件不是可以导入的表格文件（.xlsx、.xlsm、.xls、.ods、.csv、.txt）");
            break;
    }
    switch (failure) {
        case WorkbookFailure::None: return {};
        case WorkbookFailure::Unreadable: return QStringLiteral("无法读取文件");
        case WorkbookFailure::NotWorkbook: return QStringLiteral("文件不是EXCEL工作簿");
        case WorkbookFailure::WpsFormat:
            return QStringLiteral("不能直接读取WPS表格格式（.et）的文件，请在WPS表格中把它另存为.xlsx格式后再导入");
        case WorkbookFailure::Damaged: return QStringLiteral("文件已损坏");
        case WorkbookFailure::Encrypted: return QStringLiteral("工作簿有密码保护");
        case WorkbookFailure::TooLarge: return QStringLiteral("工作簿太大，无法读取");
        case WorkbookFailure::OutOfMemory: return QStringLiteral("内存不足，无法读取工作簿");
    }
    return {};
}

WorkbookLoad FailedLoad(WorkbookFailure failure, SheetFormat format) {
    return FailedLoad(failure, format, QString());
}

WorkbookLoad FailedLoad(WorkbookFailure failure, SheetFormat format, const QString& reason) {
    WorkbookLoad load;
    load.failure = failure == WorkbookFailure::None ? WorkbookFailure::Damaged : failure;
    load.format = format;
    load.reason = reason.isEmpty() ? WorkbookFailureText(load.failure, format) : reason;
    return load;
}

// The start of the text is quoted so that the cell can be found in the file; its line breaks
// and tabs are shown as spaces, to keep the reason one line.
QString CellTooLongReason(int row, int column, std::int64_t limit, QStringView text) {
    constexpr qsizetype Quoted = 10;
    QString start = text.left(Quoted).toString();
    for (QChar& c : start)
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    return QStringLiteral("第 %1 行第 %2 列的内容超过 %3 个字符，表格程序的单元格放不下：“%4……”")
        .arg(row)
        .arg(column)
        .arg(limit)
        .arg(start);
}

namespace {
// What the user calls a file of the format, as the other reasons name it.
QString FileOfFormat(SheetFormat format) {
    switch (format) {
        case SheetFormat::Excel: return QStringLiteral("工作簿");
        case SheetFormat::Ods: return QStringLiteral("ODS表格");
        case SheetFormat::DelimitedText: return QStringLiteral("CSV文本文件");
        case SheetFormat::Unknown: break;
    }
    return QStringLiteral("文件");
}

// A size as a file manager shows it: 1 GB, 512 MB, 3.5 KB, 200 字节.
QString SizeText(std::int64_t bytes) {
    const struct {
        std::int64_t unit;
        const char* name;
    } units[] = {{std::int64_t{1} << 30, "GB"}, {std::int64_t{1} << 20, "MB"}, {std::int64_t{1} << 10, "KB"}};
    for (const auto& u : units)
        if (bytes >= u.unit) {
            const double value = static_cast<double>(bytes) / static_cast<double>(u.unit);
            // One decimal, kept only when it is not zero: 512 MB, 512.5 MB.
            const QString number =
                bytes % u.unit == 0 ? QString::number(bytes / u.unit) : QString::number(value, 'f', 1);
            return number + u' ' + QLatin1StringView(u.name);
        }
    return QStringLiteral("%1 字节").arg(bytes);
}
}  // namespace

QString TooManyColumnsReason(SheetFormat format, int row, std::int64_t columns) {
    return QStringLiteral("%1第 %2 行有 %3 列，超过表格程序最多的 %4 列，无法读取")
        .arg(FileOfFormat(format))
        .arg(row)
        .arg(columns)
        .arg(CellAddress::MaxColumn);
}

QString TooManyRowsReason(SheetFormat format) {
    return QStringLiteral("%1超过表格程序最多的 %2 行，无法读取").arg(FileOfFormat(format)).arg(CellAddress::MaxRow);
}

QString FileTooLargeReason(SheetFormat format, std::int64_t size, std::int64_t limit) {
    return QStringLiteral("%1有 %2，超过能读取的上限 %3").arg(FileOfFormat(format), SizeText(size), SizeText(limit));
}

namespace {
bool StartsLikeZip(const char* head, qint64 size) {
    return size >= 4 && (std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "PK\x05\x06", 4) == 0);
}

bool StartsLikeCompoundFile(const char* head, qint64 size) {
    static const unsigned char compound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= 8 && std::memcmp(head, compound, 8) == 0;
}

// The file's bytes: as many as its size says, then any it gained since (and all of a pipe's),
// never more than the limit. Memory is taken for what the file holds, not for what it may.
WorkbookFailure ReadWhole(QFile& file, qint64 size, qint64 limit, QByteArray& bytes) {
    bytes.resize(size);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n < 0) return WorkbookFailure::Unreadable;
        if (n == 0) break;
        got += n;
    }
    bytes.truncate(got);
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) return WorkbookFailure::Unreadable;
        if (n == 0) return WorkbookFailure::None;
        if (bytes.size() + n > limit) return WorkbookFailure::TooLarge;
        bytes.append(chunk, n);
    }
}

// Files told by their name: delimited text has no signature, and a WPS spreadsheet's own format
// is not read (WPS saves .xlsx as well).
enum class NamedFormat { Other, DelimitedText, Wps };
// What a file's name says it is, for a file whose bytes are none of the formats.
SheetFormat SheetFormatOfName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"xls") return SheetFormat::Excel;
    if (suffix == u"ods") return SheetFormat::Ods;
    if (suffix == u"csv" || suffix == u"txt") return SheetFormat::DelimitedText;
    return SheetFormat::Unknown;
}

NamedFormat FormatOfName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt") return NamedFormat::DelimitedText;
    if (suffix == u"et" || suffix == u"ett") return NamedFormat::Wps;
    return NamedFormat::Other;
}

WorkbookLoad LoadFile(const QString& path, const WorkbookLimits& limits) {
    const NamedFormat named = FormatOfName(path);
    if (named == NamedFormat::Wps) return FailedLoad(WorkbookFailure::WpsFormat);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return FailedLoad(WorkbookFailure::Unreadable);
    const qint64 size = file.size();
    if (size > limits.fileBytes) {
        // Refused by its size alone: its name is all that tells its format.
        const SheetFormat format = SheetFormatOfName(path);
        return FailedLoad(WorkbookFailure::TooLarge, format, FileTooLargeReason(format, size, limits.fileBytes));
    }
    if (!file.isSequential()) {
        // A zip package is read where it lies: only the parts the reader asks for, a window at
        // a time, so a large workbook never sits in memory twice.
        char head[8];
        const qint64 peeked = file.peek(head, sizeof head);
        if (peeked < 0) return FailedLoad(WorkbookFailure::Unreadable);
        if (StartsLikeZip(head, peeked)) {
            file.close();
            return ReadXlsxFile(path, limits);
        }
        // Delimited text is read a chunk at a time, never whole. A workbook renamed to .csv is
        // still read as the workbook it is.
        if (named == NamedFormat::DelimitedText && !StartsLikeCompoundFile(head, peeked))
            return ReadDelimitedText(file, limits, QFileInfo(path).completeBaseName());
    }
    QByteArray bytes;
    if (const WorkbookFailure f = ReadWhole(file, size, limits.fileBytes, bytes); f != WorkbookFailure::None)
        return FailedLoad(f);
    if (named == NamedFormat::DelimitedText && !StartsLikeZip(bytes.constData(), bytes.size()) &&
        !StartsLikeCompoundFile(bytes.constData(), bytes.size()))
        return ReadDelimitedText(bytes, limits, QFileInfo(path).completeBaseName());
    return LoadWorkbookBytes(bytes, limits);
}

WorkbookLoad LoadBytes(const QByteArray& bytes, const WorkbookLimits& limits) {
    if (bytes.size() > limits.fileBytes)
        return FailedLoad(WorkbookFailure::TooLarge, SheetFormat::Unknown,
                          FileTooLargeReason(SheetFormat::Unknown, bytes.size(), limits.fileBytes));
    if (StartsLikeZip(bytes.constData(), bytes.size())) return ReadXlsx(bytes, limits);
    if (StartsLikeCompoundFile(bytes.constData(), bytes.size())) return ReadCompoundFile(bytes, limits);
    // A bare BIFF2-4 worksheet starts with its BOF record.
    if (bytes.size() >= 4) {
        const auto type = static_cast<unsigned>(static_cast<unsigned char>(bytes[0]) |
                                                (static_cast<unsigned char>(bytes[1]) << 8));
        if (type == 0x0009 || type == 0x0209 || type == 0x0409)
            return ReadBiffStream(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), limits);
    }
    return FailedLoad(WorkbookFailure::NotWorkbook);
}
}  // namespace

// Running out of memory anywhere in reading is the workbook's failure, told to the user like
// the others, never an exception that ends the program.
WorkbookLoad LoadWorkbook(const QString& path, const WorkbookLimits& limits) {
    try {
        WorkbookLoad load = LoadFile(path, limits);
        // Bytes of no format the reader knows: the reason names the format the name promised, or
        // lists those that are read.
        if (load.failure == WorkbookFailure::NotWorkbook && load.format == SheetFormat::Excel)
            return FailedLoad(WorkbookFailure::NotWorkbook, SheetFormatOfName(path));
        return load;
    } catch (const std::bad_alloc&) {
        return FailedLoad(WorkbookFailure::OutOfMemory, SheetFormatOfName(path));
    }
}

WorkbookLoad LoadWorkbookBytes(const QByteArray& bytes, const WorkbookLimits& limits) {
    try {
        return LoadBytes(bytes, limits);
    } catch (const std::bad_alloc&) {
        return FailedLoad(WorkbookFailure::OutOfMemory);
    }
}

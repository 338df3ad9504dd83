#include "workbook/Workbook.h"

#include "workbook/WorkbookFormats.h"

#include <QFile>

#include <algorithm>
#include <cstring>

const QString& LoadedSheet::Text(int row, int column) const {
    static const QString empty;
    if (cells.empty() || row < firstValueRow || row > lastValueRow || column < 1) return empty;
    const std::size_t k = static_cast<std::size_t>(row - firstValueRow);
    const auto first = cells.begin() + rowStarts[k];
    const auto last = cells.begin() + rowStarts[k + 1];
    const auto it = std::lower_bound(first, last, static_cast<std::uint32_t>(column),
                                     [](const Cell& cell, std::uint32_t c) { return cell.column < c; });
    if (it == last || it->column != static_cast<std::uint32_t>(column)) return empty;
    return texts[it->text];
}

QString WorkbookFailureText(WorkbookFailure failure) {
    switch (failure) {
        case WorkbookFailure::None: return {};
        case WorkbookFailure::Unreadable: return QStringLiteral("无法读取文件");
        case WorkbookFailure::NotWorkbook: return QStringLiteral("文件不是EXCEL工作簿");
        case WorkbookFailure::Damaged: return QStringLiteral("文件已损坏");
        case WorkbookFailure::Encrypted: return QStringLiteral("工作簿有密码保护");
        case WorkbookFailure::TooLarge: return QStringLiteral("工作簿太大，无法读取");
    }
    return {};
}

WorkbookLoad FailedLoad(WorkbookFailure failure) {
    WorkbookLoad load;
    load.failure = failure == WorkbookFailure::None ? WorkbookFailure::Damaged : failure;
    load.reason = WorkbookFailureText(load.failure);
    return load;
}

WorkbookLoad LoadWorkbook(const QString& path, const WorkbookLimits& limits) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return FailedLoad(WorkbookFailure::Unreadable);
    const qint64 size = file.size();
    if (size > limits.fileBytes) return FailedLoad(WorkbookFailure::TooLarge);
    // Read up to one byte past the limit, whatever the size said (pipes, growing files).
    QByteArray bytes = file.read(limits.fileBytes + 1);
    if (file.error() != QFileDevice::NoError) return FailedLoad(WorkbookFailure::Unreadable);
    if (bytes.size() > limits.fileBytes) return FailedLoad(WorkbookFailure::TooLarge);
    return LoadWorkbookBytes(bytes, limits);
}

WorkbookLoad LoadWorkbookBytes(const QByteArray& bytes, const WorkbookLimits& limits) {
    if (bytes.size() > limits.fileBytes) return FailedLoad(WorkbookFailure::TooLarge);
    static const char zipLocal[] = "PK\x03\x04";
    static const char zipEmpty[] = "PK\x05\x06";
    static const unsigned char compound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.startsWith(QByteArray::fromRawData(zipLocal, 4)) || bytes.startsWith(QByteArray::fromRawData(zipEmpty, 4)))
        return ReadXlsx(bytes, limits);
    if (bytes.size() >= 8 && std::memcmp(bytes.constData(), compound, 8) == 0) return ReadCompoundFile(bytes, limits);
    // A bare BIFF2-4 worksheet starts with its BOF record.
    if (bytes.size() >= 4) {
        const auto type = static_cast<unsigned>(static_cast<unsigned char>(bytes[0]) |
                                                (static_cast<unsigned char>(bytes[1]) << 8));
        if (type == 0x0009 || type == 0x0209 || type == 0x0409)
            return ReadBiffStream(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), limits);
    }
    return FailedLoad(WorkbookFailure::NotWorkbook);
}

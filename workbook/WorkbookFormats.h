#pragma once
// The readers behind LoadWorkbook, one per container, and what they share.

#include "workbook/Workbook.h"

#include <QByteArray>
#include <QString>

#include <string_view>

class NumberFormat;
class QIODevice;
class ZipArchive;

WorkbookLoad FailedLoad(WorkbookFailure failure, SheetFormat format = SheetFormat::Excel);
// The same with a reason of its own, when one names the failure's cause; the failure's usual
// reason when it is empty.
WorkbookLoad FailedLoad(WorkbookFailure failure, SheetFormat format, const QString& reason);

// Reasons that name the limit a file passed, and where or by how much. A cell's reason quotes
// the start of its text.
QString CellTooLongReason(int row, int column, std::int64_t limit, QStringView text);
QString TooManyColumnsReason(SheetFormat format, int row, std::int64_t columns);
QString TooManyRowsReason(SheetFormat format);
QString FileTooLargeReason(SheetFormat format, std::int64_t size, std::int64_t limit);

// .xlsx / .xlsm: a zip archive of XML parts, in memory or in its file.
WorkbookLoad ReadXlsx(const QByteArray& bytes, const WorkbookLimits& limits);
WorkbookLoad ReadXlsxFile(const QString& path, const WorkbookLimits& limits);
// .ods: the archive holds content.xml and no Excel workbook part.
WorkbookLoad ReadOds(ZipArchive& zip, const WorkbookLimits& limits);
// .xls: BIFF records in a compound file, or a bare BIFF stream of the oldest versions.
WorkbookLoad ReadCompoundFile(const QByteArray& bytes, const WorkbookLimits& limits);
WorkbookLoad ReadBiffStream(std::string_view stream, const WorkbookLimits& limits);
// .csv / .txt: delimited text in UTF-8, UTF-16 or GB18030, told by the file's name. The sheet
// takes the name given (a spreadsheet program names it after the file).
// The device is read from its start and must be able to seek back to it.
WorkbookLoad ReadDelimitedText(QIODevice& device, const WorkbookLimits& limits, const QString& name);
WorkbookLoad ReadDelimitedText(const QByteArray& bytes, const WorkbookLimits& limits, const QString& name);

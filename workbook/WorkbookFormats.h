#pragma once
// The readers behind LoadWorkbook, one per container, and what they share.

#include "workbook/Workbook.h"

#include <QByteArray>
#include <QString>

#include <string_view>

class NumberFormat;

WorkbookLoad FailedLoad(WorkbookFailure failure);

// .xlsx / .xlsm: a zip archive of XML parts, in memory or in its file.
WorkbookLoad ReadXlsx(const QByteArray& bytes, const WorkbookLimits& limits);
WorkbookLoad ReadXlsxFile(const QString& path, const WorkbookLimits& limits);
// .xls: BIFF records in a compound file, or a bare BIFF stream of the oldest versions.
WorkbookLoad ReadCompoundFile(const QByteArray& bytes, const WorkbookLimits& limits);
WorkbookLoad ReadBiffStream(std::string_view stream, const WorkbookLimits& limits);

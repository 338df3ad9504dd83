/*
 * Both entry points for the binary compound-file formats give back a failed load marked
 * NotWorkbook, whatever the input.
 */
#include "platform/workbook/WorkbookFormats.h"

WorkbookLoad ReadCompoundFile(const QByteArray&, const WorkbookLimits&) {
    return FailedLoad(WorkbookFailure::NotWorkbook);
}
WorkbookLoad ReadBiffStream(std::string_view, const WorkbookLimits&) {
    return FailedLoad(WorkbookFailure::NotWorkbook);
}

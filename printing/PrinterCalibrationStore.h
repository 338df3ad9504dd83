#pragma once
// The printers' corrections, kept per printer name in the template database file, in a table of
// their own that is made the first time a correction is saved:
//
//   打印校准 (打印机 TEXT PRIMARY KEY, 横向偏移 INTEGER, 纵向偏移 INTEGER,
//             横向比例 INTEGER, 纵向比例 INTEGER)
//
// offsets in PageUnits (0.1 mm, -300 … 300), scales in tenths of a percent (950 … 1050), each
// range checked by the table itself. They are printer data, not window settings: they belong
// with the file the program keeps beside itself, and nothing of the main window reads them. The
// template table and its rows are never read or written here.
//
// Each call opens the file, does its work and closes it again, so a correction saved is seen by
// every later print and by every later run.

#include <QString>

#include "certificate/PrinterCalibration.h"
#include "printing/CertificateJob.h"

class PrinterCalibrationStore {
public:
    // `databasePath`: the template database file this user reads and writes.
    explicit PrinterCalibrationStore(QString databasePath) : path_(std::move(databasePath)) {}

    // The printer's correction; NoCalibration when none was saved for it, for the empty name (a
    // PDF file), or when the file or the table cannot be read.
    PrinterCalibration Read(const QString& printerName) const;

    enum class SaveResult {
        Saved,
        ReadOnly,  // the file is write-protected: nothing stored
        Failed,    // the file is missing or damaged, the name empty or the values out of range
    };
    SaveResult Save(const QString& printerName, const PrinterCalibration& calibration) const;

    // Read as a lookup for print jobs.
    CalibrationLookup Lookup() const {
        return [store = *this](const QString& printerName) { return store.Read(printerName); };
    }

    const QString& DatabasePath() const { return path_; }

private:
    QString path_;
};

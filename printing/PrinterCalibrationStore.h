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

#include <functional>

#include "certificate/PrinterCalibration.h"
#include "printing/CertificateJob.h"

// What is stored for a printer, as far as it could be read.
struct StoredCalibration {
    enum class State {
        NoneSaved,   // no correction saved for the printer (or no name: a PDF file)
        Saved,       // Calibration holds it
        Unreadable,  // the file, the table or the values could not be read: Problem says why
    };
    State Found = State::NoneSaved;
    PrinterCalibration Calibration = NoCalibration;  // NoCalibration unless Saved
    QString Problem;                                 // in words for the user
};

// Asked when a job's printer has a correction that could not be read: true to print without a
// correction, false to print nothing. `message` names the printer and the reason.
using UnreadableCalibrationQuestion = std::function<bool(const QString& message)>;

class PrinterCalibrationStore {
public:
    // `databasePath`: the template database file this user reads and writes.
    explicit PrinterCalibrationStore(QString databasePath) : path_(std::move(databasePath)) {}

    // What is stored for the printer: its correction, none, or why it could not be read (the file
    // missing, damaged, empty or held by another program past the wait, the table of another
    // shape, a value that is no whole number or out of range).
    StoredCalibration Find(const QString& printerName) const;
    // The printer's correction; NoCalibration when none was saved or it could not be read.
    PrinterCalibration Read(const QString& printerName) const { return Find(printerName).Calibration; }

    enum class SaveResult {
        Saved,
        ReadOnly,  // the file is write-protected: nothing stored
        Failed,    // the file is missing or damaged, the name empty or the values out of range
    };
    // `problem`, when given, receives why a save failed, in words for the user.
    SaveResult Save(const QString& printerName, const PrinterCalibration& calibration,
                    QString* problem = nullptr) const;

    // For print jobs: the stored correction; one that could not be read is put to the user
    // through `question` (without one, the job prints nothing).
    CalibrationLookup Lookup(UnreadableCalibrationQuestion question = {}) const;

    const QString& DatabasePath() const { return path_; }

private:
    QString path_;
};

// "打印机“…”的打印校正读不出：…": what the question names, the printer and the reason.
QString UnreadableCalibrationMessage(const QString& printerName, const QString& problem, const QString& databasePath);

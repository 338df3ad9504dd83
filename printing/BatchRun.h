#pragma once
// A batch run: the certificates of a list of records, one after the other, as one print job of
// many pages, as one PDF file, or as one PDF file per record. The run works from documents (the
// certificate of a record as BatchPages makes it), never from a window, and prints one certificate at
// a time, so that its caller can keep its window responsive, show progress and stop between
// certificates: a stopped or failed run has printed whole certificates only, and a new run from
// the next one carries on. A job or file that cannot be finished at the end takes all of its
// certificates with it: the new run starts again from its first.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "certificate/CertificateDocument.h"
#include "files/SafeFile.h"
#include "printing/BatchPages.h"
#include "printing/CertificateJob.h"

class PrinterServices;
class QWidget;

enum class BatchDestination {
    Printer,       // one job, one print dialog, the chosen copies of each certificate in a row
    CombinedPdf,   // one file, a page per certificate
    PdfPerRecord,  // a file per certificate
};

struct BatchOrder {
    std::vector<int> Records;  // in printing order
    BatchDestination Destination = BatchDestination::Printer;
    QString JobName;        // the print queue's name of the job; the PDF files' title
    QString PdfFile;        // CombinedPdf
    QStringList PdfFiles;   // PdfPerRecord: one per entry of Records
    QStringList PdfTitles;  // PdfPerRecord: each file's title, its pupil's name (empty: JobName)
    // The user agreed to replace files of these names; without it an existing file is left as it
    // is and the run stops there. A link is never written through either way.
    bool ReplaceExisting = false;
    bool PaperPictureInPdf = false;  // the certificate picture as the PDF page's background
};

class BatchRun {
public:
    enum class Opening {
        Opened,
        Cancelled,  // the print dialog was cancelled, or there is no printer
        Refused,    // the certificate is larger than the printer's paper: Failure() says so
        Failed,     // the output could not be opened: Failure() says why
    };

    // `printer` and `calibrations` (the printers' corrections) serve BatchDestination::Printer.
    BatchRun(BatchOrder order, PageOfRecord pages, PrinterServices* printer, CalibrationLookup calibrations = {});
    ~BatchRun();  // a run still open is closed: what was printed goes out
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Opens the output for the certificates from position `from` (0-based) on: the print dialog
    // and the job, or the combined file.
    Opening Open(QWidget* dialogParent, int from = 0);
    // Prints the next certificate, all its copies; false when that failed (Failure() says why),
    // and then nothing of that certificate was printed to a file of its own.
    bool PrintNext();
    // Ends the job or closes the file: the certificates printed since Open go out. False when
    // they did not - the print queue refused the job, CUPS could not be reached, the file could
    // not be written: Failure() says why, none of them counts as printed, and Next() is back at
    // the position Open started from.
    bool Close();

    int Count() const { return static_cast<int>(order_.Records.size()); }
    int Next() const { return next_; }  // position of the next certificate to print
    bool Done() const { return next_ >= Count(); }
    int Printed() const { return printed_; }  // certificates printed since Open
    int Copies() const { return copies_; }
    bool IsOpen() const;
    const QString& Failure() const { return failure_; }
    // Which step the last failure came from: opening the job or file, one certificate, or
    // finishing the job or file at the end.
    enum class Step { None, Opening, Record, Finishing };
    Step FailedStep() const { return failedStep_; }
    const BatchOrder& Order() const { return order_; }

    class Target;

private:
    BatchOrder order_;
    PageOfRecord pages_;
    PrinterServices* printer_;
    CalibrationLookup calibrations_;
    std::unique_ptr<Target> target_;
    int opened_ = 0;  // position Open started from
    int next_ = 0;
    int printed_ = 0;
    int copies_ = 1;
    QString failure_;
    Step failedStep_ = Step::None;
};

// The resolution PDF pages are written at: that of the printer, so that the print geometry puts
// everything on the same PageUnit as on a printed page.
constexpr int BatchPdfDotsPerInch = 1200;

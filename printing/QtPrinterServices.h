#pragma once
// The page operations over QPrinter, QPrintDialog and QPainter, printing through CUPS.
//
// Every job is one page, but for a batch run's job of many pages. Positions are PageUnits from
// the top-left corner of the printable area as the driver reports it (for PDF output, the
// paper's corner). A job that cannot start - no
// printer, the dialog cancelled, the painter not beginning, CUPS not running - draws nothing and
// shows nothing. A job that does not get out at its end - the queue refusing it, the scheduler
// gone since the dialog, the PDF file not written - is dropped, and EndPrintJob says why.
//
// Qt's PDF and CUPS engines cannot abort a job, so a job for a print queue is written to a spool
// file of our own and handed to CUPS only by EndPrintJob; the progress window's button drops it.
// A job for a PDF file is written beside it and renamed over it only when whole.
//
// The print dialog and the progress window are the window's (PrintJobWindows, handed in); without
// them every job starts without a dialog, as on the command line.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "certificate/DrawnText.h"
#include "printing/PrinterServices.h"

class QObject;
class QPainter;
class QPrinter;
class SafeFile;
class SpoolFile;

// What a print job shows a user. The window's implementation shows Qt's print dialog and a
// progress window; tests may hand in their own.
class PrintJobWindows {
public:
    virtual ~PrintJobWindows() = default;
    // The print dialog over `parent` for the printer's settings, opened on the file `file` when
    // the job is to go to one (empty: a print queue); true when the user chose to print.
    virtual bool AskPrintDialog(QPrinter& printer, const QString& file, QWidget* parent) = 0;
    // The progress window of a job of one page, named `jobName`; its cancel button calls `cancel`
    // (later, from the event loop). Replaces any earlier one.
    virtual void ShowProgress(const QString& jobName, QWidget* parent, std::function<void()> cancel) = 0;
    virtual void HideProgress() = 0;
    virtual void CloseProgress() = 0;
    // The progress window while it is open, null otherwise.
    virtual QObject* ProgressWindow() const = 0;
};

class QtPrinterServices final : public PrinterServices {
public:
    // `windows`: the print dialog and the progress window; none: jobs start without a dialog.
    explicit QtPrinterServices(PrintJobWindows* windows = nullptr);
    ~QtPrinterServices() override;

    bool StartPrintJob(QWidget* parent, bool showDialog, int paperKind, int orientation, int customWidth,
                       int customHeight) override;
    int ConvertPrintUnits(int value, int mode) override;
    QPainter* PagePainter() override;
    DrawnText* PageText() override { return painter_ ? &drawn_ : nullptr; }
    bool EndPrintJob(QString& failure) override;
    QStringList PrinterNames() override;
    QString PrinterName() override;
    void SelectPrinter(const QString& name) override;
    QList<QSizeF> PaperSizesOfPrinter() override;
    QSizeF JobPaperSize() override;
    QSizeF JobPrintableArea() override;
    void AbortPrintJob() override { AbortJob(); }
    bool StartBatchJob(QWidget* parent, const QString& jobName, int paperKind, int orientation, int customWidth,
                       int customHeight, int& copies) override;
    bool NewPage() override;
    QString OpenFailure() const override { return openFailure_; }
    void BeginSeries() override;
    void EndSeries() override;

    // For tests and benchmarks: jobs start without the print dialog, on the current printer.
    void SetDialogSkipped(bool skipped) { dialogSkipped_ = skipped; }
    // For tests and benchmarks: jobs become this PDF file instead of going to a print queue. A
    // file made for printing on `madeForPrinter` later answers to that name, and so is drawn with
    // that printer's correction; without one it has none.
    void SetOutputFile(const QString& pdfPath, const QString& madeForPrinter = QString());
    // Jobs go to this print queue (a CUPS destination name).
    void SetPrinterName(const QString& queue);
    // The CUPS job id of the last job handed to a print queue, 0 when CUPS did not accept it.
    int LastJobId() const { return lastJobId_; }
    // The progress window of the running job, null between jobs.
    QObject* ProgressWindow() const;
    // The printer settings the next job's dialog starts from.
    QPrinter& Printer();
    // Drops the running job: nothing more is drawn and nothing is printed.
    void AbortJob();

    static const QString JobName;  // "未命名打印作业"

private:
    // The common start of every job: destination, paper, dialog, painter. `manyPages`: a batch
    // job, whose copies are handed back instead of being printed by the job.
    bool OpenJob(QWidget* parent, bool showDialog, int paperKind, int orientation, int customWidth, int customHeight,
                 const QString& jobName, bool manyPages, int& copies);
    // The first name of the series' file names that no job of the series has written.
    QString FreeSeriesName() const;
    bool PrepareDestination();
    // The queue PrepareDestination would choose, without changing anything; empty for a file.
    QString NextPrinterName();
    void WritePaper(int paperKind, int orientation, int customWidth, int customHeight);
    void UsePrintableArea();
    bool Begin();
    int SubmitSpoolFile();

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<SpoolFile> spool_;  // the page for a print queue, while the job runs
    DrawnText drawn_;                   // the texts of the open job's pages
    // A PDF file's job writes a temporary file beside the chosen one, put in its place at the
    // job's end when whole: the file the user chose is never left half written.
    std::unique_ptr<SafeFile> pdfFile_;
    QString openFailure_;  // why the last job could not be opened, when it was not cancelled
    PrintJobWindows* windows_ = nullptr;
    QString outputFile_;  // set: every job is a PDF file
    QString madeFor_;     // the printer the PDF file is made for, if any
    QString queue_;       // set: every job goes to this queue
    bool dialogSkipped_ = false;
    int lastJobId_ = 0;
    bool series_ = false;
    QStringList seriesFiles_;   // absolute paths written by the series' jobs
    QString seriesBase_;        // the name the series' numbered names are made from
    QString seriesSuggested_;   // the name the last dialog was opened with
    QStringList writtenFiles_;  // absolute paths of every file a job of this printer wrote
};

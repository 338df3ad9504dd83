#pragma once
// The page operations printing needs. Page coordinates are PageUnits (0.1 mm) from the top-left
// corner of the printable area.

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

class DrawnText;
class QPainter;
class QWidget;

class PrinterServices {
public:
    virtual ~PrinterServices() = default;
    // Opens a job with its first page; false when none could be opened (cancelled, no printer).
    virtual bool StartPrintJob(QWidget* parent, bool showDialog, int paperKind, int orientation, int customWidth,
                               int customHeight) = 0;
    // mode 1/2: PageUnits → device pixels across/down; 3/4: device pixels → PageUnits. 0 without a job.
    virtual int ConvertPrintUnits(int value, int mode) = 0;
    // The open page's painter, whose coordinates are PageUnits from the top-left corner of the
    // printable area; null without an open job (never opened, cancelled, dropped). The page
    // painter draws on it; it stays the printer's, valid until the page or the job ends.
    virtual QPainter* PagePainter() = 0;
    // Where the texts drawn on the open job's pages are noted, when the job becomes a PDF file
    // whose text layer is made from them; null without an open job or when none is kept.
    virtual DrawnText* PageText() { return nullptr; }
    // Ends the open job: the page goes to the print queue or into the PDF file. False when a job
    // was open and did not get there - the queue refused it, CUPS could not be reached, the file
    // could not be written - with `failure` saying why, in words for the user (for a print
    // queue, CUPS's own). Then nothing of the job is printed. True, `failure` empty, when the job
    // went out, and when there was none to end (never opened, or dropped: nothing to tell).
    virtual bool EndPrintJob(QString& failure) = 0;

    // Which printer, which paper: asked before and after the print dialog, so that a job lands
    // with its printer's correction and a certificate larger than the paper is never printed.

    // The system's printers by name.
    virtual QStringList PrinterNames() = 0;
    // The printer of the open job, or, without one, the printer the next job's dialog starts
    // with; empty when the output is a PDF file (which no printer's correction fits).
    virtual QString PrinterName() = 0;
    // The next job's dialog starts with this printer (one of PrinterNames).
    virtual void SelectPrinter(const QString& name) = 0;
    // The papers (mm) the printer the next job's dialog starts with takes, its largest custom
    // size among them; empty when that is not known (a PDF file takes any).
    virtual QList<QSizeF> PaperSizesOfPrinter() = 0;
    // The open job's paper (mm) as the job orients it; empty without a job.
    virtual QSizeF JobPaperSize() = 0;
    // The open job's printable area (PageUnits) from the page's origin, as the printer's driver
    // gives its margins; empty without a job or when that is not known.
    virtual QSizeF JobPrintableArea() { return {}; }
    // Drops the open job: nothing of it is printed.
    virtual void AbortPrintJob() = 0;

    // A job of many pages for a batch run: one print dialog for the whole run, the job shown in
    // the print queue as `jobName`, and no progress window of its own (the run shows its own).
    // `copies` receives the number of copies chosen in the dialog; the job itself is sent as one
    // copy, so that the caller repeats each certificate that many times in a row.
    virtual bool StartBatchJob(QWidget* parent, const QString& jobName, int paperKind, int orientation,
                               int customWidth, int customHeight, int& copies) = 0;
    // Ends the open page and starts the next one of the same job; false when no job is open.
    virtual bool NewPage() = 0;
    // Why the last StartPrintJob or StartBatchJob opened no job when that was no choice of the
    // user's (a link where the PDF file was to go, a folder that cannot be written); empty after
    // a job opened, a cancelled dialog, or no printer.
    virtual QString OpenFailure() const { return {}; }

    // Jobs started between these belong to one batch of jobs (自动批量打印): no job of the batch
    // writes over a file an earlier one wrote. Printers without files have nothing to do here.
    virtual void BeginSeries() {}
    virtual void EndSeries() {}
};

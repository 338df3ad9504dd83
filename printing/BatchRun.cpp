/*
 * Runs a batch through one of three outputs behind Target: a printer job, one combined PDF, or one
 * PDF per record. Open picks the Target from the order's destination and opens it with the first
 * record's document. PrintNext then passes each position's page plan to Target::Page and advances
 * only on success. Close finishes the output and, when that fails, moves Next back to where Open
 * started. Both PDF targets write through PdfFile.
 */
#include "printing/BatchRun.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <climits>
#include <new>

#include "certificate/CertificateRenderer.h"
#include "certificate/DrawnText.h"
#include "certificate/Layout.h"
#include "printing/CertificatePage.h"
#include "printing/LayoutFit.h"
#include "printing/OutputNames.h"
#include "printing/PdfTextLayer.h"
#include "printing/PrinterServices.h"

// Where the pages go. Each certificate is drawn whole or not at all.
class BatchRun::Target {
public:
    virtual ~Target() = default;
    // Opens the output for a run whose first certificate is `first` and sets `copies` to how many
    // times each certificate is drawn.
    virtual Opening Open(QWidget* parent, const CertificateDocument& first, int& copies, QString& failure) = 0;
    // Draws the certificate at `position` in Records; false with `failure` set when it could not.
    virtual bool Page(int position, const PagePlan& plan, QString& failure) = 0;
    // False when what was drawn since Open did not get out: `failure` says why.
    virtual bool Close(QString& failure) = 0;
    virtual bool IsOpen() const = 0;
};

namespace {
// One job of many pages through the printer operations: the paper checked and the printer's
// correction looked up as for every certificate-sized job.
class PrinterTarget final : public BatchRun::Target {
public:
    PrinterTarget(PrinterServices& printer, QString jobName, CalibrationLookup calibrations)
        : printer_(printer), jobName_(std::move(jobName)), calibrations_(std::move(calibrations)) {}

    // A NoJob result with no failure text counts as cancelled and one with text as failed; any
    // other result but Opened is a paper refusal.
    BatchRun::Opening Open(QWidget* parent, const CertificateDocument& first, int& copies, QString& failure) override {
        const CertificateJob job = StartBatchCertificateJob(printer_, first.PaperWidthMm, first.PaperHeightMm,
                                                            calibrations_, parent, jobName_, copies);
        if (job.Result == JobStart::NoJob) {
            if (job.Failure.isEmpty()) return BatchRun::Opening::Cancelled;
            failure = job.Failure;
            return BatchRun::Opening::Failed;
        }
        if (job.Result != JobStart::Opened) {
            failure = PaperRefusalMessage(job, first.PaperWidthMm, first.PaperHeightMm);
            return BatchRun::Opening::Refused;
        }
        calibration_ = job.Calibration;
        // Fewer than one copy from the dialog still prints once: 0 becomes 1, while 3 draws each
        // certificate three times in a row.
        copies_ = std::max(1, copies);
        copies = copies_;
        open_ = true;
        // The job opens with its first page, so the first certificate needs no NewPage.
        pageUsed_ = false;
        return BatchRun::Opening::Opened;
    }

    bool Page(int, const PagePlan& plan, QString& failure) override {
        for (int copy = 0; copy < copies_; ++copy) {
            // NewPage comes before every drawing except the job's first: 2 copies of 3 records
            // make 6 pages with 5 NewPage calls.
            if (pageUsed_ && !printer_.NewPage()) {
                failure = QStringLiteral("打印作业已中断，没有能开始新的一页。");
                // Marked closed, so IsOpen reports false and Close does not end this job.
                open_ = false;
                return false;
            }
            DrawCertificateOnPage(printer_, renderer_, plan, calibration_);
            pageUsed_ = true;
        }
        return true;
    }

    bool Close(QString& failure) override {
        if (!open_) return true;
        // Cleared before EndPrintJob, so a second Close does nothing even when ending failed.
        open_ = false;
        QString reason;
        if (printer_.EndPrintJob(reason)) return true;
        failure = PrintFailureMessage(reason);
        return false;
    }
    bool IsOpen() const override { return open_; }

private:
    PrinterServices& printer_;
    QString jobName_;
    CalibrationLookup calibrations_;
    PrinterCalibration calibration_;
    int copies_ = 1;
    bool open_ = false;
    bool pageUsed_ = false;
    CertificateRenderer renderer_;
};

// A PDF writer at the printer's resolution whose painter speaks PageUnits. An e-certificate's
// page is the certificate itself; a page for the stock is the page a print job has (A4
// landscape), so that printed at full size it puts everything where a print job does. The file
// is written through a SafeFile: its name holds the old file or the whole new one, never a part.
class PdfFile {
public:
    // The page takes the certificate's exact size in portrait only with a paper picture and both
    // sizes positive; otherwise it is A4 landscape, so a 0 mm width falls back to A4.
    bool Begin(const QString& path, SafeFile::Existing existing, const QString& title,
               const CertificateDocument& document, bool paperPicture, QString& failure) {
        file_ = std::make_unique<SafeFile>(path);
        if (!file_->Open(existing)) {
            failure = file_->Failure();
            file_.reset();
            return false;
        }
        writer_ = std::make_unique<QPdfWriter>(file_->Device());
        writer_->setResolution(BatchPdfDotsPerInch);
        writer_->setTitle(title);
        writer_->setCreator(QStringLiteral("Tessaly"));
        const QPageSize size = paperPicture && document.PaperWidthMm > 0 && document.PaperHeightMm > 0
                                   ? QPageSize(QSizeF(document.PaperWidthMm, document.PaperHeightMm),
                                               QPageSize::Millimeter, QString(), QPageSize::ExactMatch)
                                   : QPageSize(QPageSize::A4);
        const QPageLayout::Orientation orientation = paperPicture ? QPageLayout::Portrait : QPageLayout::Landscape;
        writer_->setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        // The noted texts start empty, so a reused PdfFile does not carry another file's texts
        // into this one's text layer.
        drawn_.Clear();
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get())) {
            failure = CannotWriteFileMessage(path);
            Discard();
            return false;
        }
        return true;
    }
    bool NewPage() { return writer_ && writer_->newPage(); }
    QPainter& Painter() {
        // Reset on every call so the scale never compounds: 254 PageUnits, tenths of a millimetre
        // as ToPageUnits counts them, make one inch, which becomes 1200 dots.
        painter_->resetTransform();
        painter_->scale(BatchPdfDotsPerInch / 254.0, BatchPdfDotsPerInch / 254.0);
        return *painter_;
    }
    // Finishes the file and puts it in place; false, `failure` saying why and the old file (if
    // any) left as it was, when it did not get written whole.
    bool End(QString& failure) {
        if (!painter_ || !file_) return false;
        // Ending the painter finishes the PDF; only after painter and writer are let go does
        // Commit run FinishPdfFile on the temporary file with the noted texts.
        const bool ended = painter_->end();
        painter_.reset();
        writer_.reset();
        const bool committed =
            ended && file_->Commit([this](const QString& temporary) { return FinishPdfFile(temporary, drawn_); });
        if (!committed)
            failure = file_->Failure().isEmpty() ? CannotWriteFileMessage(file_->Target()) : file_->Failure();
        file_.reset();
        return committed;
    }
    // Where the pages' texts are noted, for the file's text layer.
    DrawnText* Drawn() { return &drawn_; }
    bool IsOpen() const { return painter_ != nullptr; }
    void Discard() {
        if (painter_) painter_->end();
        painter_.reset();
        writer_.reset();
        file_.reset();
    }

private:
    std::unique_ptr<SafeFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    DrawnText drawn_;
};

class CombinedPdfTarget final : public BatchRun::Target {
public:
    CombinedPdfTarget(QString path, SafeFile::Existing existing, QString title, bool paperPicture)
        : path_(std::move(path)), existing_(existing), title_(std::move(title)), paperPicture_(paperPicture) {}

    BatchRun::Opening Open(QWidget*, const CertificateDocument& first, int& copies, QString& failure) override {
        // A PDF holds each certificate once, whatever copies were asked for; pages_ counts from
        // zero for this file.
        copies = 1;
        pages_ = 0;
        // What a crashed run left in that folder goes first.
        RemoveStaleTemporaryFiles(QFileInfo(path_).absolutePath());
        if (!file_.Begin(path_, existing_, title_, first, paperPicture_, failure)) return BatchRun::Opening::Failed;
        return BatchRun::Opening::Opened;
    }
    bool Page(int, const PagePlan& plan, QString& failure) override {
        // The writer starts with one page, so only the second and later certificates ask for a new
        // one.
        if (pages_ > 0 && !file_.NewPage()) {
            failure = CannotWriteFileMessage(path_);
            return false;
        }
        PagePlan page = plan;
        page.Background = paperPicture_ ? PageBackground::Whole : PageBackground::None;
        painter_.Paint(file_.Painter(), std::move(page), file_.Drawn());
        ++pages_;
        return true;
    }
    bool Close(QString& failure) override {
        if (!file_.IsOpen()) return true;
        // A file without a certificate in it is no output at all.
        if (pages_ == 0) {
            file_.Discard();
            return true;
        }
        // A file cut short is no output either: the name keeps what it held before.
        return file_.End(failure);
    }
    bool IsOpen() const override { return file_.IsOpen(); }

private:
    QString path_;
    SafeFile::Existing existing_;
    QString title_;
    bool paperPicture_;
    PdfFile file_;
    int pages_ = 0;
    CertificatePagePainter painter_{BatchPdfDotsPerInch};
};

class PdfPerRecordTarget final : public BatchRun::Target {
public:
    PdfPerRecordTarget(QStringList paths, QStringList titles, SafeFile::Existing existing, QString title,
                       bool paperPicture)
        : paths_(std::move(paths)),
          titles_(std::move(titles)),
          existing_(existing),
          title_(std::move(title)),
          paperPicture_(paperPicture) {}

    // Nothing is opened here: each record's file is begun and committed inside Page, so the first
    // document is not needed.
    BatchRun::Opening Open(QWidget*, const CertificateDocument&, int& copies, QString&) override {
        copies = 1;
        open_ = true;
        // What a crashed run left in the folder goes first.
        if (!paths_.isEmpty()) RemoveStaleTemporaryFiles(QFileInfo(paths_.front()).absolutePath());
        return BatchRun::Opening::Opened;
    }
    bool Page(int position, const PagePlan& plan, QString& failure) override {
        // A position past PdfFiles, or an empty entry, fails that certificate before any file is
        // begun.
        const QString path = position < paths_.size() ? paths_[position] : QString();
        PdfFile file;
        if (path.isEmpty()) {
            failure = CannotWriteFileMessage(path);
            return false;
        }
        // QStringList::value gives an empty string past the end, so a missing or empty title falls
        // back to the job name.
        const QString title = titles_.value(position).isEmpty() ? title_ : titles_.value(position);
        if (!file.Begin(path, existing_, title, plan.Document, paperPicture_, failure)) return false;
        PagePlan page = plan;
        page.Background = paperPicture_ ? PageBackground::Whole : PageBackground::None;
        painter_.Paint(file.Painter(), std::move(page), file.Drawn());
        // Each file is committed here, so a later failure or Close never takes back files already
        // written.
        return file.End(failure);
    }
    bool Close(QString&) override {
        open_ = false;
        return true;
    }
    bool IsOpen() const override { return open_; }

private:
    QStringList paths_;
    QStringList titles_;
    SafeFile::Existing existing_;
    QString title_;
    bool paperPicture_;
    bool open_ = false;
    CertificatePagePainter painter_{BatchPdfDotsPerInch};
};
}  // namespace

BatchRun::BatchRun(BatchOrder order, PageOfRecord pages, PrinterServices* printer, CalibrationLookup calibrations)
    : order_(std::move(order)), pages_(std::move(pages)), printer_(printer), calibrations_(std::move(calibrations)) {}

BatchRun::~BatchRun() {
    Close();
}

bool BatchRun::IsOpen() const {
    return target_ && target_->IsOpen();
}

BatchRun::Opening BatchRun::Open(QWidget* dialogParent, int from) {
    Close();
    failure_.clear();
    failedStep_ = Step::None;
    printed_ = 0;
    // Clamped to the list: from = -3 starts at 0, and from = Count() + 5 becomes Count(), which is
    // Done, so Open returns Cancelled with no target.
    next_ = std::clamp(from, 0, Count());
    opened_ = next_;
    if (Done()) return Opening::Cancelled;
    try {
        switch (order_.Destination) {
            case BatchDestination::Printer:
                // With no printer the run is cancelled rather than failed, and no target is made.
                if (!printer_) return Opening::Cancelled;
                target_ = std::make_unique<PrinterTarget>(*printer_, order_.JobName, calibrations_);
                break;
            case BatchDestination::CombinedPdf:
                target_ = std::make_unique<CombinedPdfTarget>(
                    order_.PdfFile, order_.ReplaceExisting ? SafeFile::Existing::Replace : SafeFile::Existing::Refuse,
                    order_.JobName, order_.PaperPictureInPdf);
                break;
            case BatchDestination::PdfPerRecord:
                target_ = std::make_unique<PdfPerRecordTarget>(
                    order_.PdfFiles, order_.PdfTitles,
                    order_.ReplaceExisting ? SafeFile::Existing::Replace : SafeFile::Existing::Refuse, order_.JobName,
                    order_.PaperPictureInPdf);
                break;
        }
        // The first record's page is made before anything prints, so the printer target can check
        // its paper size.
        const Opening opening = target_->Open(dialogParent, pages_(order_.Records[next_]).Document, copies_, failure_);
        // Only an opened target is kept, so IsOpen stays false after a cancel, refusal or failure.
        if (opening != Opening::Opened) target_.reset();
        if (opening == Opening::Failed) failedStep_ = Step::Opening;
        return opening;
    } catch (const std::bad_alloc&) {
        target_.reset();
        failedStep_ = Step::Opening;
        failure_ = QStringLiteral("内存不足，无法开始打印。");
        return Opening::Failed;
    }
}

bool BatchRun::PrintNext() {
    if (!IsOpen() || Done()) return false;
    try {
        // The page is made when its turn comes; next_ moves on only when Page succeeds, so a
        // failed certificate is the next one tried.
        if (!target_->Page(next_, pages_(order_.Records[next_]), failure_)) {
            failedStep_ = Step::Record;
            return false;
        }
    } catch (const std::bad_alloc&) {
        failedStep_ = Step::Record;
        // Positions are 0-based and the message counts from 1: a failure at position 4 reports the
        // 5th certificate.
        failure_ = QStringLiteral("内存不足，第 %1 张证书没有打印。").arg(next_ + 1);
        return false;
    }
    ++next_;
    ++printed_;
    return true;
}

bool BatchRun::Close() {
    // The target is kept after Close, so IsOpen keeps reporting through it and a second Close
    // reaches it again.
    if (!target_ || target_->Close(failure_)) return true;
    // Nothing printed since Open went out: the run goes on from where it was opened.
    failedStep_ = Step::Finishing;
    // Opened at 10 with 15 printed, next_ was 25 and goes back to 10, and Printed() reads 0.
    next_ = opened_;
    printed_ = 0;
    return false;
}

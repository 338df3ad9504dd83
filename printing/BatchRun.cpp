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

#include "certificate/Layout.h"
#include "pictures/Pictures.h"
#include "printing/CertificatePage.h"
#include "printing/PrintCertificate.h"
#include "printing/PrinterServices.h"

namespace {
int ToPageUnits(int millimetres) {
    return static_cast<int>(std::clamp<long long>(millimetres * 10LL, INT_MIN, INT_MAX));
}

QString CannotWrite(const QString& path) {
    return QStringLiteral("无法写入文件“%1”：请检查文件夹是否存在、是否可写，以及文件是否被其他程序打开。")
        .arg(QFileInfo(path).absoluteFilePath());
}
}  // namespace

// Where the pages go. Each certificate is drawn whole or not at all.
class BatchRun::Target {
public:
    virtual ~Target() = default;
    virtual Opening Open(QWidget* parent, const CertificateDocument& first, int& copies, QString& failure) = 0;
    virtual bool Page(int position, const CertificateDocument& document, const CertificateLayout& layout,
                      QString& failure) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

namespace {
// One job of many pages through the printer operations.
class PrinterTarget final : public BatchRun::Target {
public:
    PrinterTarget(PrinterServices& printer, QString jobName) : printer_(printer), jobName_(std::move(jobName)) {}

    BatchRun::Opening Open(QWidget* parent, const CertificateDocument& first, int& copies, QString&) override {
        copies = 1;
        if (!printer_.StartBatchJob(parent, jobName_, PrintPaperKindA4, PrintOrientationLandscape,
                                    ToPageUnits(first.PaperWidthMm), ToPageUnits(first.PaperHeightMm), copies))
            return BatchRun::Opening::Cancelled;
        copies_ = std::max(1, copies);
        copies = copies_;
        open_ = true;
        pageUsed_ = false;
        return BatchRun::Opening::Opened;
    }

    bool Page(int, const CertificateDocument& document, const CertificateLayout& layout, QString& failure) override {
        // The seal is the same picture on every page: decoded once, the same image each time, so
        // that the printer scales and keys it once and stores it once.
        if (!sealDecoded_ || document.SealImage != sealBytes_) {
            sealBytes_ = document.SealImage;
            seal_ = LoadPicture(sealBytes_);
            sealDecoded_ = true;
        }
        for (int copy = 0; copy < copies_; ++copy) {
            if (pageUsed_ && !printer_.NewPage()) {
                failure = QStringLiteral("打印作业已中断，没有能开始新的一页。");
                open_ = false;
                return false;
            }
            DrawCertificateOnPage(printer_, document, layout, seal_);
            pageUsed_ = true;
        }
        return true;
    }

    void Close() override {
        if (!open_) return;
        open_ = false;
        printer_.EndPrintJob();
    }
    bool IsOpen() const override { return open_; }

private:
    PrinterServices& printer_;
    QString jobName_;
    int copies_ = 1;
    bool open_ = false;
    bool pageUsed_ = false;
    QByteArray sealBytes_;
    QImage seal_;
    bool sealDecoded_ = false;
};

// A PDF writer at the printer's resolution whose painter speaks PageUnits. An e-certificate's
// page is the certificate itself; a page for the stock is the page a print job has (A4
// landscape), so that printed at full size it puts everything where a print job does.
class PdfFile {
public:
    bool Begin(const QString& path, const QString& title, const CertificateDocument& document, bool paperPicture) {
        writer_ = std::make_unique<QPdfWriter>(path);
        writer_->setResolution(BatchPdfDotsPerInch);
        writer_->setTitle(title);
        writer_->setCreator(QStringLiteral("Tessaly"));
        const QPageSize size = paperPicture && document.PaperWidthMm > 0 && document.PaperHeightMm > 0
                                   ? QPageSize(QSizeF(document.PaperWidthMm, document.PaperHeightMm),
                                               QPageSize::Millimeter, QString(), QPageSize::ExactMatch)
                                   : QPageSize(QPageSize::A4);
        const QPageLayout::Orientation orientation = paperPicture ? QPageLayout::Portrait : QPageLayout::Landscape;
        writer_->setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get())) {
            painter_.reset();
            writer_.reset();
            return false;
        }
        path_ = path;
        return true;
    }
    bool NewPage() { return writer_ && writer_->newPage(); }
    QPainter& Painter() {
        painter_->resetTransform();
        painter_->scale(BatchPdfDotsPerInch / 254.0, BatchPdfDotsPerInch / 254.0);
        return *painter_;
    }
    bool End() {
        if (!painter_) return false;
        const bool ended = painter_->end();
        painter_.reset();
        writer_.reset();
        return ended;
    }
    bool IsOpen() const { return painter_ != nullptr; }
    void Discard() {
        End();
        QFile::remove(path_);
    }

private:
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    QString path_;
};

class CombinedPdfTarget final : public BatchRun::Target {
public:
    CombinedPdfTarget(QString path, QString title, bool paperPicture)
        : path_(std::move(path)), title_(std::move(title)), paperPicture_(paperPicture) {}

    BatchRun::Opening Open(QWidget*, const CertificateDocument& first, int& copies, QString& failure) override {
        copies = 1;
        pages_ = 0;
        if (!file_.Begin(path_, title_, first, paperPicture_)) {
            failure = CannotWrite(path_);
            return BatchRun::Opening::Failed;
        }
        return BatchRun::Opening::Opened;
    }
    bool Page(int, const CertificateDocument& document, const CertificateLayout& layout, QString& failure) override {
        if (pages_ > 0 && !file_.NewPage()) {
            failure = CannotWrite(path_);
            return false;
        }
        painter_.Paint(file_.Painter(), document, layout, paperPicture_ ? PaperPicture::Whole : PaperPicture::None);
        ++pages_;
        return true;
    }
    void Close() override {
        if (!file_.IsOpen()) return;
        // A file without a certificate in it is no output at all.
        if (pages_ == 0)
            file_.Discard();
        else
            file_.End();
    }
    bool IsOpen() const override { return file_.IsOpen(); }

private:
    QString path_;
    QString title_;
    bool paperPicture_;
    PdfFile file_;
    int pages_ = 0;
    CertificatePagePainter painter_{BatchPdfDotsPerInch};
};

class PdfPerRecordTarget final : public BatchRun::Target {
public:
    PdfPerRecordTarget(QStringList paths, QString title, bool paperPicture)
        : paths_(std::move(paths)), title_(std::move(title)), paperPicture_(paperPicture) {}

    BatchRun::Opening Open(QWidget*, const CertificateDocument&, int& copies, QString&) override {
        copies = 1;
        open_ = true;
        return BatchRun::Opening::Opened;
    }
    bool Page(int position, const CertificateDocument& document, const CertificateLayout& layout,
              QString& failure) override {
        const QString path = position < paths_.size() ? paths_[position] : QString();
        PdfFile file;
        if (path.isEmpty() || !file.Begin(path, title_, document, paperPicture_)) {
            failure = CannotWrite(path);
            return false;
        }
        painter_.Paint(file.Painter(), document, layout, paperPicture_ ? PaperPicture::Whole : PaperPicture::None);
        if (!file.End()) {
            QFile::remove(path);
            failure = CannotWrite(path);
            return false;
        }
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

private:
    QStringList paths_;
    QString title_;
    bool paperPicture_;
    bool open_ = false;
    CertificatePagePainter painter_{BatchPdfDotsPerInch};
};
}  // namespace

BatchRun::BatchRun(BatchOrder order, DocumentOfRecord documents, PrinterServices* printer)
    : order_(std::move(order)), documents_(std::move(documents)), printer_(printer) {}

BatchRun::~BatchRun() {
    Close();
}

bool BatchRun::IsOpen() const {
    return target_ && target_->IsOpen();
}

BatchRun::Opening BatchRun::Open(QWidget* dialogParent, int from) {
    Close();
    failure_.clear();
    printed_ = 0;
    next_ = std::clamp(from, 0, Count());
    if (Done()) return Opening::Cancelled;
    try {
        switch (order_.Destination) {
            case BatchDestination::Printer:
                if (!printer_) return Opening::Cancelled;
                target_ = std::make_unique<PrinterTarget>(*printer_, order_.JobName);
                break;
            case BatchDestination::CombinedPdf:
                target_ = std::make_unique<CombinedPdfTarget>(order_.PdfFile, order_.JobName, order_.PaperPictureInPdf);
                break;
            case BatchDestination::PdfPerRecord:
                target_ =
                    std::make_unique<PdfPerRecordTarget>(order_.PdfFiles, order_.JobName, order_.PaperPictureInPdf);
                break;
        }
        const Opening opening = target_->Open(dialogParent, documents_(order_.Records[next_]), copies_, failure_);
        if (opening != Opening::Opened) target_.reset();
        return opening;
    } catch (const std::bad_alloc&) {
        target_.reset();
        failure_ = QStringLiteral("内存不足，无法开始打印。");
        return Opening::Failed;
    }
}

bool BatchRun::PrintNext() {
    if (!IsOpen() || Done()) return false;
    try {
        const CertificateDocument document = documents_(order_.Records[next_]);
        const CertificateLayout layout = LayOutCertificate(document);
        if (!target_->Page(next_, document, layout, failure_)) return false;
    } catch (const std::bad_alloc&) {
        failure_ = QStringLiteral("内存不足，第 %1 张证书没有打印。").arg(next_ + 1);
        return false;
    }
    ++next_;
    ++printed_;
    return true;
}

void BatchRun::Close() {
    if (target_) target_->Close();
}

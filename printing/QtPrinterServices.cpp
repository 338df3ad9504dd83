#include "printing/QtPrinterServices.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "certificate/PrintGeometry.h"
#include "files/SafeFile.h"
#include "printing/OutputNames.h"
#include "printing/PdfTextLayer.h"
#include "printing/QueueDefaults.h"

const QString QtPrinterServices::JobName = QStringLiteral("未命名打印作业");

namespace {
// The print dialog keeps the options the user picked for the queue (PPD choices, job hold,
// banners ...) in this engine property, as name/value pairs.
const auto CupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Paper kinds as the callers number them.
QPageSize PageSizeOfKind(int paperKind, int customWidth, int customHeight, const QPrinter& printer) {
    switch (paperKind) {
        case 0: {
            const QPageSize byDefault = QPrinterInfo(printer).defaultPageSize();
            return byDefault.isValid() ? byDefault : QPageSize(QPageSize::A4);
        }
        case 1:
            return QPageSize(QPageSize::A3);
        case 2:
            return QPageSize(QPageSize::A4);
        case 3:
            return QPageSize(QPageSize::A5);
        // B4 and B5 are the Japanese sizes, as on the certificate paper list (B5 257 x 182 mm).
        case 4:
            return QPageSize(QPageSize::JisB4);
        case 5:
            return QPageSize(QPageSize::JisB5);
        case -1:
            if (customWidth > 0 && customHeight > 0)
                return QPageSize(QSizeF(customWidth / 10.0, customHeight / 10.0), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch);
            return {};
        default:
            return {};
    }
}

// What the scheduler says about `queue` when asked for it: empty when it answers for the queue,
// its words when the queue does not exist; nothing at all (nullopt) when no scheduler answers.
std::optional<QString> WhatTheSchedulerSaysOf(const QString& queue) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(http, request, "/"));
    const ipp_status_t status = cupsLastError();
    const QString words = QString::fromUtf8(cupsLastErrorString()).trimmed();
    httpClose(http);
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return std::nullopt;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return words.isEmpty() ? QStringLiteral("not found") : words;
    return QString();
}

// CUPS's own reason for a job it did not take, said with what it means: a scheduler that cannot
// be reached, a queue that no longer exists, or the queue's own refusal. libcups says the first
// two only in the system's words ("No such file or directory"), so the scheduler is asked.
QString WhyCupsRefused(const QString& queue) {
    const ipp_status_t status = cupsLastError();
    QString reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (reason.isEmpty()) reason = QStringLiteral("打印服务没有接受这个打印作业");
    const std::optional<QString> scheduler =
        status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? std::nullopt : WhatTheSchedulerSaysOf(queue);
    if (!scheduler)
        return QStringLiteral("无法连接打印服务 CUPS（%1）：%2").arg(QString::fromUtf8(cupsServer()), reason);
    if (!scheduler->isEmpty() || status == IPP_STATUS_ERROR_NOT_FOUND)
        return QStringLiteral("打印机“%1”已不存在（CUPS：%2）").arg(queue, scheduler->isEmpty() ? reason : *scheduler);
    return reason;
}

bool AvailableQueue(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        if (info.printerName() == name) return true;
    return false;
}
}  // namespace

QtPrinterServices::QtPrinterServices(PrintJobWindows* windows) : windows_(windows) {}

QtPrinterServices::~QtPrinterServices() {
    AbortJob();
    if (windows_) windows_->CloseProgress();
}

QObject* QtPrinterServices::ProgressWindow() const {
    return windows_ ? windows_->ProgressWindow() : nullptr;
}

QPrinter& QtPrinterServices::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void QtPrinterServices::SetOutputFile(const QString& pdfPath, const QString& madeForPrinter) {
    outputFile_ = pdfPath;
    madeFor_ = pdfPath.isEmpty() ? QString() : madeForPrinter;
    queue_.clear();
    if (painter_) return;
    if (pdfPath.isEmpty()) {
        Printer().setOutputFileName(QString());
        return;
    }
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(pdfPath);
}

void QtPrinterServices::SetPrinterName(const QString& queue) {
    queue_ = queue;
    outputFile_.clear();
    madeFor_.clear();
    if (painter_) return;
    Printer().setOutputFileName(QString());
    Printer().setPrinterName(queue);
    TakeQueueDefaults(Printer());
}

bool QtPrinterServices::PrepareDestination() {
    QPrinter& printer = Printer();
    if (!outputFile_.isEmpty()) {
        if (printer.outputFormat() != QPrinter::PdfFormat) printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile_);
        return true;
    }
    // Without CUPS there is no printer; QPrinter would quietly make a PDF file with no name then.
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) return false;
    if (!queue_.isEmpty()) {
        if (!AvailableQueue(queue_)) return false;
        if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != queue_) {
            printer.setOutputFileName(QString());
            printer.setPrinterName(queue_);
            TakeQueueDefaults(printer);
        }
        return printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == queue_;
    }
    if (printer.outputFormat() == QPrinter::NativeFormat && AvailableQueue(printer.printerName())) return true;
    // The user's own choice of printing to a file in an earlier dialog stands.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) return true;
    // The printer object was made while CUPS was away, or its queue has gone: take the default.
    QString name = QPrinterInfo::defaultPrinterName();
    if (!AvailableQueue(name)) name = printers.first().printerName();
    printer.setOutputFileName(QString());
    printer.setPrinterName(name);
    TakeQueueDefaults(printer);
    return printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == name;
}

QString QtPrinterServices::NextPrinterName() {
    // The same choice as PrepareDestination's, asked without making it.
    if (!outputFile_.isEmpty()) return madeFor_;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) return {};
    if (!queue_.isEmpty()) return AvailableQueue(queue_) ? queue_ : QString();
    QPrinter& printer = Printer();
    if (printer.outputFormat() == QPrinter::NativeFormat && AvailableQueue(printer.printerName()))
        return printer.printerName();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) return {};
    const QString name = QPrinterInfo::defaultPrinterName();
    return AvailableQueue(name) ? name : printers.first().printerName();
}

QStringList QtPrinterServices::PrinterNames() {
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinterServices::PrinterName() {
    // A job for a queue is spooled; a job without a spool file is a PDF file, of ours (made for a
    // printer, or for none) or of the user's choosing in the dialog (for none).
    if (painter_) return spool_ ? printer_->printerName() : (outputFile_.isEmpty() ? QString() : madeFor_);
    return NextPrinterName();
}

void QtPrinterServices::SelectPrinter(const QString& name) {
    // A destination fixed for tests and benchmarks stays fixed.
    if (painter_ || !queue_.isEmpty() || !outputFile_.isEmpty() || !AvailableQueue(name)) return;
    Printer().setOutputFileName(QString());
    Printer().setPrinterName(name);
    TakeQueueDefaults(Printer());
}

QList<QSizeF> QtPrinterServices::PaperSizesOfPrinter() {
    // A PDF file takes any paper, whichever printer it is made for.
    const QString name = outputFile_.isEmpty() ? NextPrinterName() : QString();
    if (name.isEmpty()) return {};
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    QList<QSizeF> papers;
    for (const QPageSize& size : info.supportedPageSizes()) papers << size.size(QPageSize::Millimeter);
    if (info.supportsCustomPageSizes() && info.maximumPhysicalPageSize().isValid())
        papers << info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    return papers;
}

QSizeF QtPrinterServices::JobPaperSize() {
    if (!painter_) return {};
    return printer_->pageLayout().fullRect(QPageLayout::Millimeter).size();
}

QSizeF QtPrinterServices::JobPrintableArea() {
    // The margins are the driver's own (UsePrintableArea): the paint rectangle is the area the
    // printer reaches, 0 x 0 at the painter's origin.
    if (!painter_) return {};
    return printer_->pageLayout().paintRect(QPageLayout::Millimeter).size() * 10.0;
}

void QtPrinterServices::WritePaper(int paperKind, int orientation, int customWidth, int customHeight) {
    QPrinter& printer = Printer();
    const QPageSize size = PageSizeOfKind(paperKind, customWidth, customHeight, printer);
    if (size.isValid()) printer.setPageSize(size);
    printer.setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    UsePrintableArea();
}

void QtPrinterServices::UsePrintableArea() {
    // Qt keeps margins of its own choosing inside the driver's printable area; with the
    // driver's own margins the painter's origin is the printable area's corner (for a PDF file,
    // whose margins are 0, the paper's corner).
    QPrinter& printer = Printer();
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

bool QtPrinterServices::StartPrintJob(QWidget* parent, bool showDialog, int paperKind, int orientation, int customWidth,
                                      int customHeight) {
    int copies = 1;
    if (!OpenJob(parent, showDialog, paperKind, orientation, customWidth, customHeight, JobName, false, copies))
        return false;

    if (windows_) windows_->ShowProgress(JobName, parent, [this] { AbortJob(); });
    QCoreApplication::processEvents();
    return painter_ != nullptr;
}

bool QtPrinterServices::StartBatchJob(QWidget* parent, const QString& jobName, int paperKind, int orientation,
                                      int customWidth, int customHeight, int& copies) {
    copies = 1;
    return OpenJob(parent, true, paperKind, orientation, customWidth, customHeight,
                   jobName.isEmpty() ? JobName : jobName, true, copies) &&
           painter_ != nullptr;
}

bool QtPrinterServices::NewPage() {
    return painter_ && printer_->newPage();
}

void QtPrinterServices::BeginSeries() {
    series_ = true;
    seriesFiles_.clear();
    seriesBase_.clear();
    seriesSuggested_.clear();
}

void QtPrinterServices::EndSeries() {
    series_ = false;
}

QString QtPrinterServices::FreeSeriesName() const {
    for (int n = 1;; ++n) {
        const QString name = NumberedFileName(seriesBase_, n);
        if (!seriesFiles_.contains(QFileInfo(name).absoluteFilePath())) return name;
    }
}

bool QtPrinterServices::OpenJob(QWidget* parent, bool showDialog, int paperKind, int orientation, int customWidth,
                                int customHeight, const QString& jobName, bool manyPages, int& copies) {
    // A job that was never ended is dropped, not printed half-done.
    AbortJob();
    if (windows_) windows_->CloseProgress();
    openFailure_.clear();

    if (!PrepareDestination()) return false;
    QPrinter& printer = Printer();
    // Written before the dialog opens, so every job's dialog starts from them.
    WritePaper(paperKind, orientation, customWidth, customHeight);
    printer.setDocName(jobName);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    printer.setFullPage(false);
    // In a series of jobs, a file already written by an earlier job is not offered again: the
    // dialog shows the next free name of the series.
    const bool toFileBefore = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (series_ && toFileBefore) {
        if (seriesBase_.isEmpty()) seriesBase_ = printer.outputFileName();
        if (seriesFiles_.contains(QFileInfo(printer.outputFileName()).absoluteFilePath()))
            printer.setOutputFileName(FreeSeriesName());
        seriesSuggested_ = printer.outputFileName();
    }
    // Outside a series too, the dialog never offers a file an earlier job wrote: Enter would
    // replace the last certificate with this one. It offers the next numbered name that is free.
    const bool dialogShown = showDialog && !dialogSkipped_ && windows_;
    if (!series_ && toFileBefore && dialogShown && outputFile_.isEmpty() &&
        writtenFiles_.contains(QFileInfo(printer.outputFileName()).absoluteFilePath())) {
        const QString written = printer.outputFileName();
        for (int n = 2;; ++n) {
            const QString name = NumberedFileName(written, n);
            if (!writtenFiles_.contains(QFileInfo(name).absoluteFilePath()) && !QFileInfo::exists(name)) {
                printer.setOutputFileName(name);
                break;
            }
        }
    }

    if (dialogShown &&
        !windows_->AskPrintDialog(
            printer, printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString(), parent))
        return false;

    const bool toQueue = printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    if (!toQueue && !toFile) return false;
    if (series_ && toFile) {
        // A name of the user's own starts the series' names afresh; one written before in this
        // series gets the next free number instead of overwriting that certificate.
        if (printer.outputFileName() != seriesSuggested_) seriesBase_ = printer.outputFileName();
        if (seriesFiles_.contains(QFileInfo(printer.outputFileName()).absoluteFilePath()))
            printer.setOutputFileName(FreeSeriesName());
    }
    // A job of many pages repeats each certificate itself; the job is one copy.
    if (manyPages) {
        copies = std::max(1, printer.copyCount());
        printer.setCopyCount(1);
    }
    // The dialog may have changed the paper and with it the printable area.
    UsePrintableArea();
    const QString file = QFileInfo(printer.outputFileName()).absoluteFilePath();
    if (!Begin()) return false;
    if (series_ && toFile) seriesFiles_ << file;
    if (toFile) writtenFiles_ << file;
    return true;
}

bool QtPrinterServices::Begin() {
    QPrinter& printer = Printer();
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        // A file name without the .pdf suffix keeps the queue's own engine and page layout.
        spool_ = std::make_unique<SpoolFile>(QDir::tempPath());
        if (!spool_->IsOpen()) {
            spool_.reset();
            openFailure_ = QStringLiteral("无法在临时文件夹（%1）中建立打印作业的临时文件。")
                               .arg(QDir::toNativeSeparators(QDir::tempPath()));
            return false;
        }
        printer.setOutputFileName(spool_->Path());
    } else {
        // The dialog has asked before replacing a file of that name (and a file set by the caller
        // is the caller's to replace); a link is refused all the same.
        RemoveStaleTemporaryFiles(QFileInfo(printer.outputFileName()).absolutePath());
        pdfFile_ = std::make_unique<SafeFile>(printer.outputFileName());
        if (!pdfFile_->Open(SafeFile::Existing::Replace)) {
            openFailure_ = pdfFile_->Failure();
            pdfFile_.reset();
            return false;
        }
        // The suffix is not .pdf: the printer stays a PDF printer, writing the temporary file.
        printer.setOutputFileName(pdfFile_->TemporaryPath());
    }
    drawn_.Clear();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer)) {
        painter_.reset();
        if (spool_) {
            printer.setOutputFileName(QString());
            spool_.reset();
        }
        if (pdfFile_) {
            openFailure_ = CannotWriteFileMessage(pdfFile_->Target());
            printer.setOutputFileName(pdfFile_->Target());
            pdfFile_.reset();
        }
        return false;
    }
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
    // From here on the painter speaks PageUnits.
    painter_->scale(printer.logicalDpiX() / PageUnitsPerInch, printer.logicalDpiY() / PageUnitsPerInch);
    return true;
}

int QtPrinterServices::ConvertPrintUnits(int value, int mode) {
    if (!painter_) return 0;
    return ConvertPageUnits(value, mode, printer_->logicalDpiX(), printer_->logicalDpiY());
}

QPainter* QtPrinterServices::PagePainter() {
    if (!painter_) return nullptr;
    // The progress window's button is heard here, before each page is drawn.
    QCoreApplication::processEvents();
    return painter_.get();
}

bool QtPrinterServices::EndPrintJob(QString& failure) {
    failure.clear();
    if (!painter_) return true;
    QCoreApplication::processEvents();
    if (!painter_) return true;  // dropped from the progress window
    const bool written = painter_->end();
    painter_.reset();
    if (spool_) {
        lastJobId_ = 0;
        // The page is spooled as a PDF file, cut short on a full disk like any other.
        if (!written || !WrittenToItsEnd(spool_->Path())) {
            failure = QStringLiteral("无法写入打印作业的临时文件，请检查临时文件夹（%1）是否还有空间。")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()));
        } else {
            lastJobId_ = SubmitSpoolFile();
            // Asked right after the call: the queue not accepting jobs, the scheduler not answering.
            if (lastJobId_ == 0) failure = WhyCupsRefused(printer_->printerName());
        }
        printer_->setOutputFileName(QString());
        spool_.reset();
    } else if (pdfFile_) {
        // A file cut short is no certificate: the name keeps what it held before.
        if (!written ||
            !pdfFile_->Commit([this](const QString& temporary) { return FinishPdfFile(temporary, drawn_); }))
            failure = pdfFile_->Failure().isEmpty() ? CannotWriteFileMessage(pdfFile_->Target()) : pdfFile_->Failure();
        printer_->setOutputFileName(pdfFile_->Target());
        pdfFile_.reset();
    }
    if (windows_) windows_->CloseProgress();
    return failure.isEmpty();
}

void QtPrinterServices::AbortJob() {
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    if (spool_) {
        printer_->setOutputFileName(QString());
        spool_.reset();
    } else if (pdfFile_) {
        printer_->setOutputFileName(pdfFile_->Target());
        pdfFile_.reset();
    }
    if (windows_) windows_->HideProgress();
}

int QtPrinterServices::SubmitSpoolFile() {
    // The options Qt's own CUPS engine would send with the page.
    const QPrinter& printer = *printer_;
    const QPageLayout layout = printer.pageLayout();
    std::vector<std::pair<QByteArray, QByteArray>> options;
    options.emplace_back("media", layout.pageSize().key().toUtf8());
    if (printer.copyCount() > 1) options.emplace_back("copies", QByteArray::number(printer.copyCount()));
    if (printer.copyCount() > 1 && printer.collateCopies()) options.emplace_back("Collate", "True");
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            options.emplace_back("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                                        : "two-sided-short-edge");
            break;
        case QPrinter::DuplexLongSide:
            options.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            options.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    if (layout.orientation() == QPageLayout::Landscape) options.emplace_back("landscape", "");
    const QStringList chosen = printer.printEngine()->property(CupsOptionsProperty).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.emplace_back(chosen[i].toUtf8(), chosen[i + 1].toUtf8());

    std::vector<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    for (auto& [name, value] : options) cupsOptions.push_back({name.data(), value.data()});

    // A queue instance is "queue/instance"; CUPS takes the queue's own name.
    const QByteArray queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray file = QFile::encodeName(spool_->Path());
    const QByteArray title = printer.docName().toUtf8();
    return cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.constData(), title.constData(),
                          static_cast<int>(cupsOptions.size()), cupsOptions.data());
}

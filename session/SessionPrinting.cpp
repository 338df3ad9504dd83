// The printing commands of the session: the certificate on screen, every record in turn, batch
// runs and the alignment page.

#include <vector>

#include "certificate/PrintGeometry.h"
#include "printing/CertificateJob.h"
#include "printing/LayoutFit.h"
#include "printing/PrintAlignmentPage.h"
#include "printing/PrintCertificate.h"
#include "printing/PrinterCalibrationStore.h"
#include "printing/PrinterServices.h"
#include "records/RecordDocuments.h"
#include "records/RecordList.h"
#include "session/MessageBoxes.h"
#include "session/Session.h"

std::function<bool(const QString&)> Session::AskPrintingUncorrected(QWidget* parent) const {
    // Without message boxes (a run of the command line) nothing prints uncorrected.
    if (!services_.Messages) return [](const QString&) { return false; };
    return AskAboutUnreadableCalibration(*services_.Messages, parent);
}

Session::Printed Session::PrintShownCertificate(QString& failure,
                                                const std::function<bool(const QString&)>& askUncorrected) {
    const CertificateDocument& document = Document();
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        Inform(InvalidCertificateSizeMessage());
        return Printed::Refused;
    }
    if (!services_.Printer) return Printed::Yes;
    // The layout the preview was drawn from is the one printed.
    const CertificateLayout& layout = CurrentLayout();
    emit CertificatePrinting(document, layout);
    const PrinterCalibrationStore calibrations(services_.TemplateDatabase);
    const CertificateJob job = PrintCertificate(*services_.Printer, renderer_, document, layout,
                                                calibrations.Lookup(askUncorrected), dialogParent_);
    if (!job.Failure.isEmpty()) {
        failure = PrintFailureMessage(job.Failure);
        return Printed::Failed;
    }
    const QString refusal = PaperRefusalMessage(job, document.PaperWidthMm, document.PaperHeightMm);
    if (refusal.isEmpty()) return Printed::Yes;
    Inform(refusal);
    return Printed::Refused;
}

bool Session::PrintCurrentCertificate() {
    MessageBoxes* messages = services_.Messages;
    // A box that still shows its column's heading (a sheet without records, or a binding the
    // clerk forgot to step from) would print the heading as if it were a pupil's name.
    if (const QString headings = HeadingsStillShown(); !headings.isEmpty() && messages) {
        const bool noRecords = records_.Count() <= 0;
        const QString question =
            QStringLiteral("%1以下内容还是表格的列名，不是哪一条记录的内容：%2。\n仍要打印吗？")
                .arg(noRecords ? QStringLiteral("表格中没有记录（只有标题行）。") : QString(), headings);
        if (!messages->Question(dialogParent_, question)) return false;
    }
    // The certificate prints as the preview shows it, nothing set smaller: a text past an edge
    // is said before the sheet comes out.
    if (const std::vector<TextPastEdge> past = TextFitting().PastEdges(Document()); !past.empty() && messages) {
        const QString question =
            QStringLiteral(
                "当前证书的文字超出范围：%1。\n打印当前证书时文字不会自动缩小；可以减小字号或改短文字。\n仍要打印吗？")
                .arg(DescribeTextsPastEdges(past));
        if (!messages->Question(dialogParent_, question)) return false;
    }
    QString failure;
    const Printed printed = PrintShownCertificate(failure, AskPrintingUncorrected(dialogParent_));
    if (printed == Printed::Failed) Inform(failure);
    return printed == Printed::Yes;
}

void Session::PrintAllRecords() {
    // CurrentRecord is neither read nor changed: the next step goes on from where it was. The
    // boxes, and the status bar with them, show each record as it is printed.
    const int lastRecord = records_.Count();
    if (lastRecord <= 0) return;
    // One series of jobs: each dialog starts where the last one ended, and no certificate's file
    // is written over by a later one's.
    PrinterServices* printer = services_.Printer;
    if (printer) printer->BeginSeries();
    // A correction that cannot be read is asked about once for the whole batch; 取消 ends it.
    std::optional<bool> printUncorrected;
    const auto ask = [&](const QString& message) {
        if (!printUncorrected) printUncorrected = AskPrintingUncorrected(dialogParent_)(message);
        return *printUncorrected;
    };
    for (int record = 1; record <= lastRecord; ++record) {
        ShowRecord(record);
        // Every record has the same size: one refusal is said once and ends the batch. A job that
        // did not get out (the queue refusing jobs, the scheduler gone) would take the next ones
        // the same way: it is said once, naming its record, and ends the batch too.
        QString failure;
        const Printed printed = PrintShownCertificate(failure, ask);
        if (printed == Printed::Refused || printUncorrected == false) break;
        if (printed == Printed::Failed) {
            std::vector<int> rest;
            for (int left = record; left <= lastRecord; ++left) rest.push_back(left);
            Inform(QStringLiteral("打印第 %1 条“%2”时出错：%3\n第 %4 条没有打印。")
                       .arg(record)
                       .arg(Document().Settings.SalutationName, failure, RecordListText(rest)));
            break;
        }
    }
    if (printer) printer->EndSeries();
}

std::shared_ptr<BatchPages> Session::BatchPagesOfWork(bool shrinkToFit) const {
    struct Snapshot {
        CertificateDocument Document;
        RecordsState Records;
    };
    auto snapshot = std::make_shared<Snapshot>(Snapshot{Document(), records_.state_});
    DocumentOfRecord documents = [snapshot](int record) {
        return DocumentForRecord(snapshot->Document, snapshot->Records, record, snapshot->Document.SignatureKept);
    };
    return std::make_shared<BatchPages>(std::move(documents), shrinkToFit);
}

std::unique_ptr<BatchRun> Session::MakeBatchRun(const BatchOrder& order, std::shared_ptr<BatchPages> pages) {
    return std::make_unique<BatchRun>(
        order, PagesOf(std::move(pages)), services_.Printer,
        PrinterCalibrationStore(services_.TemplateDatabase).Lookup(AskPrintingUncorrected(dialogParent_)));
}

void Session::PrintAlignmentPage(const QString& printer, const PrinterCalibration& shown, QWidget* dialogParent) {
    if (!services_.Printer || printer.isEmpty()) return;
    const CertificateDocument& document = Document();
    MessageBoxes* messages = services_.Messages;
    auto inform = [messages, dialogParent](const QString& text) {
        if (messages) messages->Information(dialogParent, text);
    };
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        inform(InvalidCertificateSizeMessage());
        return;
    }
    const CalibrationLookup stored =
        PrinterCalibrationStore(services_.TemplateDatabase).Lookup(AskPrintingUncorrected(dialogParent));
    const CalibrationLookup calibrations = [printer, shown, stored](const QString& name) {
        return name == printer ? std::optional<PrinterCalibration>(shown) : stored(name);
    };
    services_.Printer->SelectPrinter(printer);
    const CertificateJob job = ::PrintAlignmentPage(*services_.Printer, document, Today(), calibrations, dialogParent);
    if (!job.Failure.isEmpty()) {
        inform(PrintFailureMessage(job.Failure));
        return;
    }
    const QString refusal = PaperRefusalMessage(job, document.PaperWidthMm, document.PaperHeightMm);
    if (!refusal.isEmpty()) inform(refusal);
}

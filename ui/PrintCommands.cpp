#include "ui/PrintCommands.h"

#include <QPushButton>

#include <optional>
#include <vector>

#include "certificate/PrintGeometry.h"
#include "printing/CertificateJob.h"
#include "printing/LayoutFit.h"
#include "printing/PrintCertificate.h"
#include "printing/PrinterCalibrationStore.h"
#include "printing/PrinterServices.h"
#include "records/RecordList.h"
#include "templates/TemplateStore.h"
#include "ui/BatchPrintWindow.h"
#include "ui/DataSources.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/RecordStatus.h"

namespace {
enum class Printed {
    Yes,      // printed, or the dialog was cancelled
    Refused,  // the size cannot print; the user was told
    Failed,   // the job did not get out at its end: `failure` says why, the user is yet to be told
};

Printed PrintShownCertificate(MainWindow& window, QString& failure, const UnreadableCalibrationQuestion& ask) {
    const CertificateDocument& document = window.Document();
    const Services& services = window.Services_();
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        services.Messages->Information(&window,
                                       InvalidCertificateSizeMessage());
        return Printed::Refused;
    }
    if (!services.Printer) return Printed::Yes;
    // The print canvas gets the texts of the page, as it always has; the page itself is painted
    // from the document by the same page painter as the preview.
    const CertificateLayout layout = window.DrawTextsOnPrintCanvas();
    const PrinterCalibrationStore calibrations(services.TemplateDatabase);
    const CertificateJob job =
        PrintCertificate(*services.Printer, window.Renderer(), document, layout,
                         calibrations.Lookup(ask), &window);
    if (!job.Failure.isEmpty()) {
        failure = PrintFailureMessage(job.Failure);
        return Printed::Failed;
    }
    const QString refusal = PaperRefusalMessage(job, document.PaperWidthMm, document.PaperHeightMm);
    if (refusal.isEmpty()) return Printed::Yes;
    services.Messages->Information(&window, refusal);
    return Printed::Refused;
}
}  // namespace

bool PrintCurrentCertificate(MainWindow& window) {
    // A box that still shows its column's heading (a sheet without records, or a binding the
    // clerk forgot to step from) would print the heading as if it were a pupil's name.
    if (const QString headings = HeadingsStillShown(window); !headings.isEmpty()) {
        const bool noRecords = RecordCount(window.State().Records.Data) <= 0;
        const QString question =
            QStringLiteral("%1以下内容还是表格的列名，不是哪一条记录的内容：%2。\n仍要打印吗？")
                .arg(noRecords ? QStringLiteral("表格中没有记录（只有标题行）。") : QString(), headings);
        if (!window.Services_().Messages->Question(&window, question)) return false;
    }
    // The certificate prints as the preview shows it, nothing set smaller: a text past an edge
    // is said before the sheet comes out.
    if (const std::vector<TextPastEdge> past = TextFitting().PastEdges(window.Document()); !past.empty()) {
        const QString question =
            QStringLiteral(
                "当前证书的文字超出范围：%1。\n打印当前证书时文字不会自动缩小；可以减小字号或改短文字。\n仍要打印吗？")
                .arg(DescribeTextsPastEdges(past));
        if (!window.Services_().Messages->Question(&window, question)) return false;
    }
    QString failure;
    const Printed printed =
        PrintShownCertificate(window, failure, AskAboutUnreadableCalibration(*window.Services_().Messages, &window));
    if (printed == Printed::Failed) window.Services_().Messages->Information(&window, failure);
    return printed == Printed::Yes;
}

void PrintAllRecords(MainWindow& window) {
    // CurrentRecord is neither read nor changed: the next step goes on from where it was.
    const int lastRecord = RecordCount(window.State().Records.Data);
    if (lastRecord <= 0) return;
    // One series of jobs: each dialog starts where the last one ended, and no certificate's file
    // is written over by a later one's.
    PrinterServices* printer = window.Services_().Printer;
    if (printer) printer->BeginSeries();
    // A correction that cannot be read is asked about once for the whole batch; 取消 ends it.
    std::optional<bool> printUncorrected;
    const UnreadableCalibrationQuestion ask = [&](const QString& message) {
        if (!printUncorrected)
            printUncorrected = AskAboutUnreadableCalibration(*window.Services_().Messages, &window)(message);
        return *printUncorrected;
    };
    for (int record = 1; record <= lastRecord; ++record) {
        ShowRecord(window, record);
        window.RedrawBoth();
        // Every record has the same size: one refusal is said once and ends the batch. A job that
        // did not get out (the queue refusing jobs, the scheduler gone) would take the next ones
        // the same way: it is said once, naming its record, and ends the batch too.
        QString failure;
        const Printed printed = PrintShownCertificate(window, failure, ask);
        if (printed == Printed::Refused || printUncorrected == false) break;
        if (printed == Printed::Failed) {
            std::vector<int> rest;
            for (int left = record; left <= lastRecord; ++left) rest.push_back(left);
            window.Services_().Messages->Information(
                &window, QStringLiteral("打印第 %1 条“%2”时出错：%3\n第 %4 条没有打印。")
                             .arg(record)
                             .arg(window.Document().Settings.SalutationName, failure, RecordListText(rest)));
            break;
        }
    }
    if (printer) printer->EndSeries();
}

void ConnectPrinting(MainWindow& window) {
    ConnectBatchPrinting(window);
    QObject::connect(window.Controls().Print, &QPushButton::clicked, &window,
                     [&window] { PrintCurrentCertificate(window); });
    QObject::connect(window.Controls().PrintAll, &QPushButton::clicked, &window,
                     [&window] { PrintAllRecords(window); });
}

#include "ui/PrintCommands.h"

#include <QPushButton>

#include "certificate/PrintGeometry.h"
#include "printing/PrintCertificate.h"
#include "printing/PrinterCalibrationStore.h"
#include "printing/PrinterServices.h"
#include "templates/TemplateStore.h"
#include "ui/BatchPrintWindow.h"
#include "ui/DataSources.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

bool PrintCurrentCertificate(MainWindow& window) {
    const CertificateDocument& document = window.Document();
    const Services& services = window.Services_();
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        services.Messages->Information(&window,
                                       QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。"));
        return false;
    }
    if (!services.Printer) return true;
    // The print canvas gets the texts of the page, as it always has; the page itself is drawn
    // from the document, texts as text.
    const CertificateLayout layout = window.DrawTextsOnPrintCanvas();
    const QImage seal = window.Renderer().DecodedSeal(document.SealImage);
    const PrinterCalibrationStore calibrations(services.TemplateDatabase);
    const CertificateJob job =
        PrintCertificate(*services.Printer, document, layout, seal, calibrations.Lookup(), &window);
    const QString refusal = PaperRefusalMessage(job, document.PaperWidthMm, document.PaperHeightMm);
    if (refusal.isEmpty()) return true;
    services.Messages->Information(&window, refusal);
    return false;
}

void PrintAllRecords(MainWindow& window) {
    // CurrentRecord is neither read nor changed: the next step goes on from where it was.
    const int lastRecord = RecordCount(window.State().Records.Data);
    if (lastRecord <= 0) return;
    // One series of jobs: each dialog starts where the last one ended, and no certificate's file
    // is written over by a later one's.
    PrinterServices* printer = window.Services_().Printer;
    if (printer) printer->BeginSeries();
    for (int record = 1; record <= lastRecord; ++record) {
        ShowRecord(window, record);
        window.RedrawBoth();
        // Every record has the same size: one refusal is said once and ends the batch.
        if (!PrintCurrentCertificate(window)) break;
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

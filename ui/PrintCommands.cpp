#include "ui/PrintCommands.h"

#include <QPushButton>

#include "certificate/PrintGeometry.h"
#include "printing/PrintCertificate.h"
#include "printing/PrinterServices.h"
#include "ui/DataSources.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

void PrintCurrentCertificate(MainWindow& window) {
    const CertificateDocument& document = window.Document();
    const Services& services = window.Services_();
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        services.Messages->Information(&window,
                                       QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。"));
        return;
    }
    if (!services.Printer) return;
    // The print canvas gets the texts of the page, as it always has; the page itself is drawn
    // from the document, texts as text.
    const CertificateLayout layout = window.DrawTextsOnPrintCanvas();
    const QImage seal = window.Renderer().DecodedSeal(document.SealImage);
    PrintCertificate(*services.Printer, document, layout, seal, &window);
}

void PrintAllRecords(MainWindow& window) {
    // CurrentRecord is neither read nor changed: the next step goes on from where it was.
    const int lastRecord = RecordCount(window.State().Records.Data);
    for (int record = 1; record <= lastRecord; ++record) {
        ShowRecord(window, record);
        window.RedrawBoth();
        PrintCurrentCertificate(window);
    }
}

void ConnectPrinting(MainWindow& window) {
    QObject::connect(window.Controls().Print, &QPushButton::clicked, &window,
                     [&window] { PrintCurrentCertificate(window); });
    QObject::connect(window.Controls().PrintAll, &QPushButton::clicked, &window,
                     [&window] { PrintAllRecords(window); });
}

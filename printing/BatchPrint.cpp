#include "printing/BatchPrint.h"

#include <QPushButton>

#include "certificate/MainWindow.h"
#include "printing/PrintCertificate.h"
#include "spreadsheet/DataSources.h"
#include "spreadsheet/SpreadsheetImport.h"

void PrintAllRecords(MainWindow& window) {
    // CurrentRecord is neither read nor changed: the next step goes on from where it was.
    const int lastRecord = RecordCount(window);
    for (int record = 1; record <= lastRecord; ++record) {
        ShowRecord(window, record);
        window.RedrawBoth();
        PrintCurrentCertificate(window);
    }
}

void ConnectBatchPrint(MainWindow& window) {
    QObject::connect(window.Control<QPushButton>(QStringLiteral("按钮_自动批量打印")), &QPushButton::clicked, &window,
                     [&window] { PrintAllRecords(window); });
}

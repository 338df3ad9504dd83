#pragma once
// Qt's print dialog and a progress window with 取消, for the print jobs of the window's printer.

#include <QPointer>
#include <QProgressDialog>  // QPointer needs the complete type

#include "printing/QtPrinterServices.h"

class QtPrintJobWindows final : public PrintJobWindows {
public:
    ~QtPrintJobWindows() override;
    bool AskPrintDialog(QPrinter& printer, const QString& file, QWidget* parent) override;
    void ShowProgress(const QString& jobName, QWidget* parent, std::function<void()> cancel) override;
    void HideProgress() override;
    void CloseProgress() override;
    QObject* ProgressWindow() const override { return progress_; }

private:
    QPointer<QProgressDialog> progress_;
};

#include "ui/QtPrintJobWindows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// The print dialog picks the printer the printer object names, but not printing to a file: it
// opens on a queue with the file box greyed out, so that a run of jobs would leave the file the
// user chose after its first job. Shown, it is turned to the file entry (the last one) and the
// file name the job is to get.
class ContinuingPrintDialog final : public QPrintDialog {
public:
    // `file`: the file the job is to go to, empty for a queue; read before the dialog is made,
    // which turns the printer back to its queue.
    ContinuingPrintDialog(QPrinter* printer, const QString& file, QWidget* parent)
        : QPrintDialog(printer, parent), file_(file) {}

    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (!visible || shown_) return;
        shown_ = true;
        auto* printers = findChild<QComboBox*>(QStringLiteral("printers"));
        // Choosing a queue in the dialog enables CUPS's own page choices (a page list, odd or
        // even pages) whatever the dialog's options say; a job has its one page, so they go
        // off again after every change of printer (this runs after the dialog's own handler).
        KeepOnePage();
        if (printers) connect(printers, &QComboBox::currentIndexChanged, this, [this] { KeepOnePage(); });
        auto* fileName = findChild<QLineEdit*>(QStringLiteral("filename"));
        if (file_.isEmpty() || !printers || !fileName || printers->count() == 0) return;
        printers->setCurrentIndex(printers->count() - 1);
        fileName->setText(file_);
    }

private:
    void KeepOnePage() {
        for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit", "printCurrentPage",
                                 "printSelection", "pageSetCombo"})
            if (auto* choice = findChild<QWidget*>(QString::fromLatin1(name))) choice->setEnabled(false);
        if (auto* all = findChild<QAbstractButton*>(QStringLiteral("printAll"))) all->setChecked(true);
        if (auto* pageSet = findChild<QComboBox*>(QStringLiteral("pageSetCombo"))) pageSet->setCurrentIndex(0);
    }

    QString file_;
    bool shown_ = false;
};

}  // namespace

QtPrintJobWindows::~QtPrintJobWindows() {
    CloseProgress();
}

bool QtPrintJobWindows::AskPrintDialog(QPrinter& printer, const QString& file, QWidget* parent) {
    ContinuingPrintDialog dialog(&printer, file, parent);
    // One page per job: no page range, selection or current page to choose. (setMinMax would
    // switch the page range back on.) A batch prints all its pages as well.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

void QtPrintJobWindows::ShowProgress(const QString& jobName, QWidget* parent, std::function<void()> cancel) {
    CloseProgress();
    progress_ =
        new QProgressDialog(QStringLiteral("正在打印“%1”……").arg(jobName), QStringLiteral("取消"), 0, 0, parent);
    progress_->setObjectName(QStringLiteral("打印进度"));
    progress_->setWindowTitle(QStringLiteral("打印"));
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setMinimumDuration(0);
    // Queued, so that the window is not taken down inside its own signal.
    QObject::connect(progress_, &QProgressDialog::canceled, progress_, std::move(cancel), Qt::QueuedConnection);
    progress_->show();
}

void QtPrintJobWindows::HideProgress() {
    if (progress_) progress_->hide();
}

void QtPrintJobWindows::CloseProgress() {
    delete progress_;
}

// A certificate's job has one page: the print dialog offers no page range, page list, odd or
// even pages, current page or selection, also after the user picks a printer queue in it (CUPS's
// page choices come on with a queue).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTimer>

#include "tests/printing/PrintingFixtures.h"

namespace {
// The dialog's controls that would choose fewer pages than the job's, and which of them the
// user could still use.
QStringList UsablePageChoices(QPrintDialog* dialog) {
    QStringList usable;
    for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit", "printCurrentPage",
                             "printSelection", "pageSetCombo"}) {
        auto* choice = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        if (choice && choice->isEnabled() && choice->isVisibleTo(dialog)) usable << QString::fromLatin1(name);
    }
    return usable;
}
}  // namespace

TEST(PrintDialogPageChoices, StayOffWhenAQueueIsChosenInTheDialog) {
    const QStringList queues = [] {
        QStringList names;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) names << info.printerName();
        return names;
    }();
    ASSERT_FALSE(queues.isEmpty()) << "no CUPS queue: run the tests through scripts/test.sh";

    QtPrintingProgram program;
    program.Printer.SetPrinterName(queues.first());
    struct Seen {
        QString Printer;
        QStringList Usable;
        bool AllPages;
    };
    std::vector<Seen> seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answer.stop();
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        // The choices looked at are there to be looked at.
        for (const char* name : {"printRange", "pagesRadioButton", "pagesLineEdit", "printAll"})
            EXPECT_NE(dialog->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
        auto look = [&] {
            auto* all = dialog->findChild<QAbstractButton*>(QStringLiteral("printAll"));
            seen.push_back({printers->currentText(), UsablePageChoices(dialog), all && all->isChecked()});
        };
        look();
        // Away to printing to a file and back to each queue, as a user tries the entries.
        printers->setCurrentIndex(printers->count() - 1);
        look();
        for (int i = 0; i < printers->count() - 1; ++i) {
            printers->setCurrentIndex(i);
            look();
        }
        dialog->reject();
    });
    answer.start(10);
    program.Click(u"按钮_打印证书");

    ASSERT_GE(seen.size(), 3u) << "the print dialog did not open";
    for (const Seen& state : seen) {
        SCOPED_TRACE(state.Printer.toStdString());
        EXPECT_TRUE(state.Usable.isEmpty()) << state.Usable.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(state.AllPages);
    }
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

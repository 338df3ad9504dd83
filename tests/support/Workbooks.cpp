/*
 * Builds test sheets and drives the main window as a user would, through simulated clicks and
 * signals. SheetOf turns column names and rows into cells keyed by address. ImportThroughWindow
 * queues the dialog's answer and the import window's handler before the click that opens that
 * window. ChooseColumn picks a source column for one bound field.
 */
#include "tests/support/Workbooks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/support/Fakes.h"
#include "tests/support/TestProgram.h"
#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"
#include "workbook/CellAddress.h"

TestSheet SheetOf(const QStringList& columns, const std::vector<QStringList>& rows) {
    TestSheet sheet;
    for (qsizetype k = 0; k < columns.size(); ++k)
        sheet.Cells[CellAddress::ColumnLetters(static_cast<int>(k) + 1) + QLatin1Char('1')] = columns[k];
    // Row r of rows goes to sheet row r + 2, below the header, and column k goes to column k + 1,
    // so rows[0][1] lands in the second column of row 2. Empty texts leave no cell at all.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (qsizetype k = 0; k < rows[r].size(); ++k)
            if (!rows[r][k].isEmpty())
                sheet.Cells[CellAddress::ColumnLetters(static_cast<int>(k) + 1) + QString::number(r + 2)] = rows[r][k];
    return sheet;
}

void ImportThroughWindow(MainWindow& window, ScriptedFileDialogs& dialogs, const QString& path,
                         const QString& headerRow) {
    QTest::mouseClick(window.Controls().ExternalData, Qt::LeftButton);
    dialogs.Next.push_back(path);
    WhenModalOpens([headerRow](QWidget* importWindow) {
        QTest::mouseClick(importWindow->findChild<QPushButton*>(QStringLiteral("按钮_选择")), Qt::LeftButton);
        importWindow->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"))->setText(headerRow);
        QTest::mouseClick(importWindow->findChild<QPushButton*>(QStringLiteral("按钮_确定")), Qt::LeftButton);
    });
    QTest::mouseClick(window.Controls().ImportWorkbook, Qt::LeftButton);
}

void ChooseColumn(MainWindow& window, BindableField field, int column) {
    PopupComboBox* box = window.Controls().DataFields[field].SourceBox;
    box->showPopup();
    box->hidePopup();
    // The index is 0-based, so column 1 selects index 0. activated is emitted by hand because
    // setCurrentIndex alone does not emit it.
    box->setCurrentIndex(column - 1);
    emit box->activated(column - 1);
}

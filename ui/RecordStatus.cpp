/*
 * Computes the status bar's record position and roster file name from the window's RecordsState,
 * and moves to a chosen record. ConnectRecordStatus creates the two labels and the Ctrl+G action
 * once. ShowRecordStatus then finds them by object name, so it does nothing before they exist.
 * ShownRecord decides which record counts as shown, and both the status text and the go-to dialog
 * start from it.
 */
#include "ui/RecordStatus.h"

#include <QAction>

#include <algorithm>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include "records/RecordDocuments.h"
#include "ui/DataSources.h"
#include "ui/MainWindow.h"

namespace {
// True only when some bound field has values read; binding alone is not enough for a record to be
// shown.
bool AnyBoundWithValues(const RecordsState& records) {
    for (const FieldDataSource& source : records.Fields)
        if (source.IsBound && !source.Values.isEmpty()) return true;
    return false;
}

bool AnyBound(const RecordsState& records) {
    for (const FieldDataSource& source : records.Fields)
        if (source.IsBound) return true;
    return false;
}

// Whose certificate a record is: its salutation name, else the first bound field's text.
QString RecordOwner(const RecordsState& records, int record) {
    // A bound salutation field wins even when its text is blank after trimming. Otherwise the
    // owner is the first field, in field order, whose trimmed text is not empty.
    const RecordFieldTexts texts = RecordTexts(records, record, false);
    if (records.Fields[SalutationNameField].IsBound && texts[SalutationNameField])
        return texts[SalutationNameField]->trimmed();
    for (const auto& text : texts)
        if (text && !text->trimmed().isEmpty()) return text->trimmed();
    return {};
}
}  // namespace

int ShownRecord(MainWindow& window) {
    const RecordsState& records = window.State().Records;
    if (!AnyBoundWithValues(records)) return 0;
    const int count = RecordCount(records.Data);
    if (count <= 0) return 0;
    // CurrentRecord is clamped into 1..count, so 0 right after a binding gives 1, and 40 in a
    // 30-record sheet gives 30.
    return std::clamp(records.CurrentRecord, 1, count);
}

QString RecordStatusText(MainWindow& window) {
    const RecordsState& records = window.State().Records;
    // Without a loaded sheet and a workbook path the record text stays empty.
    if (!records.Sheet || records.Data.WorkbookPath.isEmpty()) return {};
    const int count = RecordCount(records.Data);
    if (count <= 0) return QStringLiteral("表格中没有记录（只有标题行）");
    const int shown = ShownRecord(window);
    // Records exist but none is shown, so the text only counts them, and adds that no source was
    // chosen when nothing is bound.
    if (shown == 0)
        return AnyBound(records) ? QStringLiteral("共 %1 条记录").arg(count)
                                 : QStringLiteral("共 %1 条记录，尚未选择数据源").arg(count);
    const QString owner = RecordOwner(records, shown);
    const QString position = QStringLiteral("第 %1 / %2 条").arg(shown).arg(count);
    return owner.isEmpty() ? position : QStringLiteral("%1：%2").arg(position, owner);
}

void ShowRecordStatus(MainWindow& window) {
    auto* record = window.findChild<QLabel*>(QStringLiteral("标签_记录状态"));
    auto* roster = window.findChild<QLabel*>(QStringLiteral("标签_名单"));
    if (!record || !roster) return;
    const RecordsState& records = window.State().Records;
    record->setText(RecordStatusText(window));
    const bool held = records.Sheet && !records.Data.WorkbookPath.isEmpty();
    roster->setText(held ? QStringLiteral("名单：%1").arg(QFileInfo(records.Data.WorkbookPath).fileName()) : QString());
    record->setAccessibleName(record->text());
    roster->setAccessibleName(roster->text());
    if (QAction* goTo = window.findChild<QAction*>(QStringLiteral("菜单项_转到")))
        goTo->setEnabled(window.Controls().NextRecord->isEnabled() && RecordCount(records.Data) > 0);
}

void GoToRecord(MainWindow& window, int record) {
    RecordsState& records = window.State().Records;
    const int count = RecordCount(records.Data);
    // Out-of-range numbers are ignored without moving, and so is every number when the count is 0.
    if (record < 1 || record > count) return;
    records.CurrentRecord = record;
    // The current record is set before ShowRecord and the redraw, so the status text written
    // afterwards names it.
    ShowRecord(window, record);
    window.RedrawBoth();
    ShowRecordStatus(window);
}

QString HeadingsStillShown(MainWindow& window) {
    const RecordsState& records = window.State().Records;
    QStringList shown;
    for (const DataFieldControls& field : window.Controls().DataFields) {
        const FieldDataSource& source = records.Fields[field.Field];
        // Only fields bound to an existing column are compared; an empty heading can never match.
        if (!source.IsBound || source.ColumnNumber < 1 || source.ColumnNumber > records.Data.ColumnNames.size())
            continue;
        const QString heading = records.Data.ColumnNames[source.ColumnNumber - 1];
        if (heading.isEmpty()) continue;
        // A body piece may carry the space that evens its length.
        if (field.Box->text() == heading || field.Box->text() == heading + QLatin1Char(' '))
            shown << QStringLiteral("%1（“%2”）").arg(FieldCaption(field.Field), heading);
    }
    // Entries are joined with 、; the result is an empty string when no box still shows a heading.
    return shown.join(QStringLiteral("、"));
}

void ConnectRecordStatus(MainWindow& window) {
    auto* record = new QLabel(&window);
    record->setObjectName(QStringLiteral("标签_记录状态"));
    auto* roster = new QLabel(&window);
    roster->setObjectName(QStringLiteral("标签_名单"));
    // The bar keeps one height with or without a text, so the window's size never changes.
    for (QLabel* label : {record, roster}) {
        // Clear of the window's edges, which a frameless status bar would set them flush against.
        label->setContentsMargins(4, 0, 4, 0);
        label->setText(QStringLiteral("第 1 / 1 条"));
        label->setMinimumHeight(label->sizeHint().height());
        label->clear();
    }
    QStatusBar* bar = window.statusBar();
    bar->addWidget(record, 1);
    bar->addPermanentWidget(roster);

    const MainWindowControls& controls = window.Controls();
    auto* goTo = new QAction(QStringLiteral("转到第…条"), &window);
    goTo->setObjectName(QStringLiteral("菜单项_转到"));
    goTo->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_G));
    goTo->setEnabled(false);
    controls.ProgramMenu->insertAction(controls.BatchPrint, goTo);
    // The window is also the connection's context, so the lambda that captures it is dropped with
    // the window.
    QObject::connect(goTo, &QAction::triggered, &window, [&window] {
        const int count = RecordCount(window.State().Records.Data);
        // Same test as the menu item's enabled state: at least one record and an enabled 下一条.
        if (count <= 0 || !window.Controls().NextRecord->isEnabled()) return;
        QInputDialog ask(&window);
        ask.setObjectName(QStringLiteral("转到记录窗口"));
        ask.setWindowTitle(QStringLiteral("转到第…条"));
        ask.setLabelText(QStringLiteral("转到第几条记录（1 – %1）：").arg(count));
        ask.setInputMode(QInputDialog::IntInput);
        ask.setIntRange(1, count);
        // Opens at the shown record, or at 1 when none is shown.
        ask.setIntValue(std::max(ShownRecord(window), 1));
        ask.setOkButtonText(QStringLiteral("确定"));
        ask.setCancelButtonText(QStringLiteral("取消"));
        if (ask.exec() != QDialog::Accepted) return;
        GoToRecord(window, ask.intValue());
    });
    // The menu item follows the step buttons; each change of the records shows the status anew.
    ShowRecordStatus(window);
    window.FitToScreen();  // the status bar's height with its labels
}

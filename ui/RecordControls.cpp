/*
 * Wires the main window's data controls to the session: each button, radio button and source box
 * calls a session command, and Show redraws every control from the records model whenever the
 * model reports Changed. The constructor also adds two status-bar labels and the 转到第…条 action,
 * then calls Show once so the window starts in step with the model.
 */
#include "ui/RecordControls.h"

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <algorithm>

#include "ui/ExcelImportWindow.h"
#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"

namespace {
// A right-button release over the check box toggles it like a left click.
class RightClickToggles : public QObject {
public:
    using QObject::QObject;
    // Only a right-button release inside the box's own rectangle toggles it and is consumed; every
    // other event, the right-button press included, passes through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* box = qobject_cast<QCheckBox*>(watched);
        if (!box || mouse->button() != Qt::RightButton || !box->rect().contains(mouse->position().toPoint()))
            return false;
        box->setChecked(!box->isChecked());
        return true;
    }
};
}  // namespace

RecordControls::RecordControls(MainWindow& window) : QObject(&window), window_(window), session_(window.Session_()) {
    const MainWindowControls& controls = window.Controls();
    for (const DataFieldControls& field : controls.DataFields) {
        const BindableField which = field.Field;
        // The list is refilled just before the popup opens, so it holds the column names of that
        // moment.
        connect(field.SourceBox, &PopupComboBox::AboutToShowPopup, this, [this, which] { FillSourceList(which); });
        PopupComboBox* box = field.SourceBox;
        // The item's data is the 1-based column number that FillSourceList stored. FillSourceList
        // blocks the box's signals while it refills and selects.
        connect(box, &QComboBox::activated, this,
                [this, which, box] { session_.Bind(which, box->currentData().toInt()); });
    }
    connect(controls.NextRecord, &QPushButton::clicked, this, [this] { session_.NextRecord(); });
    connect(controls.PreviousRecord, &QPushButton::clicked, this, [this] { session_.PreviousRecord(); });
    connect(controls.ImportWorkbook, &QPushButton::clicked, this, &RecordControls::ImportSpreadsheet);
    connect(controls.ExternalData, &QRadioButton::clicked, this, [this] {
        if (window_.Controls().ExternalData->isChecked()) session_.ChooseExternalData();
    });
    connect(controls.NoDataSource, &QRadioButton::clicked, this, [this] {
        if (window_.Controls().NoDataSource->isChecked()) session_.ChooseNoDataSource();
    });
    // The filter is parented to the check box, so it is deleted with it.
    controls.KeepSignature->installEventFilter(new RightClickToggles(controls.KeepSignature));

    record_ = new QLabel(&window);
    record_->setObjectName(QStringLiteral("标签_记录状态"));
    roster_ = new QLabel(&window);
    roster_->setObjectName(QStringLiteral("标签_名单"));
    // The bar keeps one height with or without a text, so the window's size never changes.
    for (QLabel* label : {record_, roster_}) {
        // Clear of the window's edges, which a frameless status bar would set them flush against.
        label->setContentsMargins(4, 0, 4, 0);
        // A sample text fixes the minimum height at one text line before the label is emptied.
        label->setText(QStringLiteral("第 1 / 1 条"));
        label->setMinimumHeight(label->sizeHint().height());
        label->clear();
    }
    QStatusBar* bar = window.statusBar();
    bar->addWidget(record_, 1);
    bar->addPermanentWidget(roster_);

    goTo_ = new QAction(QStringLiteral("转到第…条"), &window);
    goTo_->setObjectName(QStringLiteral("菜单项_转到"));
    goTo_->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_G));
    goTo_->setEnabled(false);
    // Inserted just before 批量打印… in the program menu.
    controls.ProgramMenu->insertAction(controls.BatchPrint, goTo_);
    connect(goTo_, &QAction::triggered, this, &RecordControls::AskForRecord);

    connect(&session_.Records(), &RecordsModel::Changed, this, &RecordControls::Show);
    Show();
    window.FitToScreen();  // the status bar's height with its labels
}

void RecordControls::FillSourceList(BindableField field) {
    QComboBox* box = window_.Controls().DataFields[field].SourceBox;
    const QSignalBlocker quiet(box);
    // names[k] is column k+1. The list is rebuilt only when the count or some text differs, so
    // unchanged names keep the existing items.
    const QStringList& names = session_.Records().State().Data.ColumnNames;
    bool same = box->count() == names.size();
    for (int k = 0; same && k < names.size(); ++k) same = box->itemText(k) == names[k];
    if (!same) {
        box->clear();
        for (int k = 1; k <= names.size(); ++k) box->addItem(names[k - 1], k);
    }
    const FieldDataSource& source = session_.Records().State().Fields[field];
    // An unbound field, or one bound past the current columns, shows no selection (-1). A field
    // bound to column 3 of 5 selects row 2.
    box->setCurrentIndex(source.IsBound && source.ColumnNumber <= names.size() ? source.ColumnNumber - 1 : -1);
}

void RecordControls::Show() {
    const RecordsModel& records = session_.Records();
    const MainWindowControls& controls = window_.Controls();
    {
        // Both buttons are blocked because checking one unchecks the other, and mirroring the
        // model should emit nothing from either.
        const QSignalBlocker quietNone(controls.NoDataSource);
        const QSignalBlocker quietExternal(controls.ExternalData);
        (records.ExternalData() ? controls.ExternalData : controls.NoDataSource)->setChecked(true);
    }
    controls.ImportWorkbook->setEnabled(records.ExternalData());
    controls.PreviousRecord->setEnabled(records.Stepping());
    controls.NextRecord->setEnabled(records.Stepping());
    for (const DataFieldControls& field : controls.DataFields) {
        field.SourceBox->setEnabled(records.SourcesOffered());
        // Each box names the column its field is bound to.
        FillSourceList(field.Field);
    }
    controls.BatchPrint->setEnabled(records.BatchOffered());
    // Go-to needs stepping and at least one record, the same test AskForRecord makes before
    // asking.
    goTo_->setEnabled(records.Stepping() && records.Count() > 0);
    record_->setText(records.StatusText());
    roster_->setText(records.RosterText());
    record_->setAccessibleName(record_->text());
    roster_->setAccessibleName(roster_->text());
}

void RecordControls::ImportSpreadsheet() {
    // The window collects the workbook and its header row; the import itself is the session's.
    DataTable chosen = session_.Records().State().Data;
    {
        // The inner scope destroys the window before the session imports.
        ExcelImportWindow importWindow(chosen, window_.Services_(), &window_);
        importWindow.exec();
    }
    session_.ImportRoster(chosen.WorkbookPath, chosen.HeaderRowText);
}

void RecordControls::AskForRecord() {
    const int count = session_.Records().Count();
    if (count <= 0 || !session_.Records().Stepping()) return;
    QInputDialog ask(&window_);
    ask.setObjectName(QStringLiteral("转到记录窗口"));
    ask.setWindowTitle(QStringLiteral("转到第…条"));
    ask.setLabelText(QStringLiteral("转到第几条记录（1 – %1）：").arg(count));
    ask.setInputMode(QInputDialog::IntInput);
    ask.setIntRange(1, count);
    // Starts at the shown record, or at 1 when Shown() is 0; the range keeps the answer within 1
    // to count, e.g. 1–30.
    ask.setIntValue(std::max(session_.Records().Shown(), 1));
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    if (ask.exec() != QDialog::Accepted) return;
    session_.GoToRecord(ask.intValue());
}

/*
 * Keeps the window's data controls and the records state in step. Each field's source box fills
 * itself with the roster's column names just before its list opens, and picking an entry binds the
 * field to that column and writes the column's first value. The step buttons move CurrentRecord,
 * which counts from 1, and write that record's texts to the model through ShowRecord. The two
 * radio buttons switch between importing a roster and dropping every binding, and
 * ConnectDataSources wires all of this once the controls exist.
 */
#include "ui/DataSources.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "records/RecordDocuments.h"
#include "ui/DataControls.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"
#include "ui/RecordStatus.h"
#include "ui/SpreadsheetImport.h"

namespace {
// DataFields is indexed by the BindableField value itself.
const DataFieldControls& Field(const MainWindow& window, BindableField field) {
    return window.Controls().DataFields[field];
}

void SetStepButtonsEnabled(const MainWindow& window, bool enabled) {
    window.Controls().PreviousRecord->setEnabled(enabled);
    window.Controls().NextRecord->setEnabled(enabled);
}

// A right-button release over the check box toggles it like a left click.
class RightClickToggles : public QObject {
public:
    using QObject::QObject;
    // Only right-button releases that end inside the box are consumed; every other event, the
    // right press included, passes on to the box unchanged.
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

// Item k carries the 1-based column number k as its data, so columns "Name" and "Class" give items
// Name→1 and Class→2. Signals are blocked so that clearing and refilling emit no index changes.
void FillSourceList(MainWindow& window, BindableField field) {
    QComboBox* box = Field(window, field).SourceBox;
    const QSignalBlocker quiet(box);
    box->clear();
    const QStringList& names = window.State().Records.Data.ColumnNames;
    for (int k = 1; k <= names.size(); ++k) box->addItem(names[k - 1], k);
}

// The picked heading is written into the certificate field first, except for the signature field,
// and replaced by the column's first value when the column has any; with no values the heading
// stays and the step buttons keep their state.
void ChooseSource(MainWindow& window, BindableField field) {
    RecordsState& records = window.State().Records;
    FieldDataSource& source = records.Fields[field];
    const DataFieldControls& controls = Field(window, field);
    CertificateModel& model = window.Model();
    source.IsBound = 1;
    if (field != SignatureField) model.Write(controls.BoxField, controls.SourceBox->currentText());
    // The 1-based column number FillSourceList stored with the item.
    source.ColumnNumber = controls.SourceBox->currentData().toInt();
    // Must follow the ColumnNumber assignment so that Values holds this column's cells.
    ReadBoundColumns(records);
    if (!source.Values.isEmpty()) {
        SetStepButtonsEnabled(window, true);
        model.Write(controls.BoxField, source.Values.first());
    }
    window.RedrawBoth();
    ShowRecordStatus(window);
}

void ShowRecord(MainWindow& window, int record) {
    // The same texts a batch run puts into its copies of the document; showing a record is no
    // edit of the user's, so it is written past the undo stack, all fields at once.
    const RecordFieldTexts texts = RecordTexts(window.State().Records, record, window.Document().SignatureKept);
    CertificateModel::FieldTexts writes;
    for (const DataFieldControls& field : window.Controls().DataFields)
        if (texts[field.Field]) writes.emplace_back(field.BoxField, *texts[field.Field]);
    window.Model().Write(writes);
}

// CurrentRecord runs from 1 to RecordCount; with 3 records and record 3 shown, 4 <= 3 fails, the
// index stays put and a notice appears. The window is redrawn and the status refreshed either way.
void NextRecord(MainWindow& window) {
    RecordsState& records = window.State().Records;
    if (records.CurrentRecord + 1 <= RecordCount(records.Data)) {
        records.CurrentRecord += 1;
        ShowRecord(window, records.CurrentRecord);
    } else {
        window.Services_().Messages->Information(&window, QStringLiteral("已到最后一条数据！"));
    }
    window.RedrawBoth();
    ShowRecordStatus(window);
}

// At record 1 the index stays put and a notice appears instead of a step.
void PreviousRecord(MainWindow& window) {
    RecordsState& records = window.State().Records;
    if (records.CurrentRecord - 1 >= 1) {
        records.CurrentRecord -= 1;
        ShowRecord(window, records.CurrentRecord);
    } else {
        window.Services_().Messages->Information(&window, QStringLiteral("已到第一条数据！"));
    }
    window.RedrawBoth();
    ShowRecordStatus(window);
}

// Only enables the import button: no workbook is read and nothing is bound until the user imports
// one.
void ExternalData(MainWindow& window) {
    if (window.Controls().ExternalData->isChecked()) window.Controls().ImportWorkbook->setEnabled(true);
}

// Drops every binding and releases the workbook; the texts the certificate shows are left as they
// were.
void NoDataSource(MainWindow& window) {
    if (!window.Controls().NoDataSource->isChecked()) return;
    RecordsState& records = window.State().Records;
    for (FieldDataSource& source : records.Fields) source.IsBound = 0;
    ReleaseWorkbook(records);
    DisableDataControls(window);
    ShowRecordStatus(window);
}

// Connections use the window as context, so they end with it; the lambdas hold the window by
// reference and the field by value. Each time a list opens it is refilled with the current column
// names.
void ConnectDataSources(MainWindow& window) {
    const MainWindowControls& controls = window.Controls();
    for (const DataFieldControls& field : controls.DataFields) {
        const BindableField which = field.Field;
        QObject::connect(field.SourceBox, &PopupComboBox::AboutToShowPopup, &window,
                         [&window, which] { FillSourceList(window, which); });
        QObject::connect(field.SourceBox, &QComboBox::activated, &window,
                         [&window, which] { ChooseSource(window, which); });
    }
    QObject::connect(controls.NextRecord, &QPushButton::clicked, &window, [&window] { NextRecord(window); });
    QObject::connect(controls.PreviousRecord, &QPushButton::clicked, &window, [&window] { PreviousRecord(window); });
    QObject::connect(controls.ImportWorkbook, &QPushButton::clicked, &window, [&window] { ImportSpreadsheet(window); });
    QObject::connect(controls.ExternalData, &QRadioButton::clicked, &window, [&window] { ExternalData(window); });
    QObject::connect(controls.NoDataSource, &QRadioButton::clicked, &window, [&window] { NoDataSource(window); });
    // The filter is parented to the check box and so is deleted with it.
    controls.KeepSignature->installEventFilter(new RightClickToggles(controls.KeepSignature));
}

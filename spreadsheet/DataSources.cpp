/*
 * Wires the main window's per-field source boxes, step buttons, data-source radio buttons and
 * kept-signature check box to handlers that bind fields to spreadsheet columns and step through
 * records. Choosing a column stores its number in the field's source, then ReadBoundColumns reads
 * that column's cells from the open workbook, one per record below the header row. ShowRecord
 * copies record k's values into the edit boxes. The lists and values only make sense after
 * ImportSpreadsheet has filled ColumnNames and LastValueRow. All state lives in the window's
 * ProgramState: Fields, Data, CurrentRecord and the spreadsheet connection.
 */
#include "spreadsheet/DataSources.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "certificate/MainWindow.h"
#include "certificate/PopupComboBox.h"
#include "platform/MessageBoxes.h"
#include "platform/Numbers.h"
#include "platform/SpreadsheetServices.h"
#include "platform/TextBox.h"
#include "platform/workbook/CellAddress.h"
#include "spreadsheet/BindableFields.h"
#include "spreadsheet/DataControls.h"
#include "spreadsheet/SpreadsheetImport.h"

namespace {
namespace Sheets = SpreadsheetServices;

// The table is indexed by the enum value, so each field's entry must sit at the index equal to
// that field.
const BindableFieldControls& Controls(BindableField field) {
    return BindableFieldTable[field];
}

QComboBox* SourceBox(MainWindow& window, BindableField field) {
    return window.Control<QComboBox>(QString::fromUtf16(Controls(field).SourceBox));
}

QLineEdit* EditBox(MainWindow& window, BindableField field) {
    return window.Box(QString::fromUtf16(Controls(field).EditBox));
}

void SetStepButtonsEnabled(MainWindow& window, bool enabled) {
    for (const char16_t* name : {u"按钮_上一条", u"按钮_下一条"})
        window.Control<QPushButton>(QString::fromUtf16(name))->setEnabled(enabled);
}

// When checked, record steps leave the signature box as it is (see ShowRecord).
bool SignatureKept(MainWindow& window) {
    return window.Control<QCheckBox>(QStringLiteral("选择框_落款不变控制"))->isChecked();
}

// Column letters followed by the row number in decimal digits, written into `address` in place.
void WriteCellAddress(QString& address, const QString& letters, qint64 row) {
    // 24 slots hold the at most 20 decimal digits of a 64-bit magnitude.
    char16_t digits[24];
    int count = 0;
    const bool negative = row < 0;
    // Negating row + 1 keeps the smallest qint64 from overflowing, and adding 1 restores the
    // magnitude: row -5 gives 4, then 5.
    quint64 magnitude = negative ? static_cast<quint64>(-(row + 1)) + 1 : static_cast<quint64>(row);
    // Digits come out least significant first and are written back reversed below; the do-while
    // makes row 0 give "0". Letters "B" and row 12 yield '2','1', then "B12".
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    const qsizetype length = letters.size() + (negative ? 1 : 0) + count;
    // The string is sized to exactly letters, optional minus sign and digits, then overwritten in
    // place, so nothing of a longer earlier address remains.
    address.resize(length);
    QChar* out = address.data();
    for (QChar letter : letters) *out++ = letter;
    if (negative) *out++ = QLatin1Char('-');
    while (count > 0) *out++ = QChar(digits[--count]);
}

// A right-button release over the check box toggles it like a left click.
class RightClickToggles : public QObject {
public:
    using QObject::QObject;
    // Only releases are handled. A right-button release inside the box flips it and is consumed,
    // and every other event passes on untouched.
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

void FillSourceList(MainWindow& window, BindableField field) {
    QComboBox* box = SourceBox(window, field);
    // Keeps clear and addItem from emitting the box's signals while the list is rebuilt.
    const QSignalBlocker quiet(box);
    box->clear();
    const QStringList& names = window.State().Data.ColumnNames;
    // Each item's data is its 1-based column number, which ChooseSource reads back.
    for (int k = 1; k <= names.size(); ++k) box->addItem(names[k - 1], k);
}

// The column's heading is shown first. If the column then yields values, stepping is enabled and
// the first value replaces the heading, so an empty column leaves the heading in the box.
// CurrentRecord is not reset here.
void ChooseSource(MainWindow& window, BindableField field) {
    ProgramState& state = window.State();
    FieldDataSource& source = state.Fields[field];
    QComboBox* box = SourceBox(window, field);
    source.IsBound = 1;
    if (field != SignatureField) WriteBoxText(EditBox(window, field), box->currentText());
    // An item without data gives 0, and ReadBoundColumns skips a column number of 0 or below.
    source.ColumnNumber = box->currentData().toInt();
    ReadBoundColumns(window);
    if (!source.Values.isEmpty()) {
        SetStepButtonsEnabled(window, true);
        WriteBoxText(EditBox(window, field), source.Values.first());
    }
    window.RedrawBoth();
}

// Reads a value for every field that has a column number, bound or not, after clearing all values,
// so a field without a column ends up with an empty list.
void ReadBoundColumns(MainWindow& window) {
    ProgramState& state = window.State();
    SpreadsheetConnection& connection = state.Spreadsheet;
    for (FieldDataSource& source : state.Fields) source.Values.clear();
    const qint64 header = Numbers::IntegerValue(state.Data.HeaderRowText);
    const int records = RecordCount(window);
    const QString valueProperty = QStringLiteral("value");
    QString address;  // reused: a column of 100,000 cells builds no 100,000 strings
    for (FieldDataSource& source : state.Fields) {
        if (source.ColumnNumber <= 0) continue;
        const QString letters = ColumnLetters(source.ColumnNumber);
        source.Values.reserve(records);
        for (int record = 1; record <= records; ++record) {
            // Record k sits at row header + k: header 1, three records and column 2 give B2, B3
            // and B4.
            WriteCellAddress(address, letters, header + record);
            Sheets::SetCellRange(connection.workbook, address, address);
            // The previous cell reference is released before the next is fetched, so only one is
            // held at a time.
            Sheets::ReleaseObject(connection.cell);
            connection.cell = Sheets::GetCellRange(connection.workbook);
            source.Values << Sheets::ReadTextProperty(connection.cell, valueProperty);
        }
    }
}

// Only the edit boxes change; callers set CurrentRecord themselves.
void ShowRecord(MainWindow& window, int record) {
    ProgramState& state = window.State();
    for (const BindableFieldControls& field : BindableFieldTable) {
        const FieldDataSource& source = state.Fields[field.Field];
        if (!source.IsBound) continue;
        if (field.Field == SignatureField && SignatureKept(window)) continue;
        // Values read before a later, larger import may be shorter: such a field keeps its text.
        if (record < 1 || record > source.Values.size()) continue;
        WriteBoxText(EditBox(window, field.Field), source.Values[record - 1]);
    }
}

void NextRecord(MainWindow& window) {
    ProgramState& state = window.State();
    // With 3 records and record 3 shown, 4 exceeds the count and the message is shown instead.
    if (state.CurrentRecord + 1 <= RecordCount(window)) {
        state.CurrentRecord += 1;
        ShowRecord(window, state.CurrentRecord);
    } else {
        window.Services_().Messages->Information(&window, QStringLiteral("已到最后一条数据！"));
    }
    // The redraw happens whether or not the record changed.
    window.RedrawBoth();
}

void PreviousRecord(MainWindow& window) {
    ProgramState& state = window.State();
    // Record 0, before any step, also reports the first record.
    if (state.CurrentRecord - 1 >= 1) {
        state.CurrentRecord -= 1;
        ShowRecord(window, state.CurrentRecord);
    } else {
        window.Services_().Messages->Information(&window, QStringLiteral("已到第一条数据！"));
    }
    window.RedrawBoth();
}

void ExternalData(MainWindow& window) {
    // Only turns the import button on; unchecking never turns it off here.
    if (window.Control<QRadioButton>(QStringLiteral("单选框_外部"))->isChecked())
        window.Control<QPushButton>(QStringLiteral("按钮_导入EXCLE"))->setEnabled(true);
}

// Unbinds every field but keeps their column numbers and values. The workbook is released before
// the application that holds it.
void NoDataSource(MainWindow& window) {
    if (!window.Control<QRadioButton>(QStringLiteral("单选框_本地"))->isChecked()) return;
    ProgramState& state = window.State();
    for (FieldDataSource& source : state.Fields) source.IsBound = 0;
    Sheets::ReleaseWorkbook(state.Spreadsheet.workbook);
    Sheets::ReleaseApplication(state.Spreadsheet.application);
    DisableDataControls(window);
}

// Each connection uses the window as context, so the connections end with the window.
void ConnectDataSources(MainWindow& window) {
    for (const BindableFieldControls& field : BindableFieldTable) {
        auto* box = window.Control<PopupComboBox>(QString::fromUtf16(field.SourceBox));
        const BindableField which = field.Field;
        // The list is rebuilt just before the popup shows, so it always reflects the latest
        // import's headings.
        QObject::connect(box, &PopupComboBox::AboutToShowPopup, &window,
                         [&window, which] { FillSourceList(window, which); });
        QObject::connect(box, &QComboBox::activated, &window, [&window, which] { ChooseSource(window, which); });
    }
    QObject::connect(window.Control<QPushButton>(QStringLiteral("按钮_下一条")), &QPushButton::clicked, &window,
                     [&window] { NextRecord(window); });
    QObject::connect(window.Control<QPushButton>(QStringLiteral("按钮_上一条")), &QPushButton::clicked, &window,
                     [&window] { PreviousRecord(window); });
    QObject::connect(window.Control<QPushButton>(QStringLiteral("按钮_导入EXCLE")), &QPushButton::clicked, &window,
                     [&window] { ImportSpreadsheet(window); });
    QObject::connect(window.Control<QRadioButton>(QStringLiteral("单选框_外部")), &QRadioButton::clicked, &window,
                     [&window] { ExternalData(window); });
    QObject::connect(window.Control<QRadioButton>(QStringLiteral("单选框_本地")), &QRadioButton::clicked, &window,
                     [&window] { NoDataSource(window); });
    auto* keep = window.Control<QCheckBox>(QStringLiteral("选择框_落款不变控制"));
    // The filter is parented to the check box and is deleted with it.
    keep->installEventFilter(new RightClickToggles(keep));
}

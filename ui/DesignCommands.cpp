/*
 * Opens, saves and tracks design files for the main window. CurrentDesign builds a design from the
 * model and records state, and comparing it with DesignState::Saved, the design last opened or
 * written, decides the title's asterisk and whether leaving must ask to save. Opening settles
 * unsaved work first, reads the file, and ShowDesign then replaces texts, pictures, roster and
 * bindings and clears the undo stack. Each successful open or save stores the path absolute,
 * records it in the recent list and rebuilds that menu.
 */
#include "ui/DesignCommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "certificate/PaperSizes.h"
#include "designs/DesignFile.h"
#include "designs/DesignRoster.h"
#include "designs/RecentDesigns.h"
#include "ui/DataControls.h"
#include "ui/DataSources.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"
#include "ui/RecordStatus.h"
#include "ui/SpreadsheetImport.h"

namespace {
const QString ProgramTitle = QStringLiteral("【Orvik】Tessaly V1.1");

QString RecentListFile(MainWindow& window) {
    return RecentDesignsFile(window.Services_().TemplateDatabase);
}

// The work the window holds now, as a design. A design opened without its roster keeps that
// roster and its bindings until another roster is imported.
Design CurrentDesign(MainWindow& window) {
    const DesignState& designs = window.State().Designs;
    const RecordsState& records = window.State().Records;
    Design design = DesignOf(window.Model(), records);
    // Saved headings and bindings are kept only while the roster is still missing: the records
    // point at the same roster path and no sheet is loaded. Once another roster is imported or a
    // sheet is loaded, the design follows the live bindings.
    if (designs.RosterMissing && records.Data.WorkbookPath == designs.Saved.RosterPath && !records.Sheet) {
        design.HeaderRowText = designs.Saved.HeaderRowText;
        design.BoundHeadings = designs.Saved.BoundHeadings;
    }
    return design;
}

// Items are numbered from 1 with an & mnemonic, so the first reads "&1 path"; each opens its path
// through OpenDesignFile, which settles unsaved work first. The menu is greyed out when the list
// is empty.
void ShowRecentDesigns(MainWindow& window) {
    QMenu* menu = window.Controls().RecentDesigns;
    menu->clear();
    const QStringList& recent = window.State().Designs.Recent;
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        item->setObjectName(QStringLiteral("菜单项_最近的方案%1").arg(i + 1));
        QObject::connect(item, &QAction::triggered, &window, [&window, path] { OpenDesignFile(window, path); });
    }
    menu->setEnabled(!recent.isEmpty());
}

void Remember(MainWindow& window, const QString& path) {
    // The list RememberDesign returns becomes the window's list, so the menu shows exactly that.
    window.State().Designs.Recent = RememberDesign(RecentListFile(window), path);
    ShowRecentDesigns(window);
}

// The paper row shows the customary size of the design's paper, when it is one.
void ShowPaperKind(MainWindow& window) {
    const CertificateDocument& document = window.Document();
    // Sizes match only exactly in millimetres, the first matching entry winning; a custom size
    // matches none and the paper box keeps its current selection.
    for (const PaperSize& size : PaperSizeTable)
        if (size.WidthMm == document.PaperWidthMm && size.HeightMm == document.PaperHeightMm) {
            QComboBox* paper = window.Controls().PaperKind;
            // Setting the index must not act as a user's choice of paper.
            const QSignalBlocker quiet(paper);
            paper->setCurrentIndex(paper->findText(QString::fromUtf16(size.ItemText)));
            return;
        }
}

// Loads the design's roster and binds its fields by heading, as an import of that roster does.
// Returns what to tell the user (empty: nothing).
QString ShowRoster(MainWindow& window, const Design& design, bool& missing) {
    RecordsState& records = window.State().Records;
    const MainWindowControls& controls = window.Controls();
    QStringList notFound;
    QString reason;
    const RosterOpening opening =
        OpenRoster(design.RosterPath, design.HeaderRowText, design.BoundHeadings, records, notFound, reason);
    // An unreadable roster counts as missing too, which makes CurrentDesign keep the saved
    // bindings.
    missing = opening == RosterOpening::Missing || opening == RosterOpening::Unreadable;
    const QString shownPath = QDir::toNativeSeparators(design.RosterPath);
    switch (opening) {
        // Nothing is bound, and the data controls stay as ShowDesign left them.
        case RosterOpening::NoRoster: return {};
        case RosterOpening::Missing:
            return QStringLiteral("找不到方案的名单“%1”，已打开方案的其余部分。请用“导入EXCEL”重新选择名单。")
                .arg(shownPath);
        case RosterOpening::Unreadable:
            return QStringLiteral("无法读取方案的名单“%1”：%2。已打开方案的其余部分。").arg(shownPath, reason);
        case RosterOpening::Opened: break;
    }
    for (const DataFieldControls& field : controls.DataFields) {
        FillSourceList(window, field.Field);
        const FieldDataSource& source = records.Fields[field.Field];
        const QSignalBlocker quiet(field.SourceBox);
        // Column number k sits at index k-1, as FillSourceList adds them, so column 3 shows at
        // index 2; an unbound field shows no selection.
        field.SourceBox->setCurrentIndex(source.IsBound ? source.ColumnNumber - 1 : -1);
    }
    // setChecked emits no clicked signal, so ExternalData does not run and the import button is
    // enabled here by hand.
    controls.ExternalData->setChecked(true);
    controls.ImportWorkbook->setEnabled(true);
    ShowImportedRoster(window);
    if (notFound.isEmpty()) return {};
    return QStringLiteral("名单中没有以下列，已取消绑定：%1").arg(notFound.join(QStringLiteral("、")));
}

// Replaces the window's work with the design: texts, pictures, roster and bindings. The undo
// steps of the earlier work go with it.
void ShowDesign(MainWindow& window, const Design& design, const QString& path) {
    RecordsState& records = window.State().Records;
    const MainWindowControls& controls = window.Controls();
    // ReleaseWorkbook needs the old records, so it runs before they are replaced by a default
    // state.
    ReleaseWorkbook(records);
    records = RecordsState{};
    // As with the other radio button, no clicked signal is emitted, so NoDataSource does not run;
    // its effect is done by hand here and below.
    controls.NoDataSource->setChecked(true);
    DisableDataControls(window);
    controls.BatchPrint->setEnabled(false);
    for (const DataFieldControls& field : controls.DataFields) {
        const QSignalBlocker quiet(field.SourceBox);
        field.SourceBox->clear();
    }

    CertificateModel& model = window.Model();
    model.Write(DesignTexts(design));
    model.WritePicture(CertificateModel::SealPicture, design.Seal);
    model.WritePicture(CertificateModel::BackgroundPicture, design.Background);
    model.WriteSignatureKept(design.SignatureKept);
    ShowPaperKind(window);

    bool missing = false;
    const QString rosterMessage = ShowRoster(window, design, missing);
    // Cleared after the roster is shown, so no step from writing the design or its roster leads
    // back into the earlier work.
    model.UndoStack().clear();

    DesignState& designs = window.State().Designs;
    designs.Path = QFileInfo(path).absoluteFilePath();
    // Saved starts as the design read from the file; while the roster is missing it stays so,
    // keeping the headings to bind once the roster returns.
    designs.Saved = design;
    designs.RosterMissing = missing;
    // Bound as the roster allowed: a heading it lacks is unbound now, as the user was told, and
    // the design as shown is the one opened.
    if (!missing) designs.Saved = CurrentDesign(window);
    window.RedrawBoth();
    ShowRecordStatus(window);
    UpdateDesignTitle(window);
    Remember(window, designs.Path);
    // Shown only after the window holds the whole design and its title.
    if (!rosterMessage.isEmpty()) window.Services_().Messages->Information(&window, rosterMessage);
}

bool WriteTo(MainWindow& window, const QString& path) {
    const Design design = CurrentDesign(window);
    QString failure;
    // A failed write shows the reason and leaves Path and Saved as they were, so the title keeps
    // its asterisk.
    if (!WriteDesign(path, design, failure)) {
        window.Services_().Messages->Information(&window, failure);
        return false;
    }
    DesignState& designs = window.State().Designs;
    designs.Path = QFileInfo(path).absoluteFilePath();
    // Saved is the very design just written, so the title loses its asterisk at once.
    designs.Saved = design;
    UpdateDesignTitle(window);
    Remember(window, designs.Path);
    return true;
}

// Dialogs start in the current design's folder, else the first recent design's folder, else the
// home folder.
QString StartingFolder(MainWindow& window) {
    const DesignState& designs = window.State().Designs;
    if (!designs.Path.isEmpty()) return QFileInfo(designs.Path).absolutePath();
    if (!designs.Recent.isEmpty()) return QFileInfo(designs.Recent.first()).absolutePath();
    return QDir::homePath();
}
}  // namespace

// A window with no design path never counts as changed, however much was edited, so closing it
// asks nothing.
bool HasUnsavedDesignChanges(MainWindow& window) {
    const DesignState& designs = window.State().Designs;
    return !designs.Path.isEmpty() && !SameWork(CurrentDesign(window), designs.Saved);
}

void UpdateDesignTitle(MainWindow& window) {
    const DesignState& designs = window.State().Designs;
    if (designs.Path.isEmpty()) {
        window.setWindowTitle(ProgramTitle);
        return;
    }
    const QString changed = HasUnsavedDesignChanges(window) ? QStringLiteral("*") : QString();
    // For instance "Diploma* - " followed by the program title while Diploma has unsaved changes.
    window.setWindowTitle(QStringLiteral("%1%2 - %3").arg(DesignName(designs.Path), changed, ProgramTitle));
}

// Stay means the user cancelled or the save failed; NoChanges and Proceed both let the caller go
// on.
LeaveDesign SettleUnsavedDesign(MainWindow& window) {
    if (!HasUnsavedDesignChanges(window)) return LeaveDesign::NoChanges;
    const QString question =
        QStringLiteral("方案“%1”已修改，是否保存？").arg(DesignName(window.State().Designs.Path));
    switch (window.Services_().Messages->AskToSave(&window, question)) {
        case SaveAnswer::Save: return SaveDesign(window) ? LeaveDesign::Proceed : LeaveDesign::Stay;
        case SaveAnswer::Discard: return LeaveDesign::Proceed;
        case SaveAnswer::Cancel: break;
    }
    return LeaveDesign::Stay;
}

// False when the user stays with the current work or the file cannot be read; the window's work is
// then untouched.
bool OpenDesignFile(MainWindow& window, const QString& path) {
    if (SettleUnsavedDesign(window) == LeaveDesign::Stay) return false;
    Design design;
    QString failure;
    if (!ReadDesign(path, design, failure)) {
        window.Services_().Messages->Information(&window, failure);
        return false;
    }
    ShowDesign(window, design, path);
    return true;
}

void OpenDesign(MainWindow& window) {
    const QString path = window.Services_().Dialogs->ChooseFile(&window, StartingFolder(window), DesignFileFilter());
    // A cancelled dialog gives an empty path and nothing happens.
    if (!path.isEmpty()) OpenDesignFile(window, path);
}

bool SaveDesign(MainWindow& window) {
    const QString& path = window.State().Designs.Path;
    // A design never saved goes through Save As, which asks for a path.
    if (path.isEmpty()) return SaveDesignAs(window);
    return WriteTo(window, path);
}

bool SaveDesignAs(MainWindow& window) {
    const DesignState& designs = window.State().Designs;
    // An unnamed design suggests the default file name in the starting folder; a named one
    // suggests its own path.
    const QString start = designs.Path.isEmpty()
                              ? QDir(StartingFolder(window)).filePath(QStringLiteral("证书方案.tessaly"))
                              : designs.Path;
    QString path = window.Services_().Dialogs->ChooseSaveFile(&window, start, DesignFileFilter());
    if (path.isEmpty()) return false;
    // A name typed without a suffix gets the design suffix, while one with any suffix is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".tessaly");
    return WriteTo(window, path);
}

void ConnectDesignCommands(MainWindow& window) {
    const MainWindowControls& controls = window.Controls();
    QObject::connect(controls.OpenDesign, &QAction::triggered, &window, [&window] { OpenDesign(window); });
    QObject::connect(controls.SaveDesign, &QAction::triggered, &window, [&window] { SaveDesign(window); });
    QObject::connect(controls.SaveDesignAs, &QAction::triggered, &window, [&window] { SaveDesignAs(window); });
    // Every change of the certificate, the roster or a binding may make the design differ.
    QObject::connect(&window.Model(), &CertificateModel::Changed, &window, [&window] { UpdateDesignTitle(window); });
    QObject::connect(controls.ImportWorkbook, &QPushButton::clicked, &window, [&window] { UpdateDesignTitle(window); });
    QObject::connect(controls.NoDataSource, &QRadioButton::clicked, &window, [&window] { UpdateDesignTitle(window); });
    for (const DataFieldControls& field : controls.DataFields)
        QObject::connect(field.SourceBox, &QComboBox::activated, &window, [&window] { UpdateDesignTitle(window); });
    // The window closes only when nothing changed or the user saved or discarded the changes.
    window.MayClose = [&window] { return SettleUnsavedDesign(window) != LeaveDesign::Stay; };
    // The recent list is read from its file once here; later changes arrive through Remember.
    window.State().Designs.Recent = ReadRecentDesigns(RecentListFile(window));
    ShowRecentDesigns(window);
}

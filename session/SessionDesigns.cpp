// The design commands of the session: open, save, the unsaved mark and the recent list.

#include <QDir>
#include <QFileInfo>

#include "designs/DesignFile.h"
#include "designs/DesignRoster.h"
#include "designs/RecentDesigns.h"
#include "session/MessageBoxes.h"
#include "session/Session.h"

namespace {
const QString ProgramTitle = QStringLiteral("【Orvik】Tessaly V1.1");
}  // namespace

Design Session::CurrentDesign() const {
    // A design opened without its roster keeps that roster and its bindings until another
    // roster is imported.
    const RecordsState& records = records_.state_;
    Design design = DesignOf(certificate_, records);
    if (designs_.RosterMissing && records.Data.WorkbookPath == designs_.Saved.RosterPath && !records.Sheet) {
        design.HeaderRowText = designs_.Saved.HeaderRowText;
        design.BoundHeadings = designs_.Saved.BoundHeadings;
    }
    return design;
}

bool Session::HasUnsavedDesignChanges() const {
    return !designs_.Path.isEmpty() && !SameWork(CurrentDesign(), designs_.Saved);
}

QString Session::WindowTitle() const {
    if (designs_.Path.isEmpty()) return ProgramTitle;
    const QString changed = HasUnsavedDesignChanges() ? QStringLiteral("*") : QString();
    return QStringLiteral("%1%2 - %3").arg(DesignName(designs_.Path), changed, ProgramTitle);
}

QString Session::DesignFolder() const {
    if (!designs_.Path.isEmpty()) return QFileInfo(designs_.Path).absolutePath();
    if (!designs_.Recent.isEmpty()) return QFileInfo(designs_.Recent.first()).absolutePath();
    return QDir::homePath();
}

void Session::Remember(const QString& path) {
    if (services_.TemplateDatabase.isEmpty()) return;  // no user data to keep the list in
    designs_.Recent = RememberDesign(RecentDesignsFile(services_.TemplateDatabase), path);
}

LeaveDesign Session::SettleUnsavedDesign() {
    if (!HasUnsavedDesignChanges()) return LeaveDesign::NoChanges;
    const QString question = QStringLiteral("方案“%1”已修改，是否保存？").arg(DesignName(designs_.Path));
    switch (services_.Messages ? services_.Messages->AskToSave(dialogParent_, question) : SaveAnswer::Cancel) {
        case SaveAnswer::Save:
            return SaveDesign() ? LeaveDesign::Proceed : LeaveDesign::Stay;
        case SaveAnswer::Discard:
            return LeaveDesign::Proceed;
        case SaveAnswer::Cancel:
            break;
    }
    return LeaveDesign::Stay;
}

QString Session::OpenRosterOf(const Design& design, bool& missing) {
    // Loads the design's roster and binds its fields by heading, as an import of that roster does.
    RecordsState& records = records_.state_;
    QStringList notFound;
    QString reason;
    const RosterOpening opening =
        OpenRoster(design.RosterPath, design.HeaderRowText, design.BoundHeadings, records, notFound, reason);
    missing = opening == RosterOpening::Missing || opening == RosterOpening::Unreadable;
    const QString shownPath = QDir::toNativeSeparators(design.RosterPath);
    switch (opening) {
        case RosterOpening::NoRoster:
            return {};
        case RosterOpening::Missing:
            return QStringLiteral("找不到方案的名单“%1”，已打开方案的其余部分。请用“导入EXCEL”重新选择名单。")
                .arg(shownPath);
        case RosterOpening::Unreadable:
            return QStringLiteral("无法读取方案的名单“%1”：%2。已打开方案的其余部分。").arg(shownPath, reason);
        case RosterOpening::Opened:
            break;
    }
    records_.externalData_ = true;
    records_.sourcesOffered_ = true;
    records_.batchOffered_ = true;
    ShowFirstRecord();
    if (notFound.isEmpty()) return {};
    return QStringLiteral("名单中没有以下列，已取消绑定：%1").arg(notFound.join(QStringLiteral("、")));
}

void Session::ResetRecords() {
    ReleaseWorkbook(records_.state_);
    records_.state_ = RecordsState{};
    records_.shown_ = 0;
    records_.externalData_ = false;
    records_.sourcesOffered_ = false;
    records_.stepping_ = false;
    records_.batchOffered_ = false;
}

bool Session::OpenDesign(const QString& path) {
    if (SettleUnsavedDesign() == LeaveDesign::Stay) return false;
    Design design;
    QString failure;
    if (!ReadDesign(path, design, failure)) {
        Inform(failure);
        return false;
    }
    // The work is replaced whole: texts, pictures, roster and bindings. The undo steps of the
    // earlier work go with it.
    ResetRecords();
    Design opened = design;
    opened.Texts[CertificateModel::Date] = DateWhenOpened(design, Today());
    WriteDesignInto(certificate_, opened);

    bool missing = false;
    const QString rosterMessage = OpenRosterOf(design, missing);
    certificate_.ClearHistory();

    designs_.Path = QFileInfo(path).absoluteFilePath();
    designs_.Saved = design;
    designs_.RosterMissing = missing;
    // Bound as the roster allowed: a heading it lacks is unbound now, as the user was told, and
    // the design as shown is the one opened.
    if (!missing) designs_.Saved = CurrentDesign();
    // Today's date put in for the saving day's is no change of the design's.
    designs_.Saved.Texts[CertificateModel::Date] = certificate_.Text(CertificateModel::Date);
    Remember(designs_.Path);
    records_.Notify();
    emit DesignChanged();
    if (!rosterMessage.isEmpty()) Inform(rosterMessage);
    return true;
}

void Session::TakeWork(const Design& design, RecordsState records) {
    ResetRecords();
    WriteDesignInto(certificate_, design);
    certificate_.ClearHistory();
    records_.state_ = std::move(records);
    records_.Notify();
}

bool Session::WriteDesignTo(const QString& path) {
    Design design = CurrentDesign();
    design.SavedOn = Today();
    QString failure;
    if (!WriteDesign(path, design, failure)) {
        Inform(failure);
        return false;
    }
    designs_.Path = QFileInfo(path).absoluteFilePath();
    designs_.Saved = design;
    Remember(designs_.Path);
    emit DesignChanged();
    return true;
}

bool Session::SaveDesign() {
    return !designs_.Path.isEmpty() && WriteDesignTo(designs_.Path);
}

bool Session::SaveDesignAs(const QString& path) {
    return WriteDesignTo(path);
}

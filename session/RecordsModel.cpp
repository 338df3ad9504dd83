/*
 * Works out what the status bar says from the roster state. The shown record is clamped to the
 * current record count, and the owner's name is read from that record's texts. Those texts are
 * taken as if the signature were not kept, so a bound signature can also name the owner.
 */
#include "session/RecordsModel.h"

#include <QFileInfo>
#include <algorithm>

#include "records/RecordDocuments.h"

namespace {
bool AnyBoundWithValues(const RecordsState& records) {
    for (const FieldDataSource& source : records.Fields)
        if (source.IsBound && !source.Values.isEmpty()) return true;
    return false;
}

// Whose certificate a record is: its salutation name, else the first bound field's text.
QString RecordOwner(const RecordsState& records, int record) {
    const RecordFieldTexts texts = RecordTexts(records, record, false);
    // A bound salutation name wins even when its text is blank. Only when it is unbound or has no
    // entry does the first non-blank bound text serve.
    if (records.Fields[SalutationNameField].IsBound && texts[SalutationNameField])
        return texts[SalutationNameField]->trimmed();
    for (const auto& text : texts)
        if (text && !text->trimmed().isEmpty()) return text->trimmed();
    return {};
}
}  // namespace

bool RecordsModel::AnyBound() const {
    for (const FieldDataSource& source : state_.Fields)
        if (source.IsBound) return true;
    return false;
}

int RecordsModel::Shown() const {
    // When no bound field has values, no record is shown, whatever shown_ holds.
    if (!AnyBoundWithValues(state_)) return 0;
    const int count = Count();
    if (count <= 0) return 0;
    // After a smaller import, a shown_ of 40 with 30 records reads as 30; a shown_ of 0 reads as
    // 1.
    return std::clamp(shown_, 1, count);
}

QString RecordsModel::StatusText() const {
    // Without a held sheet and a workbook path, the status bar says nothing.
    if (!state_.Sheet || state_.Data.WorkbookPath.isEmpty()) return {};
    const int count = Count();
    if (count <= 0) return QStringLiteral("表格中没有记录（只有标题行）");
    const int shown = Shown();
    if (shown == 0)
        return AnyBound() ? QStringLiteral("共 %1 条记录").arg(count)
                          : QStringLiteral("共 %1 条记录，尚未选择数据源").arg(count);
    const QString owner = RecordOwner(state_, shown);
    const QString position = QStringLiteral("第 %1 / %2 条").arg(shown).arg(count);
    return owner.isEmpty() ? position : QStringLiteral("%1：%2").arg(position, owner);
}

QString RecordsModel::RosterText() const {
    const bool held = state_.Sheet && !state_.Data.WorkbookPath.isEmpty();
    return held ? QStringLiteral("名单：%1").arg(QFileInfo(state_.Data.WorkbookPath).fileName()) : QString();
}

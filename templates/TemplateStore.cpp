/*
 * Stores content templates as rows of one table, each a name plus seven texts, through a
 * RecordSet. Every operation opens its own query and closes the record set before returning, so
 * nothing stays open between calls. Adding and changing run their name check and write in one
 * immediate transaction. UserTemplateDatabasePath picks the file to open, copying the delivered
 * one into the user's data folder when it cannot be written in place.
 */
#include "templates/TemplateStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "files/SafeFile.h"
#include "templates/Database.h"

const std::array<QString, TemplateTextCount>& TemplateTextColumns() {
    static const std::array<QString, TemplateTextCount> columns = {
        QStringLiteral("抬头称谓"), QStringLiteral("落款署名"), QStringLiteral("主体1"), QStringLiteral("主体2"),
        QStringLiteral("主体3"),    QStringLiteral("主体4"),    QStringLiteral("主体5"),
    };
    return columns;
}

QString TemplateNameColumn() {
    return QStringLiteral("模板名称");
}

// Removes every ASCII space and ideographic space anywhere in the name, then trims control and
// format characters from the two ends only; for example tab, "A B", tab becomes "AB", while a tab
// between letters would stay.
QString SavedTemplateName(const QString& typed) {
    QString name = typed;
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    const auto invisible = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Other_Format;
    };
    qsizetype start = 0, end = name.size();
    while (start < end && invisible(name[start])) ++start;
    while (end > start && invisible(name[end - 1])) --end;
    return name.mid(start, end - start);
}

QString TemplateDatabasePath(const QString& runDirectory) {
    return runDirectory + QStringLiteral("/data/mb.mdb");
}

QString UserTemplateDatabasePath(const QString& runDirectory, const QString& userDataDirectory) {
    const QString delivered = TemplateDatabasePath(runDirectory);
    // Saving writes a journal beside the file, so it is the folder that must be writable.
    const bool systemFiles = QDir::cleanPath(runDirectory).startsWith(QStringLiteral("/usr/"));
    // A run directory under /usr/ never uses the delivered file in place when a user data folder
    // is given, even if that folder reports itself writable.
    if ((!systemFiles && QFileInfo(QFileInfo(delivered).path()).isWritable()) || userDataDirectory.isEmpty())
        return delivered;
    const QString own = userDataDirectory + QStringLiteral("/data/mb.mdb");
    // An existing user copy is used as it stands and is never refreshed from the delivered file.
    if (QFileInfo::exists(own)) return own;
    QFile source(delivered);
    // Every failure from here on returns the delivered path, so opening never depends on the copy
    // succeeding.
    if (!QDir().mkpath(QFileInfo(own).path()) || !source.open(QIODevice::ReadOnly)) return delivered;
    // Written under another name and renamed at the end, so a copy cut short never stands as the
    // user's database; a link in its place is not written through.
    RemoveStaleTemporaryFiles(QFileInfo(own).path());
    SafeFile copy(own);
    if (!copy.Open(SafeFile::Existing::Refuse)) return delivered;
    // Copies in pieces of 65536 bytes; an empty read before the end counts as a read error and
    // abandons the copy.
    while (!source.atEnd()) {
        const QByteArray piece = source.read(1 << 16);
        if (piece.isEmpty() || copy.Device()->write(piece) != piece.size()) return delivered;
    }
    if (source.error() != QFileDevice::NoError || !copy.Commit()) return delivered;
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return own;
}

QString ListAllQuery() {
    return QStringLiteral("select * from 证书模板");
}

QString ByNameQuery() {
    return QStringLiteral("select * from 证书模板 where 模板名称=?");
}

namespace {
void WriteTexts(RecordSet& records, const TemplateTexts& texts) {
    const auto& columns = TemplateTextColumns();
    for (int i = 0; i < TemplateTextCount; ++i) records.WriteText(columns[i], texts[i]);
}
}  // namespace

// A failed query leaves the record set closed, so RecordCount gives -1, the loop runs no times and
// the list is empty.
QStringList ListTemplateNames(RecordSet& records) {
    QStringList names;
    records.OpenQuery(ListAllQuery());
    records.MoveFirst();
    const std::int32_t count = records.RecordCount();
    for (std::int32_t i = 0; i < count; ++i) {
        names << records.ReadText(TemplateNameColumn());
        records.MoveNext();
    }
    records.CloseRecordSet();
    return names;
}

// Only the first row with the name in rowid order is read; a missing name or a failed query gives
// seven empty texts, since ReadText returns empty without a current row.
TemplateTexts ReadTemplate(RecordSet& records, const QString& name) {
    TemplateTexts texts;
    records.OpenQuery(ByNameQuery(), {name});
    const auto& columns = TemplateTextColumns();
    for (int i = 0; i < TemplateTextCount; ++i) texts[i] = records.ReadText(columns[i]);
    records.CloseRecordSet();
    return texts;
}

// Gives -1 when the query fails, because the record set is then closed; callers take a negative
// count as failure.
std::int32_t CountTemplates(RecordSet& records, const QString& name) {
    records.OpenQuery(ByNameQuery(), {name});
    const std::int32_t count = records.RecordCount();
    records.CloseRecordSet();
    return count;
}

// The whole-table query is opened so the record set knows the table and its writable columns; the
// limit is set before the writes, because WriteText checks each length as it is written and
// SaveRow then refuses the row.
bool AddTemplate(RecordSet& records, const TemplateRecord& record) {
    if (!records.OpenQuery(ListAllQuery())) return false;
    records.LimitTextLength(TemplateTextLimit);
    records.AddRow();
    records.WriteText(TemplateNameColumn(), record.Name);
    WriteTexts(records, record.Texts);
    const bool stored = records.SaveRow();
    records.CloseRecordSet();
    return stored;
}

// Declared ahead so ChangeTemplate can call it inside its transaction.
static TemplateChange ChangeFirstTemplate(RecordSet& records, const QString& oldName,
                                          const std::optional<QString>& newName, const TemplateTexts& texts);

namespace {
// Runs `change` inside one immediate write transaction of the record set's connection; the
// transaction is committed when `change` says so, rolled back otherwise.
template <typename Result, typename Change>
Result InOneTransaction(RecordSet& records, Change change, Result failed) {
    DatabaseConnection* connection = records.Connection();
    if (!connection || !connection->IsDatabaseOpen()) {
        records.RecordFailure(DatabaseFailure::Unavailable);
        return failed;
    }
    if (const DatabaseFailure begun = connection->BeginImmediate(); begun != DatabaseFailure::None) {
        records.RecordFailure(begun);
        return failed;
    }
    // A result such as NameTaken is returned after rollback, while a failed Commit, which rolls
    // back on its own, turns the result into `failed`.
    auto [keep, result] = change();
    if (!keep) {
        connection->Rollback();
        return result;
    }
    if (const DatabaseFailure committed = connection->Commit(); committed != DatabaseFailure::None) {
        records.RecordFailure(committed);
        return failed;
    }
    return result;
}
}  // namespace

TemplateAdd AddNewTemplate(RecordSet& records, const TemplateRecord& record) {
    return InOneTransaction(
        records,
        [&]() -> std::pair<bool, TemplateAdd> {
            // Counting and inserting share the transaction, so no other connection can store the
            // same name between the two steps.
            const std::int32_t count = CountTemplates(records, record.Name);
            if (count < 0) return {false, TemplateAdd::Failed};
            if (count > 0) return {false, TemplateAdd::NameTaken};
            if (!AddTemplate(records, record)) return {false, TemplateAdd::Failed};
            return {true, TemplateAdd::Added};
        },
        TemplateAdd::Failed);
}

TemplateChange ChangeTemplate(RecordSet& records, const QString& oldName, const std::optional<QString>& newName,
                              const TemplateTexts& texts) {
    return InOneTransaction(
        records,
        [&]() -> std::pair<bool, TemplateChange> {
            // Only a real rename is checked for a clash: the old name would find the template
            // itself and count 1.
            if (newName && *newName != oldName) {
                const std::int32_t count = CountTemplates(records, *newName);
                if (count < 0) return {false, TemplateChange::Failed};
                if (count > 0) return {false, TemplateChange::NameTaken};
            }
            const TemplateChange changed = ChangeFirstTemplate(records, oldName, newName, texts);
            return {changed == TemplateChange::Changed, changed};
        },
        TemplateChange::Failed);
}

static TemplateChange ChangeFirstTemplate(RecordSet& records, const QString& oldName,
                                          const std::optional<QString>& newName, const TemplateTexts& texts) {
    // OpenQuery leaves the first row current, so with several rows named oldName only the first in
    // rowid order is rewritten; without newName the name column is left as it is.
    if (!records.OpenQuery(ByNameQuery(), {oldName})) return TemplateChange::Failed;
    if (records.RecordCount() <= 0) {
        records.CloseRecordSet();
        return TemplateChange::NoSuchTemplate;
    }
    records.LimitTextLength(TemplateTextLimit);
    if (newName) records.WriteText(TemplateNameColumn(), *newName);
    WriteTexts(records, texts);
    const bool stored = records.SaveRow();
    records.CloseRecordSet();
    return stored ? TemplateChange::Changed : TemplateChange::Failed;
}

// Deletes only the first row with the name; a missing name fails, as DeleteCurrentRow then finds
// no current row.
bool DeleteTemplate(RecordSet& records, const QString& name) {
    if (!records.OpenQuery(ByNameQuery(), {name})) return false;
    const bool deleted = records.DeleteCurrentRow();
    records.SaveRow();
    records.CloseRecordSet();
    return deleted;
}

QString TemplateDatabaseForUser(const QString& runDirectory) {
    // An empty data location gives an empty user folder, so the delivered file is used wherever it
    // lies.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return UserTemplateDatabasePath(runDirectory,
                                    dataHome.isEmpty() ? QString() : dataHome + QStringLiteral("/tessaly"));
}

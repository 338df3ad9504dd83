#include "templates/Database.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace {
// Another program may hold the file for a while (a backup, a second copy of this one): wait as
// long as a user would, rather than report a save as failed that would have gone through.
constexpr int BusyTimeoutMilliseconds = 20000;

DatabaseWaitHandler& WaitHandler() {
    static DatabaseWaitHandler handler;
    return handler;
}

// Waits a few milliseconds for another program's lock, as sqlite3_busy_timeout would, and lets
// the program's window say so and be cancelled while it waits.
int WaitWhileBusy(void* started, int attempt) {
    auto* clock = static_cast<QElapsedTimer*>(started);
    if (attempt == 0) clock->start();
    const qint64 waited = clock->elapsed();
    if (waited >= BusyTimeoutMilliseconds) return 0;
    if (const DatabaseWaitHandler& handler = WaitHandler(); handler && !handler(static_cast<int>(waited))) return 0;
    QThread::msleep(attempt < 10 ? 2 : 15);
    return 1;
}

class Statement {
public:
    Statement(sqlite3* handle, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size()), &statement_, &tail) !=
            SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
            return;
        }
        // A second statement after the first would be ignored silently; refuse it instead.
        if (statement_ && tail && QByteArray(tail).trimmed().size() > 0) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }

    bool BindText(int index, const std::optional<QString>& value) {
        if (!value || value->isEmpty()) return sqlite3_bind_null(statement_, index) == SQLITE_OK;
        const QByteArray utf8 = value->toUtf8();
        return sqlite3_bind_text64(statement_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    bool BindRowId(int index, std::int64_t rowId) { return sqlite3_bind_int64(statement_, index, rowId) == SQLITE_OK; }
    // Runs a statement that returns no rows.
    bool Run() { return sqlite3_step(statement_) == SQLITE_DONE; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// The failure a status stands for; `writing` when it came from a change to the file, where a
// file or journal that cannot be opened means the file or its folder cannot be written.
DatabaseFailure FailureOf(int status, bool writing) {
    switch (status & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return DatabaseFailure::None;
    case SQLITE_READONLY: return DatabaseFailure::ReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return writing ? DatabaseFailure::ReadOnly : DatabaseFailure::Unavailable;
    case SQLITE_FULL: return DatabaseFailure::DiskFull;
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG: return DatabaseFailure::TooLong;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return DatabaseFailure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DatabaseFailure::Busy;
    default: return DatabaseFailure::Other;
    }
}

// Characters as the column limit counts them: code points, a NUL one like any other.
qsizetype CharacterCount(const QString& text) {
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate()) ++count;
    return count;
}

QString QuotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QString MetadataText(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// The record set addresses its rows by rowid and keeps them in stored order: the query runs with
// the rowid in front of its own columns and, unless it orders its rows itself, by rowid.
std::optional<QString> RowAddressedQuery(const QString& queryText) {
    static const QRegularExpression selectWord(QStringLiteral("^\\s*select\\s"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression orderClause(QStringLiteral("\\border\\s+by\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = selectWord.match(queryText);
    if (!match.hasMatch()) return std::nullopt;
    QString rest = queryText.mid(match.capturedEnd()).trimmed();
    while (rest.endsWith(QLatin1Char(';'))) rest.chop(1);
    QString text = QStringLiteral("select rowid, ") + rest;
    if (!orderClause.match(rest).hasMatch()) text += QStringLiteral(" order by rowid");
    return text;
}
}  // namespace

DatabaseConnection::~DatabaseConnection() {
    CloseDatabase();
}

bool DatabaseConnection::OpenDatabase(const QString& path, const QString& /*password*/) {
    CloseDatabase();
    openFailure_ = DatabaseFailure::Unavailable;
    if (path.isEmpty()) return false;  // SQLite would open a private temporary database
    // SQLite takes an empty file for an empty database; the delivered file never is one, so an
    // empty file is one cut short or emptied, and says so rather than list no templates.
    if (const QFileInfo file(path); file.isFile() && file.size() == 0) {
        openFailure_ = DatabaseFailure::Damaged;
        return false;
    }
    QByteArray name = QFile::encodeName(path);
    if (name.startsWith("file:")) name.prepend("./");  // a file name, never a URI
    sqlite3* handle = nullptr;
    // Never SQLITE_OPEN_CREATE: the file is delivered with the program.
    const int status = sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (status != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return false;
    }
    sqlite3_busy_handler(handle, WaitWhileBusy, &busySince_);
    // A double-quoted name is a column, never a string in its place: a table of another shape
    // then fails the statement instead of reading the column's name as its value.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Opening reads nothing yet; reading the schema finds a file that is not a database now.
    const int schemaStatus = sqlite3_exec(handle, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (schemaStatus != SQLITE_OK) {
        const DatabaseFailure failure = FailureOf(schemaStatus, false);
        openFailure_ = failure == DatabaseFailure::Damaged || failure == DatabaseFailure::Busy
                           ? failure
                           : DatabaseFailure::Unavailable;
        sqlite3_close_v2(handle);
        return false;
    }
    handle_ = handle;
    openFailure_ = DatabaseFailure::None;
    return true;
}

void DatabaseConnection::CloseDatabase() {
    if (!handle_) return;
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

void SetDatabaseWaitHandler(DatabaseWaitHandler handler) {
    WaitHandler() = std::move(handler);
}

DatabaseFailure DatabaseConnection::BeginImmediate() {
    if (!handle_) return DatabaseFailure::Unavailable;
    return FailureOf(sqlite3_exec(handle_, "begin immediate", nullptr, nullptr, nullptr), true);
}

DatabaseFailure DatabaseConnection::Commit() {
    if (!handle_) return DatabaseFailure::Unavailable;
    const DatabaseFailure failure = FailureOf(sqlite3_exec(handle_, "commit", nullptr, nullptr, nullptr), true);
    if (failure != DatabaseFailure::None) Rollback();
    return failure;
}

void DatabaseConnection::Rollback() {
    if (handle_ && !sqlite3_get_autocommit(handle_)) sqlite3_exec(handle_, "rollback", nullptr, nullptr, nullptr);
}

void RecordSet::AttachRecordSet(DatabaseConnection& connection) {
    CloseRecordSet();
    connection_ = &connection;
}

sqlite3* RecordSet::OpenHandle() const {
    return connection_ ? connection_->Handle() : nullptr;
}

bool RecordSet::Fail(DatabaseFailure failure) {
    failure_ = failure;
    return false;
}

bool RecordSet::FailWithStatus(sqlite3* handle) {
    const DatabaseFailure failure = FailureOf(sqlite3_errcode(handle), true);
    return Fail(failure == DatabaseFailure::None ? DatabaseFailure::Other : failure);
}

bool RecordSet::OpenQuery(const QString& queryText, const QStringList& parameters) {
    CloseRecordSet();
    failure_ = DatabaseFailure::None;
    sqlite3* handle = OpenHandle();
    if (!handle) return Fail(DatabaseFailure::Unavailable);
    const std::optional<QString> text = RowAddressedQuery(queryText);
    if (!text) return Fail(DatabaseFailure::Other);
    Statement statement(handle, *text);
    if (!statement) return FailWithStatus(handle);
    if (sqlite3_bind_parameter_count(statement.get()) != parameters.size()) return Fail(DatabaseFailure::Other);
    for (int i = 0; i < parameters.size(); ++i)
        if (!statement.BindText(i + 1, parameters[i])) return FailWithStatus(handle);

    const int columnCount = sqlite3_column_count(statement.get());
    QString table = MetadataText(sqlite3_column_table_name(statement.get(), 0));
    QStringList columns;
    QStringList sourceColumns;
    for (int i = 1; i < columnCount; ++i) {
        columns << QString::fromUtf8(sqlite3_column_name(statement.get(), i));
        // Only a plain column of the record set's own table can be written back.
        const bool fromTable = MetadataText(sqlite3_column_table_name(statement.get(), i)) == table;
        sourceColumns << (fromTable ? MetadataText(sqlite3_column_origin_name(statement.get(), i)) : QString());
    }

    std::vector<Row> rows;
    for (;;) {
        const int status = sqlite3_step(statement.get());
        if (status == SQLITE_DONE) break;
        if (status != SQLITE_ROW) return FailWithStatus(handle);
        if (rows.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            return Fail(DatabaseFailure::Other);
        Row row;
        row.RowId = sqlite3_column_int64(statement.get(), 0);
        row.Values.reserve(static_cast<std::size_t>(columnCount - 1));
        for (int i = 1; i < columnCount; ++i) {
            if (sqlite3_column_type(statement.get(), i) == SQLITE_NULL)
                row.Values.emplace_back(std::nullopt);
            else
                row.Values.emplace_back(ColumnText(statement.get(), i));
        }
        rows.push_back(std::move(row));
    }

    table_ = table;
    columns_ = columns;
    sourceColumns_ = sourceColumns;
    rows_ = std::move(rows);
    position_ = 0;
    open_ = true;
    return true;
}

void RecordSet::CloseRecordSet() {
    open_ = false;
    table_.clear();
    columns_.clear();
    sourceColumns_.clear();
    rows_.clear();
    position_ = 0;
    pending_.reset();
}

std::int32_t RecordSet::RecordCount() const {
    if (!open_) return -1;
    std::int32_t count = 0;
    for (const Row& row : rows_)
        if (!row.Deleted) ++count;
    return count;
}

void RecordSet::MoveFirst() {
    if (!open_) return;
    pending_.reset();
    position_ = 0;
    while (position_ < rows_.size() && rows_[position_].Deleted) ++position_;
}

void RecordSet::MoveNext() {
    if (!open_) return;
    pending_.reset();
    if (position_ < rows_.size()) ++position_;
    while (position_ < rows_.size() && rows_[position_].Deleted) ++position_;
}

const RecordSet::Row* RecordSet::CurrentRow() const {
    if (!open_ || position_ >= rows_.size() || rows_[position_].Deleted) return nullptr;
    if (pending_ && pending_->NewRow) return nullptr;
    return &rows_[position_];
}

int RecordSet::ColumnIndex(const QString& column) const {
    // SQL names columns without regard to case.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString RecordSet::ReadText(const QString& column) const {
    const Row* row = CurrentRow();
    const int index = ColumnIndex(column);
    if (!row || index < 0) return {};
    return row->Values[static_cast<std::size_t>(index)].value_or(QString());
}

void RecordSet::AddRow() {
    if (!open_) return;
    pending_ = PendingChange{};
    pending_->NewRow = true;
}

void RecordSet::WriteText(const QString& column, const QString& text) {
    if (!open_) return;
    if (!pending_) {
        if (!CurrentRow()) return;
        pending_ = PendingChange{};
    }
    const int index = ColumnIndex(column);
    if (index < 0 || sourceColumns_[index].isEmpty()) {
        pending_->Invalid = true;
        return;
    }
    if (textLimit_ >= 0 && CharacterCount(text) > textLimit_) pending_->TooLong = true;
    std::optional<QString> value;
    if (!text.isEmpty()) value = text;
    for (auto& [written, writtenValue] : pending_->Values)
        if (written == index) {
            writtenValue = value;
            return;
        }
    pending_->Values.emplace_back(index, value);
}

bool RecordSet::SaveRow() {
    if (!pending_) return true;  // nothing to store, and the last failure still stands
    failure_ = DatabaseFailure::None;
    const PendingChange change = *pending_;
    pending_.reset();
    sqlite3* handle = OpenHandle();
    if (!open_ || !handle) return Fail(DatabaseFailure::Unavailable);
    if (change.Invalid || table_.isEmpty()) return Fail(DatabaseFailure::Other);
    if (change.TooLong) return Fail(DatabaseFailure::TooLong);

    QStringList names;
    for (const auto& [index, value] : change.Values) names << QuotedName(sourceColumns_[index]);

    if (change.NewRow) {
        QString text = QStringLiteral("insert into ") + QuotedName(table_);
        if (names.isEmpty()) {
            text += QStringLiteral(" default values");
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
            text += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                    marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        Statement statement(handle, text);
        if (!statement) return FailWithStatus(handle);
        int parameter = 1;
        for (const auto& [index, value] : change.Values)
            if (!statement.BindText(parameter++, value)) return FailWithStatus(handle);
        if (!statement.Run()) return FailWithStatus(handle);
        Row row;
        row.RowId = sqlite3_last_insert_rowid(handle);
        row.Values.assign(static_cast<std::size_t>(columns_.size()), std::nullopt);
        for (const auto& [index, value] : change.Values) row.Values[static_cast<std::size_t>(index)] = value;
        rows_.push_back(std::move(row));
        position_ = rows_.size() - 1;
        return true;
    }

    if (position_ >= rows_.size() || rows_[position_].Deleted) return Fail(DatabaseFailure::Other);
    Row& row = rows_[position_];
    if (names.isEmpty()) return true;
    QStringList assignments;
    for (const QString& name : names) assignments << name + QStringLiteral("=?");
    Statement statement(handle, QStringLiteral("update ") + QuotedName(table_) + QStringLiteral(" set ") +
                                    assignments.join(QLatin1Char(',')) + QStringLiteral(" where rowid=?"));
    if (!statement) return FailWithStatus(handle);
    int parameter = 1;
    for (const auto& [index, value] : change.Values)
        if (!statement.BindText(parameter++, value)) return FailWithStatus(handle);
    if (!statement.BindRowId(parameter, row.RowId)) return FailWithStatus(handle);
    if (!statement.Run()) return FailWithStatus(handle);
    // The row may have been deleted through another connection since the query ran.
    if (sqlite3_changes(handle) != 1) return Fail(DatabaseFailure::Other);
    for (const auto& [index, value] : change.Values) row.Values[static_cast<std::size_t>(index)] = value;
    return true;
}

bool RecordSet::DeleteCurrentRow() {
    failure_ = DatabaseFailure::None;
    const Row* current = CurrentRow();
    sqlite3* handle = OpenHandle();
    if (!handle) return Fail(DatabaseFailure::Unavailable);
    if (!current || table_.isEmpty()) return Fail(DatabaseFailure::Other);
    pending_.reset();
    Statement statement(handle, QStringLiteral("delete from ") + QuotedName(table_) + QStringLiteral(" where rowid=?"));
    if (!statement || !statement.BindRowId(1, current->RowId) || !statement.Run()) return FailWithStatus(handle);
    rows_[position_].Deleted = true;
    return true;
}

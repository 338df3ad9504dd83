/*
 * Reads and writes each printer's correction row through SQLite, opening a new connection on every
 * call. Find sorts every outcome into a StoredCalibration: no name, no table or no row is
 * NoneSaved, four in-range integers are Saved, and anything else is Unreadable with a reason for
 * the user. Lookup wraps Find for print jobs, and Save makes the table when it is missing and
 * upserts the row.
 */
#include "printing/PrinterCalibrationStore.h"

#include <sqlite3.h>

#include <optional>

#include "templates/Database.h"

namespace {
// One prepared statement, finalised when it goes.
class Statement {
public:
    // A failed prepare leaves statement_ null, so operator bool reports the failure and the
    // destructor's finalise does nothing.
    Statement(sqlite3* handle, const char* text) {
        if (sqlite3_prepare_v2(handle, text, -1, &statement_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone once this
    // returns.
    bool BindText(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(statement_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    bool BindInt(int index, int value) { return sqlite3_bind_int(statement_, index, value) == SQLITE_OK; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// The table states its own ranges, so that no other writer can leave a correction no window
// could show.
const char* const CreateTable =
    "create table if not exists \"打印校准\" ("
    "\"打印机\" text primary key not null, "
    "\"横向偏移\" integer not null check (\"横向偏移\" between -300 and 300), "
    "\"纵向偏移\" integer not null check (\"纵向偏移\" between -300 and 300), "
    "\"横向比例\" integer not null check (\"横向比例\" between 950 and 1050), "
    "\"纵向比例\" integer not null check (\"纵向比例\" between 950 and 1050))";

const char* const SelectRow =
    "select \"横向偏移\", \"纵向偏移\", \"横向比例\", \"纵向比例\" from \"打印校准\" where \"打印机\" = ?";

const char* const UpsertRow =
    "insert into \"打印校准\" (\"打印机\", \"横向偏移\", \"纵向偏移\", \"横向比例\", \"纵向比例\") "
    "values (?, ?, ?, ?, ?) on conflict (\"打印机\") do update set "
    "\"横向偏移\" = excluded.\"横向偏移\", \"纵向偏移\" = excluded.\"纵向偏移\", "
    "\"横向比例\" = excluded.\"横向比例\", \"纵向比例\" = excluded.\"纵向比例\"";

// Extended result codes keep the primary code in their low byte, so masking with 0xff matches
// every extended form of these three codes.
bool IsReadOnlyError(int code) {
    return (code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_PERM || (code & 0xff) == SQLITE_CANTOPEN;
}
}  // namespace

namespace {
// Any open failure other than Damaged or Busy reads as the file not opening.
QString OpenProblem(const DatabaseConnection& connection) {
    switch (connection.OpenFailure()) {
        case DatabaseFailure::Damaged:
            return QStringLiteral("模板数据库文件已损坏或为空");
        case DatabaseFailure::Busy:
            return QStringLiteral("模板数据库文件正被其他程序占用");
        default:
            return QStringLiteral("模板数据库文件打不开");
    }
}

// Returns false both when there is no such table and when the query fails; the caller tells these
// apart through sqlite3_errcode.
bool TableExists(sqlite3* handle) {
    Statement exists(handle, "select 1 from sqlite_master where type = 'table' and name = '打印校准'");
    return exists && sqlite3_step(exists.get()) == SQLITE_ROW;
}

// A column's value as stored: a whole number within the limits, or nothing.
std::optional<int> StoredNumber(sqlite3_stmt* row, int column, int minimum, int maximum) {
    // Only a stored INTEGER counts, so a REAL or TEXT value is Unreadable. The range test runs on
    // the 64-bit value before the cast, so 5000000000 is refused rather than wrapped.
    if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return std::nullopt;
    const sqlite3_int64 value = sqlite3_column_int64(row, column);
    if (value < minimum || value > maximum) return std::nullopt;
    return static_cast<int>(value);
}
}  // namespace

StoredCalibration PrinterCalibrationStore::Find(const QString& printerName) const {
    StoredCalibration stored;
    // An empty name, as for a PDF file, is NoneSaved without opening the database.
    if (printerName.isEmpty()) return stored;
    const auto unreadable = [&stored](const QString& problem) {
        stored.Found = StoredCalibration::State::Unreadable;
        stored.Problem = problem;
        return stored;
    };
    DatabaseConnection connection;
    if (!connection.OpenDatabase(path_, QString())) return unreadable(OpenProblem(connection));
    sqlite3* handle = connection.Handle();
    // A file that never had a correction saved has no table.
    if (!TableExists(handle)) {
        // When the query ran and simply found no table, the last result is a success code, meaning
        // nothing was ever saved; any other code is a read error.
        const int status = sqlite3_errcode(handle);
        if (status == SQLITE_OK || status == SQLITE_DONE || status == SQLITE_ROW) return stored;
        return unreadable(QStringLiteral("读取模板数据库文件时出错：%1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    }
    Statement select(handle, SelectRow);
    // The table exists, so a failed prepare or bind means its columns differ from the ones
    // SelectRow names.
    if (!select || !select.BindText(1, printerName))
        return unreadable(QStringLiteral("打印校准表的结构与本程序的不同：%1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_DONE) return stored;
    if (step != SQLITE_ROW) {
        // Busy and locked, in any extended form, get their own words rather than SQLite's message.
        const bool busy = (step & 0xff) == SQLITE_BUSY || (step & 0xff) == SQLITE_LOCKED;
        return unreadable(busy ? QStringLiteral("模板数据库文件正被其他程序占用")
                               : QStringLiteral("读取打印校准表时出错：%1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    }
    // One bad value among the four makes the whole correction Unreadable, never partly applied.
    const std::optional<int> offsetX = StoredNumber(select.get(), 0, -CalibrationOffsetLimit, CalibrationOffsetLimit);
    const std::optional<int> offsetY = StoredNumber(select.get(), 1, -CalibrationOffsetLimit, CalibrationOffsetLimit);
    const std::optional<int> scaleX = StoredNumber(select.get(), 2, CalibrationScaleMin, CalibrationScaleMax);
    const std::optional<int> scaleY = StoredNumber(select.get(), 3, CalibrationScaleMin, CalibrationScaleMax);
    if (!offsetX || !offsetY || !scaleX || !scaleY)
        return unreadable(QStringLiteral("保存的值不是偏移 -30 至 30 mm、比例 95 %至 105 %之内的数"));
    stored.Found = StoredCalibration::State::Saved;
    stored.Calibration = {*offsetX, *offsetY, *scaleX, *scaleY};
    return stored;
}

CalibrationLookup PrinterCalibrationStore::Lookup(UnreadableCalibrationQuestion question) const {
    // The lambda holds its own copy of the store and runs Find on every call, so each job sees the
    // latest saved correction.
    return [store = *this, question = std::move(question)](const QString& printerName)
               -> std::optional<PrinterCalibration> {
        const StoredCalibration stored = store.Find(printerName);
        if (stored.Found != StoredCalibration::State::Unreadable) return stored.Calibration;
        // A yes prints with NoCalibration; a no, or no question at all, gives nullopt, which
        // stands for printing nothing.
        if (question && question(UnreadableCalibrationMessage(printerName, stored.Problem, store.DatabasePath())))
            return NoCalibration;
        return std::nullopt;
    };
}

// All three strings fill %1, %2 and %3 in one arg call, so a % inside a printer name or path is
// not taken for a placeholder.
QString UnreadableCalibrationMessage(const QString& printerName, const QString& problem, const QString& databasePath) {
    return QStringLiteral("打印机“%1”的打印校正读不出：%2（%3）。\n不作校正打印，位置可能与证书纸不符。\n"
                          "按“不校准继续打印”不作校正地打印，按“取消”不打印。")
        .arg(printerName, problem, databasePath);
}

PrinterCalibrationStore::SaveResult PrinterCalibrationStore::Save(const QString& printerName,
                                                                  const PrinterCalibration& calibration,
                                                                  QString* problem) const {
    const auto fail = [problem](SaveResult result, const QString& why) {
        if (problem) *problem = why;
        return result;
    };
    // Checked before the file is opened, so an out-of-range correction fails without touching the
    // database.
    if (printerName.isEmpty() || !IsValidCalibration(calibration))
        return fail(SaveResult::Failed, QStringLiteral("校正超出范围"));
    DatabaseConnection connection;
    if (!connection.OpenDatabase(path_, QString())) return fail(SaveResult::Failed, OpenProblem(connection));
    sqlite3* handle = connection.Handle();
    // SQLite opens a write-protected file for reading only; say so rather than fail at the write.
    if (sqlite3_db_readonly(handle, "main") == 1)
        return fail(SaveResult::ReadOnly, QStringLiteral("模板数据库文件是只读的"));
    // Sorts the last error by its primary code: read-only, permission and cannot-open count as
    // ReadOnly; busy, locked, corrupt and not-a-database get fixed words; anything else quotes
    // SQLite's message.
    const auto failedStep = [&] {
        const int code = sqlite3_extended_errcode(handle);
        if (IsReadOnlyError(code))
            return fail(SaveResult::ReadOnly, QStringLiteral("模板数据库文件是只读的"));
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            return fail(SaveResult::Failed, QStringLiteral("模板数据库文件正被其他程序占用"));
        if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
            return fail(SaveResult::Failed, QStringLiteral("模板数据库文件已损坏或为空"));
        return fail(SaveResult::Failed, QStringLiteral("写入打印校准表时出错：%1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    };

    // "if not exists" leaves an existing table as it is; the first save creates it with its check
    // constraints.
    if (sqlite3_exec(handle, CreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return failedStep();
    Statement upsert(handle, UpsertRow);
    // A table of the same name but another shape does not take the statement.
    if (!upsert)
        return fail(SaveResult::Failed, QStringLiteral("打印校准表的结构与本程序的不同：%1")
                                            .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    if (!upsert.BindText(1, printerName) || !upsert.BindInt(2, calibration.OffsetX) ||
        !upsert.BindInt(3, calibration.OffsetY) || !upsert.BindInt(4, calibration.ScaleX) ||
        !upsert.BindInt(5, calibration.ScaleY))
        return failedStep();
    // Anything but SQLITE_DONE, such as a failed check constraint or a busy file, goes through
    // failedStep.
    if (sqlite3_step(upsert.get()) != SQLITE_DONE) return failedStep();
    return SaveResult::Saved;
}

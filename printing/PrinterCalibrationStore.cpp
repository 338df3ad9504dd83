#include "printing/PrinterCalibrationStore.h"

#include <sqlite3.h>

#include "templates/Database.h"

namespace {
// One prepared statement, finalised when it goes.
class Statement {
public:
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

bool IsReadOnlyError(int code) {
    return (code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_PERM || (code & 0xff) == SQLITE_CANTOPEN;
}
}  // namespace

PrinterCalibration PrinterCalibrationStore::Read(const QString& printerName) const {
    if (printerName.isEmpty()) return NoCalibration;
    DatabaseConnection connection;
    if (!connection.OpenDatabase(path_, QString())) return NoCalibration;
    // A file that never had a correction saved has no table: the statement does not prepare.
    Statement select(connection.Handle(), SelectRow);
    if (!select || !select.BindText(1, printerName)) return NoCalibration;
    if (sqlite3_step(select.get()) != SQLITE_ROW) return NoCalibration;
    const PrinterCalibration found{sqlite3_column_int(select.get(), 0), sqlite3_column_int(select.get(), 1),
                                   sqlite3_column_int(select.get(), 2), sqlite3_column_int(select.get(), 3)};
    return IsValidCalibration(found) ? found : NoCalibration;
}

PrinterCalibrationStore::SaveResult PrinterCalibrationStore::Save(const QString& printerName,
                                                                  const PrinterCalibration& calibration) const {
    if (printerName.isEmpty() || !IsValidCalibration(calibration)) return SaveResult::Failed;
    DatabaseConnection connection;
    if (!connection.OpenDatabase(path_, QString())) return SaveResult::Failed;
    sqlite3* handle = connection.Handle();
    // SQLite opens a write-protected file for reading only; say so rather than fail at the write.
    if (sqlite3_db_readonly(handle, "main") == 1) return SaveResult::ReadOnly;

    const int made = sqlite3_exec(handle, CreateTable, nullptr, nullptr, nullptr);
    if (made != SQLITE_OK)
        return IsReadOnlyError(sqlite3_extended_errcode(handle)) ? SaveResult::ReadOnly : SaveResult::Failed;
    Statement upsert(handle, UpsertRow);
    if (!upsert || !upsert.BindText(1, printerName) || !upsert.BindInt(2, calibration.OffsetX) ||
        !upsert.BindInt(3, calibration.OffsetY) || !upsert.BindInt(4, calibration.ScaleX) ||
        !upsert.BindInt(5, calibration.ScaleY))
        return SaveResult::Failed;
    if (sqlite3_step(upsert.get()) != SQLITE_DONE)
        return IsReadOnlyError(sqlite3_extended_errcode(handle)) ? SaveResult::ReadOnly : SaveResult::Failed;
    return SaveResult::Saved;
}

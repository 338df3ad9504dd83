#pragma once
// The template database through a connection and record sets, over SQLite.
//
// A record set reads the whole result of its query when it opens, so its RecordCount is exact at
// once and no statement or lock is held between calls. Its rows come in the order they were stored
// (rowid order) and are written back by rowid, one statement per save or delete, so every change is
// stored whole or not at all and is seen by every connection opened afterwards. Nothing here shows a
// message or creates a file: failures are results.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

// Why an open, a query or a save failed.
enum class DatabaseFailure {
    None,
    Unavailable,  // the file is missing or cannot be opened
    Damaged,      // not a database, or its pages are damaged
    ReadOnly,     // the file or its folder cannot be written
    DiskFull,
    TooLong,      // a text longer than its column takes
    Busy,         // another program held the file longer than the wait allows
    Other,
};

// While a connection waits for another program's lock (up to 20 s), this is called every few
// milliseconds with how long it has waited; false gives up at once (the call then fails as
// Busy). The program's window sets it to show that it waits and to let the user cancel, so that
// a held file never freezes the window; without one the wait is silent.
using DatabaseWaitHandler = std::function<bool(int waitedMilliseconds)>;
void SetDatabaseWaitHandler(DatabaseWaitHandler handler);

class DatabaseConnection {
public:
    DatabaseConnection() = default;
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Opens an existing database file for reading and writing (read only when the file is
    // write-protected); a connection that is open is closed first. Fails for a missing file, one
    // that cannot be read, or one that is not a database. SQLite keeps no passwords, so the
    // password is not checked.
    bool OpenDatabase(const QString& path, const QString& password);
    void CloseDatabase();
    bool IsDatabaseOpen() const { return handle_ != nullptr; }
    // Why the last OpenDatabase failed; None after one that succeeded.
    DatabaseFailure OpenFailure() const { return openFailure_; }

    sqlite3* Handle() const { return handle_; }

    // A write transaction taken at once (BEGIN IMMEDIATE): what is read and written until Commit
    // is seen by no other connection in between, so a check and the change it allows are one
    // step even with another copy of the program writing the same file. None on success.
    DatabaseFailure BeginImmediate();
    DatabaseFailure Commit();
    void Rollback();

private:
    sqlite3* handle_ = nullptr;
    DatabaseFailure openFailure_ = DatabaseFailure::None;
    QElapsedTimer busySince_;  // since the other program's lock was first met, while waiting for it
};

class RecordSet {
public:
    // Later queries run through `connection`, which must outlive the record set's use of it.
    void AttachRecordSet(DatabaseConnection& connection);

    // Runs a query "select ... from <table> [where ...]" over a single table, each `?` bound in
    // turn to one of `parameters` as text. Closes the record set first; on success it is open and
    // positioned on its first row, if any. Fails, leaving it closed, without an open connection or
    // when the query cannot run.
    bool OpenQuery(const QString& queryText, const QStringList& parameters = {});
    void CloseRecordSet();
    bool IsOpen() const { return open_; }

    // The number of rows, -1 when the record set is not open.
    std::int32_t RecordCount() const;
    void MoveFirst();
    void MoveNext();
    // The current row's value of `column`; empty for Null, without a current row or when closed.
    QString ReadText(const QString& column) const;

    // Begins a new row, which becomes the current row; stored by SaveRow.
    void AddRow();
    // Sets a column of the new or current row; an empty text stands for Null.
    void WriteText(const QString& column, const QString& text);
    // Stores the new or changed row in one statement. On failure the pending change is dropped
    // and nothing of it is stored. True when there was nothing to store.
    bool SaveRow();
    // Deletes the current row from the file at once; afterwards there is no current row until
    // MoveNext or MoveFirst.
    bool DeleteCurrentRow();

    DatabaseConnection* Connection() const { return connection_; }
    // For a step around the record set's own (a transaction) that failed: LastFailure says so.
    void RecordFailure(DatabaseFailure failure) { failure_ = failure; }

    // Why the last OpenQuery, SaveRow (of a change) or DeleteCurrentRow failed; None after one
    // that succeeded.
    DatabaseFailure LastFailure() const { return failure_; }
    // Texts written afterwards hold at most this many characters (code points, a NUL counting
    // as one like any other); a longer one makes the save fail with TooLong and store nothing.
    // The file's own checks count with SQLite's length(), which stops at a NUL.
    void LimitTextLength(int characters) { textLimit_ = characters; }

private:
    struct Row {
        std::int64_t RowId = 0;
        std::vector<std::optional<QString>> Values;  // Null as nullopt
        bool Deleted = false;
    };
    struct PendingChange {
        bool NewRow = false;
        bool Invalid = false;  // a column the record set does not have was written
        bool TooLong = false;  // a text over the limit was written
        std::vector<std::pair<int, std::optional<QString>>> Values;
    };

    int ColumnIndex(const QString& column) const;
    const Row* CurrentRow() const;
    sqlite3* OpenHandle() const;

    DatabaseConnection* connection_ = nullptr;
    bool open_ = false;
    QString table_;
    QStringList columns_;        // as the query names them
    QStringList sourceColumns_;  // as the table names them
    std::vector<Row> rows_;
    std::size_t position_ = 0;  // == rows_.size(): no current row
    bool Fail(DatabaseFailure failure);
    bool FailWithStatus(sqlite3* handle);

    std::optional<PendingChange> pending_;
    DatabaseFailure failure_ = DatabaseFailure::None;
    int textLimit_ = -1;  // no limit
};

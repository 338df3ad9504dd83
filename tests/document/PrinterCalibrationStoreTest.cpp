// The printers' corrections in their own table of the template database file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "printing/PrinterCalibrationStore.h"
#include "templates/TemplateStore.h"
#include "tests/support-lean/ReadOnlyFile.h"

namespace {
// A template database file as the build delivers it, made from the repository's schema, with
// two template rows in it.
class DeliveredFile {
public:
    // Builds the delivered file from nothing: sqlite3_open creates the database on the first Run,
    // the repository's schema makes its tables, and two rows follow, one giving all eight columns
    // with four of them NULL and one giving only the name and 主体1 so the schema decides the rest.
    DeliveredFile() {
        QDir(folder_.path()).mkpath(QStringLiteral("data"));
        QFile schema(QStringLiteral(TESSALY_SOURCE_DIR "/data/schema.sql"));
        EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
        Run(schema.readAll());
        Run(QStringLiteral(
                "insert into 证书模板 values ('运动会', '同学：', '某校', '在运动会中', NULL, NULL, NULL, NULL);"
                "insert into 证书模板 (模板名称, 主体1) values ('毕业', '完成学业');")
                .toUtf8());
    }
    // The file lies under a QTemporaryDir, so every test gets a fresh copy that is removed with
    // this object.
    QString Path() const { return TemplateDatabasePath(folder_.path()); }
    // Gives an empty array when the file cannot be opened, so a before-and-after comparison also
    // notices a file that vanished.
    QByteArray Bytes() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every table's name, and the template table's rows as text, in stored order.
    QStringList Tables() const { return Column("select name from sqlite_master where type = 'table' order by name"); }
    // quote() writes text in quotes and NULL as the bare word NULL, so a NULL turning into an
    // empty string changes the joined row text.
    QStringList TemplateRows() const {
        return Column(
            "select quote(模板名称) || quote(抬头称谓) || quote(落款署名) || quote(主体1) || quote(主体2) || "
            "quote(主体3) || quote(主体4) || quote(主体5) from 证书模板 order by rowid");
    }
    // ASSERT_EQ inside a void function returns early on failure, and sqlite3_exec runs every
    // statement of `sql` in one call.
    void Run(const QByteArray& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Path()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

private:
    // Opens read-only, so a query never creates the file or changes its bytes. A failed prepare
    // leaves `statement` null, which skips the loop; finalizing or closing a null handle does
    // nothing in SQLite. Only the first column is read.
    QStringList Column(const char* query) const {
        QStringList values;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(Path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
            while (statement && sqlite3_step(statement) == SQLITE_ROW)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return values;
    }
    QTemporaryDir folder_;
};

// Moved lies inside every range. Limits sits exactly on each accepted edge (-300, 300, 950, 1050),
// while the refused cases below go one past each edge (301, -301, 949, 1051).
const PrinterCalibration Moved{15, -20, 1010, 1010};
const PrinterCalibration Limits{-300, 300, 950, 1050};
}  // namespace

TEST(PrinterCalibrationStore, TheTableIsMadeOnTheFirstSaveAndTheTemplatesAreNeverTouched) {
    DeliveredFile file;
    const QStringList templatesBefore = file.TemplateRows();
    ASSERT_EQ(templatesBefore.size(), 2);
    PrinterCalibrationStore store(file.Path());

    // Reading a file that has never held a correction makes nothing.
    const QByteArray untouched = file.Bytes();
    // Reading a printer that has no row must not create the table, as the unchanged bytes show.
    EXPECT_EQ(store.Read(QStringLiteral("办公室激光")), NoCalibration);
    EXPECT_EQ(file.Bytes(), untouched);

    EXPECT_EQ(store.Save(QStringLiteral("办公室激光"), Moved), PrinterCalibrationStore::SaveResult::Saved);
    // sqlite_master is ordered by name, so the new table is listed before 证书模板.
    EXPECT_EQ(file.Tables(), (QStringList{QStringLiteral("打印校准"), QStringLiteral("证书模板")}));
    // Each printer its own row; a second save replaces the printer's row.
    EXPECT_EQ(store.Save(QStringLiteral("Printer 'B'"), Limits), PrinterCalibrationStore::SaveResult::Saved);
    // This save replaces the first printer's row; the read after reopening sees the new values,
    // not Moved.
    EXPECT_EQ(store.Save(QStringLiteral("办公室激光"), PrinterCalibration{5, 5, 1000, 995}),
              PrinterCalibrationStore::SaveResult::Saved);

    // A store made anew (the next run) reads what was saved; names are matched exactly.
    PrinterCalibrationStore nextRun(file.Path());
    EXPECT_EQ(nextRun.Read(QStringLiteral("办公室激光")), (PrinterCalibration{5, 5, 1000, 995}));
    EXPECT_EQ(nextRun.Read(QStringLiteral("Printer 'B'")), Limits);
    // The name differs only in case and still finds nothing, because names are matched exactly.
    EXPECT_EQ(nextRun.Read(QStringLiteral("printer 'b'")), NoCalibration);
    EXPECT_EQ(nextRun.Read(QString()), NoCalibration);
    EXPECT_EQ(file.TemplateRows(), templatesBefore);
}

TEST(PrinterCalibrationStore, RefusesWhatNoWindowCouldShow) {
    DeliveredFile file;
    PrinterCalibrationStore store(file.Path());
    const struct {
        const char16_t* printer;
        PrinterCalibration calibration;
    } refused[] = {{u"", Moved},
                   {u"A", {301, 0, 1000, 1000}},
                   {u"A", {0, -301, 1000, 1000}},
                   {u"A", {0, 0, 949, 1000}},
                   {u"A", {0, 0, 1000, 1051}}};
    // The empty printer name and each value one past its range must all be refused.
    for (const auto& c : refused)
        EXPECT_EQ(store.Save(QString::fromUtf16(c.printer), c.calibration),
                  PrinterCalibrationStore::SaveResult::Failed);
    // None of the refused saves may have left a row behind.
    EXPECT_EQ(store.Read(QStringLiteral("A")), NoCalibration);

    // The table itself keeps the ranges against any other writer.
    ASSERT_EQ(store.Save(QStringLiteral("B"), Moved), PrinterCalibrationStore::SaveResult::Saved);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file.Path()).constData(), &db), SQLITE_OK);
    // An out-of-range value written straight through SQLite is rejected by the table itself, so
    // the row keeps Moved.
    EXPECT_NE(sqlite3_exec(db, "update 打印校准 set 横向比例 = 2000", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(store.Read(QStringLiteral("B")), Moved);
}

// A missing file makes Save fail instead of creating a database, and the path still does not exist
// afterwards.
TEST(PrinterCalibrationStore, AMissingOrDamagedFileGivesNoCorrectionAndIsNeverMade) {
    QTemporaryDir folder;
    const QString missing = TemplateDatabasePath(folder.path());
    PrinterCalibrationStore store(missing);
    EXPECT_EQ(store.Save(QStringLiteral("A"), Moved), PrinterCalibrationStore::SaveResult::Failed);
    EXPECT_EQ(store.Read(QStringLiteral("A")), NoCalibration);
    EXPECT_FALSE(QFile::exists(missing));

    QDir(folder.path()).mkpath(QStringLiteral("data"));
    QFile damaged(missing);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not an SQLite database, so both Save and Read must give their failure
    // answers.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_EQ(store.Save(QStringLiteral("A"), Moved), PrinterCalibrationStore::SaveResult::Failed);
    EXPECT_EQ(store.Read(QStringLiteral("A")), NoCalibration);
}

TEST(PrinterCalibrationStore, AReadOnlyFileSaysSoAndStaysAsItWas) {
    DeliveredFile file;
    PrinterCalibrationStore store(file.Path());
    ASSERT_EQ(store.Save(QStringLiteral("A"), Moved), PrinterCalibrationStore::SaveResult::Saved);
    const QByteArray before = file.Bytes();
    ReadOnlyFile readOnly(file.Path());
    ASSERT_TRUE(readOnly.Holds()) << "the file could not be made read-only";
    // A read-only file gives ReadOnly rather than Failed, both when replacing the existing row for
    // A and when adding a new row for B, and the file's bytes stay the same.
    EXPECT_EQ(store.Save(QStringLiteral("A"), Limits), PrinterCalibrationStore::SaveResult::ReadOnly);
    EXPECT_EQ(store.Save(QStringLiteral("B"), Limits), PrinterCalibrationStore::SaveResult::ReadOnly);
    // What was saved before is still read.
    EXPECT_EQ(store.Read(QStringLiteral("A")), Moved);
    EXPECT_EQ(store.Read(QStringLiteral("B")), NoCalibration);
    EXPECT_EQ(file.Bytes(), before);
}

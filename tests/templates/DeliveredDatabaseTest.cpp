// The build's step that delivers data/mb.mdb: made from the schema when missing, never replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TemplateDatabaseFile.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"

namespace {
// Runs the step's script as the build runs it.
int RunDatabaseStep(const QString& database) {
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Without either tool the step cannot run. The non-fatal failure plus -1 makes the caller's
    // ASSERT_EQ against 0 stop the test.
    if (cmake.isEmpty() || sqlite3.isEmpty()) {
        ADD_FAILURE() << "cmake and sqlite3 are needed to build the program";
        return -1;
    }
    QProcess step;
    // Runs the cmake script in -P mode, passing the database path, the repository schema and the
    // sqlite3 program as -D definitions.
    step.start(cmake, {QStringLiteral("-DTEMPLATE_DATABASE=") + database,
                       QStringLiteral("-DTEMPLATE_SCHEMA=" TESSALY_SOURCE_DIR "/data/schema.sql"),
                       QStringLiteral("-DSQLITE3_PROGRAM=") + sqlite3, QStringLiteral("-P"),
                       QStringLiteral(TESSALY_SOURCE_DIR "/cmake/templates.cmake")});
    // A step still running after 60 seconds counts as failed, the same as a missing tool.
    if (!step.waitForFinished(60000)) return -1;
    return step.exitCode();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // A missing or unopenable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TEST(DeliveredDatabase, IsMadeWhenMissingAndNeverReplaced) {
    QTemporaryDir runDirectory;
    // A fresh temporary run directory, so the first run has to create the file.
    const QString path = TemplateDatabasePath(runDirectory.path());
    ASSERT_EQ(RunDatabaseStep(path), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));

    DatabaseConnection connection;
    ASSERT_TRUE(connection.OpenDatabase(path, QString()));
    RecordSet records;
    records.AttachRecordSet(connection);
    EXPECT_EQ(CountTemplates(records, QStringLiteral("运动会")), 0);
    ASSERT_TRUE(AddTemplate(records, {QStringLiteral("运动会"), {QStringLiteral("同学：")}}));
    connection.CloseDatabase();

    // A rebuild keeps the user's templates.
    const QByteArray withTemplate = FileBytes(path);
    // Byte-for-byte equality shows that the second run did not rewrite the file.
    ASSERT_EQ(RunDatabaseStep(path), 0);
    EXPECT_EQ(FileBytes(path), withTemplate);
    ASSERT_TRUE(connection.OpenDatabase(path, QString()));
    EXPECT_EQ(ListTemplateNames(records), QStringList{QStringLiteral("运动会")});
    connection.CloseDatabase();

    // Even a file that is no database is the user's to deal with, not the build's to replace.
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a database");
    damaged.close();
    // The step still reports success on a file that is no database.
    ASSERT_EQ(RunDatabaseStep(path), 0);
    EXPECT_EQ(FileBytes(path), QByteArrayLiteral("not a database"));
}

TEST(DeliveredDatabase, TheBuiltRunDirectoryHoldsTheTable) {
    const QString path = TemplateDatabasePath(QStringLiteral(TESSALY_RUN_DIR));
    ASSERT_TRUE(QFile::exists(path)) << "the build makes " << path.toStdString();
    DatabaseConnection connection;
    ASSERT_TRUE(connection.OpenDatabase(path, QString()));
    RecordSet records;
    records.AttachRecordSet(connection);
    ASSERT_TRUE(records.OpenQuery(ListAllQuery()));
    // Only shows that the query opened on the table. The built file may already hold rows, so no
    // exact count is asserted.
    EXPECT_GE(records.RecordCount(), 0);
}

// Template names stay unique when copies of the program save at the same moment: real second
// processes racing on one SQLite file, the file checked row by row and by SQLite's own check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "TemplateDatabaseFile.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"

namespace {
constexpr int NamesSaved = 200;

QString NameOf(int n) {
    return QStringLiteral("运动会模板%1").arg(n);
}

// What each racing copy does (run only as a child, told by the environment): saves the same
// names as every other copy, the way 保存内容模板 does, one connection per save.
TEST(TemplateNameRaceChild, SavesTheSameNames) {
    const QString path = qEnvironmentVariable("TESSALY_RACE_DATABASE");
    if (path.isEmpty()) GTEST_SKIP() << "run by the race test as one of its copies";
    const QString copy = qEnvironmentVariable("TESSALY_RACE_COPY");
    int failed = 0;
    for (int n = 0; n < NamesSaved; ++n) {
        DatabaseConnection connection;
        ASSERT_TRUE(connection.OpenDatabase(path, QString()));
        RecordSet records;
        records.AttachRecordSet(connection);
        TemplateTexts texts;
        texts[0] = copy;
        if (AddNewTemplate(records, {NameOf(n), texts}) == TemplateAdd::Failed) ++failed;
    }
    EXPECT_EQ(failed, 0);
}

int IntegerOf(const QString& path, const char* query, QString* text = nullptr) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(handle, query, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int(statement, 0);
        if (text) *text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return value;
}

TEST(TemplateNameRace, ThreeCopiesSavingTheSameNamesStoreEachOnce) {
    TemplateDatabaseFile file;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int copy = 1; copy <= 3; ++copy) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TESSALY_RACE_DATABASE"), file.Path());
        environment.insert(QStringLiteral("TESSALY_RACE_COPY"), QString::number(copy));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=TemplateNameRaceChild.SavesTheSameNames")});
        copies.push_back(std::move(process));
    }
    for (auto& process : copies) {
        ASSERT_TRUE(process->waitForFinished(300000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << "a copy could not save";
    }

    const std::vector<RawTemplateRow> rows = file.Rows();
    QSet<QString> names;
    for (const RawTemplateRow& row : rows) names.insert(row.Columns[0].value_or(QString()));
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(NamesSaved));
    EXPECT_EQ(names.size(), NamesSaved);
    for (int n = 0; n < NamesSaved; ++n) EXPECT_TRUE(names.contains(NameOf(n))) << n;
    QString integrity;
    IntegerOf(file.Path(), "pragma integrity_check", &integrity);
    EXPECT_EQ(integrity, QStringLiteral("ok"));
}

// A file that already holds a name twice (made by an earlier version) keeps working: both rows
// are listed, the first one is read and changed, and a new save of that name is refused.
TEST(TemplateNameRace, AFileHoldingANameTwiceKeepsWorkingFirstOneFirst) {
    TemplateDatabaseFile file;
    file.InsertNamed(QStringLiteral("跳绳"), QStringLiteral("first"));
    file.InsertNamed(QStringLiteral("跳绳"), QStringLiteral("second"));
    DatabaseConnection connection;
    ASSERT_TRUE(connection.OpenDatabase(file.Path(), QString()));
    RecordSet records;
    records.AttachRecordSet(connection);
    EXPECT_EQ(ListTemplateNames(records), (QStringList{QStringLiteral("跳绳"), QStringLiteral("跳绳")}));
    EXPECT_EQ(ReadTemplate(records, QStringLiteral("跳绳"))[0], QStringLiteral("first"));
    EXPECT_EQ(AddNewTemplate(records, {QStringLiteral("跳绳"), {}}), TemplateAdd::NameTaken);
    TemplateTexts changed;
    changed[0] = QStringLiteral("changed");
    EXPECT_EQ(ChangeTemplate(records, QStringLiteral("跳绳"), std::nullopt, changed), TemplateChange::Changed);
    const std::vector<RawTemplateRow> rows = file.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Columns[1], QStringLiteral("changed"));
    EXPECT_EQ(rows[1].Columns[1], QStringLiteral("second"));
    // Renaming onto a name that exists is refused and changes nothing.
    file.InsertNamed(QStringLiteral("跳远"), QStringLiteral("jump"));
    EXPECT_EQ(ChangeTemplate(records, QStringLiteral("跳远"), QStringLiteral("跳绳"), changed), TemplateChange::NameTaken);
    EXPECT_EQ(file.Rows()[2].Columns[0], QStringLiteral("跳远"));
    EXPECT_EQ(file.Rows()[2].Columns[1], QStringLiteral("jump"));
    EXPECT_TRUE(DeleteTemplate(records, QStringLiteral("跳绳")));
    EXPECT_EQ(ReadTemplate(records, QStringLiteral("跳绳"))[0], QStringLiteral("second"));
}
}  // namespace

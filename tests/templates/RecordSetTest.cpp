// The record set's own rules, below the store routines.
#include <gtest/gtest.h>

#include "TemplateDatabaseFile.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"

namespace {
class RecordSetTest : public ::testing::Test {
protected:
    // Two rows are written through the raw file before the connection opens: 甲 with 抬头称谓 one, then
    // 乙 with two.
    void SetUp() override {
        file.InsertNamed(QStringLiteral("甲"), QStringLiteral("one"));
        file.InsertNamed(QStringLiteral("乙"), QStringLiteral("two"));
        ASSERT_TRUE(connection.OpenDatabase(file.Path(), QString()));
        records.AttachRecordSet(connection);
    }
    TemplateDatabaseFile file;
    DatabaseConnection connection;
    RecordSet records;
};
}  // namespace

TEST_F(RecordSetTest, ClosedRecordSetCountsMinusOneAndReadsNothing) {
    // Attached but never queried: there is no current row and the count is -1.
    EXPECT_EQ(records.RecordCount(), -1);
    EXPECT_EQ(records.ReadText(QStringLiteral("模板名称")), QString());
    RecordSet unattached;
    // A record set that was never attached cannot open a query at all.
    EXPECT_FALSE(unattached.OpenQuery(ListAllQuery()));
    EXPECT_EQ(unattached.RecordCount(), -1);
}

TEST_F(RecordSetTest, FailedQueriesLeaveItClosed) {
    ASSERT_TRUE(records.OpenQuery(ListAllQuery()));
    // A missing table, a statement that is no select, two statements in one text and an
    // unterminated quote are each refused. Each refusal also closes the query that was open
    // before.
    for (const QString& bad : {QStringLiteral("select * from 没有这个表"), QStringLiteral("delete from 证书模板"),
                               QStringLiteral("select * from 证书模板; delete from 证书模板"),
                               QStringLiteral("select * from 证书模板 where 模板名称='x''")}) {
        EXPECT_FALSE(records.OpenQuery(bad)) << bad.toStdString();
        EXPECT_EQ(records.RecordCount(), -1);
    }
    EXPECT_FALSE(records.OpenQuery(ByNameQuery())) << "its one parameter is missing";
    // Still two rows, so neither delete text ran.
    EXPECT_EQ(file.Rows().size(), 2u);
}

TEST_F(RecordSetTest, MovesOverTheRowsAndPastTheLast) {
    ASSERT_TRUE(records.OpenQuery(ListAllQuery()));
    EXPECT_EQ(records.RecordCount(), 2);
    EXPECT_EQ(records.ReadText(QStringLiteral("模板名称")), QStringLiteral("甲"));
    records.MoveNext();
    EXPECT_EQ(records.ReadText(QStringLiteral("抬头称谓")), QStringLiteral("two"));
    records.MoveNext();
    // Two moves from the first row go past the last, where reads give an empty string.
    EXPECT_EQ(records.ReadText(QStringLiteral("模板名称")), QString());
    records.MoveNext();
    // Without a current row nothing is written or deleted.
    records.WriteText(QStringLiteral("抬头称谓"), QStringLiteral("lost"));
    // The save reports success yet stores nothing, as the unchanged rows checked below show.
    EXPECT_TRUE(records.SaveRow());
    EXPECT_FALSE(records.DeleteCurrentRow());
    records.MoveFirst();
    EXPECT_EQ(records.ReadText(QStringLiteral("模板名称")), QStringLiteral("甲"));
    EXPECT_EQ(records.ReadText(QStringLiteral("没有这一列")), QString());
    const auto rows = file.Rows();
    EXPECT_EQ(rows[0].Columns[1], QStringLiteral("one"));
    EXPECT_EQ(rows[1].Columns[1], QStringLiteral("two"));
}

TEST_F(RecordSetTest, SavesChangeOnlyTheCurrentRowAndDeleteIsStoredAtOnce) {
    ASSERT_TRUE(records.OpenQuery(ListAllQuery()));
    records.MoveNext();
    // An empty text is stored as Null. Columns[5] in the raw row is 主体3 because the name comes
    // first.
    records.WriteText(QStringLiteral("抬头称谓"), QString());
    records.WriteText(QStringLiteral("主体3"), QStringLiteral("三"));
    ASSERT_TRUE(records.SaveRow());
    EXPECT_EQ(records.ReadText(QStringLiteral("主体3")), QStringLiteral("三"));
    auto rows = file.Rows();
    EXPECT_EQ(rows[0].Columns[1], QStringLiteral("one"));
    EXPECT_EQ(rows[1].Columns[1], std::nullopt);
    EXPECT_EQ(rows[1].Columns[5], QStringLiteral("三"));

    records.MoveFirst();
    ASSERT_TRUE(records.DeleteCurrentRow());
    // A delete reaches the file at once. Afterwards there is no current row until MoveNext, which
    // lands on 乙.
    EXPECT_EQ(file.Rows().size(), 1u);  // before the record set closes
    EXPECT_EQ(records.RecordCount(), 1);
    EXPECT_FALSE(records.DeleteCurrentRow());
    records.MoveNext();
    EXPECT_EQ(records.ReadText(QStringLiteral("模板名称")), QStringLiteral("乙"));
}

TEST_F(RecordSetTest, AWriteToAColumnItDoesNotHaveStoresNothingOfTheRow) {
    ASSERT_TRUE(records.OpenQuery(ListAllQuery()));
    records.AddRow();
    records.WriteText(QStringLiteral("模板名称"), QStringLiteral("丙"));
    records.WriteText(QStringLiteral("没有这一列"), QStringLiteral("x"));
    // One unknown column makes the whole new row fail, so 丙 is not stored either.
    EXPECT_FALSE(records.SaveRow());
    EXPECT_EQ(file.Rows().size(), 2u);
}

TEST_F(RecordSetTest, AChangeToARowDeletedMeanwhileFails) {
    ASSERT_TRUE(records.OpenQuery(ListAllQuery()));
    DatabaseConnection other;
    ASSERT_TRUE(other.OpenDatabase(file.Path(), QString()));
    RecordSet otherRecords;
    otherRecords.AttachRecordSet(other);
    // Another connection deletes the row this record set still sits on. The later save fails and
    // leaves 乙 as it was.
    ASSERT_TRUE(DeleteTemplate(otherRecords, QStringLiteral("甲")));
    records.WriteText(QStringLiteral("抬头称谓"), QStringLiteral("changed"));
    EXPECT_FALSE(records.SaveRow());
    const auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Columns[1], QStringLiteral("two"));
}

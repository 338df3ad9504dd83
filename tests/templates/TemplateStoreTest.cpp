/*
 * Exercises the template store routines (listing, counting, reading, adding, changing and
 * deleting) on a real SQLite file that TemplateDatabaseFile makes for each test. Each test opens a
 * Store, which is one DatabaseConnection with a RecordSet attached, and calls the routines through
 * it. It then compares the results with rows or bytes read from the file directly. The cases run
 * from an empty table, Null columns, stored order and duplicate names to exact matching, names
 * that look like SQL, a 255-character limit, other connections, and files that are missing,
 * damaged, unreadable or read-only.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "TemplateDatabaseFile.h"
#include "tests/support-lean/ReadOnlyFile.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"

namespace {
// Position i holds prefix followed by i + 1, so Texts("c")[0] is c1. Every position differs, so a
// text stored in the wrong column shows up.
TemplateTexts Texts(const QString& prefix) {
    TemplateTexts texts;
    for (int i = 0; i < TemplateTextCount; ++i) texts[i] = prefix + QString::number(i + 1);
    return texts;
}

// Turns a name into a std::string for gtest's trace and failure messages.
std::string Show(const QString& text) {
    return text.toStdString();
}

// A connection and a record set on one file, as a template window holds them.
struct Store {
    DatabaseConnection Connection;
    RecordSet Records;
    // The record set is attached even when the open fails, so the routines can be tried against a
    // connection that never opened. Opened keeps the result of the open.
    explicit Store(const QString& path) {
        Opened = Connection.OpenDatabase(path, QString());
        Records.AttachRecordSet(Connection);
    }
    bool Opened = false;
};

class TemplateStoreTest : public ::testing::Test {
protected:
    TemplateDatabaseFile file;
};
}  // namespace

// On an empty table CountTemplates gives 0, unlike the -1 of an unreachable file. Reading an
// unknown name gives all-empty texts.
TEST_F(TemplateStoreTest, EmptyTableHasNoNamesAndCountsZero) {
    Store store(file.Path());
    ASSERT_TRUE(store.Opened);
    EXPECT_TRUE(ListTemplateNames(store.Records).isEmpty());
    EXPECT_EQ(CountTemplates(store.Records, QStringLiteral("运动会")), 0);
    EXPECT_EQ(CountTemplates(store.Records, QString()), 0);
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("运动会")), TemplateTexts{});
    EXPECT_FALSE(DeleteTemplate(store.Records, QStringLiteral("运动会")));
    EXPECT_EQ(ChangeTemplate(store.Records, QStringLiteral("运动会"), std::nullopt, Texts(QStringLiteral("x"))),
              TemplateChange::NoSuchTemplate);
    EXPECT_TRUE(file.Rows().empty());
    // After the routines, the record set is left closed.
    EXPECT_FALSE(store.Records.IsOpen());
}

TEST_F(TemplateStoreTest, AddedTemplateIsListedReadAndStoredWithNullForEmptyTexts) {
    Store store(file.Path());
    TemplateTexts texts = Texts(QStringLiteral("在运动会中表现优异"));
    // Raw columns are one ahead of texts because column 0 holds the name. So texts[1] is
    // Columns[2] and texts[6] is Columns[7], and both are expected to be Null.
    texts[6].clear();  // 主体5
    texts[1].clear();  // 落款署名
    ASSERT_TRUE(AddTemplate(store.Records, {QStringLiteral("运动会"), texts}));
    EXPECT_FALSE(store.Records.IsOpen());

    EXPECT_EQ(ListTemplateNames(store.Records), QStringList{QStringLiteral("运动会")});
    EXPECT_EQ(CountTemplates(store.Records, QStringLiteral("运动会")), 1);
    // The Nulls read back as empty strings, so the whole array compares equal.
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("运动会")), texts);

    const auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Columns[0], QStringLiteral("运动会"));
    EXPECT_EQ(rows[0].Columns[1], texts[0]);
    EXPECT_EQ(rows[0].Columns[2], std::nullopt);
    EXPECT_EQ(rows[0].Columns[7], std::nullopt);
}

TEST_F(TemplateStoreTest, NullColumnsReadAsEmptyTexts) {
    // Only the third raw column, which is texts[1], holds a value.
    file.Insert({QStringLiteral("空"), std::nullopt, QStringLiteral("某某学校"), std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt});
    Store store(file.Path());
    TemplateTexts expected;
    expected[1] = QStringLiteral("某某学校");
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("空")), expected);
}

// The names are inserted in no sorted order, so getting them back unchanged shows that rows come
// in stored order.
TEST_F(TemplateStoreTest, NamesComeInStoredOrder) {
    const QStringList names = {QStringLiteral("乙"), QStringLiteral("b"), QStringLiteral("甲"), QStringLiteral("a")};
    for (const QString& name : names) file.InsertNamed(name);
    Store store(file.Path());
    EXPECT_EQ(ListTemplateNames(store.Records), names);
    // A deleted row leaves the others in their order; a new one comes last.
    ASSERT_TRUE(DeleteTemplate(store.Records, QStringLiteral("b")));
    ASSERT_TRUE(AddTemplate(store.Records, {QStringLiteral("丙"), {}}));
    EXPECT_EQ(ListTemplateNames(store.Records),
              (QStringList{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("丙")}));
}

// B sits between the two A rows, so "first" means first in stored order.
TEST_F(TemplateStoreTest, RowsSharingANameAreReadChangedAndDeletedFirstOneFirst) {
    file.InsertNamed(QStringLiteral("A"), QStringLiteral("first"));
    file.InsertNamed(QStringLiteral("B"), QStringLiteral("between"));
    file.InsertNamed(QStringLiteral("A"), QStringLiteral("second"));
    Store store(file.Path());
    EXPECT_EQ(CountTemplates(store.Records, QStringLiteral("A")), 2);
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("A"))[0], QStringLiteral("first"));

    // Only the first A is changed; the second still holds second.
    ASSERT_EQ(ChangeTemplate(store.Records, QStringLiteral("A"), std::nullopt, Texts(QStringLiteral("c"))),
              TemplateChange::Changed);
    auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Columns[1], QStringLiteral("c1"));
    EXPECT_EQ(rows[2].Columns[1], QStringLiteral("second"));

    // Each delete removes the first remaining A. One delete leaves second readable, and another
    // leaves only B.
    ASSERT_TRUE(DeleteTemplate(store.Records, QStringLiteral("A")));
    EXPECT_EQ(CountTemplates(store.Records, QStringLiteral("A")), 1);
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("A"))[0], QStringLiteral("second"));
    ASSERT_TRUE(DeleteTemplate(store.Records, QStringLiteral("A")));
    EXPECT_EQ(CountTemplates(store.Records, QStringLiteral("A")), 0);
    EXPECT_EQ(ListTemplateNames(store.Records), QStringList{QStringLiteral("B")});
}

TEST_F(TemplateStoreTest, NamesAreComparedExactly) {
    file.InsertNamed(QStringLiteral("Sports"), QStringLiteral("exact"));
    file.InsertNamed(QStringLiteral("A "), QStringLiteral("trailing blank"));
    Store store(file.Path());
    const struct {
        const char16_t* name;
        int count;
    } cases[] = {
        {u"Sports", 1}, {u"sports", 0}, {u"SPORTS", 0}, {u"Sports ", 0}, {u"A ", 1},
        {u"A", 0},      {u" A ", 0},    {u"Sport%", 0}, {u"Sport_", 0},
    };
    // No folding of case or blanks, and no wildcards: Sport% and Sport_ find nothing, though as
    // LIKE patterns both would match Sports.
    for (const auto& c : cases)
        EXPECT_EQ(CountTemplates(store.Records, QString::fromUtf16(c.name)), c.count)
            << Show(QString::fromUtf16(c.name));
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("A "))[0], QStringLiteral("trailing blank"));
}

TEST_F(TemplateStoreTest, NamesThatLookLikeSqlAreOrdinaryNames) {
    file.InsertNamed(QStringLiteral("其他模板"), QStringLiteral("keep me"));
    const char16_t* names[] = {
        u"x'", u"' or '1'='1", u"O'Brien's", u"a\"b", u"'; delete from 证书模板; --", u"模板名称", u"?", u"%",
    };
    Store store(file.Path());
    // Each name goes through add, count, read, rename to name + 2, and delete. Afterwards only
    // 其他模板 is left, so no name's quotes or marks acted as SQL.
    for (const char16_t* raw : names) {
        const QString name = QString::fromUtf16(raw);
        SCOPED_TRACE(Show(name));
        ASSERT_TRUE(AddTemplate(store.Records, {name, Texts(QStringLiteral("t"))}));
        EXPECT_EQ(CountTemplates(store.Records, name), 1);
        EXPECT_EQ(ReadTemplate(store.Records, name), Texts(QStringLiteral("t")));
        ASSERT_EQ(ChangeTemplate(store.Records, name, name + QStringLiteral("2"), Texts(QStringLiteral("u"))),
                  TemplateChange::Changed);
        EXPECT_EQ(CountTemplates(store.Records, name), 0);
        EXPECT_EQ(ReadTemplate(store.Records, name + QStringLiteral("2")), Texts(QStringLiteral("u")));
        EXPECT_TRUE(DeleteTemplate(store.Records, name + QStringLiteral("2")));
        EXPECT_EQ(ListTemplateNames(store.Records), QStringList{QStringLiteral("其他模板")});
    }
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("其他模板"))[0], QStringLiteral("keep me"));
}

TEST_F(TemplateStoreTest, TextsOfUpTo255CharactersFitAndLongerOnesStoreNothing) {
    // The limit counts characters, not UTF-16 units or bytes: emoji255 is 510 UTF-16 units yet
    // must fit.
    const QString han255 = QString(255, QChar(0x4E2D));  // 中
    QString emoji255;
    for (int i = 0; i < 255; ++i) emoji255 += QStringLiteral("😀");  // one character, two UTF-16 units
    const QString latin256 = QString(256, QLatin1Char('a'));
    // SQLite's length() stops at a NUL, so the file's own check would count this as one.
    const QString hiddenBehindNul = QStringLiteral("a") + QChar(0) + QString(300, QLatin1Char('b'));
    Store store(file.Path());
    ASSERT_TRUE(AddTemplate(store.Records, {QStringLiteral("old"), Texts(QStringLiteral("old"))}));

    // Each column in turn: 255 characters are kept whole, 256 make the save fail.
    for (int column = 0; column <= TemplateTextCount; ++column) {
        // Column 0 is the name, and columns 1 to TemplateTextCount are Texts[column - 1], so every
        // stored column gets its turn.
        SCOPED_TRACE(column);
        for (const QString& fits : {han255, emoji255}) {
            TemplateRecord record{QStringLiteral("fits"), Texts(QStringLiteral("f"))};
            (column == 0 ? record.Name : record.Texts[column - 1]) = fits;
            ASSERT_TRUE(AddTemplate(store.Records, record));
            EXPECT_EQ(CountTemplates(store.Records, record.Name), 1);
            EXPECT_EQ(ReadTemplate(store.Records, record.Name), record.Texts);
            // Deleting the fitting row leaves only old before the too-long cases check the name
            // list.
            ASSERT_TRUE(DeleteTemplate(store.Records, record.Name));
        }

        // latin256 is one character over the limit, and hiddenBehindNul has 302 characters. Both
        // must be refused in every column.
        for (const QString& longer : {latin256, hiddenBehindNul}) {
            TemplateRecord tooLong{QStringLiteral("new"), Texts(QStringLiteral("n"))};
            (column == 0 ? tooLong.Name : tooLong.Texts[column - 1]) = longer;
            // The refused add and change must leave the file byte-for-byte as it was, not only
            // with the same rows.
            const QByteArray before = file.Bytes();
            EXPECT_FALSE(AddTemplate(store.Records, tooLong));
            EXPECT_EQ(store.Records.LastFailure(), DatabaseFailure::TooLong);
            EXPECT_EQ(ListTemplateNames(store.Records), QStringList{QStringLiteral("old")});

            TemplateTexts changed = Texts(QStringLiteral("changed"));
            // For column 0 the too-long text replaces the new name, so an overlong rename is
            // checked too.
            std::optional<QString> newName = QStringLiteral("renamed");
            (column == 0 ? *newName : changed[column - 1]) = longer;
            EXPECT_EQ(ChangeTemplate(store.Records, QStringLiteral("old"), newName, changed), TemplateChange::Failed);
            EXPECT_EQ(store.Records.LastFailure(), DatabaseFailure::TooLong);
            EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("old")), Texts(QStringLiteral("old")));
            EXPECT_EQ(file.Bytes(), before);
        }
    }
    // Within the limit, a NUL is kept like any other character.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // The braces fill texts[0] only; the other texts stay empty.
    ASSERT_TRUE(AddTemplate(store.Records, {QStringLiteral("nul"), {withNul}}));
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("nul"))[0], withNul);
}

// Without a new name the row keeps its name and place. With one, it is renamed in place and stays
// first in the list.
TEST_F(TemplateStoreTest, ChangeRenamesOnlyWhenANewNameIsGiven) {
    file.InsertNamed(QStringLiteral("甲"), QStringLiteral("a"));
    file.InsertNamed(QStringLiteral("乙"), QStringLiteral("b"));
    Store store(file.Path());
    ASSERT_EQ(ChangeTemplate(store.Records, QStringLiteral("甲"), std::nullopt, Texts(QStringLiteral("x"))),
              TemplateChange::Changed);
    EXPECT_EQ(ListTemplateNames(store.Records), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    ASSERT_EQ(ChangeTemplate(store.Records, QStringLiteral("甲"), QStringLiteral("丙"), Texts(QStringLiteral("y"))),
              TemplateChange::Changed);
    EXPECT_EQ(ListTemplateNames(store.Records), (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("丙")), Texts(QStringLiteral("y")));
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("乙"))[0], QStringLiteral("b"));
}

TEST_F(TemplateStoreTest, ASaveIsSeenByConnectionsOpenedLater) {
    Store first(file.Path());
    // Opened before the save, to check that a connection already open sees the save too.
    Store beforeSave(file.Path());
    EXPECT_TRUE(ListTemplateNames(beforeSave.Records).isEmpty());
    ASSERT_TRUE(AddTemplate(first.Records, {QStringLiteral("运动会"), Texts(QStringLiteral("t"))}));
    ASSERT_EQ(ChangeTemplate(first.Records, QStringLiteral("运动会"), std::nullopt, Texts(QStringLiteral("u"))),
              TemplateChange::Changed);
    Store later(file.Path());
    EXPECT_EQ(ReadTemplate(later.Records, QStringLiteral("运动会")), Texts(QStringLiteral("u")));
    // A connection that was open during the save sees it at its next query too.
    EXPECT_EQ(ListTemplateNames(beforeSave.Records), QStringList{QStringLiteral("运动会")});
    // And a connection closed and opened again, as the chooser does after an edit.
    beforeSave.Connection.CloseDatabase();
    EXPECT_FALSE(beforeSave.Connection.IsDatabaseOpen());
    // Listing on a closed connection gives nothing rather than stale names. The same RecordSet
    // works again after reopening, without being attached anew.
    EXPECT_TRUE(ListTemplateNames(beforeSave.Records).isEmpty());
    ASSERT_TRUE(beforeSave.Connection.OpenDatabase(file.Path(), QString()));
    EXPECT_EQ(ListTemplateNames(beforeSave.Records), QStringList{QStringLiteral("运动会")});
}

namespace {
// Every routine on a connection that could not open: no names, -1, empty texts, nothing stored.
void ExpectNothingReachable(RecordSet& records) {
    EXPECT_TRUE(ListTemplateNames(records).isEmpty());
    // -1, unlike the 0 of an empty table, tells an unreachable file apart from a file with no such
    // name.
    EXPECT_EQ(CountTemplates(records, QStringLiteral("A")), -1);
    EXPECT_EQ(ReadTemplate(records, QStringLiteral("A")), TemplateTexts{});
    EXPECT_FALSE(AddTemplate(records, {QStringLiteral("new"), {}}));
    EXPECT_EQ(ChangeTemplate(records, QStringLiteral("A"), QStringLiteral("B"), {}), TemplateChange::Failed);
    EXPECT_FALSE(DeleteTemplate(records, QStringLiteral("A")));
    EXPECT_EQ(records.RecordCount(), -1);
}
}  // namespace

TEST_F(TemplateStoreTest, FilesThatCannotBeOpenedAreLeftAsTheyAre) {
    file.InsertNamed(QStringLiteral("A"), QStringLiteral("a"));
    QByteArray database = file.Bytes();
    ASSERT_GE(database.size(), 2 * 4096);
    QByteArray badPages = database;  // a sound header over a table page of garbage
    // Overwrites the second 4096-byte stretch with bytes that vary with i (i * 7 cut to a char).
    // The first stretch, with the header, stays intact.
    for (qsizetype i = 4096; i < 2 * 4096; ++i) badPages[i] = static_cast<char>(i * 7);
    const struct {
        const char* label;
        QByteArray bytes;
        bool opens;
        DatabaseFailure failure;  // of the open, or of listing the names when it opens
    } cases[] = {
        {"text, not a database", QByteArrayLiteral("Standard Jet DB, or anything else that is no SQLite file"), false,
         DatabaseFailure::Damaged},
        {"header cut short", database.left(60), false, DatabaseFailure::Damaged},
        {"table page damaged", badPages, true, DatabaseFailure::Damaged},
        {"empty file: emptied or cut short", QByteArray(), false, DatabaseFailure::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        file.Overwrite(c.bytes);
        Store store(file.Path());
        EXPECT_EQ(store.Opened, c.opens);
        // A damaged page only shows at the first query, so the names are listed before the failure
        // is read. The other files already fail at the open.
        ListTemplateNames(store.Records);
        EXPECT_EQ(c.opens ? store.Records.LastFailure() : store.Connection.OpenFailure(), c.failure);
        ExpectNothingReachable(store.Records);
        // Nothing repairs, replaces or fills the file, not even the empty one.
        EXPECT_EQ(file.Bytes(), c.bytes);
    }
}

TEST(TemplateStoreFiles, AMissingFileIsNotCreated) {
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/data/mb.mdb");
    // A missing data folder, a missing file in the folder, and an empty path, which SQLite alone
    // would open as a private temporary database. None of them may open, and each reports
    // Unavailable.
    for (const QString& missing : {path, folder.path() + QStringLiteral("/mb.mdb"), QString()}) {
        Store store(missing);
        EXPECT_FALSE(store.Opened);
        EXPECT_FALSE(store.Connection.IsDatabaseOpen());
        EXPECT_EQ(store.Connection.OpenFailure(), DatabaseFailure::Unavailable);
        ExpectNothingReachable(store.Records);
    }
    // Neither a file nor a data folder was created.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A folder where the file should be.
    QDir(folder.path()).mkpath(QStringLiteral("data/mb.mdb"));
    // The mkpath above made a directory named mb.mdb where the file belongs, and opening it must
    // fail.
    Store store(path);
    EXPECT_FALSE(store.Opened);
    ExpectNothingReachable(store.Records);
}

TEST_F(TemplateStoreTest, AnUnreadableFileCannotBeOpened) {
    // The superuser reads the file regardless of its permissions, so the test could show nothing.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    ASSERT_TRUE(QFile::setPermissions(file.Path(), QFileDevice::Permissions{}));
    Store store(file.Path());
    EXPECT_FALSE(store.Opened);
    ExpectNothingReachable(store.Records);
    QFile::setPermissions(file.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(TemplateStoreTest, AReadOnlyFileIsReadButNeverChanged) {
    file.InsertNamed(QStringLiteral("A"), QStringLiteral("a"));
    const QByteArray before = file.Bytes();
    ReadOnlyFile readOnly(file.Path());
    // Skipped where ReadOnlyFile could not make the file read-only, since the write checks would
    // then mean nothing.
    if (!readOnly.Holds()) GTEST_SKIP() << "this file system cannot make the file read-only for this user";
    Store store(file.Path());
    ASSERT_TRUE(store.Opened);
    EXPECT_EQ(ListTemplateNames(store.Records), QStringList{QStringLiteral("A")});
    EXPECT_EQ(CountTemplates(store.Records, QStringLiteral("A")), 1);
    EXPECT_EQ(ReadTemplate(store.Records, QStringLiteral("A"))[0], QStringLiteral("a"));
    EXPECT_FALSE(AddTemplate(store.Records, {QStringLiteral("new"), {}}));
    // Each write routine fails with ReadOnly as the reason. The reads above still succeed, and the
    // file's bytes stay as before.
    EXPECT_EQ(store.Records.LastFailure(), DatabaseFailure::ReadOnly);
    EXPECT_EQ(ChangeTemplate(store.Records, QStringLiteral("A"), QStringLiteral("B"), {}), TemplateChange::Failed);
    EXPECT_EQ(store.Records.LastFailure(), DatabaseFailure::ReadOnly);
    EXPECT_FALSE(DeleteTemplate(store.Records, QStringLiteral("A")));
    EXPECT_EQ(store.Records.LastFailure(), DatabaseFailure::ReadOnly);
    EXPECT_EQ(ListTemplateNames(store.Records), QStringList{QStringLiteral("A")});
    EXPECT_EQ(file.Bytes(), before);
}

// Designs kept between sessions: saved from one program, opened in the next, the title that
// names them, and the question before unsaved changes are lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "designs/DesignFile.h"
#include "templates/TemplateStore.h"
#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"

namespace {
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The title of a window with no design; once a design is saved or opened, its file name without
// the extension comes first, as "期末 - " or, while there are unsaved edits, "期末* - ".
const QString Title = QStringLiteral("【Orvik】Tessaly V1.1");

// A program whose user data (the template database and the list of recent designs) lies in
// `dir`, so that one test's designs never show in another's menu.
std::unique_ptr<TestProgram> ProgramIn(const QTemporaryDir& dir) {
    const QString database = dir.filePath(QStringLiteral("mb.mdb"));
    // The database is copied only when absent, so a second program made in the same dir reuses the
    // first one's database and recent list.
    if (!QFile::exists(database)) QFile::copy(TemplateDatabasePath(QStringLiteral(TESSALY_RUN_DIR)), database);
    return std::make_unique<TestProgram>(QStringLiteral(TESSALY_RUN_DIR), QDate(2026, 12, 12), database);
}

// Returns nullptr when no action has that object name, so callers that trigger the result rely on
// the name existing.
QAction* Action(TestProgram& program, const char16_t* name) {
    return program.Window().findChild<QAction*>(T(name));
}

// Encodes a solid picture as PNG bytes in memory; the tests compare these exact bytes with what
// comes back from a design file.
QByteArray PngOf(QColor colour, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

void SaveAs(TestProgram& program, const QString& path) {
    // The path is queued as the next file dialog's answer; it must be queued before the trigger
    // that opens the dialog.
    program.Dialogs.Next.push_back(path);
    Action(program, u"菜单项_方案另存为")->trigger();
}

void Open(TestProgram& program, const QString& path) {
    program.Dialogs.Next.push_back(path);
    Action(program, u"菜单项_打开方案")->trigger();
}

// A roster with two columns, bound to the salutation and the first body piece.
QString MakeRoster(const QString& path) {
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function; the headings
    // become columns 1 and 2, with two records below them.
    EXPECT_TRUE(WriteTestXlsx(
        path, SheetOf({T(u"姓名"), T(u"奖项")}, {{T(u"张三"), T(u"三好学生")}, {T(u"李四"), T(u"优秀干部")}})));
    return path;
}
}  // namespace

TEST(Designs, SavedOpenedInTheNextProgramWithItsRosterAndPictures) {
    QTemporaryDir dir;
    const QString roster = MakeRoster(dir.filePath(QStringLiteral("名单.xlsx")));
    const QByteArray seal = PngOf(Qt::red, QSize(80, 80));
    const QByteArray background = PngOf(Qt::yellow, QSize(600, 400));
    const QString path = dir.filePath(QStringLiteral("期末.tessaly"));
    CertificateDocument saved;
    {
        auto program = ProgramIn(dir);
        program->Session_().SetSealPicture(seal);
        // SetBackgroundPicture returns an empty string when the picture is accepted.
        ASSERT_TRUE(program->Session_().SetBackgroundPicture(background).isEmpty());
        // Several settings are changed in one Edit call, under the one step name 调节.
        program->Window().Model().Edit({{CertificateModel::TypeSize, QStringLiteral("31")},
                                        {CertificateModel::SealDiameter, QStringLiteral("140")},
                                        {CertificateModel::PaperWidth, QStringLiteral("297")},
                                        {CertificateModel::PaperHeight, QStringLiteral("210")},
                                        {CertificateModel::Typeface, QStringLiteral("黑体")}},
                                       QStringLiteral("调节"));
        program->Box(u"编辑框_主体2")->setText(QStringLiteral("特发此证"));
        program->Window().Controls().KeepSignature->setChecked(false);
        ImportThroughWindow(program->Window(), program->Dialogs, roster);
        ChooseColumn(program->Window(), SalutationNameField, 1);
        ChooseColumn(program->Window(), Body1Field, 2);
        // No design has been saved yet, so the title has no name in front of it.
        EXPECT_EQ(program->Window().windowTitle(), Title);
        SaveAs(*program, path);
        EXPECT_EQ(program->Window().windowTitle(), QStringLiteral("期末 - ") + Title);
        // A copy kept so that the reopened DateText can be compared with what the first program
        // had.
        saved = program->Document();
    }

    auto next = ProgramIn(dir);
    // Messages from starting the program are dropped, so that only what opening the design says is
    // checked.
    next->Messages.Shown.clear();
    Open(*next, path);
    EXPECT_TRUE(next->Messages.Shown.isEmpty()) << next->Messages.Shown.join(u'|').toStdString();
    const CertificateDocument& opened = next->Document();
    EXPECT_EQ(opened.SealImage.Bytes(), seal);
    EXPECT_EQ(opened.BackgroundImage.Bytes(), background);
    EXPECT_EQ(opened.Settings.TypeSize, 31);
    EXPECT_EQ(opened.Settings.Typeface, QStringLiteral("黑体"));
    EXPECT_EQ(opened.SealDiameter, 140);
    EXPECT_EQ(opened.PaperWidthMm, 297);
    EXPECT_EQ(opened.Settings.BodyPieces[1], QStringLiteral("特发此证"));
    EXPECT_EQ(opened.Settings.DateText, saved.Settings.DateText);
    EXPECT_FALSE(opened.SignatureKept);
    EXPECT_FALSE(next->Window().Controls().KeepSignature->isChecked());
    // The saved 297 by 210 paper is shown as the matching entry of the paper list.
    EXPECT_EQ(next->Window().Controls().PaperKind->currentText(), QStringLiteral("A4 297*210 mm"));
    // The bindings came back by heading: the first record shows.
    EXPECT_EQ(next->Box(u"编辑框_抬头1")->text(), QStringLiteral("张三"));
    EXPECT_EQ(next->Box(u"编辑框_主体1")->text(), QStringLiteral("三好学生"));
    EXPECT_EQ(next->Window().Controls().DataFields[SalutationNameField].SourceBox->currentText(), T(u"姓名"));
    // Stepping goes on as after an import, whose first 下一条 counts record 1 in.
    next->Click(u"按钮_下一条");
    next->Click(u"按钮_下一条");
    EXPECT_EQ(next->Box(u"编辑框_抬头1")->text(), QStringLiteral("李四"));
    EXPECT_EQ(next->Box(u"编辑框_主体1")->text(), QStringLiteral("优秀干部"));
    EXPECT_TRUE(next->Window().Controls().BatchPrint->isEnabled());
    // Stepping records is no change of the design; an edit is, and undoing it is not any more.
    EXPECT_EQ(next->Window().windowTitle(), QStringLiteral("期末 - ") + Title);
    // Opening a design leaves nothing to undo; the undo below is of the edit made after opening.
    EXPECT_FALSE(Action(*next, u"菜单项_撤销")->isEnabled());
    next->Box(u"编辑框_主体2")->setText(QStringLiteral("特此表彰"));
    // An edit marks the design as changed with the star, and undoing it removes the star again.
    EXPECT_EQ(next->Window().windowTitle(), QStringLiteral("期末* - ") + Title);
    Action(*next, u"菜单项_撤销")->trigger();
    EXPECT_EQ(next->Window().windowTitle(), QStringLiteral("期末 - ") + Title);
    // The design is the first of 最近的方案.
    QAction* recent = Action(*next, u"菜单项_最近的方案1");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->text().endsWith(QStringLiteral("期末.tessaly")));
}

TEST(Designs, ARosterMovedWithItsDesignIsFoundBesideIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("旧")));
    const QString roster = MakeRoster(dir.filePath(QStringLiteral("旧/名单.xlsx")));
    {
        auto program = ProgramIn(dir);
        ImportThroughWindow(program->Window(), program->Dialogs, roster);
        ChooseColumn(program->Window(), Body1Field, 2);
        SaveAs(*program, dir.filePath(QStringLiteral("旧/奖状.tessaly")));
    }
    // The whole folder is renamed, so the design and its roster move together and the saved roster
    // path no longer exists.
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("旧"), QStringLiteral("新")));
    auto next = ProgramIn(dir);
    Open(*next, dir.filePath(QStringLiteral("新/奖状.tessaly")));
    EXPECT_TRUE(next->Messages.Shown.isEmpty()) << next->Messages.Shown.join(u'|').toStdString();
    // The roster is found under its old file name in the design's new folder, and the workbook
    // path is updated to it.
    EXPECT_EQ(next->Session_().Records().State().Data.WorkbookPath, dir.filePath(QStringLiteral("新/名单.xlsx")));
    EXPECT_EQ(next->Box(u"编辑框_主体1")->text(), QStringLiteral("三好学生"));
}

TEST(Designs, AMissingRosterIsToldAndTheRestOpened) {
    QTemporaryDir dir;
    const QString roster = MakeRoster(dir.filePath(QStringLiteral("名单.xlsx")));
    const QString path = dir.filePath(QStringLiteral("奖状.tessaly"));
    {
        auto program = ProgramIn(dir);
        program->Box(u"编辑框_署名")->setText(QStringLiteral("实验小学"));
        ImportThroughWindow(program->Window(), program->Dialogs, roster);
        ChooseColumn(program->Window(), SalutationNameField, 1);
        SaveAs(*program, path);
    }
    // Only the roster is removed; the design file still names it.
    ASSERT_TRUE(QFile::remove(roster));
    auto next = ProgramIn(dir);
    Open(*next, path);
    // Exactly one message: the missing roster is reported once, and the rest of the design still
    // opens.
    ASSERT_EQ(next->Messages.Shown.size(), 1);
    EXPECT_TRUE(next->Messages.Shown[0].startsWith(QStringLiteral("找不到方案的名单")))
        << next->Messages.Shown[0].toStdString();
    EXPECT_TRUE(next->Messages.Shown[0].contains(QStringLiteral("名单.xlsx")));
    EXPECT_EQ(next->Box(u"编辑框_署名")->text(), QStringLiteral("实验小学"));
    // With no roster loaded, batch printing stays off.
    EXPECT_FALSE(next->Window().Controls().BatchPrint->isEnabled());
    // Saved again, the design still names its roster and bindings, for when it is back.
    next->Box(u"编辑框_署名")->setText(QStringLiteral("第二实验小学"));
    // 保存方案 writes back to the path the design came from, so no dialog answer is queued.
    Action(*next, u"菜单项_保存方案")->trigger();
    Design again;
    QString failure;
    ASSERT_TRUE(ReadDesign(path, again, failure));
    // The lost roster's path and its binding by heading are written again unchanged, while the
    // edited signature is saved.
    EXPECT_EQ(again.RosterPath, roster);
    EXPECT_EQ(again.BoundHeadings[SalutationNameField], T(u"姓名"));
    EXPECT_EQ(again.Texts[CertificateModel::Signature], QStringLiteral("第二实验小学"));
}

TEST(Designs, AFileThatCannotBeOpenedIsToldAndChangesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏.tessaly"));
    QFile bad(path);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Bytes that are not a readable design; opening them must fail.
    bad.write("PK\x03\x04 this is no archive");
    bad.close();
    auto program = ProgramIn(dir);
    program->Box(u"编辑框_署名")->setText(QStringLiteral("实验小学"));
    // A copy of the document before the failed open, compared with what the program holds
    // afterwards.
    const CertificateDocument before = program->Document();
    Open(*program, path);
    ASSERT_EQ(program->Messages.Shown.size(), 1);
    EXPECT_TRUE(program->Messages.Shown[0].contains(QStringLiteral("已损坏")))
        << program->Messages.Shown[0].toStdString();
    EXPECT_EQ(program->Document().Settings.SignatureText, before.Settings.SignatureText);
    EXPECT_EQ(program->Window().windowTitle(), Title);
    // The edit made before the failed open can still be undone, so the failed open did not reset
    // the undo history.
    EXPECT_TRUE(Action(*program, u"菜单项_撤销")->isEnabled());
}

// 退出 and the close box with unsaved changes to a design: 保存 / 不保存 / 取消.
TEST(Designs, UnsavedChangesAreAskedAboutBeforeTheProgramEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("奖状.tessaly"));
    const QString question = QStringLiteral("方案“奖状”已修改，是否保存？");
    // Each case gives the way of ending, the answer to the save question, whether the program then
    // ends, and which signature the file should hold.
    const struct {
        const char* name;
        bool closeBox;  // the close box rather than 退出
        SaveAnswer answer;
        bool ends;
        const char16_t* fileHolds;  // the signature in the file afterwards
    } cases[] = {
        {"exit cancel", false, SaveAnswer::Cancel, false, u"旧署名"},
        {"exit discard", false, SaveAnswer::Discard, true, u"旧署名"},
        {"exit save", false, SaveAnswer::Save, true, u"新署名"},
        {"close cancel", true, SaveAnswer::Cancel, false, u"旧署名"},
        {"close discard", true, SaveAnswer::Discard, true, u"旧署名"},
        {"close save", true, SaveAnswer::Save, true, u"新署名"},
    };
    for (const auto& c : cases) {
        // Each case starts a new program and saves the same path again with 旧署名, so the file
        // begins every case in the same state; the program is destroyed at the end of the
        // iteration.
        auto program = ProgramIn(dir);
        program->Box(u"编辑框_署名")->setText(QStringLiteral("旧署名"));
        SaveAs(*program, path);
        program->Box(u"编辑框_署名")->setText(QStringLiteral("新署名"));
        program->Messages.Shown.clear();
        // The save question takes its answer from SaveAnswers, a queue separate from the plain
        // Answers used by the question about ending.
        program->Messages.SaveAnswers.push_back(c.answer);
        bool ended = false;
        if (c.closeBox) {
            program->Window().show();
            // close() returns whether the window accepted being closed.
            ended = program->Window().close();
        } else {
            Action(*program, u"菜单项_退出")->trigger();
            // For 退出, the program has ended only when ExitCode became 0.
            ended = program->ExitCode == 0;
        }
        // The one question is asked, not the plain question about ending as well.
        EXPECT_EQ(program->Messages.Shown, QStringList{question}) << c.name;
        EXPECT_EQ(ended, c.ends) << c.name;
        if (!c.ends) {
            // Only the close-box cases showed the window, so only they require it to still be
            // visible after a cancel.
            EXPECT_TRUE(program->Window().isVisible() || !c.closeBox) << c.name;
            EXPECT_EQ(program->Box(u"编辑框_署名")->text(), QStringLiteral("新署名")) << c.name;
        }
        Design inFile;
        QString failure;
        ASSERT_TRUE(ReadDesign(path, inFile, failure));
        // After cancel or discard the file keeps 旧署名; only save writes 新署名.
        EXPECT_EQ(inFile.Texts[CertificateModel::Signature], T(c.fileHolds)) << c.name;
    }
}

TEST(Designs, ASavedDesignWithoutChangesEndsAsBefore) {
    QTemporaryDir dir;
    auto program = ProgramIn(dir);
    program->Box(u"编辑框_署名")->setText(QStringLiteral("实验小学"));
    SaveAs(*program, dir.filePath(QStringLiteral("奖状.tessaly")));
    // With nothing unsaved, only the plain question is asked, and true answers it with OK.
    program->Messages.Answers.push_back(true);
    Action(*program, u"菜单项_退出")->trigger();
    EXPECT_EQ(program->Messages.Shown, QStringList{QStringLiteral("确定要退出程序么？")});
    EXPECT_EQ(program->ExitCode, 0);
}

// The window as a view of the session: what a clerk sees after typing, stepping, undoing, batch
// printing, choosing a paper and reopening designs belongs to one record and one state.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <random>

#include "certificate/DateTexts.h"
#include "designs/DesignFile.h"
#include "printing/BatchRun.h"
#include "templates/TemplateStore.h"
#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/MainWindow.h"

namespace {
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Builds a TestProgram over a fixed default day and a database file inside the given directory.
std::unique_ptr<TestProgram> ProgramIn(const QTemporaryDir& dir, QDate today = QDate(2026, 12, 12)) {
    const QString database = dir.filePath(QStringLiteral("mb.mdb"));
    // The database is copied from the template only when it is missing. A second program opened in
    // the same directory, as the reopening tests do, therefore works on the database the first one
    // left behind.
    if (!QFile::exists(database)) QFile::copy(TemplateDatabasePath(QStringLiteral(TESSALY_RUN_DIR)), database);
    return std::make_unique<TestProgram>(QStringLiteral(TESSALY_RUN_DIR), today, database);
}

// Finds a window action by its object name, so a misspelt name yields a null pointer rather than a
// failed lookup.
QAction* Action(TestProgram& program, const char16_t* name) {
    return program.Window().findChild<QAction*>(T(name));
}

// The status label is dereferenced without a null check, so every test calling this relies on the
// label existing under that object name.
QString Status(TestProgram& program) {
    return program.Window().findChild<QLabel*>(QStringLiteral("标签_记录状态"))->text();
}

// Names and Events are parallel lists: roster row i holds Names[i] and Events[i]. Because records
// are numbered from 1, record n is checked against Names[n - 1].
const QStringList Names{T(u"王一"), T(u"李二"), T(u"张三丰"), T(u"刘四"), T(u"陈五")};
const QStringList Events{T(u"跳绳"), T(u"跳远"), T(u"跳高"), T(u"短跑"), T(u"长跑")};

QString MakeRoster(const QString& path) {
    std::vector<QStringList> rows;
    // Row i also gets rank i + 1, so row 0 holds Names[0], Events[0] and 第1名.
    for (int i = 0; i < Names.size(); ++i) rows.push_back({Names[i], Events[i], QStringLiteral("第%1名").arg(i + 1)});
    // EXPECT_TRUE lets the caller go on with the path even when writing the workbook fails; the
    // failure is still reported.
    EXPECT_TRUE(WriteTestXlsx(path, SheetOf({T(u"姓名"), T(u"项目"), T(u"名次")}, rows)));
    return path;
}

// A program with the roster imported and 姓名, 项目 and 名次 bound to the name and two body pieces.
std::unique_ptr<TestProgram> BoundProgram(const QTemporaryDir& dir) {
    auto program = ProgramIn(dir);
    ImportThroughWindow(program->Window(), program->Dialogs, MakeRoster(dir.filePath(QStringLiteral("名单.xlsx"))));
    // Column numbers count from 1 in the sheet's heading order: 姓名 is 1, 项目 is 2 and 名次 is 3.
    ChooseColumn(program->Window(), SalutationNameField, 1);
    ChooseColumn(program->Window(), Body3Field, 2);
    ChooseColumn(program->Window(), Body4Field, 3);
    // Drops the import's own messages, so each test sees only the messages its own steps produce.
    program->Messages.Shown.clear();
    return program;
}
}  // namespace

// Checks that undoing after two record steps takes back only the unbound signature edit, and that
// the box, the document, the status bar and the printout all stay on record 2.
TEST(SessionFollows, UndoAfterStepsNeverPutsAnotherRecordsNameOnTheCertificate) {
    QTemporaryDir dir;
    auto program = BoundProgram(dir);
    // Queues the path the Save As file dialog will answer with.
    program->Dialogs.Next.push_back(dir.filePath(QStringLiteral("运动会.tessaly")));
    Action(*program, u"菜单项_方案另存为")->trigger();
    program->Box(u"编辑框_署名")->setText(QStringLiteral("实验小学"));     // not bound
    // Typed into the box bound to 姓名, unlike the signature above.
    program->Box(u"编辑框_抬头1")->setText(QStringLiteral("改过的名字"));  // bound
    program->Click(u"按钮_下一条");
    program->Click(u"按钮_下一条");
    // Captured while the unsaved-change mark '*' is in the title, so the check below can compare
    // against it with the mark removed.
    const QString title = program->Window().windowTitle();
    ASSERT_TRUE(title.contains(u'*'));
    // The undo action is labelled by the latest undoable change. It names the signature, not the
    // record steps or the bound name that were made after it.
    EXPECT_EQ(Action(*program, u"菜单项_撤销")->text(), T(u"撤销输入落款署名"));

    // Ctrl+Z takes back the signature, never the record's name: box, preview, status and
    // print all show record 2.
    Action(*program, u"菜单项_撤销")->trigger();
    EXPECT_EQ(program->Box(u"编辑框_署名")->text(), DefaultCertificateDocument().Settings.SignatureText);
    EXPECT_EQ(program->Box(u"编辑框_抬头1")->text(), Names[1]);
    EXPECT_EQ(program->Document().Settings.SalutationName, Names[1]);
    EXPECT_EQ(program->Document().Settings.BodyPieces[2], Events[1]);
    EXPECT_EQ(Status(*program), QStringLiteral("第 2 / 5 条：%1").arg(Names[1]));
    // A single undo empties the stack, so neither the steps nor the typing into the bound box left
    // an undo entry.
    EXPECT_FALSE(Action(*program, u"菜单项_撤销")->isEnabled());
    // Expects the captured title with its first '*' cut out; for example "a*b" becomes "ab".
    EXPECT_EQ(program->Window().windowTitle(), title.left(title.indexOf(u'*')) + title.mid(title.indexOf(u'*') + 1));
    program->Click(u"按钮_打印证书");
    const std::vector<QStringList> pages = program->Printer.PageTexts();
    ASSERT_EQ(pages.size(), 1u);
    // The first text line of the page is the salutation, which is the record's name followed by
    // 同学：.
    EXPECT_EQ(pages[0].value(0), Names[1] + QStringLiteral("同学："));
    EXPECT_TRUE(pages[0].join(QString()).contains(Events[1])) << pages[0].join(u'|').toStdString();
}

// Records the status text at the start of each print job, so there is one entry per printed
// record, in printing order.
TEST(SessionFollows, TheStatusBarNamesEachRecordAsAutomaticBatchPrintingShowsIt) {
    QTemporaryDir dir;
    auto program = BoundProgram(dir);
    program->Click(u"按钮_下一条");
    QStringList seen;
    program->Printer.OnStartPrintJob = [&] { seen << Status(*program); };
    program->Click(u"按钮_自动批量打印");
    // One print job is expected for each of the five roster rows.
    ASSERT_EQ(seen.size(), Names.size());
    for (int i = 0; i < Names.size(); ++i)
        EXPECT_EQ(seen[i], QStringLiteral("第 %1 / 5 条：%2").arg(i + 1).arg(Names[i]));
    // After the batch the window is left on the last record.
    EXPECT_EQ(Status(*program), QStringLiteral("第 5 / 5 条：%1").arg(Names[4]));
    EXPECT_EQ(program->Box(u"编辑框_抬头1")->text(), Names[4]);
    // Stepping goes on from the record stepped to before the batch.
    program->Click(u"按钮_下一条");
    // The record before the batch was record 1, so one Next lands on record 2 rather than stepping
    // on from record 5.
    EXPECT_EQ(program->Box(u"编辑框_抬头1")->text(), Names[1]);
}

TEST(SessionFollows, UndoOfAPaperTakesTheRowsNameBackWithItsSize) {
    TestProgram program;
    auto* paper = FindControl<QComboBox>(program.Window(), QStringLiteral("组合框_证书纸型"));
    const QString before = paper->currentText();
    const int a5 = paper->findText(QStringLiteral("A5 210*148 mm"));
    paper->setCurrentIndex(a5);
    // setCurrentIndex alone does not emit activated, which Qt raises only for user choices, so the
    // signal is emitted by hand to act as the clerk's choice.
    emit paper->activated(a5);
    EXPECT_EQ(program.Box(u"编辑框_证书宽")->text(), QStringLiteral("210"));
    EXPECT_EQ(program.Window().Controls().Undo->text(), T(u"撤销选择证书纸型"));
    program.Window().Controls().Undo->trigger();
    // Undo restores the earlier paper's width and height together with the combo box's row.
    EXPECT_EQ(program.Box(u"编辑框_证书宽")->text(), QStringLiteral("245"));
    EXPECT_EQ(program.Box(u"编辑框_证书高")->text(), QStringLiteral("170"));
    EXPECT_EQ(paper->currentText(), before);
    program.Window().Controls().Redo->trigger();
    EXPECT_EQ(paper->currentText(), QStringLiteral("A5 210*148 mm"));
}

TEST(SessionFollows, UndoAndRedoSayWhatTheyTakeBack) {
    TestProgram program;
    QAction* undo = program.Window().Controls().Undo;
    QAction* redo = program.Window().Controls().Redo;
    EXPECT_EQ(undo->text(), T(u"撤销"));
    program.Box(u"编辑框_抬头1")->setText(QStringLiteral("李四"));
    EXPECT_EQ(undo->text(), T(u"撤销输入抬头"));
    // Set through the session rather than a control; this still pushes an undo entry that is named
    // after the seal.
    program.Session_().SetSealPicture(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"));
    EXPECT_EQ(undo->text(), T(u"撤销更换印章"));
    undo->trigger();
    // After the undo, redo names the change it would put back, and undo falls back to the earlier
    // salutation edit.
    EXPECT_EQ(redo->text(), T(u"重做更换印章"));
    EXPECT_EQ(undo->text(), T(u"撤销输入抬头"));
}

TEST(SessionFollows, ARosterImportedFromItsNewPlaceIsBoundByTheDesignsHeadings) {
    QTemporaryDir dir;
    // The roster is first written under 旧 so that renaming the folder later moves it away from the
    // path saved in the design.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("旧")));
    const QString design = dir.filePath(QStringLiteral("运动会.tessaly"));
    {
        // Scoped so the first program is destroyed before the second one opens the same database
        // and design.
        auto program = ProgramIn(dir);
        ImportThroughWindow(program->Window(), program->Dialogs,
                            MakeRoster(dir.filePath(QStringLiteral("旧/名单.xlsx"))));
        ChooseColumn(program->Window(), SalutationNameField, 1);
        ChooseColumn(program->Window(), Body3Field, 2);
        program->Dialogs.Next.push_back(design);
        Action(*program, u"菜单项_方案另存为")->trigger();
    }
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("旧"), QStringLiteral("新")));
    auto next = ProgramIn(dir);
    next->Dialogs.Next.push_back(design);
    Action(*next, u"菜单项_打开方案")->trigger();
    // Opening the design reports exactly one message, the missing-roster warning, and leaves the
    // title without the unsaved mark.
    ASSERT_EQ(next->Messages.Shown.size(), 1);
    EXPECT_TRUE(next->Messages.Shown[0].startsWith(T(u"找不到方案的名单")));
    EXPECT_FALSE(next->Window().windowTitle().contains(u'*'));
    next->Messages.Shown.clear();
    ImportThroughWindow(next->Window(), next->Dialogs, dir.filePath(QStringLiteral("新/名单.xlsx")));
    EXPECT_EQ(next->Messages.Shown, QStringList{T(u"EXCEL导入完成")});
    EXPECT_EQ(next->Box(u"编辑框_抬头1")->text(), Names[0]);
    EXPECT_EQ(next->Box(u"编辑框_主体3")->text(), Events[0]);
    // Re-importing from the new place binds body piece 3 to column 2 again, going by the heading
    // 项目 stored in the design.
    EXPECT_EQ(next->Session_().Records().State().Fields[Body3Field].ColumnNumber, 2);
    next->Click(u"按钮_下一条");
    next->Click(u"按钮_下一条");
    EXPECT_EQ(next->Box(u"编辑框_抬头1")->text(), Names[1]);
}

// Dates produced in figures or Chinese numerals on the saving day open as the opening day's date
// in the same style; a hand-typed date stays exactly as typed.
TEST(SessionFollows, ADateOfTheSavingDayOpensAsTodayAndATypedOneStays) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<QString(QDate)> typed;   // the date box's text on the saving day
        std::function<QString(QDate)> opened;  // what it is on the opening day
    };
    const QDate saving(2026, 12, 12);
    const QDate opening(2027, 1, 5);
    const std::vector<Case> cases{
        {"in figures", [](QDate d) { return DateTexts::InFigures(d); },
         [](QDate d) { return DateTexts::InFigures(d); }},
        {"in Chinese numerals", [](QDate d) { return DateTexts::InChineseNumerals(d); },
         [](QDate d) { return DateTexts::InChineseNumerals(d); }},
        {"typed by hand", [](QDate) { return T(u"2026年6月1日"); }, [](QDate) { return T(u"2026年6月1日"); }},
    };
    for (const Case& c : cases) {
        // Each case saves to its own file, named after the case, so no case opens another case's
        // design.
        const QString design = dir.filePath(QStringLiteral("%1.tessaly").arg(QString::fromLatin1(c.what)));
        {
            auto program = ProgramIn(dir, saving);
            program->Box(u"编辑框_日期")->setText(c.typed(saving));
            program->Dialogs.Next.push_back(design);
            Action(*program, u"菜单项_方案另存为")->trigger();
        }
        auto next = ProgramIn(dir, opening);
        next->Dialogs.Next.push_back(design);
        Action(*next, u"菜单项_打开方案")->trigger();
        EXPECT_EQ(next->Box(u"编辑框_日期")->text(), c.opened(opening)) << c.what;
        // Replacing a dated text on opening does not count as an unsaved change.
        EXPECT_FALSE(next->Window().windowTitle().contains(u'*')) << c.what;
    }
}

namespace {
// The texts of a PDF page as pdftotext extracts them, blanks taken out.
QString PdfPageText(const QString& pdf, int page) {
    QProcess extract;
    // -f and -l set to the same number extract that one page, and "-" sends the text to standard
    // output.
    extract.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                QString::number(page), pdf, QStringLiteral("-")});
    // On a timeout the empty string is returned, which then fails the comparison with the printed
    // text.
    if (!extract.waitForFinished(60000)) return {};
    // All whitespace is stripped so that line breaks in the PDF layout do not matter; the printed
    // text is stripped the same way before the two are compared.
    return QString::fromUtf8(extract.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}
}  // namespace

// A clerk's busy morning, played out in a few repeatable mixes of typing, steps, 转到, templates,
// imports, undo and redo: at the end, for every record, the boxes, the status bar, the printed page
// and the batch PDF's page agree.
TEST(SessionFollows, MixedEditsStepsUndoAndRedoEndWithPreviewPrintAndBatchAgreeing) {
    // Indices 0, 4 and 5 are the boxes BoundProgram binds (抬头1, 主体3, 主体4); the rest are unbound.
    const char16_t* const boxes[] = {u"编辑框_抬头1", u"编辑框_抬头2", u"编辑框_署名", u"编辑框_主体1",
                                     u"编辑框_主体3", u"编辑框_主体4", u"编辑框_日期"};
    // The empty string is included so that clearing a box is also exercised.
    const QStringList words{T(u"甲"), T(u"乙班"), T(u"丙丁戊"), T(u"第一"), T(u"ABC"), QString()};
    // Each seed drives std::mt19937, so each mix replays the same 60 steps on every run.
    for (const unsigned mix : {1u, 7u, 42u, 2026u}) {
        SCOPED_TRACE(mix);
        QTemporaryDir dir;
        auto program = BoundProgram(dir);
        std::mt19937 random(mix);
        // Returns a value in [0, n) by taking the generator's output modulo n.
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Typed (or a template written) into a bound box since the record was last shown: that
        // box may differ from it.
        bool typedIntoBound = false;
        for (int step = 0; step < 60; ++step) {
            // Typing and stepping take two of the eight outcomes each, so they are twice as likely
            // as undo, redo, go-to or template/import.
            switch (pick(8)) {
                case 0:
                case 1: {
                    const int box = pick(7);
                    program->Box(boxes[box])->setText(words[pick(words.size())]);
                    typedIntoBound |= box == 0 || box == 4 || box == 5;
                    break;
                }
                case 2:
                case 3: {
                    // At either end the step says so and shows nothing new.
                    const int before = program->Session_().Records().State().CurrentRecord;
                    program->Click(pick(2) ? u"按钮_下一条" : u"按钮_上一条");
                    // The flag is reset only when the record really changed; at either end of the
                    // roster the typed text may still be showing.
                    if (program->Session_().Records().State().CurrentRecord != before) typedIntoBound = false;
                    break;
                }
                case 4:
                    // Chooses a record from 1 to 5.
                    program->Session_().GoToRecord(1 + pick(5));
                    typedIntoBound = false;
                    break;
                case 5:
                    program->Window().Controls().Undo->trigger();
                    break;
                case 6:
                    program->Window().Controls().Redo->trigger();
                    break;
                case 7:
                    if (pick(2)) {
                        TemplateTexts texts;
                        for (QString& text : texts) text = words[pick(words.size())];
                        program->Session_().ApplyTemplate(texts);
                        typedIntoBound = true;  // a template writes the bound body pieces too
                    } else {
                        // Re-imports the same workbook that BoundProgram wrote, which shows the
                        // first row's texts again.
                        ImportThroughWindow(program->Window(), program->Dialogs,
                                            dir.filePath(QStringLiteral("名单.xlsx")));
                        typedIntoBound = false;
                    }
                    break;
            }
            // Whatever was undone or redone, the bound boxes and the status belong to one record.
            const int shown = program->Session_().Records().Shown();
            // Skips the check while a bound box may hold typed text, or while no record is shown
            // (Shown() below 1).
            if (typedIntoBound || shown < 1) continue;
            ASSERT_EQ(program->Box(u"编辑框_抬头1")->text(), Names[shown - 1]) << "step " << step;
            ASSERT_EQ(program->Box(u"编辑框_主体3")->text(), Events[shown - 1]) << "step " << step;
            // For example, with shown = 3 the status must read 第 3 / 5 条： followed by Names[2].
            ASSERT_EQ(Status(*program), QStringLiteral("第 %1 / 5 条：%2").arg(shown).arg(Names[shown - 1]));
        }
        program->Messages.Answers.clear();  // questions before printing are answered OK

        // The whole roster as it stands, as one PDF file.
        BatchOrder order;
        // Records 1 to 5 in order, so PDF page k holds record k, which the page check below relies
        // on.
        for (int record = 1; record <= 5; ++record) order.Records.push_back(record);
        order.Destination = BatchDestination::CombinedPdf;
        order.PdfFile = dir.filePath(QStringLiteral("全部.pdf"));
        order.JobName = QStringLiteral("全部");
        const std::unique_ptr<BatchRun> run =
            program->Session_().MakeBatchRun(order, program->Session_().BatchPagesOfWork(false));
        ASSERT_EQ(run->Open(nullptr), BatchRun::Opening::Opened);
        while (!run->Done()) ASSERT_TRUE(run->PrintNext());
        ASSERT_TRUE(run->Close());

        for (int record = 1; record <= 5; ++record) {
            SCOPED_TRACE(record);
            program->Session_().GoToRecord(record);
            const CertificateSettings& shown = program->Document().Settings;
            EXPECT_EQ(program->Box(u"编辑框_抬头1")->text(), shown.SalutationName);
            EXPECT_EQ(program->Box(u"编辑框_抬头1")->text(), Names[record - 1]);
            EXPECT_EQ(program->Box(u"编辑框_主体3")->text(), Events[record - 1]);
            // The signature must match whatever the random mix left in the document.
            EXPECT_EQ(program->Box(u"编辑框_署名")->text(), shown.SignatureText);
            EXPECT_EQ(Status(*program), QStringLiteral("第 %1 / 5 条：%2").arg(record).arg(Names[record - 1]));
            // Clears earlier calls so PageTexts returns only this record's printout.
            program->Printer.Calls.clear();
            program->Click(u"按钮_打印证书");
            const std::vector<QStringList> pages = program->Printer.PageTexts();
            ASSERT_EQ(pages.size(), 1u);
            QString printed = pages[0].join(QString());
            printed.remove(QRegularExpression(QStringLiteral("\\s")));
            // The record's page in the combined PDF must carry the same text as printing that
            // record on its own.
            EXPECT_EQ(PdfPageText(order.PdfFile, record), printed);
        }
    }
}

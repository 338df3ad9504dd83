// A job that does not get out at its end - the print queue refusing jobs, the scheduler gone since
// the print dialog, the PDF file not written - is said from every place that prints: "打印失败："
// with the reason the printer gave, a batch naming the record. The recording printer fails the
// job's end here; CupsQueueTest has a real queue refuse one.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>

#include "tests/printing/PrintingFixtures.h"
#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
const QString Laser = QStringLiteral("办公室激光");
const QString Refused = QStringLiteral("Destination \"办公室激光\" is not accepting jobs.");

// A program over a run directory of its own, printing on the laser printer, with three records
// imported and the names bound.
struct ThreeRecords {
    ScratchRunDirectory run;
    QTemporaryDir folder;
    std::unique_ptr<TestProgram> program;

    ThreeRecords() {
        program = std::make_unique<TestProgram>(run.Path());
        program->Printer.Printers = {Laser};
        program->Printer.Selected = Laser;
        const QString path = folder.filePath(QStringLiteral("名单.xlsx"));
        EXPECT_TRUE(WriteTestXlsx(
            path, SheetOf({QStringLiteral("姓名")},
                          {{QStringLiteral("王一")}, {QStringLiteral("李二")}, {QStringLiteral("赵三")}})));
        ImportThroughWindow(program->Window(), program->Dialogs, path);
        ChooseColumn(program->Window(), SalutationNameField, 1);
        program->Messages.Shown.clear();
        program->Printer.Calls.clear();
    }
    int Count(const char* operation) const {
        return static_cast<int>(program->Printer.CallsNamed(QString::fromLatin1(operation)).size());
    }
};

void ClickIn(const QWidget& window, const char* name) {
    auto* button = FindControl<QPushButton>(window, QString::fromUtf8(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// 批量打印… over the main window, to the printer, started and left open for `then`.
void InBatchWindow(TestProgram& program, const std::function<void(BatchPrintWindow&)>& then = {}) {
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    ClickIn(window, "按钮_开始打印");
    if (then) then(window);
}
}  // namespace

TEST(UndeliveredJob, IsSaidWithItsReasonWhereverItWasPrintedFrom) {
    struct Case {
        const char* from;
        std::function<void(TestProgram&)> print;
        std::deque<QString> ends;  // what the jobs' ends answer in turn
        QStringList said;
        int jobs;  // jobs started
    };
    const Case cases[] = {
        {"打印证书",
         [](TestProgram& p) { p.Click(u"按钮_打印证书"); },
         {Refused},
         {QStringLiteral("打印失败：") + Refused},
         1},
        {"打印校准页",
         [](TestProgram& p) {
             WhenModalOpens([](QWidget* modal) {
                 ClickIn(*modal, "按钮_打印校准页");
                 if (modal->isVisible()) QTest::keyClick(modal, Qt::Key_Escape);
             });
             p.Window().Controls().Calibrate->trigger();
         },
         {Refused},
         {QStringLiteral("打印失败：") + Refused},
         1},
        // One job per record: the second refused, the third never started.
        {"自动批量打印",
         [](TestProgram& p) { p.Click(u"按钮_自动批量打印"); },
         {QString(), Refused},
         {QStringLiteral("打印第 2 条“李二”时出错：打印失败：") + Refused + QStringLiteral("\n第 2-3 条没有打印。")},
         2},
        // One job for the run: refused at its end, it takes every certificate of the run with it.
        {"批量打印…",
         [](TestProgram& p) { InBatchWindow(p); },
         {Refused},
         {QStringLiteral("结束打印作业时出错（作业中的证书都没有打印）：打印失败：") + Refused +
          QStringLiteral("\n本次没有打印任何证书。\n还有 3 张没有打印。点“从第 1 条继续”可接着打印。")},
         1},
    };
    for (const Case& c : cases) {
        ThreeRecords records;
        TestProgram& program = *records.program;
        program.Printer.EndFailures = c.ends;
        c.print(program);
        EXPECT_EQ(program.Messages.Shown, c.said) << c.from;
        EXPECT_EQ(records.Count("StartPrintJob") + records.Count("StartBatchJob"), c.jobs) << c.from;
        EXPECT_EQ(records.Count("EndPrintJob"), c.jobs) << c.from;
        EXPECT_TRUE(program.Printer.EndFailures.empty()) << c.from;
    }
}

TEST(UndeliveredJob, ABatchRefusedAtItsEndContinuesFromItsFirstRecord) {
    ThreeRecords records;
    TestProgram& program = *records.program;
    program.Printer.EndFailures = {Refused};
    InBatchWindow(program, [&](BatchPrintWindow& window) {
        const auto* resume = FindControl<QPushButton>(window, QStringLiteral("按钮_继续"));
        ASSERT_NE(resume, nullptr);
        EXPECT_TRUE(resume->isVisible());
        EXPECT_EQ(resume->text(), QStringLiteral("从第 1 条继续"));

        program.Messages.Shown.clear();
        ClickIn(window, "按钮_继续");
        const auto starts = program.Printer.CallsNamed(QStringLiteral("StartBatchJob"));
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[1].Texts, QStringList{QStringLiteral("名单 1-3")});
        EXPECT_EQ(records.Count("PagePainter"), 6) << "all three again, in a job of their own";
        EXPECT_EQ(program.Messages.Shown,
                  QStringList{QStringLiteral(
                      "批量打印完成：3 张证书（第 1-3 条）已送往打印机（打印作业“名单 1-3”，每张 1 份）。")});
        EXPECT_FALSE(resume->isVisible());
    });
}

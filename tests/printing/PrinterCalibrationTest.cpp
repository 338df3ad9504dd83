// 打印校准…: a correction per printer, kept in the template database file, applied to every page
// printed on that printer; and certificates larger than the paper refused before anything prints.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "printing/PrinterCalibrationStore.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support-lean/ReadOnlyFile.h"
#include "tests/support-session/XlsxWriter.h"
#include "tests/support/TestProgram.h"
#include "ui/PrinterCalibrationWindow.h"

namespace {
using Arguments = std::vector<long long>;
const QString Laser = QStringLiteral("办公室激光");
const QString Inkjet = QStringLiteral("前台喷墨");

// A run directory of the test's own with a copy of the delivered template database holding two
// templates, so that nothing a test saves reaches the built run directory.
class RunDirectory {
public:
    RunDirectory() {
        EXPECT_TRUE(QFile::exists(DatabasePath()));
        DatabaseConnection connection;
        EXPECT_TRUE(connection.OpenDatabase(DatabasePath(), QString()));
        RecordSet records;
        records.AttachRecordSet(connection);
        EXPECT_TRUE(
            AddTemplate(records, {QStringLiteral("运动会"), {QStringLiteral("同学："), QStringLiteral("某校")}}));
        EXPECT_TRUE(AddTemplate(records, {QStringLiteral("毕业"), {QString(), QString(), QStringLiteral("完成学业")}}));
    }
    QString Path() const { return folder_.Path(); }
    QString DatabasePath() const { return folder_.DatabasePath(); }
    QByteArray Bytes() const {
        QFile file(DatabasePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every template with its seven texts, in stored order, one line each.
    QStringList Templates() const {
        DatabaseConnection connection;
        connection.OpenDatabase(DatabasePath(), QString());
        RecordSet records;
        records.AttachRecordSet(connection);
        QStringList all;
        for (const QString& name : ListTemplateNames(records)) {
            const TemplateTexts texts = ReadTemplate(records, name);
            all << name + QLatin1Char('|') + QStringList(texts.begin(), texts.end()).join(QLatin1Char('|'));
        }
        return all;
    }

private:
    ScratchRunDirectory folder_;
};

// A program over `run` with two printers, the laser one preselected.
std::unique_ptr<TestProgram> ProgramWithPrinters(const RunDirectory& run) {
    auto program = std::make_unique<TestProgram>(run.Path());
    program->Printer.Printers = {Laser, Inkjet};
    program->Printer.Selected = Laser;
    program->Box(u"编辑框_日期")->setText(QStringLiteral("2014年12月4日"));
    return program;
}

// Opens 打印校准… and runs `action` on the window; the window is closed with Escape afterwards if
// the action left it open.
void InCalibrationWindow(TestProgram& program, std::function<void(QDialog&)> action) {
    bool opened = false;
    WhenModalOpens([&](QWidget* modal) {
        auto* window = qobject_cast<QDialog*>(modal);
        opened = window && window->objectName() == QStringLiteral("打印校准窗口");
        if (opened) action(*window);
        if (modal->isVisible()) QTest::keyClick(modal, Qt::Key_Escape);
    });
    program.Window().Controls().Calibrate->trigger();
    EXPECT_TRUE(opened);
}

template <class T>
T* Control(QDialog& window, const char16_t* name) {
    T* control = window.findChild<T*>(QString::fromUtf16(name));
    EXPECT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
    return control;
}

void Enter(QDialog& window, const PrinterCalibration& calibration) {
    Control<QDoubleSpinBox>(window, u"数值框_横向偏移")->setValue(calibration.OffsetX / 10.0);
    Control<QDoubleSpinBox>(window, u"数值框_纵向偏移")->setValue(calibration.OffsetY / 10.0);
    Control<QDoubleSpinBox>(window, u"数值框_横向比例")->setValue(calibration.ScaleX / 10.0);
    Control<QDoubleSpinBox>(window, u"数值框_纵向比例")->setValue(calibration.ScaleY / 10.0);
}

PrinterCalibration Shown(QDialog& window) {
    const auto tenths = [&](const char16_t* name) {
        return static_cast<int>(std::lround(Control<QDoubleSpinBox>(window, name)->value() * 10));
    };
    return {tenths(u"数值框_横向偏移"), tenths(u"数值框_纵向偏移"), tenths(u"数值框_横向比例"),
            tenths(u"数值框_纵向比例")};
}

void Pick(QDialog& window, const QString& printer) {
    auto* box = Control<QComboBox>(window, u"组合框_打印机");
    box->setCurrentIndex(box->findText(printer));
}

void Click(QDialog& window, const char16_t* button) {
    QTest::mouseClick(Control<QPushButton>(window, button), Qt::LeftButton);
}

// The seal's rectangle of the last job: the canvas's place and size on the page carry it.
Arguments PrintedSeal(const RecordingPrinter& printer) {
    const auto seals = printer.CallsNamed(QStringLiteral("DrawImage"));
    if (seals.empty() || printer.CallsNamed(QStringLiteral("DrawText")).empty()) return {};
    return seals.back().Arguments;
}

void ImportSeal(TestProgram& program) {
    const QString sealPath = ScratchDirectory() + QStringLiteral("/calibration-seal.png");
    ASSERT_TRUE(WriteFile(sealPath, MakeSealPng(200)));
    program.Dialogs.Next.push_back(sealPath);
    program.Click(u"按钮_导入印章");
    program.Printer.Calls.clear();
}

// The worked example (254 dpi, default certificate) moved by +1.5 mm / -2.0 mm and scaled 101 %,
// computed by hand in PrintGeometryTest: the canvas at 22.05 * 1.01 + 15 = 37.27, 60.775 * 1.01
// - 20 = 41.38, 2350 * 1.01 = 2373.5 by 1550 * 1.01 = 1565.5, truncated; the seal's 120-pixel
// square at (334, 227) on it: (1357.97, 929.14) 474.6 x 469.5. Without correction the canvas is
// (22, 60) 2350 x 1550 and the seal (1330.17, 939.63) 470 x 465.
const PrinterCalibration Moved{15, -20, 1010, 1010};
const Arguments MovedSeal{1358, 929, 475, 470};
const Arguments PlainSeal{1330, 940, 470, 465};

// Every main window box's and combo box's text, to compare programs by.
QStringList ControlTexts(TestProgram& program) {
    QStringList texts;
    for (QLineEdit* box : program.Window().findChildren<QLineEdit*>())
        texts << box->objectName() + QLatin1Char('=') + box->text();
    for (QComboBox* box : program.Window().findChildren<QComboBox*>())
        texts << box->objectName() + QLatin1Char('=') + box->currentText();
    return texts;
}
}  // namespace

TEST(PrinterCalibration, TheWindowKeepsACorrectionPerPrinterThatOutlivesTheProgram) {
    RunDirectory run;
    const QStringList templatesBefore = run.Templates();
    ASSERT_EQ(templatesBefore.size(), 2);
    {
        auto program = ProgramWithPrinters(run);
        InCalibrationWindow(*program, [](QDialog& window) {
            auto* printers = Control<QComboBox>(window, u"组合框_打印机");
            EXPECT_EQ(printers->currentText(), Laser) << "the printer the next print goes to";
            EXPECT_EQ(printers->count(), 2);
            EXPECT_EQ(Control<QLabel>(window, u"标签_证书尺寸")->text(), QStringLiteral("245 × 170 mm"));
            EXPECT_EQ(Shown(window), NoCalibration);
            Enter(window, Moved);
            // Another printer shows its own; what was entered for the first stays.
            Pick(window, Inkjet);
            EXPECT_EQ(Shown(window), NoCalibration);
            Enter(window, {-5, 0, 1000, 995});
            Pick(window, Laser);
            EXPECT_EQ(Shown(window), Moved);
            Click(window, u"按钮_确定");
            EXPECT_FALSE(window.isVisible());
        });
        EXPECT_TRUE(program->Messages.Shown.isEmpty());
    }
    EXPECT_EQ(run.Templates(), templatesBefore) << "the template rows are never touched";

    // The next run: the window shows what was kept, printing applies it, and the main window's
    // controls are the defaults, as in a run of the delivered file.
    auto program = ProgramWithPrinters(run);
    InCalibrationWindow(*program, [](QDialog& window) {
        EXPECT_EQ(Shown(window), Moved);
        Pick(window, Inkjet);
        EXPECT_EQ(Shown(window), (PrinterCalibration{-5, 0, 1000, 995}));
    });
    ImportSeal(*program);
    program->Click(u"按钮_打印证书");
    EXPECT_EQ(PrintedSeal(program->Printer), MovedSeal);

    TestProgram delivered;
    delivered.Box(u"编辑框_日期")->setText(QStringLiteral("2014年12月4日"));
    EXPECT_EQ(ControlTexts(*program), ControlTexts(delivered));
}

TEST(PrinterCalibration, EveryCertificatePrintedOnThePrinterGetsItsCorrection) {
    RunDirectory run;
    ASSERT_EQ(PrinterCalibrationStore(run.DatabasePath()).Save(Laser, Moved),
              PrinterCalibrationStore::SaveResult::Saved);
    struct Case {
        const char* name;
        QString selected;          // the printer the dialog starts with
        QStringList dialogChoice;  // what the user picks in it, if anything
        Arguments seal;
    };
    const Case cases[] = {
        {"CalibratedPrinter", Laser, {}, MovedSeal},
        {"AnotherPrinterPickedInTheDialog", Laser, {Inkjet}, PlainSeal},
        {"CalibratedPrinterPickedInTheDialog", Inkjet, {Laser}, MovedSeal},
        {"PdfFile", QString(), {}, PlainSeal},
    };
    for (const Case& c : cases) {
        auto program = ProgramWithPrinters(run);
        ImportSeal(*program);
        program->Printer.Selected = c.selected;
        for (const QString& choice : c.dialogChoice) program->Printer.DialogChoices.push_back(choice);
        program->Click(u"按钮_打印证书");
        EXPECT_EQ(PrintedSeal(program->Printer), c.seal) << c.name;
    }
}

TEST(PrinterCalibration, AutomaticBatchPrintingCorrectsEveryCertificate) {
    RunDirectory run;
    ASSERT_EQ(PrinterCalibrationStore(run.DatabasePath()).Save(Laser, Moved),
              PrinterCalibrationStore::SaveResult::Saved);
    auto program = ProgramWithPrinters(run);
    ImportSeal(*program);
    TestSheet sheet;
    sheet.Cells[QStringLiteral("a1")] = QStringLiteral("姓名");
    sheet.Cells[QStringLiteral("a2")] = QStringLiteral("王一");
    sheet.Cells[QStringLiteral("a3")] = QStringLiteral("李二");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("名单.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(path, sheet));
    QTest::mouseClick(FindControl<QRadioButton>(program->Window(), QStringLiteral("单选框_外部")), Qt::LeftButton);
    program->Dialogs.Next.push_back(path);
    WhenModalOpens([](QWidget* window) {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_选择")), Qt::LeftButton);
        window->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"))->setText(QStringLiteral("1"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_确定")), Qt::LeftButton);
    });
    program->Click(u"按钮_导入EXCLE");
    program->Printer.Calls.clear();
    program->Click(u"按钮_自动批量打印");
    const auto seals = program->Printer.CallsNamed(QStringLiteral("DrawImage"));
    ASSERT_EQ(seals.size(), 2u);
    for (const auto& seal : seals) EXPECT_EQ(seal.Arguments, MovedSeal);

    // A size no paper takes is the same for every record: said once, and the batch stops.
    program->Printer.PrinterPapers = {{297, 420}};
    program->Box(u"编辑框_证书宽")->setText(QStringLiteral("2970"));
    program->Printer.Calls.clear();
    program->Messages.Shown.clear();
    program->Click(u"按钮_自动批量打印");
    EXPECT_TRUE(program->Printer.Calls.empty());
    ASSERT_EQ(program->Messages.Shown.size(), 1);
    EXPECT_TRUE(program->Messages.Shown[0].startsWith(QStringLiteral("证书尺寸超出纸张：证书 2970 × 170 mm")));
}

TEST(PrinterCalibration, TheAlignmentPagePrintsWithTheCorrectionTheWindowShows) {
    RunDirectory run;
    auto program = ProgramWithPrinters(run);
    program->Printer.Selected = Inkjet;
    program->Printer.Calls.clear();
    InCalibrationWindow(*program, [&](QDialog& window) {
        Pick(window, Laser);
        Enter(window, Moved);
        Click(window, u"按钮_打印校准页");
        // 恢复默认 puts the boxes back; 取消 keeps nothing.
        Click(window, u"按钮_恢复默认");
        EXPECT_EQ(Shown(window), NoCalibration);
        Enter(window, Moved);
        Click(window, u"按钮_取消");
    });
    const RecordingPrinter& printer = program->Printer;
    std::vector<QString> operations;
    for (const auto& call : printer.Calls)
        if (call.Operation != QStringLiteral("DrawLine") && call.Operation != QStringLiteral("DrawText"))
            operations.push_back(call.Operation);
    // The dialog starts on the printer chosen in the window; the page is one job of one page of
    // the certificate's size, as a certificate.
    EXPECT_EQ(operations,
              (std::vector<QString>{QStringLiteral("SelectPrinter"), QStringLiteral("StartPrintJob"),
                                    QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"),
                                    QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"),
                                    QStringLiteral("PagePainter"), QStringLiteral("EndPrintJob")}));
    EXPECT_EQ(printer.Calls[0].Texts, QStringList{Laser});
    EXPECT_EQ(printer.Calls[1].Arguments, (Arguments{1, 2, 1, 2450, 1700}));
    // The frame's top side, as the geometry puts it with the entered correction: 10 mm inside
    // the paper, 100 .. 2350 across at 100 down, i.e. 116 .. 2388.5 at 81.
    const auto lines = printer.CallsNamed(QStringLiteral("DrawLine"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().Arguments, (Arguments{116, 81, 2389, 81}));
    bool namesPrinterAndDate = false;
    for (const auto& text : printer.CallsNamed(QStringLiteral("DrawText")))
        namesPrinterAndDate |= text.Texts.join(QString()).contains(QStringLiteral("办公室激光"));
    EXPECT_TRUE(namesPrinterAndDate);
    EXPECT_EQ(PrinterCalibrationStore(run.DatabasePath()).Read(Laser), NoCalibration) << "取消 keeps nothing";
}

TEST(PrinterCalibration, AReadOnlyDatabaseSaysSoAndPrintsWithoutCorrection) {
    RunDirectory run;
    const QByteArray before = run.Bytes();
    ReadOnlyFile readOnly(run.DatabasePath());
    ASSERT_TRUE(readOnly.Holds()) << "the file could not be made read-only";
    auto program = ProgramWithPrinters(run);
    InCalibrationWindow(*program, [&](QDialog& window) {
        Enter(window, Moved);
        Click(window, u"按钮_确定");
        EXPECT_TRUE(window.isVisible()) << "the window stays, the values still in it";
        EXPECT_EQ(Shown(window), Moved);
    });
    ASSERT_EQ(program->Messages.Shown.size(), 1);
    EXPECT_EQ(program->Messages.Shown[0],
              QStringLiteral("打印校准无法保存：模板数据库文件是只读的（%1）。打印机“办公室激光”的新校正没有保存，"
                             "打印时仍按以前保存的校正，从未保存过的不作校正。")
                  .arg(run.DatabasePath()));
    ImportSeal(*program);
    program->Click(u"按钮_打印证书");
    EXPECT_EQ(PrintedSeal(program->Printer), PlainSeal);
    EXPECT_EQ(run.Bytes(), before);
}

TEST(PrinterCalibration, TheWindowIsOursSizedToItsCaptionsAndEscapeClosesIt) {
    RunDirectory run;
    auto program = ProgramWithPrinters(run);
    InCalibrationWindow(*program, [](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("打印校准"));
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible() || !(qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)))
                continue;
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), widget->sizeHint().height()) << widget->objectName().toStdString();
        }
        EXPECT_TRUE(window.rect().contains(window.childrenRect()));
        Enter(window, Moved);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(PrinterCalibrationStore(run.DatabasePath()).Read(Laser), NoCalibration);
    const QAction* item = program->Window().Controls().Calibrate;
    EXPECT_EQ(item->text(), QStringLiteral("打印校准…"));
    // In 程序功能, above 退出.
    const QList<QAction*> items = program->Window().Controls().ProgramMenu->actions();
    EXPECT_GE(items.indexOf(const_cast<QAction*>(item)), 0);
    EXPECT_LT(items.indexOf(const_cast<QAction*>(item)), items.indexOf(program->Window().Controls().Exit));
}

TEST(PrinterCalibration, WithoutAPrinterNothingCanBeEnteredOrPrinted) {
    RunDirectory run;
    TestProgram program(run.Path());
    InCalibrationWindow(program, [](QDialog& window) {
        for (const char16_t* name : {u"组合框_打印机", u"按钮_打印校准页", u"按钮_确定", u"按钮_恢复默认"})
            EXPECT_FALSE(Control<QWidget>(window, name)->isEnabled()) << QString::fromUtf16(name).toStdString();
        EXPECT_FALSE(Control<QDoubleSpinBox>(window, u"数值框_横向偏移")->isEnabled());
    });
    EXPECT_TRUE(program.Printer.Calls.empty());
}

// A certificate larger than the paper is refused with both sizes, before the dialog when no
// paper of the printer takes it, after the dialog when the chosen paper does not; nothing prints.
TEST(PrinterCalibration, CertificatesLargerThanThePaperAreRefused) {
    const QList<QSizeF> papers{{210, 297}, {297, 420}, {148, 210}};
    struct Case {
        const char* width;
        const char* height;
        QSizeF chosen;
        std::vector<QString> operations;
        const char16_t* message;  // empty: printed
    };
    const Case cases[] = {
        {"2970",
         "2100",
         {297, 210},
         {},
         u"证书尺寸超出纸张：证书 2970 × 2100 mm，打印机“办公室激光”最大的纸张只有 420 × 297 "
         u"mm。没有打印，请检查证书的宽和高。"},
        {"345",
         "240",
         {297, 210},
         {QStringLiteral("StartPrintJob"), QStringLiteral("AbortPrintJob")},
         u"证书尺寸超出纸张：证书 345 × 240 mm，所选纸张 297 × 210 "
         u"mm。没有打印，请检查证书的宽和高，或选择更大的纸张。"},
        {"245",
         "170",
         {210, 297},
         {QStringLiteral("StartPrintJob"), QStringLiteral("AbortPrintJob")},
         u"证书尺寸超出纸张：证书 245 × 170 mm，所选纸张 210 × 297 "
         u"mm。没有打印，请检查证书的宽和高，或选择更大的纸张。"},
        {"297", "210", {297, 210}, {}, u""},
        {"345", "240", {420, 297}, {}, u""},
    };
    for (const Case& c : cases) {
        RunDirectory run;
        auto program = ProgramWithPrinters(run);
        program->Printer.PrinterPapers = papers;
        program->Printer.ChosenPaper = c.chosen;
        program->Box(u"编辑框_证书宽")->setText(QString::fromUtf8(c.width));
        program->Box(u"编辑框_证书高")->setText(QString::fromUtf8(c.height));
        program->Printer.Calls.clear();
        program->Click(u"按钮_打印证书");
        const QString message = QString::fromUtf16(c.message);
        if (message.isEmpty()) {
            EXPECT_TRUE(program->Messages.Shown.isEmpty()) << c.width;
            EXPECT_EQ(program->Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 1u) << c.width;
            continue;
        }
        std::vector<QString> operations;
        for (const auto& call : program->Printer.Calls) operations.push_back(call.Operation);
        EXPECT_EQ(operations, c.operations) << c.width;
        EXPECT_EQ(program->Messages.Shown, QStringList{message}) << c.width;

        // The alignment page for the same size is refused alike.
        program->Messages.Shown.clear();
        InCalibrationWindow(*program, [](QDialog& window) { Click(window, u"按钮_打印校准页"); });
        EXPECT_EQ(program->Messages.Shown, QStringList{message}) << c.width;
        EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("PagePainter")).empty());
        EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("EndPrintJob")).empty());
    }
}

// The stock's width and height read off the alignment page's rulers give the scales, as the
// help's formula did by hand: 243.8 mm of a 245 mm certificate is 99.5 %, 171.7 of 170 is 101.0 %.
TEST(PrinterCalibration, AMeasuredLengthGivesTheScale) {
    EXPECT_DOUBLE_EQ(ScaleFromMeasurement(243.8, 245), 99.5);
    EXPECT_DOUBLE_EQ(ScaleFromMeasurement(245, 245), 100.0);
    EXPECT_DOUBLE_EQ(ScaleFromMeasurement(171.7, 170), 101.0);
    RunDirectory run;
    auto program = ProgramWithPrinters(run);
    InCalibrationWindow(*program, [](QDialog& window) {
        Control<QDoubleSpinBox>(window, u"数值框_实测宽度")->setValue(243.8);
        Control<QDoubleSpinBox>(window, u"数值框_实测高度")->setValue(171.7);
        EXPECT_DOUBLE_EQ(Control<QDoubleSpinBox>(window, u"数值框_横向比例")->value(), 99.5);
        EXPECT_DOUBLE_EQ(Control<QDoubleSpinBox>(window, u"数值框_纵向比例")->value(), 101.0);
        // A typing error put right computes from the scale the page was printed with, not again
        // from the one the wrong length gave.
        Control<QDoubleSpinBox>(window, u"数值框_实测宽度")->setValue(242.6);
        EXPECT_DOUBLE_EQ(Control<QDoubleSpinBox>(window, u"数值框_横向比例")->value(), 99.0);
    });
    // A page printed at 101.0 % on which the stock measures 242.6 mm of 245: 101.0 x 242.6 / 245.
    InCalibrationWindow(*program, [](QDialog& window) {
        Control<QDoubleSpinBox>(window, u"数值框_横向比例")->setValue(101.0);
        Control<QDoubleSpinBox>(window, u"数值框_实测宽度")->setValue(242.6);
        EXPECT_DOUBLE_EQ(Control<QDoubleSpinBox>(window, u"数值框_横向比例")->value(), 100.0);
    });
}

namespace {
// Runs statements straight on the file, as another program or a hand edit would.
void RunOnFile(const QString& path, const QString& statements) {
    DatabaseConnection connection;
    ASSERT_TRUE(connection.OpenDatabase(path, QString()));
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(connection.Handle(), statements.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
}

struct UnreadableCase {
    const char* What;
    const char16_t* Statements;
    const char16_t* Problem;  // what the question gives as the reason
};

const UnreadableCase UnreadableCases[] = {
    {"a hand-edited offset past the integers",
     u"pragma ignore_check_constraints = 1; create table if not exists 打印校准 (打印机 text primary key, 横向偏移 "
     u"integer, 纵向偏移 integer, 横向比例 integer, 纵向比例 integer); insert or replace into 打印校准 values "
     u"('办公室激光', 4294967396, 0, 1000, 1000)",
     u"保存的值不是"},
    {"a scale out of range",
     u"create table 打印校准 (打印机 text primary key, 横向偏移, 纵向偏移, 横向比例, 纵向比例); insert into 打印校准 "
     u"values ('办公室激光', 0, 0, 940, 1000)",
     u"保存的值不是"},
    {"a value that is no number",
     u"create table 打印校准 (打印机 text primary key, 横向偏移, 纵向偏移, 横向比例, 纵向比例); insert into 打印校准 "
     u"values ('办公室激光', 'abc', 0, 1000, 1000)",
     u"保存的值不是"},
    {"a table of another shape",
     u"create table 打印校准 (打印机 text, 偏移 integer); insert into 打印校准 values ('办公室激光', 5)",
     u"打印校准表的结构与本程序的不同"},
};
}  // namespace

// A correction that cannot be read stops the print with a question naming the printer and the
// reason: 取消 prints nothing, 不校准继续打印 prints uncorrected. Never silently uncorrected.
TEST(PrinterCalibration, AnUnreadableCorrectionStopsThePrintWithAQuestion) {
    for (const UnreadableCase& c : UnreadableCases) {
        SCOPED_TRACE(c.What);
        RunDirectory run;
        RunOnFile(run.DatabasePath(), QString::fromUtf16(c.Statements));
        auto program = ProgramWithPrinters(run);
        ImportSeal(*program);

        program->Messages.Answers = {false};  // 取消
        program->Click(u"按钮_打印证书");
        ASSERT_EQ(program->Messages.Shown.size(), 1);
        const QString question = program->Messages.Shown[0];
        EXPECT_TRUE(question.startsWith(QStringLiteral("打印机“办公室激光”的打印校正读不出：")))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QString::fromUtf16(c.Problem))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("不校准继续打印"))) << question.toStdString();
        EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("DrawImage")).empty()) << "取消 prints nothing";
        EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("DrawText")).empty());

        program->Messages.Shown.clear();
        program->Messages.Answers = {true};  // 不校准继续打印
        program->Click(u"按钮_打印证书");
        EXPECT_EQ(program->Messages.Shown.size(), 1);
        EXPECT_EQ(PrintedSeal(program->Printer), PlainSeal);
    }
}

// What another program holding the database does (run only as a child, told by the environment):
// takes the file's write lock, says so, and keeps it until it is killed.
TEST(CalibrationHeldChild, HoldsTheFile) {
    const QString path = qEnvironmentVariable("TESSALY_HOLD_CALIBRATION");
    if (path.isEmpty()) GTEST_SKIP() << "run by the held-calibration test as the other program";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (;;) QThread::msleep(100);
}

// A correction in a file another program holds is not printed without: once the wait is given
// up (here after 1.5 s, as the wait window's 取消 would), the print stops with the question,
// saying the file is held, and 取消 prints nothing.
TEST(PrinterCalibration, ACorrectionHeldByAnotherProgramStopsThePrintWithAQuestion) {
    RunDirectory run;
    ASSERT_EQ(PrinterCalibrationStore(run.DatabasePath()).Save(QStringLiteral("办公室激光"), {50, 0, 1000, 1000}),
              PrinterCalibrationStore::SaveResult::Saved);
    auto program = ProgramWithPrinters(run);
    ImportSeal(*program);
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSALY_HOLD_CALIBRATION"), run.DatabasePath());
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CalibrationHeldChild.HoldsTheFile")});
    bool held = false;
    while (!held && other.waitForReadyRead(10000)) held = other.readAllStandardOutput().contains("held");
    ASSERT_TRUE(held);
    SetDatabaseWaitHandler([](int waited) { return waited < 1500; });

    program->Messages.Answers = {false};  // 取消
    program->Click(u"按钮_打印证书");
    SetDatabaseWaitHandler({});
    other.kill();
    other.waitForFinished(10000);

    ASSERT_EQ(program->Messages.Shown.size(), 1);
    EXPECT_TRUE(program->Messages.Shown[0].startsWith(
        QStringLiteral("打印机“办公室激光”的打印校正读不出：模板数据库文件正被其他程序占用")))
        << program->Messages.Shown[0].toStdString();
    EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("DrawImage")).empty()) << "取消 prints nothing";
    // Let go, the same print is corrected again.
    program->Messages.Shown.clear();
    program->Click(u"按钮_打印证书");
    EXPECT_TRUE(program->Messages.Shown.isEmpty());
    EXPECT_NE(PrintedSeal(program->Printer), PlainSeal);
}

// A damaged or emptied database file stops the print the same way, naming the file as such.
TEST(PrinterCalibration, AnEmptyDatabaseFileStopsThePrintNamingIt) {
    RunDirectory run;
    QFile file(run.DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    auto program = ProgramWithPrinters(run);
    program->Messages.Answers = {false};
    program->Click(u"按钮_打印证书");
    ASSERT_FALSE(program->Messages.Shown.isEmpty());
    EXPECT_TRUE(program->Messages.Shown.last().contains(QStringLiteral("已损坏或为空")))
        << program->Messages.Shown.last().toStdString();
    EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("DrawText")).empty());
}

// The window says when it shows defaults in place of values it could not read, and 确定 keeps
// exactly what it shows.
TEST(PrinterCalibration, TheWindowSaysItShowsDefaultsAndSavesWhatItShows) {
    RunDirectory run;
    RunOnFile(run.DatabasePath(), QString::fromUtf16(UnreadableCases[0].Statements));
    auto program = ProgramWithPrinters(run);
    InCalibrationWindow(*program, [&](QDialog& window) {
        EXPECT_EQ(Shown(window), NoCalibration);
        auto* problem = Control<QLabel>(window, u"标签_校正读不出");
        EXPECT_FALSE(problem->isHidden());
        EXPECT_TRUE(problem->text().contains(QStringLiteral("默认值"))) << problem->text().toStdString();
        EXPECT_TRUE(problem->text().contains(Laser));
        Pick(window, Inkjet);
        EXPECT_TRUE(problem->isHidden()) << "nothing stored for the other printer: nothing to say";
        Pick(window, Laser);
        Click(window, u"按钮_确定");
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_TRUE(program->Messages.Shown.isEmpty()) << program->Messages.Shown.join(QLatin1Char('\n')).toStdString();
    const StoredCalibration stored = PrinterCalibrationStore(run.DatabasePath()).Find(Laser);
    EXPECT_EQ(stored.Found, StoredCalibration::State::Saved);
    EXPECT_EQ(stored.Calibration, NoCalibration);
}

// What is typed stays as typed: a number the window cannot take is refused with a message
// naming the box and what it takes, never cut ("35" to 3.0) or put back (94.5 % to 100 %).
TEST(PrinterCalibration, ANumberTheWindowCannotTakeIsRefusedNeverChanged) {
    const struct {
        const char16_t* Box;
        const char* Typed;
        const char16_t* Shown;
        const char16_t* Message;  // empty: taken
        PrinterCalibration Saved;
    } cases[] = {
        {u"数值框_横向偏移",
         "35",
         u"35",
         u"横向偏移填的“35”不能用：可填 -30.0 至 30.0 mm，最多一位小数。请改正后再试。",
         {}},
        {u"数值框_横向比例",
         "94.5",
         u"94.5",
         u"横向比例填的“94.5”不能用：可填 95.0 至 105.0 %，最多一位小数。请改正后再试。",
         {}},
        {u"数值框_纵向偏移",
         "-1.25",
         u"-1.25",
         u"纵向偏移填的“-1.25”不能用：可填 -30.0 至 30.0 mm，最多一位小数。请改正后再试。",
         {}},
        {u"数值框_纵向偏移", "-12.5", u"-12.5", u"", {0, -125, 1000, 1000}},
        {u"数值框_纵向比例", "104.9", u"104.9", u"", {0, 0, 1000, 1049}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        RunDirectory run;
        auto program = ProgramWithPrinters(run);
        InCalibrationWindow(*program, [&](QDialog& window) {
            auto* box = Control<QDoubleSpinBox>(window, c.Box);
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.Typed));
            EXPECT_EQ(box->findChild<QLineEdit*>()->text().remove(box->suffix()), QString::fromUtf16(c.Shown));
            // Leaving the box keeps what was typed.
            Control<QPushButton>(window, u"按钮_恢复默认")->setFocus();
            EXPECT_EQ(box->findChild<QLineEdit*>()->text().remove(box->suffix()), QString::fromUtf16(c.Shown));
            Click(window, u"按钮_确定");
            EXPECT_EQ(window.isVisible(), QString::fromUtf16(c.Message).size() > 0);
        });
        const QString message = QString::fromUtf16(c.Message);
        EXPECT_EQ(program->Messages.Shown, message.isEmpty() ? QStringList() : QStringList{message});
        const StoredCalibration stored = PrinterCalibrationStore(run.DatabasePath()).Find(Laser);
        if (message.isEmpty()) {
            EXPECT_EQ(stored.Found, StoredCalibration::State::Saved);
            EXPECT_EQ(stored.Calibration, c.Saved);
        } else {
            EXPECT_EQ(stored.Found, StoredCalibration::State::NoneSaved) << "nothing saved";
        }
    }
}

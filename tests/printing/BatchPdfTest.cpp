// 批量打印… to PDF files: real files read back with poppler's tools.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "tests/printing/PrintingFixtures.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
// The figures FactsOf reads back from a PDF file with poppler's command-line tools; each field
// stays 0 or empty when a tool gives no matching output.
struct PdfFacts {
    int Pages = 0;
    // Read from pdfinfo's "Page size" line; for A4 landscape this is about 841.89 x 595.28, since
    // 297 / 25.4 * 72 = 841.89.
    QSizeF PageSize;  // points, of the first page
    // One per row of type "image" in pdfimages' list, so the same picture drawn on three pages
    // counts three.
    int ImagesDrawn = 0;
    // Rows naming the same object number and generation count once; soft masks and stencils are
    // not counted, since only "image" rows are read.
    int ImagesStored = 0;  // distinct image objects
};

// Runs pdfinfo for the page count and size, then pdfimages -list for the images, parsing each
// tool's text output with no check of its exit status.
PdfFacts FactsOf(const QString& path) {
    PdfFacts facts;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // The wait's result is not checked: a tool that is missing or slow leaves the output empty,
    // and the caller's expectations then fail on zero pages.
    info.waitForFinished(30000);
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    if (pages.hasMatch()) facts.Pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (size.hasMatch()) facts.PageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    images.waitForFinished(30000);
    QSet<QString> objects;
    const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'));
    // pdfimages -list begins with a header line and a dashed line, so rows start at index 2.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Columns 10 and 11 are the object number and generation; a shorter line, such as the
        // empty one after the last newline, is skipped.
        if (columns.size() < 12 || columns[2] != QStringLiteral("image")) continue;
        ++facts.ImagesDrawn;
        objects.insert(columns[10] + QLatin1Char(' ') + columns[11]);
    }
    facts.ImagesStored = static_cast<int>(objects.size());
    return facts;
}

// The positions of `names` in the text of a PDF, -1 for one not found.
std::vector<qsizetype> PositionsIn(const PdfContents& pdf, const QStringList& names) {
    std::vector<qsizetype> positions;
    for (const QString& name : names)
        positions.push_back(pdf.Text.indexOf(name.normalized(QString::NormalizationForm_KC)));
    return positions;
}

// Each test gets a fresh workbook of five records imported into a new program, with the name and
// project columns bound and a seal picture set.
class BatchPdf : public testing::Test {
protected:
    // Removed with all its files when the fixture is destroyed; the workbook and the PDF files
    // written beside it live here.
    QTemporaryDir dir{ScratchDirectory() + QStringLiteral("/batch-XXXXXX")};
    TestProgram program;

    // Five records; the third has the first one's name, the fourth a name no file can hold as
    // it stands, the fifth none.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::vector<QStringList> rows{{QStringLiteral("张三"), QStringLiteral("跳绳")},
                                            {QStringLiteral("李四"), QStringLiteral("跳远")},
                                            {QStringLiteral("张三"), QStringLiteral("跳高")},
                                            {QStringLiteral("王/五"), QStringLiteral("短跑")},
                                            {QString(), QStringLiteral("游泳")}};
        // The workbook's base name, 运动会获奖名单, is the one that names the combined PDF in the first
        // test.
        const QString path = dir.filePath(QStringLiteral("运动会获奖名单.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(path, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目")}, rows)));
        ImportThroughWindow(program.Window(), program.Dialogs, path);
        // Column 1 (the name) goes to the salutation and column 2 (the project) to the third body
        // field, so each certificate's text holds its record's name and project.
        ChooseColumn(program.Window(), SalutationNameField, 1);
        ChooseColumn(program.Window(), Body3Field, 2);
        // Messages from the import are dropped, so the tests see only those of the batch run.
        program.Messages.Shown.clear();
        program.Messages.Answers = {true};  // the check before printing finds record 5's empty name
        QFile seal(QStringLiteral(TESSALY_RUN_DIR) + QStringLiteral("/电子印章/示例印章.png"));
        ASSERT_TRUE(seal.open(QIODevice::ReadOnly));
        // Every certificate then draws this seal, which FactsOf counts as the PDF's images.
        program.Session_().SetSealPicture(seal.readAll());
    }

    static void Click(const QWidget& window, const char16_t* name) {
        // Buttons are found by object name under the window, so a name that changes fails here
        // with the name printed.
        auto* button = FindControl<QAbstractButton>(window, QString::fromUtf16(name));
        ASSERT_NE(button, nullptr) << QString::fromUtf16(name).toStdString();
        // On the box or the circle: a radio button's row may be wider than its caption.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Null when no line edit has this object name; the callers use the result without checking it.
    static QLineEdit* Box(const QWidget& window, const char16_t* name) {
        return FindControl<QLineEdit>(window, QString::fromUtf16(name));
    }
};
}  // namespace

// Records "4,1-2" print as 4, 1, 2: three pages in that order, with record 3's duplicate name and
// record 5 left out.
TEST_F(BatchPdf, OneFileHoldsEveryCertificateInTheOrderChosen) {
    // Kept to show that the batch run does not load its records into the main window's boxes.
    const QString nameBefore = program.Box(u"编辑框_抬头1")->text();
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_指定条号");
    Box(window, u"编辑框_条号")->setText(QStringLiteral("4,1-2"));
    Click(window, u"单选框_合并PDF");
    // The file is named after the workbook and the records, beside the workbook.
    EXPECT_EQ(Box(window, u"编辑框_PDF文件")->text(), dir.filePath(QStringLiteral("运动会获奖名单 4,1-2.pdf")));
    // The file is read right after the click, so the run is expected to have finished by the time
    // the click returns.
    Click(window, u"按钮_开始打印");

    const QString pdf = dir.filePath(QStringLiteral("运动会获奖名单 4,1-2.pdf"));
    const PdfFacts facts = FactsOf(pdf);
    // One page for each of records 4, 1 and 2.
    EXPECT_EQ(facts.Pages, 3);
    // For the stock: the page of a print job, A4 landscape, without the certificate picture.
    EXPECT_NEAR(facts.PageSize.width(), 841.89, 0.5);
    EXPECT_NEAR(facts.PageSize.height(), 595.28, 0.5);
    EXPECT_EQ(facts.ImagesDrawn, 3) << "the seal on every page";
    EXPECT_EQ(facts.ImagesStored, 1) << "and stored once";

    const PdfContents contents = InspectPdf(pdf);
    ASSERT_TRUE(contents.Read);
    const std::vector<qsizetype> at =
        PositionsIn(contents, {QStringLiteral("王/五同学："), QStringLiteral("张三同学："),
                               QStringLiteral("李四同学："), QStringLiteral("跳远")});
    for (qsizetype position : at) EXPECT_GE(position, 0) << contents.Text.toStdString();
    // Record 3 is not printed, so 张三 occurs only once and indexOf finds record 1's page.
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    // 游泳 belongs to record 5, which was not chosen.
    EXPECT_FALSE(contents.HasText(QStringLiteral("游泳")));
    // Each font once, however many pages use it.
    EXPECT_FALSE(contents.EmbeddedFonts.isEmpty());
    // A font embedded twice would leave the set smaller than the list.
    EXPECT_EQ(QSet<QString>(contents.EmbeddedFonts.begin(), contents.EmbeddedFonts.end()).size(),
              contents.EmbeddedFonts.size())
        << contents.EmbeddedFonts.join(QStringLiteral(", ")).toStdString();

    EXPECT_EQ(program.Messages.Shown.last(),
              QStringLiteral("批量导出完成：3 张证书（第 4,1-2 条）已保存在“%1”。").arg(pdf));
    // The main window's boxes and record are as they were.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), nameBefore);
    // The session's current record reads 0 after the batch run.
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 0);
}

// Each record gets its own file named from the 姓名 column, with duplicates numbered, characters a
// file name cannot hold replaced, and an empty name replaced by the record number.
TEST_F(BatchPdf, OneFilePerRecordNamedFromAColumn) {
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_每条PDF");
    const QString folder = dir.filePath(QStringLiteral("证书"));
    Box(window, u"编辑框_PDF文件夹")->setText(folder);
    auto* column = FindControl<QComboBox>(window, QStringLiteral("组合框_文件名列"));
    ASSERT_NE(column, nullptr);
    // The file-name column starts on 姓名 without being chosen.
    EXPECT_EQ(column->currentText(), QStringLiteral("姓名"));
    // After this click the files carry the certificate picture, which the checks on page size and
    // stored images below rely on.
    Click(window, u"选择框_含证书样图");
    Click(window, u"按钮_开始打印");

    // Record 3 repeats 张三 and gets "-2"; the "/" in 王/五 becomes "_"; record 5 has no name and is
    // named by its number.
    const QStringList expected{QStringLiteral("张三.pdf"), QStringLiteral("李四.pdf"), QStringLiteral("张三-2.pdf"),
                               QStringLiteral("王_五.pdf"), QStringLiteral("第5条.pdf")};
    // Both lists are sorted the same way before comparing, so the order entryList chooses does not
    // matter.
    QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
    written.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(written, sorted);
    const QStringList projects{QStringLiteral("跳绳"), QStringLiteral("跳远"), QStringLiteral("跳高"),
                               QStringLiteral("短跑"), QStringLiteral("游泳")};
    // expected[i] is record i + 1's file, so projects[i] is the text it must hold.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString file = QDir(folder).filePath(expected[i]);
        const PdfFacts facts = FactsOf(file);
        EXPECT_EQ(facts.Pages, 1) << expected[i].toStdString();
        // An e-certificate: the page is the certificate (245 x 170 mm), its picture beneath.
        EXPECT_NEAR(facts.PageSize.width(), 245 / 25.4 * 72, 0.5);
        EXPECT_NEAR(facts.PageSize.height(), 170 / 25.4 * 72, 0.5);
        EXPECT_EQ(facts.ImagesStored, 2) << "seal and certificate picture";
        const PdfContents contents = InspectPdf(file);
        EXPECT_TRUE(contents.HasText(projects[i])) << expected[i].toStdString() << contents.Text.toStdString();
    }
    // The certificate picture fills the page: no white corner.
    const QImage page = RasterisePdf(QDir(folder).filePath(expected[0]), 100);
    ASSERT_FALSE(page.isNull());
    page.save(ScratchDirectory() + QStringLiteral("/batch-e-certificate.png"));  // for a look by eye
    // Pixels a few pixels in from two opposite corners are tested, both of which must be covered
    // by the picture.
    EXPECT_NE(page.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_NE(page.pixel(page.width() - 3, page.height() - 3), qRgb(255, 255, 255));
}

// A record whose file cannot be written stops the run there; the files already written stay whole,
// and 按钮_继续 resumes from that record.
TEST_F(BatchPdf, AFailureStopsWithWholeFilesAndContinuesFromTheRecordThatFailed) {
    const QString folder = dir.filePath(QStringLiteral("证书"));
    // A folder in the way of record 2's file.
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("李四.pdf"))));
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_每条PDF");
    Box(window, u"编辑框_PDF文件夹")->setText(folder);
    Click(window, u"按钮_开始打印");

    // Record 1, written before the failure, is a complete one-page file.
    EXPECT_EQ(FactsOf(QDir(folder).filePath(QStringLiteral("张三.pdf"))).Pages, 1);
    // Record 3 comes after the failing record 2, so nothing of it is written.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("张三-2.pdf"))));
    const auto* resume = FindControl<QPushButton>(window, QStringLiteral("按钮_继续"));
    ASSERT_NE(resume, nullptr);
    EXPECT_FALSE(resume->isHidden());
    EXPECT_EQ(resume->text(), QStringLiteral("从第 2 条继续"));
    ASSERT_FALSE(program.Messages.Shown.isEmpty());
    const QString message = program.Messages.Shown.last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("导出第 2 条“李四”时出错：“%1”不是普通文件")
                                       .arg(QDir(folder).filePath(QStringLiteral("李四.pdf")))))
        << message.toStdString();
    // Records 2 to 5 remain: four certificates.
    EXPECT_TRUE(message.endsWith(QStringLiteral("还有 4 张没有导出。点“从第 2 条继续”可接着导出。")))
        << message.toStdString();

    // With the directory out of the way, continuing writes records 2 to 5.
    ASSERT_TRUE(QDir(QDir(folder).filePath(QStringLiteral("李四.pdf"))).removeRecursively());
    Click(window, u"按钮_继续");
    for (const QString& name : {QStringLiteral("李四.pdf"), QStringLiteral("张三-2.pdf"), QStringLiteral("王_五.pdf"),
                                QStringLiteral("第5条.pdf")})
        EXPECT_EQ(FactsOf(QDir(folder).filePath(name)).Pages, 1) << name.toStdString();
    // The resume button hides once the resumed run has finished.
    EXPECT_TRUE(resume->isHidden());
}

// A link where the combined file is to go is never written through: the run is refused before
// it starts, naming the link, and the link and what it points to stay as they were.
TEST_F(BatchPdf, ALinkInPlaceOfTheCombinedFileIsRefusedNamingIt) {
    QTemporaryDir outside(ScratchDirectory() + QStringLiteral("/outside-XXXXXX"));
    const QString theirs = outside.filePath(QStringLiteral("别人的.pdf"));
    ASSERT_TRUE(WriteFile(theirs, "someone else's file"));
    const QString pdf = dir.filePath(QStringLiteral("全部.pdf"));
    // The link sits where the combined file would be written, pointing at a file in another
    // folder.
    ASSERT_TRUE(QFile::link(theirs, pdf));
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_合并PDF");
    Box(window, u"编辑框_PDF文件")->setText(pdf);
    program.Messages.Answers = {true};  // print despite record 5
    Click(window, u"按钮_开始打印");

    ASSERT_FALSE(program.Messages.Shown.isEmpty());
    EXPECT_TRUE(program.Messages.Shown.last().startsWith(QStringLiteral("“%1”是一个链接（指向“%2”）").arg(pdf, theirs)))
        << program.Messages.Shown.last().toStdString();
    // The link itself is left in place and is not replaced by a file.
    EXPECT_TRUE(QFileInfo(pdf).isSymLink());
    QFile file(theirs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("someone else's file"));
}

// A link in the folder named like a record's file: the run is refused before anything is
// written, naming the link; the file it points to outside the folder is untouched.
TEST_F(BatchPdf, ALinkNamedLikeARecordsFileIsRefusedNamingIt) {
    const QString folder = dir.filePath(QStringLiteral("证书"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QTemporaryDir outside(ScratchDirectory() + QStringLiteral("/outside-XXXXXX"));
    const QString theirs = outside.filePath(QStringLiteral("重要.pdf"));
    ASSERT_TRUE(WriteFile(theirs, "an important file"));
    const QString link = QDir(folder).filePath(QStringLiteral("李四.pdf"));
    ASSERT_TRUE(QFile::link(theirs, link));
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_每条PDF");
    Box(window, u"编辑框_PDF文件夹")->setText(folder);
    program.Messages.Answers = {true, true};
    Click(window, u"按钮_开始打印");

    ASSERT_FALSE(program.Messages.Shown.isEmpty());
    EXPECT_TRUE(program.Messages.Shown.last().startsWith(QStringLiteral("“%1”是一个链接").arg(link)))
        << program.Messages.Shown.last().toStdString();
    // Hidden and system entries are listed too, so that any file the refused run wrote would show
    // up here; only the link is found.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("李四.pdf")});
    QFile file(theirs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an important file"));
}

// Names the file system of another computer cannot keep apart (one name in two compositions and
// in capitals, with an invisible character) still give a file each; device names and direction
// overrides do not reach the disk, and the message counts the files on the disk.
TEST_F(BatchPdf, NamesThatDifferOnlyInWhatAFileNameCannotKeepGetAFileEach) {
    const std::vector<QStringList> rows{{QStringLiteral("Jos\u00E9"), QStringLiteral("跳绳")},
                                        {QStringLiteral("Jose\u0301"), QStringLiteral("跳远")},
                                        {QStringLiteral("JOS\u00C9"), QStringLiteral("跳高")},
                                        {QStringLiteral("con.txt"), QStringLiteral("短跑")},
                                        {QStringLiteral("\u202Efdp.exe"), QStringLiteral("游泳")},
                                        {QStringLiteral("张\u200B三"), QStringLiteral("射箭")},
                                        {QStringLiteral("张三"), QStringLiteral("跳水")},
                                        // Halves of a rare character as Excel stores what LEFT()
                                        // cut: both become 王_, as does the third.
                                        {QStringLiteral("王_xD842_"), QStringLiteral("铅球")},
                                        {QStringLiteral("王_xDC01_"), QStringLiteral("铁饼")},
                                        {QStringLiteral("王_"), QStringLiteral("标枪")}};
    const QString book = dir.filePath(QStringLiteral("名字.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(book, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目")}, rows)));
    ImportThroughWindow(program.Window(), program.Dialogs, book);
    ChooseColumn(program.Window(), SalutationNameField, 1);
    ChooseColumn(program.Window(), Body3Field, 2);
    program.Messages.Shown.clear();
    const QString folder = dir.filePath(QStringLiteral("名字"));
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_每条PDF");
    Box(window, u"编辑框_PDF文件夹")->setText(folder);
    program.Messages.Answers = {true, true, true};
    Click(window, u"按钮_开始打印");

    // Hidden and system entries are included, so a name beginning with a dot still counts as
    // written.
    const QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    EXPECT_EQ(written.size(), 10) << written.join(QLatin1Char(' ')).toStdString();
    QSet<QString> folded;
    for (const QString& name : written) {
        // José, Jose followed by a combining accent, and JOSÉ all fold to the same key here, so
        // ten keys require names that differ in more than case and composition.
        folded.insert(name.normalized(QString::NormalizationForm_C).toCaseFolded());
        EXPECT_EQ(FactsOf(QDir(folder).filePath(name)).Pages, 1) << name.toStdString();
        EXPECT_FALSE(name.contains(QChar(0x202E)) || name.contains(QChar(0x200B))) << name.toStdString();
        // Device names such as con must not start a written file name, whatever extension follows
        // them.
        EXPECT_FALSE(name.startsWith(QStringLiteral("con."), Qt::CaseInsensitive)) << name.toStdString();
    }
    EXPECT_EQ(folded.size(), 10) << "told apart even where case and composition are folded";
    for (const QString& name : written) EXPECT_TRUE(name.isValidUtf16()) << name.toStdString();
    ASSERT_FALSE(program.Messages.Shown.isEmpty());
    EXPECT_TRUE(program.Messages.Shown.last().contains(QStringLiteral("10 张证书")))
        << program.Messages.Shown.last().toStdString();
    EXPECT_TRUE(program.Messages.Shown.last().contains(QStringLiteral("共 10 个文件")))
        << program.Messages.Shown.last().toStdString();
}

// Stopping after two certificates closes the combined file with those two pages; continuing writes
// records 3 to 5 to a new file instead of the one already written.
TEST_F(BatchPdf, AStoppedFileKeepsItsPagesAndTheRestGoToTheNextName) {
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_合并PDF");
    const QString pdf = dir.filePath(QStringLiteral("全部.pdf"));
    Box(window, u"编辑框_PDF文件")->setText(pdf);
    // The handler stops the run once two certificates are done; the signal's second argument is
    // not used.
    QObject::connect(&window, &BatchPrintWindow::CertificatePrinted, [&](int done, int) {
        if (done == 2) Click(window, u"按钮_停止");
    });
    Click(window, u"按钮_开始打印");
    EXPECT_EQ(FactsOf(pdf).Pages, 2);
    EXPECT_EQ(FindControl<QPushButton>(window, QStringLiteral("按钮_继续"))->text(), QStringLiteral("从第 3 条继续"));

    // Only the resumed run's messages are compared below.
    program.Messages.Shown.clear();
    Click(window, u"按钮_继续");
    // 全部.pdf already exists, so the rest goes to the next free name.
    const QString rest = dir.filePath(QStringLiteral("全部-2.pdf"));
    EXPECT_EQ(FactsOf(pdf).Pages, 2);
    EXPECT_EQ(FactsOf(rest).Pages, 3);
    // 跳高 is record 3's project, the first certificate of the rest.
    EXPECT_TRUE(InspectPdf(rest).HasText(QStringLiteral("跳高")));
    EXPECT_EQ(program.Messages.Shown,
              QStringList{QStringLiteral("批量导出完成：3 张证书（第 3-5 条）已保存在“%1”。").arg(rest)});
}

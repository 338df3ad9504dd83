// The program run from a script: whole runs of a design's records to PDF files or a print queue,
// with no window, their progress on standard error and their exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "app/CommandLine.h"
#include "designs/DesignFile.h"
#include "tests/support/Workbooks.h"

namespace {
// Turns a UTF-16 literal into a QString, so the Chinese texts can be written as u"..." throughout.
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Status stays -1 when the process times out or does not exit normally; Out and Error then stay
// empty.
struct Outcome {
    int Status = -1;
    QString Out;
    QString Error;
};

// Runs the built program as a child with the given arguments. It waits up to 300000 ms and
// collects the exit code, standard output and standard error as UTF-8.
Outcome RunTessaly(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display: a run must not need one.
    environment.remove(QStringLiteral("DISPLAY"));
    // Removing the Wayland and platform variables as well leaves Qt neither display variable nor a
    // forced platform plugin.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSALY_RUN_DIR "/tessaly"), arguments);
    Outcome outcome;
    // A timeout or crash returns Status -1, which no expectation in these tests accepts.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) return outcome;
    outcome.Status = process.exitCode();
    outcome.Out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.Error = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// The run's own lines on standard error, without what Qt may say there about its environment.
QStringList RunLines(const QString& error) {
    QStringList lines;
    // Kept are lines with the program's own prefix, lines containing 完成 (the progress and
    // final-count lines), and lines starting with 用 followed by the program name.
    for (const QString& line : error.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("tessaly:")) || line.contains(QStringLiteral("完成")) ||
            line.startsWith(QStringLiteral("用 tessaly")))
            lines << line.trimmed();
    return lines;
}

// Runs pdfinfo and reads the number after "Pages:". It gives -1 when the tool prints no such line,
// so a comparison with any real count fails.
int PageCount(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    // The first capture group is the page count; a missing match falls back to -1.
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The words of each page, blanks left out (the body is set in a grid of cells).
QStringList PageTexts(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    // pdftotext ends each page with a form feed, so a trailing empty piece is dropped. For
    // example, "a\fb\f" splits into "a", "b" and "", which leaves two pages.
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    // Qt's PDF writer maps some glyphs back to their compatibility characters (生 as the Kangxi
    // radical ⽣), which NFKC folds back.
    for (QString& page : pages)
        page = page.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s")));
    return pages;
}

// A design bound to a roster beside it: the salutation from 姓名, the first body piece from 奖项.
struct DesignWithRoster {
    // The temporary directory holds both the roster and the design; it and the files are removed
    // when the struct is destroyed.
    QTemporaryDir Dir;
    QString Path;
    QString Roster;
    // The roster has the headings 班级, 姓名 and 奖项 in row 1 and `rows` below them. The design points
    // to it with header row 1 and binds two fields by heading.
    explicit DesignWithRoster(const std::vector<QStringList>& rows) {
        Roster = Dir.filePath(QStringLiteral("名单.xlsx"));
        EXPECT_TRUE(WriteTestXlsx(Roster, SheetOf({T(u"班级"), T(u"姓名"), T(u"奖项")}, rows)));
        Design design;
        const CertificateModel defaults;
        // Every text field starts from the model's default, so a field that is not bound prints
        // its default words.
        for (int field = 0; field < CertificateModel::TextFieldCount; ++field)
            design.Texts[field] = defaults.Text(static_cast<CertificateModel::Field>(field));
        design.Texts[CertificateModel::Signature] = T(u"实验小学");
        design.RosterPath = Roster;
        design.HeaderRowText = QStringLiteral("1");
        design.BoundHeadings[SalutationNameField] = T(u"姓名");
        design.BoundHeadings[Body1Field] = T(u"奖项");
        Path = Dir.filePath(QStringLiteral("期末.tessaly"));
        QString failure;
        // EXPECT rather than ASSERT, because a constructor cannot return early. A failed write is
        // reported, and the runs that follow then fail.
        EXPECT_TRUE(WriteDesign(Path, design, failure)) << failure.toStdString();
    }
};

// 张三 appears in rows 1 and 3. This exercises name collisions in per-record files and shows which
// record lands on which page.
const std::vector<QStringList> ThreePupils = {
    {T(u"一班"), T(u"张三"), T(u"三好学生")},
    {T(u"二班"), T(u"李四"), T(u"优秀干部")},
    {T(u"一班"), T(u"张三"), T(u"进步之星")},
};
}  // namespace

TEST(CommandLine, APdfOfAllRecordsOrOfTheListedOnes) {
    DesignWithRoster design(ThreePupils);
    const QString all = design.Dir.filePath(QStringLiteral("全部.pdf"));
    Outcome outcome = RunTessaly({QStringLiteral("--pdf"), all, design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    EXPECT_EQ(PageCount(all), 3);
    QStringList pages = PageTexts(all);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(T(u"张三")) && pages[0].contains(T(u"三好学生")) &&
                pages[0].contains(T(u"实验小学")));
    EXPECT_TRUE(pages[1].contains(T(u"李四")) && pages[1].contains(T(u"优秀干部")));
    EXPECT_TRUE(pages[2].contains(T(u"进步之星")));
    // With fewer than 100 records there are no progress lines, only the final count.
    EXPECT_EQ(RunLines(outcome.Error), QStringList{T(u"完成：共 3 张证书")});
    // Standard output stays empty; everything the run says goes to standard error.
    EXPECT_TRUE(outcome.Out.isEmpty());

    const QString listed = design.Dir.filePath(QStringLiteral("部分.pdf"));
    // --records follows the listed order: "3,1" puts record 3 (进步之星) on page 1 and record 1 (三好学生)
    // on page 2.
    outcome =
        RunTessaly({QStringLiteral("--records"), QStringLiteral("3,1"), QStringLiteral("--pdf"), listed, design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    pages = PageTexts(listed);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(T(u"进步之星")));
    EXPECT_TRUE(pages[1].contains(T(u"三好学生")));
}

TEST(CommandLine, APdfPerRecordNamedFromAColumnAsTheBatchWindowNamesThem) {
    DesignWithRoster design(ThreePupils);
    const QString folder = design.Dir.filePath(QStringLiteral("证书"));
    const Outcome outcome =
        RunTessaly({QStringLiteral("--pdf-dir"), folder, QStringLiteral("--name-column"), T(u"姓名"), design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    // The second 张三, from record 3, gets the "-2" suffix, and the first keeps the bare name. The
    // list is sorted by name, which puts 张三-2.pdf before 张三.pdf.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{T(u"张三-2.pdf"), T(u"张三.pdf"), T(u"李四.pdf")}));
    EXPECT_TRUE(PageTexts(QDir(folder).filePath(T(u"张三-2.pdf"))).value(0).contains(T(u"进步之星")));
    EXPECT_EQ(PageCount(QDir(folder).filePath(T(u"李四.pdf"))), 1);
    // By number as well.
    const QString byClass = design.Dir.filePath(QStringLiteral("按班级"));
    ASSERT_EQ(
        RunTessaly({QStringLiteral("--pdf-dir=") + byClass, QStringLiteral("--name-column=1"), design.Path}).Status, 0);
    EXPECT_EQ(QDir(byClass).entryList(QDir::Files, QDir::Name),
              (QStringList{T(u"一班-2.pdf"), T(u"一班.pdf"), T(u"二班.pdf")}));
}

// Another roster of the same kind, its columns in another order and its headings in row 2, is
// bound by heading as an import binds it.
TEST(CommandLine, AnotherRosterIsBoundByHeading) {
    DesignWithRoster design(ThreePupils);
    const QString other = design.Dir.filePath(QStringLiteral("下学期.xlsx"));
    // The first SheetOf argument is row 1, a title. The headings follow in row 2, in the reverse
    // order of the design's own roster.
    TestSheet sheet = SheetOf({T(u"标题行")}, {{T(u"奖项"), T(u"姓名")}, {T(u"勤学奖"), T(u"王五")}});
    ASSERT_TRUE(WriteTestXlsx(other, sheet));
    const QString pdf = design.Dir.filePath(QStringLiteral("下学期.pdf"));
    const Outcome outcome = RunTessaly({QStringLiteral("--pdf"), pdf, QStringLiteral("--roster"), other,
                                        QStringLiteral("--header-row"), QStringLiteral("2"), design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    const QStringList pages = PageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(T(u"王五")) && pages[0].contains(T(u"勤学奖")));
}

TEST(CommandLine, ProgressALinePerHundredAndTheCountLast) {
    std::vector<QStringList> rows;
    for (int i = 1; i <= 230; ++i) rows.push_back({T(u"一班"), QStringLiteral("学生%1").arg(i), T(u"三好学生")});
    DesignWithRoster design(rows);
    const QString pdf = design.Dir.filePath(QStringLiteral("全校.pdf"));
    const Outcome outcome = RunTessaly({QStringLiteral("--pdf"), pdf, QStringLiteral("--background"), design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    // A progress line follows each full hundred, at 100 and 200. At 230 only the final count is
    // printed.
    EXPECT_EQ(RunLines(outcome.Error),
              (QStringList{T(u"已完成 100 / 230 张"), T(u"已完成 200 / 230 张"), T(u"完成：共 230 张证书")}));
    EXPECT_EQ(PageCount(pdf), 230);
}

TEST(CommandLine, BadUsagesAndFailuresAndTheirExitStatus) {
    DesignWithRoster design(ThreePupils);
    const QString out = design.Dir.filePath(QStringLiteral("x.pdf"));
    const QString damaged = design.Dir.filePath(QStringLiteral("坏.tessaly"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    const QString pdf = QStringLiteral("--pdf");
    // By these cases, exit status 2 is a usage error found before the run, and 1 is a failure
    // while the run reads its inputs or opens the printer. `told` is a piece the error text must
    // contain.
    const struct {
        const char* name;
        QStringList arguments;
        int status;
        const char16_t* told;
    } cases[] = {
        {"unknown option", {QStringLiteral("--colour"), design.Path}, 2, u"不认识的选项 --colour"},
        {"no design", {pdf, out}, 2, u"缺少方案文件"},
        {"value missing", {design.Path, pdf}, 2, u"选项 --pdf 缺少值"},
        {"two outputs", {pdf, out, QStringLiteral("--printer"), QStringLiteral("q"), design.Path}, 2, u"只能选一个"},
        {"dir without column", {QStringLiteral("--pdf-dir"), design.Dir.path(), design.Path}, 2, u"--name-column"},
        {"header row alone",
         {pdf, out, QStringLiteral("--header-row"), QStringLiteral("2"), design.Path},
         2,
         u"--roster"},
        {"option without run", {QStringLiteral("--records"), QStringLiteral("1"), design.Path}, 2, u"--records"},
        {"two designs", {pdf, out, design.Path, design.Path}, 2, u"只能给一个方案"},
        {"record out of range",
         {pdf, out, QStringLiteral("--records"), QStringLiteral("2-9"), design.Path},
         2,
         u"--records"},
        {"no such column",
         {QStringLiteral("--pdf-dir"), design.Dir.path(), QStringLiteral("--name-column"), QStringLiteral("学号"),
          design.Path},
         2,
         u"学号"},
        {"no such column, new folder",
         {QStringLiteral("--pdf-dir"), design.Dir.filePath(QStringLiteral("新文件夹")), QStringLiteral("--name-column"),
          QStringLiteral("学号"), design.Path},
         2,
         u"学号"},
        {"design missing", {pdf, out, design.Dir.filePath(QStringLiteral("无.tessaly"))}, 1, u"不存在"},
        {"design damaged", {pdf, out, damaged}, 1, u"已损坏"},
        {"roster missing",
         {pdf, out, QStringLiteral("--roster"), design.Dir.filePath(QStringLiteral("无.xlsx")), design.Path},
         1,
         u"找不到名单"},
        {"no such printer",
         {QStringLiteral("--printer"), QStringLiteral("NoSuchQueue"), design.Path},
         1,
         u"NoSuchQueue"},
    };
    // Every case that names an output uses the same `out` path, so each failure is also checked
    // for having written nothing there.
    for (const auto& c : cases) {
        const Outcome outcome = RunTessaly(c.arguments);
        EXPECT_EQ(outcome.Status, c.status) << c.name << ": " << outcome.Error.toStdString();
        EXPECT_TRUE(outcome.Error.contains(T(c.told))) << c.name << ": " << outcome.Error.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
    // A usage error leaves no folder behind.
    EXPECT_FALSE(QFileInfo::exists(design.Dir.filePath(QStringLiteral("新文件夹"))));
}

namespace {
// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens and every byte is written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files of `folder`, hidden ones too (our temporary files start with a dot).
QStringList FilesIn(const QString& folder) {
    // Hidden and System are included so dot-prefixed temporary files show up in the listing.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
}  // namespace

// The file named is replaced, whole; a link in its place is refused naming it, and the file it
// points to outside the folder stays as it was.
TEST(CommandLine, TheNamedFileIsReplacedWholeAndALinkIsNeverWrittenThrough) {
    DesignWithRoster design(ThreePupils);
    const QString pdf = design.Dir.filePath(QStringLiteral("全部.pdf"));
    ASSERT_TRUE(WriteBytes(pdf, "%PDF-1.4 last term's\n%%EOF\n"));
    Outcome outcome = RunTessaly({QStringLiteral("--pdf"), pdf, design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    EXPECT_EQ(PageCount(pdf), 3);

    QTemporaryDir outside;
    const QString theirs = outside.filePath(QStringLiteral("别人的.pdf"));
    ASSERT_TRUE(WriteBytes(theirs, "someone else's file"));
    const QString link = design.Dir.filePath(QStringLiteral("链接.pdf"));
    // QFile::link makes a symbolic link on this platform, with `link` pointing at the file outside
    // the folder.
    ASSERT_TRUE(QFile::link(theirs, link));
    outcome = RunTessaly({QStringLiteral("--pdf"), link, design.Path});
    // Status 1, and the message quotes the link's path between Chinese quotation marks.
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_TRUE(outcome.Error.contains(T(u"“") + link + T(u"”是一个链接"))) << outcome.Error.toStdString();
    // The link is still a link afterwards, and the file it points to keeps its contents.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(theirs), QByteArray("someone else's file"));

    // The same for one file per record: 李四's file is a link.
    const QString folder = design.Dir.filePath(QStringLiteral("证书"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Only 李四's file in the output folder is a link. The run must stop with status 1 and leave the
    // target untouched.
    ASSERT_TRUE(QFile::link(theirs, QDir(folder).filePath(T(u"李四.pdf"))));
    outcome =
        RunTessaly({QStringLiteral("--pdf-dir"), folder, QStringLiteral("--name-column"), T(u"姓名"), design.Path});
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_TRUE(outcome.Error.contains(T(u"是一个链接"))) << outcome.Error.toStdString();
    EXPECT_EQ(Bytes(theirs), QByteArray("someone else's file"));
    // No dot-prefixed temporary file may remain in the folder after the refused run.
    for (const QString& name : FilesIn(folder)) EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
}

// kill -9 of the program while it writes a combined PDF over last term's: the old file stands
// byte for byte and nothing under its name is cut short; the next run clears what the killed one
// left and writes the file whole.
TEST(CommandLine, AKilledRunLeavesTheOldFileAndTheNextRunClearsItsLeftover) {
    std::vector<QStringList> rows;
    // 3000 records keep the run writing long enough to be caught with its temporary file growing.
    for (int i = 1; i <= 3000; ++i) rows.push_back({T(u"一班"), QStringLiteral("学生%1").arg(i), T(u"三好学生")});
    DesignWithRoster design(rows);
    const QString pdf = design.Dir.filePath(QStringLiteral("全校.pdf"));
    const QByteArray old = "%PDF-1.4 last term's certificates\n%%EOF\n";
    ASSERT_TRUE(WriteBytes(pdf, old));

    QProcess run;
    // The child's standard error goes straight to the test's own standard error instead of being
    // buffered.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral(TESSALY_RUN_DIR "/tessaly"),
              {QStringLiteral("--pdf"), pdf, QStringLiteral("--background"), design.Path});
    ASSERT_TRUE(run.waitForStarted(10000));
    // Killed once its temporary file beside the old one holds pages.
    bool killed = false;
    // Polls every 5 ms for at most 12000 rounds, and stops early if the run ends on its own.
    for (int waited = 0; waited < 12000 && run.state() == QProcess::Running; ++waited) {
        const QStringList files = FilesIn(design.Dir.path());
        const auto part = std::find_if(files.cbegin(), files.cend(), [](const QString& name) {
            return name.startsWith(QStringLiteral(".tessaly-"));
        });
        // Kills the run only once a dot-prefixed ".tessaly-" file beside the target exceeds 300 *
        // 1024 = 307200 bytes, so pages are being written at that moment.
        if (part != files.cend() && QFileInfo(design.Dir.filePath(*part)).size() > 300 * 1024) {
            run.kill();  // SIGKILL
            killed = run.waitForFinished(10000);
            break;
        }
        QThread::msleep(5);
    }
    ASSERT_TRUE(killed) << "the run ended before it could be killed";
    // The old file must be unchanged byte for byte after the kill.
    EXPECT_EQ(Bytes(pdf), old);
    QStringList leftovers;
    for (const QString& name : FilesIn(design.Dir.path()))
        if (name.startsWith(QLatin1Char('.'))) leftovers << name;
    // Exactly one dot-prefixed file must be left: the killed run's temporary file.
    EXPECT_EQ(leftovers.size(), 1) << leftovers.join(QLatin1Char(' ')).toStdString();

    // A short run of records 1-3 must both remove that leftover and write the PDF whole.
    const Outcome again =
        RunTessaly({QStringLiteral("--pdf"), pdf, QStringLiteral("--records"), QStringLiteral("1-3"), design.Path});
    ASSERT_EQ(again.Status, 0) << again.Error.toStdString();
    EXPECT_EQ(PageCount(pdf), 3);
    for (const QString& name : FilesIn(design.Dir.path()))
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString() << " left by the killed run";
}

TEST(CommandLine, HelpAndVersion) {
    Outcome outcome = RunTessaly({QStringLiteral("--help")});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_TRUE(outcome.Out.contains(QStringLiteral("--pdf-dir")));
    outcome = RunTessaly({QStringLiteral("--version")});
    EXPECT_EQ(outcome.Status, 0);
    // --version prints VersionText() on standard output and exits with 0.
    EXPECT_EQ(outcome.Out.trimmed(), VersionText());
    EXPECT_TRUE(VersionText().startsWith(QStringLiteral("Tessaly 1.")));
}

TEST(CommandLine, ParsesTheFormsItTakes) {
    CommandLine command;
    QString error;
    // A lone design path with no output option means window mode.
    ASSERT_TRUE(ParseCommandLine({QStringLiteral("a.tessaly")}, command, error));
    EXPECT_EQ(command.Run, CommandLine::Mode::Window);
    EXPECT_EQ(command.Design, QStringLiteral("a.tessaly"));
    // No arguments at all also parse, with an empty Design.
    ASSERT_TRUE(ParseCommandLine({}, command, error));
    EXPECT_TRUE(command.Design.isEmpty());
    // Here "--printer=..." is the "=" form. "--" ends the options, so "--odd name.tessaly" after
    // it is taken as the design.
    ASSERT_TRUE(ParseCommandLine({QStringLiteral("--printer=办公室"), QStringLiteral("--records"),
                                  QStringLiteral("1-5,8"), QStringLiteral("--"), QStringLiteral("--odd name.tessaly")},
                                 command, error))
        << error.toStdString();
    EXPECT_EQ(command.Run, CommandLine::Mode::Printer);
    EXPECT_EQ(command.Output, QStringLiteral("办公室"));
    EXPECT_EQ(command.Records, QStringLiteral("1-5,8"));
    EXPECT_EQ(command.Design, QStringLiteral("--odd name.tessaly"));
    // --background together with --printer makes parsing fail.
    EXPECT_FALSE(ParseCommandLine(
        {QStringLiteral("--printer"), QStringLiteral("q"), QStringLiteral("--background"), QStringLiteral("a.tessaly")},
        command, error));
    // Texts past an edge are set smaller unless told not to, as in the batch window.
    ASSERT_TRUE(ParseCommandLine({QStringLiteral("--pdf"), QStringLiteral("o.pdf"), QStringLiteral("a.tessaly")},
                                 command, error));
    EXPECT_TRUE(command.ShrinkToFit);
    ASSERT_TRUE(ParseCommandLine(
        {QStringLiteral("--pdf"), QStringLiteral("o.pdf"), QStringLiteral("--no-shrink"), QStringLiteral("a.tessaly")},
        command, error));
    EXPECT_FALSE(command.ShrinkToFit);
    // --no-shrink takes no value; "--no-shrink=1" is refused.
    EXPECT_FALSE(ParseCommandLine({QStringLiteral("--no-shrink=1"), QStringLiteral("--pdf"), QStringLiteral("o.pdf"),
                                   QStringLiteral("a.tessaly")},
                                  command, error));
    // --no-shrink without an output option is refused as well.
    EXPECT_FALSE(ParseCommandLine({QStringLiteral("--no-shrink"), QStringLiteral("a.tessaly")}, command, error));
}

// A 20-character name is set smaller by a run as by the batch window, unless --no-shrink; a name
// that fits is the same either way. Read back from where pdftotext finds the words.
TEST(CommandLine, ANameTooLongIsSetSmallerUnlessToldNot) {
    // The second pupil's name is 20 characters long. The first name is short enough to fit either
    // way.
    DesignWithRoster design({{T(u"一班"), T(u"张三"), T(u"三好学生")},
                             {T(u"二班"), T(u"阿卜杜拉买买提艾力江吐尔逊古丽努尔热依汗"), T(u"三好学生")}});
    // The right edge (points) of the word a page's salutation ends with.
    auto salutationRight = [](const QString& pdf, int page) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), pdf, QStringLiteral("-")});
        text.waitForFinished(30000);
        const QString html = QString::fromUtf8(text.readAllStandardOutput());
        // Takes the xMax attribute of the -bbox word that ends with 同学：, the last word of the
        // salutation.
        const QRegularExpressionMatch word =
            QRegularExpression(QStringLiteral(R"re(xMax="([\d.]+)"[^>]*>[^<]*同学：</word>)re")).match(html);
        return word.hasMatch() ? word.captured(1).toDouble() : -1.0;
    };
    const QString shrunk = design.Dir.filePath(QStringLiteral("缩小.pdf"));
    const QString kept = design.Dir.filePath(QStringLiteral("不缩小.pdf"));
    ASSERT_EQ(RunTessaly({QStringLiteral("--pdf"), shrunk, design.Path}).Status, 0);
    ASSERT_EQ(RunTessaly({QStringLiteral("--pdf"), kept, QStringLiteral("--no-shrink"), design.Path}).Status, 0);
    EXPECT_GT(salutationRight(shrunk, 1), 0);
    // On page 1, the short name ends at the same place with and without --no-shrink, within 0.01
    // points.
    EXPECT_NEAR(salutationRight(shrunk, 1), salutationRight(kept, 1), 0.01);
    ASSERT_GT(salutationRight(kept, 2), 0);
    // On page 2, shrinking must pull the salutation's right edge in by more than 20 points.
    EXPECT_LT(salutationRight(shrunk, 2), salutationRight(kept, 2) - 20);
}

// One job to the print queue, whatever the number of certificates. Other programs may print to
// the same queue meanwhile, so the jobs are told apart by the user they were sent as.
TEST(CommandLine, PrintsOneJobToTheQueue) {
    // The queue comes from TESSALY_CUPS_QUEUE, with a fixed default name.
    const QString queue = qEnvironmentVariable("TESSALY_CUPS_QUEUE", QStringLiteral("TessalyPDF"));
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue});
    // The test is skipped when lpstat cannot report the queue.
    if (!lpstat.waitForFinished(10000) || lpstat.exitCode() != 0)
        GTEST_SKIP() << "no CUPS queue " << queue.toStdString() << " on this machine";
    // The process id makes the user name unique to this test process.
    const QString user = QStringLiteral("tessaly-cli-%1").arg(QCoreApplication::applicationPid());
    auto jobsOfUser = [&] {
        QProcess jobs;
        jobs.start(QStringLiteral("lpstat"),
                   {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue});
        jobs.waitForFinished(10000);
        // Counts how often the user name appears in the queue's job list; "-W all" lists completed
        // jobs too.
        return static_cast<int>(QString::fromUtf8(jobs.readAllStandardOutput()).count(user));
    };
    DesignWithRoster design(ThreePupils);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CUPS_USER makes the jobs be sent under the test's own user name.
    environment.insert(QStringLiteral("CUPS_USER"), user);
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(
        QStringLiteral(TESSALY_RUN_DIR "/tessaly"),
        {QStringLiteral("--printer"), queue, QStringLiteral("--records"), QStringLiteral("1-2"), design.Path});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(RunLines(QString::fromUtf8(process.readAllStandardError())), QStringList{T(u"完成：共 2 张证书")});
    // Two certificates must arrive as exactly one job.
    EXPECT_EQ(jobsOfUser(), 1);
}

// An output that is the run's own input - the design, or the roster, under whatever name - is
// refused before anything is written, and the input stays byte for byte.
TEST(CommandLine, AnOutputThatIsTheRunsOwnInputIsRefused) {
    DesignWithRoster design(ThreePupils);
    const QString designAsPdf = design.Dir.filePath(QStringLiteral("方案.pdf"));
    ASSERT_TRUE(QFile::copy(design.Path, designAsPdf));
    const QString folder = design.Dir.filePath(QStringLiteral("证书"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A design named like a pupil's file in the folder the files go to.
    const QString pupilsName = folder + QStringLiteral("/张三.pdf");
    // A copy of the design stands where record 1's 张三.pdf would be written, and it is then given
    // as the design itself.
    ASSERT_TRUE(QFile::copy(design.Path, pupilsName));
    // Another name of the same file: a hard link.
    const QString linked = design.Dir.filePath(QStringLiteral("另一个名字.pdf"));
    const QString rosterAsPdf = design.Dir.filePath(QStringLiteral("名单.pdf"));
    ASSERT_TRUE(QFile::copy(design.Roster, rosterAsPdf));
    // POSIX link() makes a hard link, another name for the same file, and returns 0 on success.
    ASSERT_TRUE(::link(QFile::encodeName(designAsPdf).constData(), QFile::encodeName(linked).constData()) == 0);
    const struct {
        const char* name;
        QStringList arguments;
        QString input;
    } cases[] = {
        {"the design named as the PDF", {QStringLiteral("--pdf"), designAsPdf, designAsPdf}, designAsPdf},
        {"the design under another name", {QStringLiteral("--pdf"), linked, designAsPdf}, designAsPdf},
        {"the roster as the PDF",
         {QStringLiteral("--pdf"), rosterAsPdf, QStringLiteral("--roster"), rosterAsPdf, design.Path},
         rosterAsPdf},
        {"the design among a folder's files",
         {QStringLiteral("--pdf-dir"), folder, QStringLiteral("--name-column"), T(u"姓名"), QStringLiteral("--roster"),
          design.Roster, pupilsName},
         pupilsName},
    };
    for (const auto& c : cases) {
        const QByteArray before = Bytes(c.input);
        const Outcome outcome = RunTessaly(c.arguments);
        // Status 2: each case is refused as a usage error before anything is written.
        EXPECT_EQ(outcome.Status, 2) << c.name << ": " << outcome.Error.toStdString();
        EXPECT_TRUE(outcome.Error.contains(T(u"写出去会把它替换掉"))) << c.name << ": " << outcome.Error.toStdString();
        EXPECT_EQ(Bytes(c.input), before) << c.name;
    }
    // The folder still holds only the design copy, with no certificate written beside it.
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("张三.pdf")});
}

// Blank rows and a footer note in a column no field takes are no pupils: the command line skips
// them as the batch window does, says so, and prints them only when told to.
TEST(CommandLine, RowsWhoseBoundCellsAreAllEmptyAreSkippedUnlessKept) {
    std::vector<QStringList> rows = ThreePupils;
    // 200 fully blank rows follow the three pupils, then a footer that fills only 班级, which no
    // field is bound to.
    for (int blank = 0; blank < 200; ++blank) rows.push_back({QString(), QString(), QString()});
    rows.push_back({T(u"制表：王老师"), QString(), QString()});
    DesignWithRoster design(rows);
    const QString skipped = design.Dir.filePath(QStringLiteral("跳过.pdf"));
    Outcome outcome = RunTessaly({QStringLiteral("--pdf"), skipped, design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    EXPECT_EQ(PageCount(skipped), 3);
    // Records 4 to 204 are skipped: 200 blank rows plus the footer, 201 in all.
    EXPECT_TRUE(outcome.Error.contains(T(u"跳过 201 条绑定的单元格全为空的行：第 4-204 条")))
        << outcome.Error.toStdString();

    const QString kept = design.Dir.filePath(QStringLiteral("全部.pdf"));
    outcome = RunTessaly({QStringLiteral("--pdf"), kept, QStringLiteral("--keep-empty"), design.Path});
    ASSERT_EQ(outcome.Status, 0) << outcome.Error.toStdString();
    // With --keep-empty, every row prints: 3 + 200 + 1 = 204 pages.
    EXPECT_EQ(PageCount(kept), 204);

    // Only empty rows chosen: nothing to print, said, nothing written.
    const QString none = design.Dir.filePath(QStringLiteral("无.pdf"));
    // Records 10-12 are all blank rows, so nothing is left to output.
    outcome =
        RunTessaly({QStringLiteral("--pdf"), none, QStringLiteral("--records"), QStringLiteral("10-12"), design.Path});
    // Status 1 with a message, and no file is created.
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_TRUE(outcome.Error.contains(T(u"没有要输出的证书"))) << outcome.Error.toStdString();
    EXPECT_FALSE(QFile::exists(none));
}

// A clerk's morning driven through the session alone: no window and no widget in this process
// (the binary links the session and below only). A roster written by openpyxl, three bindings,
// steps and 转到, a template, a design saved and opened in a second session, the certificate on
// screen and every record printed to a recording printer, and the whole roster as one PDF read
// back with pdftotext.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "printing/BatchRun.h"
#include "session/Session.h"
#include "tests/support-session/SessionFakes.h"

namespace {
constexpr int Pupils = 30;

QString Name(int record) {
    static const char16_t* const Family[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨"};
    static const char16_t* const Given[] = {u"磊", u"芳", u"伟", u"静", u"强"};
    return QString::fromUtf16(Family[(record - 1) % 6]) + QString::fromUtf16(Given[(record - 1) / 6]) +
           QString::number(record);
}
QString Event(int record) {
    return record % 2 ? QStringLiteral("男子跳绳") : QStringLiteral("女子八百米");
}
QString Place(int record) {
    return QStringLiteral("第%1名").arg(record % 3 + 1);
}

// The roster as an office program writes it: openpyxl, with a header row and typed cells.
bool WriteRoster(const QString& path) {
    QString rows;
    for (int record = 1; record <= Pupils; ++record)
        rows += QStringLiteral("ws.append([%1, '%2', '%3', '%4'])\n")
                    .arg(QStringLiteral("'%1'").arg(Name(record)), QStringLiteral("初一(%1)班").arg(record % 4 + 1),
                         Event(record), Place(record));
    const QString script = QStringLiteral(
                               "import openpyxl, sys\n"
                               "wb = openpyxl.Workbook()\n"
                               "ws = wb.active\n"
                               "ws.append(['姓名', '班级', '项目', '名次'])\n") +
                           rows + QStringLiteral("wb.save(sys.argv[1])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// The text of a PDF page as pdftotext extracts it, blanks taken out.
QString PdfPageText(const QString& pdf, int page) {
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                QString::number(page), pdf, QStringLiteral("-")});
    if (!extract.waitForFinished(60000)) return {};
    QString text = QString::fromUtf8(extract.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

struct Clerk {
    explicit Clerk(const QString& database) {
        services.Messages = &Messages;
        services.Printer = &Printer;
        services.Today = &Clock;
        services.RunDirectory = QStringLiteral(TESSALY_RUN_DIR);
        services.TemplateDatabase = database;
        Work = std::make_unique<Session>(services);
        Work->StartUp({});
    }
    ScriptedMessageBoxes Messages;
    RecordingPrinter Printer;
    FixedClock Clock{QDate(2026, 12, 14)};
    SessionServices services;
    std::unique_ptr<Session> Work;
};
}  // namespace

TEST(ClerksMorning, TheSessionAloneImportsBindsStepsSavesAndPrints) {
    // Nothing of the windows is in this process.
    ASSERT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("mb.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_RUN_DIR "/data/mb.mdb"), database));
    const QString roster = dir.filePath(QStringLiteral("初一名单.xlsx"));
    ASSERT_TRUE(WriteRoster(roster)) << "openpyxl could not write the roster";

    Clerk clerk(database);
    Session& work = *clerk.Work;
    EXPECT_EQ(work.Document().Settings.DateText, QStringLiteral("2026年12月14日"));

    // Import and bind three fields.
    work.ChooseExternalData();
    work.ImportRoster(roster, QStringLiteral("1"));
    EXPECT_EQ(clerk.Messages.Shown, QStringList{QStringLiteral("EXCEL导入完成")});
    EXPECT_EQ(work.Records().Count(), Pupils);
    work.Bind(SalutationNameField, 1);
    work.Bind(Body3Field, 3);
    work.Bind(Body4Field, 4);
    EXPECT_TRUE(work.Records().Stepping());
    EXPECT_EQ(work.Document().Settings.SalutationName, Name(1));
    EXPECT_EQ(work.Document().Settings.BodyPieces[2], Event(1));

    // Step and go to record 17: every bound field and the status follow.
    work.NextRecord();
    work.NextRecord();
    EXPECT_EQ(work.Records().StatusText(), QStringLiteral("第 2 / 30 条：%1").arg(Name(2)));
    work.GoToRecord(17);
    EXPECT_EQ(work.Document().Settings.SalutationName, Name(17));
    EXPECT_EQ(work.Document().Settings.BodyPieces[3], Place(17));
    EXPECT_EQ(work.Records().StatusText(), QStringLiteral("第 17 / 30 条：%1").arg(Name(17)));
    EXPECT_EQ(work.Records().RosterText(), QStringLiteral("名单：初一名单.xlsx"));

    // A template's wording, one undo step; bound pieces keep the record's texts at the next step.
    TemplateTexts wording = work.CurrentTemplateTexts();
    wording[0] = QStringLiteral("同学：");
    wording[1] = QStringLiteral("实验中学");
    wording[2] = QStringLiteral("在2026年秋季运动会");
    work.ApplyTemplate(wording);
    EXPECT_EQ(work.Document().Settings.SignatureText, QStringLiteral("实验中学"));
    EXPECT_EQ(work.Certificate().UndoText(), QStringLiteral("应用模板"));

    // Saved, and opened in a second session: bound by heading, record 1 shown, wording kept.
    const QString design = dir.filePath(QStringLiteral("运动会.tessaly"));
    ASSERT_TRUE(work.SaveDesignAs(design));
    EXPECT_FALSE(work.HasUnsavedDesignChanges());
    Clerk next(database);
    ASSERT_TRUE(next.Work->OpenDesign(design));
    EXPECT_TRUE(next.Messages.Shown.isEmpty()) << next.Messages.Shown.join(u'|').toStdString();
    Session& reopened = *next.Work;
    EXPECT_EQ(reopened.Records().Count(), Pupils);
    EXPECT_EQ(reopened.Document().Settings.SalutationName, Name(1));
    EXPECT_EQ(reopened.Document().Settings.BodyPieces[3], Place(1));
    EXPECT_EQ(reopened.Document().Settings.SignatureText, QStringLiteral("实验中学"));
    EXPECT_EQ(reopened.Document().Settings.BodyPieces[0], QStringLiteral("在2026年秋季运动会"));
    EXPECT_FALSE(reopened.HasUnsavedDesignChanges());
    EXPECT_EQ(reopened.WindowTitle().left(4), QStringLiteral("运动会 "));

    // The certificate on screen, then every record, to the recording printer.
    reopened.GoToRecord(5);
    ASSERT_TRUE(reopened.PrintCurrentCertificate());
    std::vector<QStringList> pages = next.Printer.PageTexts();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].value(0), Name(5) + QStringLiteral("同学："));
    next.Printer.Calls.clear();
    reopened.PrintAllRecords();
    pages = next.Printer.PageTexts();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(Pupils));
    for (int record = 1; record <= Pupils; ++record)
        EXPECT_EQ(pages[record - 1].value(0), Name(record) + QStringLiteral("同学：")) << "record " << record;
    // The boxes show the last record, and so does the status; stepping goes on from record 5.
    EXPECT_EQ(reopened.Records().StatusText(), QStringLiteral("第 30 / 30 条：%1").arg(Name(30)));
    reopened.NextRecord();
    EXPECT_EQ(reopened.Document().Settings.SalutationName, Name(6));

    // The whole roster as one PDF file, read back.
    BatchOrder order;
    for (int record = 1; record <= Pupils; ++record) order.Records.push_back(record);
    order.Destination = BatchDestination::CombinedPdf;
    order.JobName = QStringLiteral("运动会");
    order.PdfFile = dir.filePath(QStringLiteral("运动会.pdf"));
    const std::unique_ptr<BatchRun> run = reopened.MakeBatchRun(order, reopened.BatchPagesOfWork(true));
    ASSERT_EQ(run->Open(nullptr), BatchRun::Opening::Opened);
    while (!run->Done()) ASSERT_TRUE(run->PrintNext()) << run->Failure().toStdString();
    ASSERT_TRUE(run->Close()) << run->Failure().toStdString();
    for (int record : {1, 17, 30}) {
        const QString text = PdfPageText(order.PdfFile, record);
        EXPECT_TRUE(text.startsWith(Name(record) + QStringLiteral("同学："))) << text.toStdString();
        EXPECT_TRUE(text.contains(Event(record) + Place(record))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("实验中学"))) << text.toStdString();
    }
}

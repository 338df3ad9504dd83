// Writing a file whole or not at all: real files, a full file system of the test's own, links in
// the target's place, and real second processes killed in the middle of their writing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "certificate/CertificateDocument.h"
#include "files/SafeFile.h"
#include "printing/BatchRun.h"
#include "printing/OutputNames.h"

namespace {
QString Scratch() {
    QString folder = qEnvironmentVariable("TESSALY_TEST_TMP");
    if (folder.isEmpty()) folder = QDir::tempPath() + QStringLiteral("/tessaly-tests");
    QDir().mkpath(folder);
    return folder;
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Our temporary files and spool files left in `folder`.
QStringList Leftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".tessaly-*"), QStringLiteral("tessaly-job-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

CertificateDocument PupilCertificate() {
    CertificateDocument document;
    document.Settings.SalutationName = QStringLiteral("王一");
    return document;
}

enum class TargetBefore { None, File, LinkOutside, DanglingLink, Folder };

struct WriteCase {
    const char* Name;
    TargetBefore Before;
    SafeFile::Existing Existing;
    bool Written;
    const char16_t* FailureStart;  // of Failure(), when not written
};

class WritingFiles : public testing::TestWithParam<WriteCase> {};

// Each state of the target: the new bytes stand under its name only when that was allowed, a
// link and what it points to are never changed, and no temporary file is left either way.
TEST_P(WritingFiles, TheTargetHoldsTheOldFileOrTheWholeNewOne) {
    const WriteCase& c = GetParam();
    QTemporaryDir dir(Scratch() + QStringLiteral("/writing-XXXXXX"));
    QTemporaryDir outside(Scratch() + QStringLiteral("/outside-XXXXXX"));
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const QString target = dir.filePath(QStringLiteral("王一.pdf"));
    const QString pointedTo = outside.filePath(QStringLiteral("别人的文件.pdf"));
    ASSERT_TRUE(Write(pointedTo, "someone else's"));
    switch (c.Before) {
        case TargetBefore::None:
            break;
        case TargetBefore::File:
            ASSERT_TRUE(Write(target, "old"));
            break;
        case TargetBefore::LinkOutside:
            ASSERT_TRUE(QFile::link(pointedTo, target));
            break;
        case TargetBefore::DanglingLink:
            ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("无.pdf")), target));
            break;
        case TargetBefore::Folder:
            ASSERT_TRUE(QDir().mkdir(target));
            break;
    }

    SafeFile file(target);
    const bool written = file.Open(c.Existing) && file.Device()->write("new certificate") == 15 && file.Commit();

    EXPECT_EQ(written, c.Written) << file.Failure().toStdString();
    if (!c.Written) {
        EXPECT_TRUE(file.Failure().startsWith(QString::fromUtf16(c.FailureStart))) << file.Failure().toStdString();
    }
    const bool link = c.Before == TargetBefore::LinkOutside || c.Before == TargetBefore::DanglingLink;
    if (link) {
        EXPECT_TRUE(file.Failure().contains(target)) << "the message names the link: " << file.Failure().toStdString();
        EXPECT_TRUE(QFileInfo(target).isSymLink());
    }
    EXPECT_EQ(Read(pointedTo), QByteArray("someone else's"));
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("无.pdf"))));
    if (c.Written) {
        EXPECT_EQ(Read(target), QByteArray("new certificate"));
    } else if (c.Before == TargetBefore::File) {
        EXPECT_EQ(Read(target), QByteArray("old"));
    }
    EXPECT_EQ(Leftovers(dir.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    States, WritingFiles,
    testing::Values(WriteCase{"NewFile", TargetBefore::None, SafeFile::Existing::Refuse, true, u""},
                    WriteCase{"FileNotToBeReplaced", TargetBefore::File, SafeFile::Existing::Refuse, false, u"文件“"},
                    WriteCase{"FileReplacedAsAgreed", TargetBefore::File, SafeFile::Existing::Replace, true, u""},
                    WriteCase{"LinkOutside", TargetBefore::LinkOutside, SafeFile::Existing::Replace, false, u"“"},
                    WriteCase{"DanglingLink", TargetBefore::DanglingLink, SafeFile::Existing::Replace, false, u"“"},
                    WriteCase{"Folder", TargetBefore::Folder, SafeFile::Existing::Replace, false, u"“"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

// A file that appears while another is written (a second copy of the program making the same
// file) is kept when replacing was not agreed.
TEST(WritingFile, AFileThatAppearedMeanwhileIsNotReplacedWithoutAgreement) {
    QTemporaryDir dir(Scratch() + QStringLiteral("/writing-XXXXXX"));
    const QString target = dir.filePath(QStringLiteral("mb.mdb"));
    SafeFile file(target);
    ASSERT_TRUE(file.Open(SafeFile::Existing::Refuse));
    file.Device()->write("mine");
    ASSERT_TRUE(Write(target, "the other copy's"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Read(target), QByteArray("the other copy's"));
    EXPECT_EQ(Leftovers(dir.path()), QStringList());
}

// A small file system of the test's own, for a disk that fills up; skipped where mounting is
// not allowed (not root, or a container without the right).
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        if (!dir_.isValid()) return;
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tessaly-test", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            problem_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const QString& Problem() const { return problem_; }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    QString Path() const { return dir_.path(); }
    // Fills what is left but `spare` bytes.
    void Fill(qint64 spare) {
        QFile filler(FilePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        filler.resize(std::max<qint64>(0, filler.size() - spare));
    }

private:
    QTemporaryDir dir_{Scratch() + QStringLiteral("/small-disk-XXXXXX")};
    bool mounted_ = false;
    QString problem_;
};

// Replacing a combined PDF (the user said yes) on a disk that fills up: the old file stays,
// byte for byte, the run says the file could not be finished, and nothing of ours is left.
TEST(WritingFile, AnOldPdfStaysWhenTheDiskFillsUpWhileItIsReplaced) {
    SmallDisk disk("512k");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Problem().toStdString();
    const QString pdf = disk.FilePath(QStringLiteral("全部.pdf"));
    QByteArray old = "%PDF-1.4 the certificates printed last week\n%%EOF\n";
    ASSERT_TRUE(Write(pdf, old));
    disk.Fill(0);

    BatchOrder order;
    order.Records = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    order.Destination = BatchDestination::CombinedPdf;
    order.PdfFile = pdf;
    order.ReplaceExisting = true;
    order.JobName = QStringLiteral("运动会");
    BatchRun run(
        order, [](int) { return PlanOf(PupilCertificate()); }, nullptr);
    ASSERT_EQ(run.Open(nullptr), BatchRun::Opening::Opened) << run.Failure().toStdString();
    while (!run.Done() && run.PrintNext()) {
    }
    EXPECT_FALSE(run.Close());
    EXPECT_EQ(run.FailedStep(), BatchRun::Step::Finishing);
    EXPECT_TRUE(run.Failure().contains(QStringLiteral("原有的文件没有改动"))) << run.Failure().toStdString();
    EXPECT_EQ(run.Next(), 0);
    EXPECT_EQ(Read(pdf), old);
    EXPECT_EQ(Leftovers(disk.Path()), QStringList());
}

// The same for a plain write of bytes and for the per-user database copy's kind of write: a
// write refused by the full disk leaves the old file.
TEST(WritingFile, AWriteThatDoesNotFitLeavesTheOldFile) {
    SmallDisk disk("256k");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Problem().toStdString();
    const QString target = disk.FilePath(QStringLiteral("设计.tessaly"));
    ASSERT_TRUE(Write(target, "old design"));
    QString failure;
    EXPECT_FALSE(WriteFileSafely(target, QByteArray(1024 * 1024, 'n'), SafeFile::Existing::Replace, failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(Read(target), QByteArray("old design"));
    EXPECT_EQ(Leftovers(disk.Path()), QStringList());
}

// What a child process does (run only as a child, told by the environment): writes files
// until it is killed.
TEST(WritingFilesChild, WritesUntilKilled) {
    const QString folder = qEnvironmentVariable("TESSALY_WRITE_UNTIL_KILLED");
    const QString kind = qEnvironmentVariable("TESSALY_WRITE_KIND");
    if (folder.isEmpty()) GTEST_SKIP() << "run by the kill tests as their second process";
    if (kind == QStringLiteral("spool")) {
        SpoolFile spool(folder);
        ASSERT_TRUE(spool.IsOpen());
        QFile file(spool.Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 'p'));
        file.flush();
        for (;;) QThread::msleep(100);
    }
    BatchOrder order;
    for (int record = 1; record <= 100000; ++record) order.Records.push_back(record);
    order.JobName = QStringLiteral("运动会");
    order.ReplaceExisting = true;
    if (kind == QStringLiteral("combined")) {
        order.Destination = BatchDestination::CombinedPdf;
        order.PdfFile = folder + QStringLiteral("/全部.pdf");
    } else {
        order.Destination = BatchDestination::PdfPerRecord;
        for (int record : order.Records) order.PdfFiles << folder + QStringLiteral("/学生%1.pdf").arg(record);
    }
    BatchRun run(
        order, [](int) { return PlanOf(PupilCertificate()); }, nullptr);
    ASSERT_EQ(run.Open(nullptr), BatchRun::Opening::Opened);
    while (run.PrintNext()) {
    }
}

class KilledWriter {
public:
    KilledWriter(const QString& folder, const QString& kind) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TESSALY_WRITE_UNTIL_KILLED"), folder);
        environment.insert(QStringLiteral("TESSALY_WRITE_KIND"), kind);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=WritingFilesChild.WritesUntilKilled")});
    }
    bool Started() { return process_.waitForStarted(10000); }
    // Waits until `ready` holds (at most 60 s), then kills the process with SIGKILL.
    template <typename Ready>
    bool KillWhen(Ready ready) {
        for (int waited = 0; waited < 6000 && process_.state() == QProcess::Running; ++waited) {
            if (ready()) {
                process_.kill();  // SIGKILL
                return process_.waitForFinished(10000);
            }
            QThread::msleep(10);
        }
        process_.kill();
        process_.waitForFinished(10000);
        return false;
    }
    qint64 Pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// kill -9 in the middle of one PDF per record: every file under a pupil's name is a whole PDF,
// and what the killed process was writing is a temporary file that the next run removes.
TEST(WritingFile, AKilledRunOfOnePdfPerRecordLeavesNoHalfFile) {
    QTemporaryDir dir(Scratch() + QStringLiteral("/killed-XXXXXX"));
    KilledWriter writer(dir.path(), QStringLiteral("each"));
    ASSERT_TRUE(writer.Started());
    // Killed while it writes: some files done, a temporary one on its way.
    ASSERT_TRUE(writer.KillWhen([&] {
        return QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() >= 5 &&
               !Leftovers(dir.path()).isEmpty();
    }));
    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_GE(pdfs.size(), 5);
    for (const QString& name : pdfs) {
        const QByteArray bytes = Read(dir.filePath(name));
        EXPECT_TRUE(bytes.startsWith("%PDF-") && WrittenToItsEnd(dir.filePath(name)))
            << name.toStdString() << " is cut short: " << bytes.size() << " bytes";
    }
    // The killed process's temporary file, if it was between two files, is all that is left.
    const QStringList left = Leftovers(dir.path());
    EXPECT_LE(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), left.size());
    EXPECT_EQ(Leftovers(dir.path()), QStringList());
}

// kill -9 while a combined PDF replaces an old one: the old one stands, byte for byte.
TEST(WritingFile, AKilledCombinedPdfLeavesTheOldFile) {
    QTemporaryDir dir(Scratch() + QStringLiteral("/killed-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("全部.pdf"));
    const QByteArray old = "%PDF-1.4 last week's certificates\n%%EOF\n";
    ASSERT_TRUE(Write(pdf, old));
    KilledWriter writer(dir.path(), QStringLiteral("combined"));
    ASSERT_TRUE(writer.Started());
    ASSERT_TRUE(writer.KillWhen([&] {
        const QStringList parts = Leftovers(dir.path());
        return !parts.isEmpty() && QFileInfo(dir.filePath(parts.first())).size() > 200 * 1024;
    }));
    EXPECT_EQ(Read(pdf), old);
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("全部.pdf")});
}

// A print spool file of a killed process is removed at the next start; one that a running
// program holds, and files that only look like ours, are not.
TEST(WritingFile, SpoolFilesOfKilledProcessesAreRemovedAndLiveOnesKept) {
    QTemporaryDir dir(Scratch() + QStringLiteral("/spool-XXXXXX"));
    KilledWriter writer(dir.path(), QStringLiteral("spool"));
    ASSERT_TRUE(writer.Started());
    const QString pid = QString::number(writer.Pid());
    ASSERT_TRUE(writer.KillWhen([&] {
        const QStringList left = Leftovers(dir.path());
        return !left.isEmpty() && QFileInfo(dir.filePath(left.first())).size() == 100000;
    }));
    const QStringList killed = Leftovers(dir.path());
    ASSERT_EQ(killed.size(), 1);
    EXPECT_TRUE(killed.first().startsWith(QStringLiteral("tessaly-job-") + pid + QLatin1Char('-')));
    // An earlier version's name, held by nobody; a live spool file of this process; a user's file.
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("tessaly-job-Ab12Cd.prn")), QByteArray(1000, 'o')));
    const SpoolFile live(dir.path());
    ASSERT_TRUE(live.IsOpen());
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("tessaly-job-notes.txt")), "mine"));

    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(live.Path()).fileName(), QStringLiteral("tessaly-job-notes.txt")}));
}
}  // namespace

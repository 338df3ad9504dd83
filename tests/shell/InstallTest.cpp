// cmake --install: the run directory under the prefix, a launcher that finds it from anywhere,
// a desktop entry that validates and the icon; for a prefix under /opt also the links that put
// the launcher on PATH and the entry into the menu.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/RealServices.h"
#include "templates/TemplateStore.h"
#include "tests/support/TestProgram.h"

namespace {

const QString RunDirectory = QStringLiteral(TESSALY_RUN_DIR);
// cmake --install takes the build tree, which is the parent of the run directory. For example,
// /x/build/run gives /x/build.
const QString BuildDirectory = QFileInfo(RunDirectory).path();

// Root and Prefix differ only for a staged install. For example, DESTDIR /tmp/s with prefix
// /opt/tessaly gives Root /tmp/s/opt/tessaly, while paths written into installed files must use
// Prefix.
struct Installation {
    QString Root;    // where the prefix's files really are (DESTDIR + prefix)
    QString Prefix;  // the prefix the installation was made for
};

// Runs cmake --install for prefix, staged under destDir when that is not empty.
bool Install(const QString& prefix, const QString& destDir, QString* log) {
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty()) return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DESTDIR is set only in the child's environment, so the test process itself is unaffected.
    if (!destDir.isEmpty()) environment.insert(QStringLiteral("DESTDIR"), destDir);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(cmake, {QStringLiteral("--install"), BuildDirectory, QStringLiteral("--prefix"), prefix});
    const bool finished = process.waitForFinished(120000);
    *log = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Every file of the run directory is installed unchanged into lib/tessaly.
void ExpectRunDirectoryIn(const QString& programDir) {
    int files = 0;
    for (QDirIterator it(RunDirectory, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString source = it.next();
        // Strips the run directory and its slash. For example, <run>/data/mb.mdb becomes
        // data/mb.mdb, which is then looked up under programDir.
        const QString relative = source.mid(RunDirectory.size() + 1);
        const QFileInfo installed(programDir + QLatin1Char('/') + relative);
        EXPECT_TRUE(installed.isFile()) << relative.toStdString();
        // The tessaly executable is exempt from the size comparison. For it, only presence and the
        // executable bit are checked.
        if (relative != QLatin1String("tessaly"))
            EXPECT_EQ(installed.size(), QFileInfo(source).size()) << relative.toStdString();
        ++files;
    }
    // Requiring at least 2 files keeps an empty or wrong run directory from passing.
    EXPECT_GE(files, 2);
    EXPECT_TRUE(QFileInfo(programDir + QStringLiteral("/tessaly")).isExecutable());
    EXPECT_GT(QFileInfo(programDir + QStringLiteral("/Tessaly说明书.chm")).size(), 0);
}

// The entry file is read from Root, but the icon path expected inside it uses Prefix. A staged
// install must therefore write the final paths, not the staging ones.
void ExpectDesktopEntry(const Installation& installation, const QString& expectedExec) {
    const QString entry = installation.Root + QStringLiteral("/share/applications/tessaly.desktop");
    ASSERT_TRUE(QFileInfo(entry).isFile());
    // QSettings in INI format is used only for the plain single-value keys below.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("Tessaly"));
    EXPECT_TRUE(desktop.value(QStringLiteral("Name[zh_CN]")).toString().contains(QStringLiteral("证书")));
    EXPECT_EQ(desktop.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));

    // QSettings reads list-like values oddly; the raw lines are checked instead.
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Categories=Office;")));
    // A design given by the file manager is opened (a double-click on a *.tessaly file).
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=") + expectedExec + QStringLiteral(" %f")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=application/x-tessaly-design;")));
    const QString icon = installation.Prefix + QStringLiteral("/share/icons/hicolor/128x128/apps/tessaly.png");
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + icon));

    const QImage picture(installation.Root + QStringLiteral("/share/icons/hicolor/128x128/apps/tessaly.png"));
    EXPECT_EQ(picture.size(), QSize(128, 128));

    // Validation runs only when desktop-file-validate is installed. Without it, this check is
    // skipped silently.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }
}

// The launcher, reached through path, runs the program in programDir with the launcher's
// arguments. A stand-in that reports how it was started takes the program's place meanwhile.
void ExpectLauncherReaches(const QString& launcher, const QString& programDir) {
    ASSERT_TRUE(QFileInfo(launcher).isExecutable()) << launcher.toStdString();
    // The real program is renamed aside and replaced by a shell script that prints how it was
    // started. It is put back before any assertion that could return early.
    const QString program = programDir + QStringLiteral("/tessaly");
    const QString kept = programDir + QStringLiteral("/tessaly.kept");
    ASSERT_TRUE(QFile::rename(program, kept));
    {
        QFile standIn(program);
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        // The script prints its own path and its arguments, separated by '|'. For example:
        // <programDir>/tessaly|一 two words.
        standIn.write("#!/bin/sh\necho \"$0|$*\"\n");
        standIn.close();
        // Owner-only read, write and execute is enough for the launcher, which runs as the same
        // user.
        standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess process;
    process.start(launcher, {QStringLiteral("一"), QStringLiteral("two words")});
    const bool finished = process.waitForFinished(10000);
    const QString said = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Restoring comes before ASSERT_TRUE(finished), so a timeout still leaves the installed
    // program in place for later checks.
    QFile::remove(program);
    ASSERT_TRUE(QFile::rename(kept, program));
    ASSERT_TRUE(finished);
    const QString reached = said.section(QLatin1Char('|'), 0, 0);
    // Canonical paths are compared, so reaching the program through symlinks or relative segments
    // still counts as reaching the same file.
    EXPECT_EQ(QFileInfo(reached).canonicalFilePath(), QFileInfo(program).canonicalFilePath()) << said.toStdString();
    // $* joins the arguments with spaces, so this checks that both arguments arrive in order. It
    // cannot tell "two words" from two separate arguments.
    EXPECT_EQ(said.section(QLatin1Char('|'), 1), QStringLiteral("一 two words"));
}

// The installed template database opens and holds the template table.
void ExpectTemplateDatabase(const QString& programDir) {
    const QByteArray path = QFile::encodeName(programDir + QStringLiteral("/data/mb.mdb"));
    sqlite3* db = nullptr;
    // Opened read-only, so the check cannot change the installed file.
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    const int prepared = sqlite3_prepare_v2(db, "select count(*) from 证书模板", -1, &query, nullptr);
    EXPECT_EQ(prepared, SQLITE_OK) << sqlite3_errmsg(db);
    // A row from count(*) is expected only when the table exists and the query was prepared.
    if (prepared == SQLITE_OK) EXPECT_EQ(sqlite3_step(query), SQLITE_ROW);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

// Started through the launcher from an unrelated folder, the installed program comes up and
// stays up until it is ended.
void ExpectProgramStartsThrough(const QString& launcher) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(elsewhere.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(launcher, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // A program that exits within 2 seconds counts as ended early, and its exit code and output
    // are reported.
    const bool endedEarly = program.waitForFinished(2000);
    EXPECT_FALSE(endedEarly) << "exit code " << program.exitCode() << ": " << program.readAll().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    // Terminate is tried first. If the program is still running after 10 seconds, kill ends it, so
    // no process outlives the test.
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}

TEST(Install, UnderOptWithLinksIntoUsrLocal) {
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    QString log;
    ASSERT_TRUE(Install(QStringLiteral("/opt/tessaly"), stage.path(), &log)) << log.toStdString();
    // Files are written under the stage, but the installation is made for /opt/tessaly.
    const Installation installation{stage.path() + QStringLiteral("/opt/tessaly"), QStringLiteral("/opt/tessaly")};

    ExpectRunDirectoryIn(installation.Root + QStringLiteral("/lib/tessaly"));
    // Exec is the final, unstaged path. It is unquoted because that path has no spaces.
    ExpectDesktopEntry(installation, QStringLiteral("/opt/tessaly/bin/tessaly"));
    ExpectLauncherReaches(installation.Root + QStringLiteral("/bin/tessaly"),
                          installation.Root + QStringLiteral("/lib/tessaly"));

    // The links are relative, so they hold inside the staging folder as on the real system.
    const QFileInfo pathLink(stage.path() + QStringLiteral("/usr/local/bin/tessaly"));
    ASSERT_TRUE(pathLink.isSymLink());
    EXPECT_EQ(pathLink.canonicalFilePath(),
              QFileInfo(installation.Root + QStringLiteral("/bin/tessaly")).canonicalFilePath());
    // Starting through the PATH link must reach the same program folder as the launcher itself.
    ExpectLauncherReaches(pathLink.filePath(), installation.Root + QStringLiteral("/lib/tessaly"));
    const QFileInfo menuLink(stage.path() + QStringLiteral("/usr/local/share/applications/tessaly.desktop"));
    ASSERT_TRUE(menuLink.isSymLink());
    EXPECT_EQ(menuLink.canonicalFilePath(),
              QFileInfo(installation.Root + QStringLiteral("/share/applications/tessaly.desktop")).canonicalFilePath());

    ExpectTemplateDatabase(installation.Root + QStringLiteral("/lib/tessaly"));
    // The program is started through the link, not the launcher, to show it finds its files along
    // that route too.
    ExpectProgramStartsThrough(pathLink.filePath());
}

TEST(Install, AnyOtherPrefixHoldsEverythingAndQuotesASpacedPath) {
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    // The prefix holds a space and non-ASCII characters, to test quoting and encoding in the
    // installed files.
    const QString prefix = stage.path() + QStringLiteral("/证书 程序");
    QString log;
    ASSERT_TRUE(Install(prefix, QString(), &log)) << log.toStdString();
    const Installation installation{prefix, prefix};

    ExpectRunDirectoryIn(prefix + QStringLiteral("/lib/tessaly"));
    // Because the path contains a space, Exec must wrap the launcher path in double quotes.
    ExpectDesktopEntry(installation, QStringLiteral("\"") + prefix + QStringLiteral("/bin/tessaly\""));
    ExpectLauncherReaches(prefix + QStringLiteral("/bin/tessaly"), prefix + QStringLiteral("/lib/tessaly"));
    // For a prefix outside /opt, the install log must show no "Linking:" lines, meaning no links
    // were made.
    EXPECT_FALSE(log.contains(QStringLiteral("Linking:"))) << log.toStdString();
}

// The template names a database file holds, read directly.
QStringList StoredTemplateNames(const QString& path) {
    QStringList names;
    sqlite3* db = nullptr;
    // Returns an empty list if the file cannot be opened or the query cannot be prepared. Ordering
    // by rowid lists names in the order they were stored.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "select 模板名称 from 证书模板 order by rowid", -1, &query, nullptr) == SQLITE_OK)
            while (sqlite3_step(query) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        sqlite3_finalize(query);
    }
    // sqlite3_close runs even after a failed open, since a failed open can still hand back a
    // handle.
    sqlite3_close(db);
    return names;
}

// This variable names the installed program folder for the second run. When it is absent, the
// user-side test skips.
const char* const InstalledProgramVariable = "TESSALY_INSTALLED_PROGRAM";

// An ordinary user of a copy installed by root cannot write the installation's data folder: the
// program keeps that user's templates in a copy of the delivered database under the user's own
// data directory. The user's side runs as `nobody`, in a second run of this test program
// (InstalledCopyAsOrdinaryUser below).
TEST(Install, AnOrdinaryUserSavesTemplatesIntoTheirOwnCopy) {
    // Needs root, to install as root and then run the program as another user.
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to install as root and run as another user";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const passwd* nobody = getpwnam("nobody");
    if (setpriv.isEmpty() || !nobody) GTEST_SKIP() << "no setpriv or no user nobody";
    const uid_t userId = nobody->pw_uid;
    const gid_t groupId = nobody->pw_gid;

    // Under /tmp, which every user can reach, unlike the build folder.
    QTemporaryDir base(QStringLiteral("/tmp/tessaly-install-XXXXXX"));
    // QTemporaryDir makes an owner-only folder. Mode 0755 below lets nobody reach the installation
    // inside it.
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString prefix = base.path() + QStringLiteral("/prefix");
    QString log;
    ASSERT_TRUE(Install(prefix, QString(), &log)) << log.toStdString();
    const QString programDir = prefix + QStringLiteral("/lib/tessaly");
    // The delivered database's bytes are kept, to show afterwards that the user's run left it
    // unchanged.
    const QString delivered = programDir + QStringLiteral("/data/mb.mdb");
    QFile deliveredFile(delivered);
    ASSERT_TRUE(deliveredFile.open(QIODevice::ReadOnly));
    const QByteArray deliveredBytes = deliveredFile.readAll();
    deliveredFile.close();

    const QString home = base.path() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    // The home folder belongs to nobody, so that user can create .local/share beneath it.
    ASSERT_EQ(chown(QFile::encodeName(home).constData(), userId, groupId), 0);
    const QString testProgram = base.path() + QStringLiteral("/test_shell");
    // A copy of this test program is placed where nobody can execute it.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), testProgram));
    ASSERT_EQ(chmod(QFile::encodeName(testProgram).constData(), 0755), 0);

    // The child starts from an empty environment plus a few kept variables. HOME and TMPDIR both
    // point into the user's home, so the child writes nothing under root's folders.
    QProcessEnvironment environment;
    for (const char* kept : {"PATH", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(kept)) environment.insert(QString::fromLatin1(kept), qEnvironmentVariable(kept));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QString::fromLatin1(InstalledProgramVariable), programDir);
    QProcess user;
    user.setProcessEnvironment(environment);
    user.setWorkingDirectory(home);
    user.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv sets both real and effective ids to nobody and drops supplementary groups. The
    // filter runs only the user-side test.
    user.start(setpriv, {QStringLiteral("--reuid=%1").arg(userId), QStringLiteral("--regid=%1").arg(groupId),
                         QStringLiteral("--clear-groups"), QStringLiteral("--"), testProgram,
                         QStringLiteral("--gtest_filter=InstalledCopyAsOrdinaryUser.*")});
    ASSERT_TRUE(user.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(user.readAll());
    EXPECT_EQ(user.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone would also accept a skipped test, so the output must report exactly 1 test
    // passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();

    // The user's copy holds the template and belongs to the user; the installation is untouched.
    const QString own = home + QStringLiteral("/.local/share/tessaly/data/mb.mdb");
    // The user's own copy holds only the template saved in the child run, and nobody owns the
    // file.
    EXPECT_EQ(StoredTemplateNames(own), QStringList{QStringLiteral("运动会")});
    EXPECT_EQ(QFileInfo(own).ownerId(), userId);
    ASSERT_TRUE(deliveredFile.open(QIODevice::ReadOnly));
    // The installed database still holds exactly the bytes it had before the user's run.
    EXPECT_EQ(deliveredFile.readAll(), deliveredBytes);
}

TEST(InstalledCopyAsOrdinaryUser, SavesIntoTheUsersOwnDatabaseAndFindsItInTheNextRun) {
    const QString programDir = qEnvironmentVariable(InstalledProgramVariable);
    if (programDir.isEmpty()) GTEST_SKIP() << "the user's side of Install.AnOrdinaryUserSavesTemplatesIntoTheirOwnCopy";
    // Running as root could write into the installation, and the read-only failure below would not
    // happen.
    ASSERT_NE(geteuid(), 0u);
    const QDate today(2026, 12, 12);
    // Registers a handler that types the name into the template-name window and clicks OK, closing
    // the window if it stays open. Then it presses the save button that opens that window.
    const auto saveAs = [](TestProgram& program, const QString& name) {
        WhenModalOpens([name](QWidget* window) {
            FindControl<QLineEdit>(window, QStringLiteral("编辑框_模板名称"))->setText(name);
            FindControl<QPushButton>(window, QStringLiteral("按钮_确定"))->click();
            if (window->isVisible()) window->close();
        });
        program.Click(u"按钮_保存内容模板");
    };

    // Writing into the installation itself fails, and says why.
    const QString delivered = TemplateDatabasePath(programDir);
    {
        // This program writes to the installed database, which nobody cannot write. Saving must
        // fail with exactly one read-only message naming that path.
        TestProgram program(programDir, today, delivered);
        saveAs(program, QStringLiteral("运动会"));
        EXPECT_EQ(program.Messages.Shown,
                  QStringList{QStringLiteral("模板保存失败！\n模板文件“%1”是只读的，不能写入。").arg(delivered)});
    }

    // The program's own choice: a copy under the user's data directory, made on first use.
    const QString own = TemplateDatabaseForUser(programDir);
    // The per-user path lies under the home folder's .local/share/tessaly.
    EXPECT_EQ(own, QDir::homePath() + QStringLiteral("/.local/share/tessaly/data/mb.mdb"));
    {
        TestProgram program(programDir, today, own);
        program.Box(u"编辑框_主体1")->setText(QStringLiteral("在校运动会中表现突出"));
        saveAs(program, QStringLiteral("运动会"));
        // Saving into the user's copy must raise no message. Any messages shown are joined with
        // '|' on failure.
        EXPECT_TRUE(program.Messages.Shown.isEmpty()) << program.Messages.Shown.join(QLatin1Char('|')).toStdString();
    }
    {
        // A new program instance reads the same per-user file, which shows that the saved template
        // outlives the run that saved it.
        TestProgram next(programDir, today, TemplateDatabaseForUser(programDir));
        QStringList listed;
        WhenModalOpens([&listed](QWidget* chooser) {
            auto* list = FindControl<QListWidget>(chooser, QStringLiteral("列表框1"));
            for (int i = 0; list && i < list->count(); ++i) listed << list->item(i)->text();
            FindControl<QPushButton>(chooser, QStringLiteral("按钮_确定"))->click();
            if (chooser->isVisible()) chooser->close();
        });
        next.Click(u"按钮_选择内容模板");
        // The chooser must list only the template saved above. Choosing it with OK fills 编辑框_主体1
        // with the saved text.
        EXPECT_EQ(listed, QStringList{QStringLiteral("运动会")});
        EXPECT_EQ(next.Box(u"编辑框_主体1")->text(), QStringLiteral("在校运动会中表现突出"));
    }
}

}  // namespace

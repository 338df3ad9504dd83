// 程序帮助 on MainWindow: 使用说明 shows the manual beside the program in a window owned by
// MainWindow, with no message box of the program's own even when the file is missing;
// 版本及作者信息 opens the about window modally.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "ui/HelpWindow.h"
#include "app/Program.h"
#include "ui/QtHelpViewer.h"
#include "ui/MainWindow.h"
#include "tests/support/Fakes.h"
#include "templates/TemplateStore.h"
#include "tests/support/TestProgram.h"

namespace {

// ASSERT_NE fails the test and returns from this void helper when no action has that object name.
// processEvents runs queued work, such as window showing, before the caller checks anything.
void Trigger(MainWindow& window, const char16_t* item) {
    auto* action = window.findChild<QAction*>(QString::fromUtf16(item));
    ASSERT_NE(action, nullptr);
    action->trigger();
    QApplication::processEvents();
}

// A program with the real help viewer and scripted everything else.
struct ProgramWithHelpViewer {
    // Services holds pointers to the members declared below. Run is declared last, so it is
    // destroyed first, while those members still exist. EndProgram is replaced by a lambda that
    // ignores its code.
    explicit ProgramWithHelpViewer(const QString& runDirectory) : Clock(QDate(2026, 12, 12)) {
        Services services;
        services.Messages = &Messages;
        services.Dialogs = &Dialogs;
        services.Printer = &Printer;
        services.Today = &Clock;
        services.Help = &Viewer;
        services.RunDirectory = runDirectory;
        // The template database path is derived from whichever run directory the test passes in.
        services.TemplateDatabase = TemplateDatabasePath(runDirectory);
        Run = std::make_unique<Program>(services);
        Run->EndProgram = [](int) {};
    }
    ScriptedMessageBoxes Messages;
    ScriptedFileDialogs Dialogs;
    RecordingPrinter Printer;
    FixedClock Clock;
    QtHelpViewer Viewer;
    std::unique_ptr<Program> Run;
};

TEST(HelpMenu, ManualIsAskedForBesideTheProgram) {
    TestProgram program;
    Trigger(program.Window(), u"菜单项_使用说明");
    // The fake viewer must have been asked for exactly one path, the manual in the build's run
    // directory.
    EXPECT_EQ(program.Help.Opened, QStringList{QStringLiteral(TESSALY_RUN_DIR "/Tessaly说明书.chm")});
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

TEST(HelpMenu, ManualOpensOwnedByMainWindowAtItsDefaultTopic) {
    ProgramWithHelpViewer program{QStringLiteral(TESSALY_RUN_DIR)};
    MainWindow& window = program.Run->Window();
    Trigger(window, u"菜单项_使用说明");
    QPointer<HelpWindow> help = program.Viewer.WindowFor(&window);
    ASSERT_FALSE(help.isNull());
    EXPECT_EQ(help->parentWidget(), &window);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tessaly 使用说明"));
    EXPECT_EQ(help->CurrentTopic(), QStringLiteral("/index.html"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the manual leaves MainWindow usable

    // A second trigger must hand back the same window object rather than open a second one.
    Trigger(window, u"菜单项_使用说明");
    EXPECT_EQ(program.Viewer.WindowFor(&window), help.data());
    EXPECT_TRUE(program.Messages.Shown.isEmpty());

    // The help window goes with MainWindow.
    program.Run.reset();
    // A QPointer turns null only when the object is deleted. This checks that destroying Program
    // deletes the help window, not just that it hides it.
    EXPECT_TRUE(help.isNull());
}

TEST(HelpMenu, MissingManualIsToldInTheHelpWindowNotInAMessageBox) {
    QTemporaryDir runDirectory;
    ASSERT_TRUE(runDirectory.isValid());
    // A fresh temporary folder holds no manual, so opening help must take the missing-file path.
    ProgramWithHelpViewer program{runDirectory.path()};
    MainWindow& window = program.Run->Window();
    Trigger(window, u"菜单项_使用说明");

    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    HelpWindow* help = program.Viewer.WindowFor(&window);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("浏览框_帮助"));
    ASSERT_NE(browser, nullptr);
    // The message carries the full path that was tried: the run directory plus the manual's file
    // name.
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("无法打开帮助文件：") + runDirectory.path() +
                                                QStringLiteral("/Tessaly说明书.chm")));
}

TEST(HelpMenu, AboutWindowIsModalOverMainWindow) {
    TestProgram program;
    QString caption;
    QWidget* owner = nullptr;
    // The handler runs when a modal window opens. It records the window's title and parent, then
    // closes it so the modal loop started by Trigger can return.
    WhenModalOpens([&](QWidget* modal) {
        caption = modal->windowTitle();
        owner = modal->parentWidget();
        modal->close();
    });
    Trigger(program.Window(), u"菜单项_版本及作者信息");
    EXPECT_EQ(caption, QStringLiteral("版本及作者信息"));
    EXPECT_EQ(owner, &program.Window());
    // Once the handler has closed it, no modal window may remain.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

}  // namespace

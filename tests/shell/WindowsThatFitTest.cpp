// Windows that fit the screen: secondary windows open centred on the main window and never
// larger than the screen's available area; a main window larger than the screen scrolls its
// panels, which keep their places. Checked on small screens in a process of their own (Qt's
// offscreen platform given a screen of that size, and the scaling a user sets), and the keys
// that open and confirm windows.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/HelpWindow.h"
#include "ui/WindowPlacement.h"

namespace {
// In the process started with a small screen: what it is to find, from the environment.
const char* const ChildVariable = "TESSALY_SMALL_SCREEN_CASE";

struct ScreenCase {
    const char* name;
    int width, height;
    const char* scale;  // QT_SCALE_FACTOR
};
const ScreenCase ScreenCases[] = {
    {"1024x768", 1024, 768, "1"},
    {"1024x768-scaled-1.5", 1024, 768, "1.5"},
    {"1366x768-scaled-1.5", 1366, 768, "1.5"},
};

bool Inside(const QRect& outer, const QRect& inner) {
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The checks, run inside the process whose screen is small.
void CheckWindowsOnThisScreen() {
    TestProgram program;
    MainWindow& window = program.Window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    SCOPED_TRACE("available " + Text(available));

    // The main window: on the screen, no larger than it, its panels at their places.
    EXPECT_TRUE(Inside(available, window.frameGeometry())) << Text(window.frameGeometry());
    auto* client = FindControl<QWidget>(window, QStringLiteral("客户区"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(792, 575));
    EXPECT_EQ(FindControl<QWidget>(window, QStringLiteral("画板1"))->geometry(), QRect(4, 16, 600, 400));
    auto* scroller = FindControl<QScrollArea>(window, QStringLiteral("滚动区_客户区"));
    ASSERT_NE(scroller, nullptr);
    const bool fitsWhole = window.size() == window.FullSize();
    if (!fitsWhole) {
        // The panels scroll: scrolled to their far corner, the last text box and the paper row's
        // far end are in view.
        QScrollBar* across = scroller->horizontalScrollBar();
        QScrollBar* down = scroller->verticalScrollBar();
        EXPECT_GE(across->maximum() + scroller->viewport()->width(), 792);
        EXPECT_GE(down->maximum() + scroller->viewport()->height(), 575);
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        for (const char16_t* name : {u"编辑框_主体5", u"组合框_主体5数据源", u"编辑框_日期"}) {
            auto* control = FindControl<QWidget>(window, QString::fromUtf16(name));
            const QRect shown(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(scroller->viewport()->rect().contains(shown))
                << QString::fromUtf16(name).toStdString() << " " << Text(shown);
        }
        across->setValue(0);
        auto* paperHeight = FindControl<QWidget>(window, QStringLiteral("编辑框_证书高"));
        const QRect shown(paperHeight->mapTo(scroller->viewport(), QPoint(0, 0)), paperHeight->size());
        EXPECT_TRUE(scroller->viewport()->rect().contains(shown)) << "证书高 " << Text(shown);
    } else {
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    }

    // The help window, 1080 x 720 where there is room: on the screen, close box and all.
    HelpWindow help(&window, QDir::temp().filePath(QStringLiteral("no-such-help.chm")));
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_TRUE(Inside(available, help.frameGeometry())) << "help " << Text(help.frameGeometry());
    EXPECT_LE(help.width(), 1080);

    // The import window, opened by 导入EXCEL: centred on the main window, on the screen.
    QTest::mouseClick(FindControl<QRadioButton>(window, QStringLiteral("单选框_外部")), Qt::LeftButton);
    QRect importFrame;
    WhenModalOpens([&](QWidget* importWindow) {
        QTest::qWaitForWindowExposed(importWindow);
        importFrame = importWindow->frameGeometry();
        importWindow->close();
    });
    program.Click(u"按钮_导入EXCLE");
    ASSERT_TRUE(importFrame.isValid());
    EXPECT_TRUE(Inside(available, importFrame)) << "import " << Text(importFrame);
    const QRect mainFrame = window.frameGeometry();
    // Centred on the main window, unless the screen's edge holds it back.
    const QRect centred = CentredFrame(importFrame.size(), {}, mainFrame, available, false);
    EXPECT_LE(std::abs(importFrame.center().x() - centred.center().x()), 2) << Text(importFrame);
    EXPECT_LE(std::abs(importFrame.center().y() - centred.center().y()), 2) << Text(importFrame);
}
}  // namespace

TEST(WindowsThatFit, CentringIsClampedToTheAvailableArea) {
    const QRect screen(0, 0, 683, 512);
    const struct {
        QSize size;
        QRect over;
        bool resizable;
        QRect expected;
    } cases[] = {
        // Centred on the window below it.
        {{200, 100}, {100, 100, 400, 300}, false, {200, 200, 200, 100}},
        // Too large and resizable: as large as the screen.
        {{1080, 720}, {0, 0, 683, 512}, true, {0, 0, 683, 512}},
        // Too large and fixed: its top-left corner on the screen.
        {{800, 600}, {0, 0, 683, 512}, false, {0, 0, 800, 600}},
        // Over a window at the screen's right edge: pushed back onto the screen.
        {{300, 200}, {600, 400, 400, 300}, false, {383, 312, 300, 200}},
    };
    for (const auto& c : cases) {
        const QRect placed = CentredFrame(c.size, {}, c.over, screen, c.resizable);
        EXPECT_EQ(placed, c.expected) << Text(placed);
    }
    // The frame counts: a title bar of 30 takes room from the client.
    EXPECT_EQ(CentredFrame({1080, 720}, {4, 30, 4, 4}, screen, screen, true), QRect(0, 0, 683, 512));
    EXPECT_EQ(FittedClientSize({792, 617}, {4, 30, 4, 4}, screen), QSize(675, 478));
    EXPECT_EQ(FittedClientSize({792, 617}, {4, 30, 4, 4}, QRect(0, 0, 1024, 768)), QSize(792, 617));
}

TEST(WindowsThatFit, OnSmallScreens) {
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        CheckWindowsOnThisScreen();
        return;
    }
    QTemporaryDir configs;
    ASSERT_TRUE(configs.isValid());
    for (const ScreenCase& screen : ScreenCases) {
        SCOPED_TRACE(screen.name);
        const QString config = configs.filePath(QString::fromLatin1(screen.name) + QStringLiteral(".json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                       .arg(screen.width)
                       .arg(screen.height)
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(screen.scale));
        environment.insert(QString::fromLatin1(ChildVariable), QString::fromLatin1(screen.name));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowsThatFit.OnSmallScreens")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

TEST(WindowsThatFit, F1OpensTheHelp) {
    TestProgram program;
    MainWindow& window = program.Window();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    program.Box(u"编辑框_抬头1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(program.Help.Opened.size(), 1);
    EXPECT_TRUE(program.Help.Opened[0].endsWith(QStringLiteral("/Tessaly说明书.chm")));
}

// Enter in the header row box of the import window presses 确定: the workbook is imported.
TEST(WindowsThatFit, EnterInTheImportWindowImports) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(path, SheetOf({QStringLiteral("姓名")}, {{QStringLiteral("王磊")}})));
    TestProgram program;
    QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_外部")), Qt::LeftButton);
    program.Dialogs.Next.push_back(path);
    bool closedByEnter = false;
    WhenModalOpens([&](QWidget* importWindow) {
        QTest::mouseClick(importWindow->findChild<QPushButton*>(QStringLiteral("按钮_选择")), Qt::LeftButton);
        auto* row = importWindow->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"));
        row->setFocus();
        QTest::keyClicks(row, QStringLiteral("1"));
        QTest::keyClick(row, Qt::Key_Return);
        closedByEnter = !importWindow->isVisible();
        if (!closedByEnter) importWindow->close();
    });
    program.Click(u"按钮_导入EXCLE");
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(program.Session_().Records().State().Data.ColumnNames, QStringList{QStringLiteral("姓名")});
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("EXCEL导入完成")});
}

// The help window: the delivered manual at its default topic with its title, pages, style sheets
// and pictures out of the file, links and the history buttons, and missing or damaged files
// reported inside the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <utility>

#include "HelpFixtures.h"
#include "tests/support/TestProgram.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtHelpViewer.h"

namespace {

// Returns null when the window has no browser of that object name. Callers assert on it before
// use.
QTextBrowser* BrowserOf(QWidget* window) {
    return window->findChild<QTextBrowser*>(QStringLiteral("浏览框_帮助"));
}

QPushButton* Button(QWidget* window, const char16_t* name) {
    return window->findChild<QPushButton*>(QString::fromUtf16(name));
}

// Clicks the middle of the first link whose text is linkText, as a user would.
bool ClickLink(QTextBrowser* browser, const QString& linkText) {
    // Walks every fragment of every block in document order. A link matches only if one whole
    // fragment equals linkText, so a link split over several fragments is not found and the
    // function returns false.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.text() != linkText) continue;
            QTextCursor cursor(browser->document());
            // Aims at the fragment's middle character, away from its edges. For example, a
            // fragment at position 40 with length 6 gives position 43.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            // cursorRect is in viewport coordinates, which is why the click goes to viewport() and
            // not to the browser itself.
            const QPoint at = browser->cursorRect(cursor).center();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

// Returns the colour of the first fragment containing text. When no fragment matches it returns an
// invalid QColor, which compares unequal to any expected colour.
QColor ColourOfText(QTextBrowser* browser, const QString& text) {
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text)) return it.fragment().charFormat().foreground().color();
    return {};
}

// Counts any active modal widget as well as any QMessageBox object anywhere, shown or not. A
// hidden or non-modal box therefore still fails the caller's check.
bool AnyMessageBox() {
    if (QApplication::activeModalWidget() != nullptr) return true;
    for (QWidget* widget : QApplication::allWidgets())
        if (qobject_cast<QMessageBox*>(widget) != nullptr) return true;
    return false;
}

TEST(HelpWindow, OpensTheDeliveredManualAtItsDefaultTopicWithItsTitle) {
    QWidget owner;
    HelpWindow window(&owner, DeliveredHelpFile());
    window.show();
    EXPECT_TRUE(window.HasHelpFile());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaly 使用说明"));
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/index.html"));
    QTextBrowser* browser = BrowserOf(&window);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("欢迎使用 Tessaly")));
    // The heading takes its colour from the manual's style sheet.
    EXPECT_EQ(ColourOfText(browser, QStringLiteral("欢迎使用 Tessaly")), QColor(0x9E, 0x1B, 0x1B));

    auto* contents = window.findChild<QTreeWidget*>(QStringLiteral("树形框_目录"));
    ASSERT_NE(contents, nullptr);
    // The delivered manual's contents has 11 top-level entries. Items 0, 8 and 10 are spot checks
    // of their order.
    ASSERT_EQ(contents->topLevelItemCount(), 11);
    EXPECT_EQ(contents->topLevelItem(0)->text(0), QStringLiteral("欢迎使用 Tessaly"));
    EXPECT_EQ(contents->topLevelItem(8)->text(0), QStringLiteral("八、方案"));
    EXPECT_EQ(contents->topLevelItem(10)->text(0), QStringLiteral("十、常见问题"));
    // Opening at the default topic also selects the first contents entry.
    EXPECT_EQ(contents->currentItem(), contents->topLevelItem(0));
}

TEST(HelpWindow, LinksBackForwardAndHomeMoveThroughTheManual) {
    QWidget owner;
    HelpWindow window(&owner, DeliveredHelpFile());
    window.resize(900, 700);
    window.show();
    QTextBrowser* browser = BrowserOf(&window);
    QPushButton* back = Button(&window, u"按钮_后退");
    QPushButton* forward = Button(&window, u"按钮_前进");
    QPushButton* home = Button(&window, u"按钮_主页");
    ASSERT_TRUE(browser && back && forward && home);
    // History starts empty, so both history buttons are disabled before any link is followed.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    ASSERT_TRUE(ClickLink(browser, QStringLiteral("纸型与打印")));
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/printing.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("对准证书纸")));
    EXPECT_TRUE(back->isEnabled());

    // A link to an anchor on another page.
    ASSERT_TRUE(ClickLink(browser, QStringLiteral("样图")));
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/pictures.html"));
    // Following a link to an anchor keeps the anchor name as the fragment of the browser's source
    // URL.
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("sample"));

    // Back returns to the page before, and only then does forward become enabled.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/printing.html"));
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/pictures.html"));
    // Home goes to the default topic whatever the history holds.
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/index.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("欢迎使用 Tessaly")));
}

TEST(HelpWindow, ContentsEntriesOpenTheirPages) {
    QWidget owner;
    HelpWindow window(&owner, DeliveredHelpFile());
    window.show();
    auto* contents = window.findChild<QTreeWidget*>(QStringLiteral("树形框_目录"));
    ASSERT_NE(contents, nullptr);
    // Item 7 is expected to be the templates entry. The click lands at the centre of its visible
    // rectangle, as a user's would.
    QTreeWidgetItem* templates = contents->topLevelItem(7);
    ASSERT_NE(templates, nullptr);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualItemRect(templates).center());
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/templates.html"));
    EXPECT_TRUE(BrowserOf(&window)->toPlainText().contains(QStringLiteral("保存内容模板")));
}

TEST(HelpWindow, ShowsPicturesAndStylesFromTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString log;
    // HelpProject gets an empty contents file, which leaves that option out of the project. The
    // picture and style sheet sit in subfolders to test relative paths.
    const QString compiled = CompileHelpProject(
        dir.path(),
        {{QStringLiteral("start.html"),
          "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" type=\"text/css\" "
          "href=\"css/look.css\"></head><body>"
          "<p class=\"c\">有颜色</p><p><img src=\"pics/p.png\"></p><p><a href=\"sub/two.html\">下一页</a></p>"
          "</body></html>"},
         {QStringLiteral("css/look.css"), "p.c { color: #123456; }"},
         {QStringLiteral("pics/p.png"), PngPicture(60, 40)},
         {QStringLiteral("sub/two.html"),
          "<html><head><meta charset=\"utf-8\"></head><body><p>第二页</p><img src=\"../pics/p.png\"></body></html>"},
         {QStringLiteral("project.hhp"),
          HelpProject("图片测试", "start.html", "", "start.html\nsub/two.html\ncss/look.css\n")}},
        &log);
    // The compiler's output is printed if nothing was compiled.
    ASSERT_FALSE(compiled.isEmpty()) << log.toStdString();

    QWidget owner;
    HelpWindow window(&owner, compiled);
    window.resize(600, 400);
    window.show();
    QTextBrowser* browser = BrowserOf(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("图片测试"));
    // The colour comes from css/look.css, applied to the class c paragraph.
    EXPECT_EQ(ColourOfText(browser, QStringLiteral("有颜色")), QColor(0x12, 0x34, 0x56));

    // Counts viewport pixels that exactly match the PNG's fill colour. Expecting 60 * 40 = 2400
    // means the picture is drawn once, unscaled and uncut, with no other pixel of that colour.
    auto pictureShown = [&] {
        // Converting to RGB32 makes pixel() return opaque values that compare directly with qRgb.
        const QImage shot = browser->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) count += shot.pixel(x, y) == qRgb(0x20, 0x80, 0xC0);
        return count;
    };
    EXPECT_EQ(pictureShown(), 60 * 40);

    // A page in a folder finds the picture relative to itself.
    ASSERT_TRUE(ClickLink(browser, QStringLiteral("下一页")));
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/sub/two.html"));
    // sub/two.html refers to ../pics/p.png, which must resolve from sub/ to the same picture.
    EXPECT_EQ(pictureShown(), 60 * 40);
}

TEST(HelpWindow, APageMissingFromTheFileIsSaidSoInThePage) {
    QWidget owner;
    HelpWindow window(&owner, DeliveredHelpFile());
    // The window is never shown; ShowTopic alone must put the explanation into the browser's text.
    window.ShowTopic(QStringLiteral("/gone.html"));
    EXPECT_TRUE(BrowserOf(&window)->toPlainText().contains(QStringLiteral("帮助文件中没有“/gone.html”")));
}

struct UnopenableCase {
    const char* Name;
    QByteArray Content;  // null: no file
    const char16_t* Reason;
};

class HelpWindowUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(HelpWindowUnopenable, SaysSoInsideTheWindowWithoutAMessageBox) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tessaly说明书.chm"));
    // A null Content means no file is created, which gives the missing-file case.
    if (!GetParam().Content.isNull()) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(GetParam().Content);
    }
    auto owner = std::make_unique<QWidget>();
    QtHelpViewer viewer;
    // ShowHelp opens the window for the owner. processEvents lets pending showing happen before
    // AnyMessageBox looks.
    viewer.ShowHelp(owner.get(), path);
    QApplication::processEvents();

    EXPECT_FALSE(AnyMessageBox());
    HelpWindow* window = viewer.WindowFor(owner.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->HasHelpFile());
    const QString text = BrowserOf(window)->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("无法打开帮助文件：") + path)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf16(GetParam().Reason))) << text.toStdString();
    // Without a readable file, the title falls back to a generic one instead of a title read from
    // the file.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("使用说明"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpWindowUnopenable,
                         ::testing::Values(UnopenableCase{"Missing", QByteArray(), u"文件不存在"},
                                           UnopenableCase{"Damaged", QByteArray("ITSF") + QByteArray(3000, '\x01'),
                                                          u"已经损坏"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(QtHelpViewer, OneWindowPerOwnerRaisedAgainAndGoneWithItsOwner) {
    auto owner = std::make_unique<QWidget>();
    auto other = std::make_unique<QWidget>();
    QtHelpViewer viewer;
    viewer.ShowHelp(owner.get(), DeliveredHelpFile());
    QPointer<HelpWindow> first = viewer.WindowFor(owner.get());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), owner.get());
    // The window has a parent yet is its own top-level window, and it is not modal.
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());

    first->ShowTopic(QStringLiteral("/batch.html"));
    // Hiding rather than closing keeps the window alive, so the next ShowHelp should show it again
    // at the topic it was on.
    first->hide();
    viewer.ShowHelp(owner.get(), DeliveredHelpFile());
    EXPECT_EQ(viewer.WindowFor(owner.get()), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->CurrentTopic(), QStringLiteral("/batch.html"));  // raised as it was left
    // Repeated ShowHelp calls for one owner leave exactly one HelpWindow among its children.
    EXPECT_EQ(owner->findChildren<HelpWindow*>().size(), 1);

    viewer.ShowHelp(other.get(), DeliveredHelpFile());
    // A different owner gets a window of its own.
    EXPECT_NE(viewer.WindowFor(other.get()), first.data());

    owner.reset();
    EXPECT_TRUE(first.isNull());
    // After the owner is deleted, its window is gone too, and asking for a null owner gives null.
    EXPECT_EQ(viewer.WindowFor(nullptr), nullptr);
}

TEST(QtHelpViewer, AClosedWindowIsOpenedAfresh) {
    QWidget owner;
    QtHelpViewer viewer;
    viewer.ShowHelp(&owner, DeliveredHelpFile());
    QPointer<HelpWindow> first = viewer.WindowFor(&owner);
    ASSERT_FALSE(first.isNull());
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing must lead to deferred deletion. Flushing DeferredDelete events makes it happen
    // before this check.
    EXPECT_TRUE(first.isNull());
    viewer.ShowHelp(&owner, DeliveredHelpFile());
    ASSERT_NE(viewer.WindowFor(&owner), nullptr);
    // A window opened afresh starts at the default topic, unlike the hidden one above, which kept
    // /batch.html.
    EXPECT_EQ(viewer.WindowFor(&owner)->CurrentTopic(), QStringLiteral("/index.html"));
}

}  // namespace

// Escape closes the manual and the program's own dialogs alike.
TEST(EscapeKey, ClosesTheHelpAboutAndTemplateWindows) {
    QWidget owner;
    HelpWindow help(&owner, DeliveredHelpFile());
    help.show();
    // Escape on the help window alone must hide it.
    QTest::keyClick(&help, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());

    TestProgram program;
    // Each pair holds an action that opens a modal window and a name used in failure messages.
    for (const auto& [open, name] :
         {std::pair<std::function<void()>, const char*>{[&] { program.Window().Controls().About->trigger(); }, "about"},
          {[&] { program.Click(u"按钮_保存内容模板"); }, "template name"},
          {[&] { program.Click(u"按钮_选择内容模板"); }, "template chooser"}}) {
        bool closed = false;
        // The handler presses Escape inside the modal window and records whether it closed. If it
        // is still visible, the handler closes it itself, so open() returns and the loop can go
        // on.
        WhenModalOpens([&](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_Escape);
            closed = !modal->isVisible();
            if (!closed) modal->close();
        });
        open();
        EXPECT_TRUE(closed) << name;
    }
}

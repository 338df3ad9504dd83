// The manual's pages against the program: chapter links named as the contents tree names the
// chapters, and the passages that describe what the program does in a case it handles.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <map>

#include "tests/support/TestProgram.h"
#include "ui/MainWindow.h"

namespace {
const QString HelpFolder = QStringLiteral(TESSALY_SOURCE_DIR "/resources/help");

QString ReadHelpFile(const QString& name) {
    QFile file(HelpFolder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(bytes);
}

// The name the contents tree gives each chapter's page (its entry without an anchor).
std::map<QString, QString> ChapterNames() {
    std::map<QString, QString> names;
    const QString tree = ReadHelpFile(QStringLiteral("contents.hhc"));
    static const QRegularExpression entry(
        QStringLiteral(R"re(<param name="Name" value="([^"]*)">\s*<param name="Local" value="([^"#]*)">)re"));
    for (auto match = entry.globalMatch(tree); match.hasNext();) {
        const auto m = match.next();
        names.emplace(m.captured(2), m.captured(1));
    }
    return names;
}
}  // namespace

TEST(HelpAgreesWithProgram, ChapterLinksNameTheChaptersAsTheTreeDoes) {
    const std::map<QString, QString> names = ChapterNames();
    ASSERT_EQ(names.count(QStringLiteral("batch.html")), 1u);
    EXPECT_EQ(names.at(QStringLiteral("batch.html")), QStringLiteral("六、批量打印"));
    static const QRegularExpression link(
        QStringLiteral(R"re((上一章|下一章)：<a href="([a-z]+\.html)">([^<]*)</a>)re"));
    int links = 0;
    for (const QString& page : QDir(HelpFolder).entryList({QStringLiteral("*.html")})) {
        for (auto match = link.globalMatch(ReadHelpFile(page)); match.hasNext();) {
            const auto m = match.next();
            SCOPED_TRACE((page + QLatin1Char(' ') + m.captured(0)).toStdString());
            ASSERT_EQ(names.count(m.captured(2)), 1u);
            EXPECT_EQ(m.captured(3), names.at(m.captured(2)));
            ++links;
        }
    }
    EXPECT_GE(links, 18);  // two footers of each of the ten chapters, less the ends
}

// What the program does in these cases, as the manual's page must describe it: the program's
// side of each is tested with the window concerned.
TEST(HelpAgreesWithProgram, PassagesDescribeWhatTheProgramDoes) {
    const struct {
        const char16_t* page;
        const char16_t* said;     // must be on the page
        const char16_t* notSaid;  // must not be (what the program does not do)
    } passages[] = {
        // TemplateEditWindow strips spaces from a changed name as TemplateNameWindow does.
        {u"templates.html", u"修改模板名称时，和保存新模板一样，名称中的空格（半角和全角）都会被去掉。", u"原样保留"},
        // Deleting a template that has no row says so.
        {u"templates.html", u"无法删除模板……", nullptr},
        // An unusable seal keeps the previous one, and the user is told why.
        {u"pictures.html", u"原来的印章保持不变", u"程序不给提示"},
        // A design whose roster is gone opens the rest and says so (DesignWindowTest).
        {u"designs.html", u"找不到方案的名单“……”，已打开方案的其余部分。", nullptr},
    };
    for (const auto& passage : passages) {
        const QString text = ReadHelpFile(QString::fromUtf16(passage.page));
        SCOPED_TRACE(QString::fromUtf16(passage.said).toStdString());
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(QString::fromUtf16(passage.said)));
        if (passage.notSaid) EXPECT_FALSE(text.contains(QString::fromUtf16(passage.notSaid)));
    }
}

// The manual's table of the menus names every item of the window's menus, with its shortcut as
// the item has it, e.g. "打开方案…（Ctrl+O）".
TEST(HelpAgreesWithProgram, MenuTableNamesEveryMenuItemWithItsShortcut) {
    TestProgram program;
    const QString page = ReadHelpFile(QStringLiteral("start.html"));
    ASSERT_FALSE(page.isEmpty());
    int items = 0;
    for (QAction* menu : program.Window().menuBar()->actions()) {
        ASSERT_NE(menu->menu(), nullptr);
        for (QAction* item : menu->menu()->actions()) {
            if (item->isSeparator()) continue;
            const QString keys = item->shortcut().toString(QKeySequence::PortableText);
            const QString cell = QStringLiteral("<td>") + item->text() +
                                 (keys.isEmpty() ? QString() : QStringLiteral("（%1）").arg(keys)) +
                                 QStringLiteral("</td>");
            EXPECT_TRUE(page.contains(cell)) << cell.toStdString();
            ++items;
        }
    }
    EXPECT_GE(items, 12);
}

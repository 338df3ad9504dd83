// The three windows' captions, places and controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "TemplateDatabaseFile.h"
#include "tests/support/Fakes.h"
#include "ui/MainWindow.h"
#include "ui/TemplateChooserWindow.h"
#include "ui/TemplateEditWindow.h"
#include "ui/TemplateNameWindow.h"

namespace {
// Expected state of one child control, found by its objectName. A null parent means the control
// sits directly on the window, so the expected parent name is the window's own objectName.
struct Control {
    const char16_t* name;
    const char16_t* text;  // nullptr: not checked
    QRect geometry;        // within its parent
    const char16_t* parent = nullptr;
};

// Looks up each control anywhere under the window, since findChild searches recursively. It then
// checks the control's geometry against its parent and its parent's objectName. Text is compared
// only for QLabel and QPushButton, so a text given for a line edit is never checked. The ASSERT_NE
// on a missing control returns from the whole function, so later entries go unchecked.
// SCOPED_TRACE puts the control's name on every failure.
void ExpectControls(QWidget* window, std::initializer_list<Control> controls) {
    for (const Control& c : controls) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        auto* widget = window->findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry);
        // A control with no parent given must hang directly on the window. A control nested in a
        // group box must name that box.
        const QString parent = c.parent ? QString::fromUtf16(c.parent) : window->objectName();
        EXPECT_EQ(widget->parentWidget()->objectName(), parent);
        if (!c.text) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) EXPECT_EQ(label->text(), QString::fromUtf16(c.text));
        if (auto* button = qobject_cast<QPushButton*>(widget)) EXPECT_EQ(button->text(), QString::fromUtf16(c.text));
    }
}

// Each test gets a fresh template database file and scripted message boxes, and services() points
// a Services value at both. Members are built in declaration order. So file and messages already
// exist when services() runs inside the initializers of session and mainWindow.
class TemplateWindowLayoutTest : public ::testing::Test {
protected:
    TemplateDatabaseFile file;
    ScriptedMessageBoxes messages;
    Services services() {
        Services s;
        s.Messages = &messages;
        s.RunDirectory = file.RunDirectory();
        s.TemplateDatabase = file.Path();
        return s;
    }
    // The session and a MainWindow are built for every test, even when only another window is
    // examined.
    Session session{services().ForSession()};
    MainWindow mainWindow{session, services()};
};
}  // namespace

TEST_F(TemplateWindowLayoutTest, NameWindow) {
    TemplateNameWindow window(session, services());
    // No caption text: a title Qt would replace by the application's name (an empty one) is
    // not taken, and nothing of it draws.
    const QString title = window.windowTitle();
    EXPECT_FALSE(title.isEmpty());
    // Every character of the title must be of Unicode category Cf (format). So the title is not
    // empty, yet the next check confirms it has zero width in the window's font.
    for (const QChar c : title) EXPECT_EQ(c.category(), QChar::Other_Format) << std::hex << int(c.unicode());
    EXPECT_EQ(QFontMetrics(window.font()).horizontalAdvance(title), 0);
    // All three windows are expected at 50,50. Their sizes are written as the same two numbers, 8
    // and 31, taken from a pair; here that gives 372 by 92.
    EXPECT_EQ(window.pos(), QPoint(50, 50));
    EXPECT_EQ(window.size(), QSize(380 - 8, 123 - 31));
    ExpectControls(&window, {
                                {u"标签1", u"输入模板名称", QRect(8, 16, 72, 32)},
                                {u"编辑框_模板名称", nullptr, QRect(88, 16, 280, 32)},
                                {u"按钮_确定", u"确定", QRect(160, 64, 56, 24)},
                            });
    // The name box is checked separately because ExpectControls never compares line-edit text; it
    // must start empty.
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("编辑框_模板名称"))->text().isEmpty());
}

TEST_F(TemplateWindowLayoutTest, ChooserWindow) {
    TemplateChooserWindow window(session, services());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("选择模板"));
    EXPECT_EQ(window.pos(), QPoint(50, 50));
    EXPECT_EQ(window.size(), QSize(595 - 8, 338 - 31));
    // The list box and every labelled box sit inside 分组框1 or 分组框2, so their rectangles are
    // relative to those boxes. The three buttons sit on the window itself.
    ExpectControls(&window, {
                                {u"分组框1", nullptr, QRect(8, 0, 136, 264)},
                                {u"列表框1", nullptr, QRect(8, 16, 120, 240), u"分组框1"},
                                {u"分组框2", nullptr, QRect(148, 0, 432, 264)},
                                {u"标签1", u"抬头称谓", QRect(8, 12, 56, 24), u"分组框2"},
                                {u"编辑框_抬头称谓", nullptr, QRect(72, 12, 344, 24), u"分组框2"},
                                {u"标签2", u"落款署名", QRect(8, 44, 56, 24), u"分组框2"},
                                {u"编辑框_署名", nullptr, QRect(72, 42, 344, 24), u"分组框2"},
                                {u"标签3", u"主体内容1", QRect(8, 77, 56, 24), u"分组框2"},
                                {u"编辑框_主体1", nullptr, QRect(72, 72, 344, 32), u"分组框2"},
                                {u"标签4", u"主体内容2", QRect(8, 117, 56, 24), u"分组框2"},
                                {u"编辑框_主体2", nullptr, QRect(72, 109, 344, 33), u"分组框2"},
                                {u"标签5", u"主体内容3", QRect(8, 151, 56, 24), u"分组框2"},
                                {u"编辑框_主体3", nullptr, QRect(72, 146, 344, 33), u"分组框2"},
                                {u"标签6", u"主体内容4", QRect(8, 189, 56, 24), u"分组框2"},
                                {u"编辑框_主体4", nullptr, QRect(72, 184, 344, 33), u"分组框2"},
                                {u"标签7", u"主体内容5", QRect(8, 227, 56, 24), u"分组框2"},
                                {u"编辑框_主体5", nullptr, QRect(72, 222, 344, 33), u"分组框2"},
                                {u"按钮_删除", u"删除选中模板", QRect(152, 278, 96, 25)},
                                {u"按钮_修改", u"修改选中模板", QRect(258, 277, 96, 25)},
                                {u"按钮_确定", u"确定选择", QRect(362, 277, 64, 25)},
                            });
    // findChildren is recursive, so every QLineEdit in the chooser, including those inside group
    // boxes, must be read-only. An editable box added later would fail here.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) EXPECT_TRUE(box->isReadOnly());
    auto* list = window.findChild<QListWidget*>(QStringLiteral("列表框1"));
    // Only one name can be selected at a time. With sorting off, the list keeps the order in which
    // names are added.
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(list->isSortingEnabled());
}

TEST_F(TemplateWindowLayoutTest, EditWindow) {
    // The edit window is built from the session's Templates() and an empty third argument rather
    // than from the session itself.
    TemplateEditWindow window(session.Templates(), services(), {});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("修改模板"));
    EXPECT_EQ(window.pos(), QPoint(50, 50));
    EXPECT_EQ(window.size(), QSize(360 - 8, 448 - 31));
    ExpectControls(&window, {
                                {u"分组框2", nullptr, QRect(4, 8, 336, 360)},
                                {u"标签8", u"模板名称", QRect(16, 10, 56, 24), u"分组框2"},
                                {u"编辑框_模板名称", nullptr, QRect(80, 10, 248, 24), u"分组框2"},
                                {u"标签1", u"抬头称谓", QRect(16, 36, 56, 24), u"分组框2"},
                                {u"编辑框_抬头称谓", nullptr, QRect(80, 36, 248, 24), u"分组框2"},
                                {u"标签2", u"落款署名", QRect(16, 63, 56, 24), u"分组框2"},
                                {u"编辑框_署名", nullptr, QRect(80, 63, 248, 24), u"分组框2"},
                                {u"标签3", u"主体内容1", QRect(16, 103, 56, 24), u"分组框2"},
                                {u"编辑框_主体1", nullptr, QRect(80, 90, 248, 48), u"分组框2"},
                                {u"标签4", u"主体内容2", QRect(16, 150, 56, 24), u"分组框2"},
                                {u"编辑框_主体2", nullptr, QRect(80, 141, 248, 48), u"分组框2"},
                                {u"标签5", u"主体内容3", QRect(16, 203, 56, 24), u"分组框2"},
                                {u"编辑框_主体3", nullptr, QRect(80, 193, 248, 48), u"分组框2"},
                                {u"标签6", u"主体内容4", QRect(16, 258, 56, 24), u"分组框2"},
                                {u"编辑框_主体4", nullptr, QRect(80, 248, 248, 48), u"分组框2"},
                                {u"标签7", u"主体内容5", QRect(16, 311, 56, 24), u"分组框2"},
                                {u"编辑框_主体5", nullptr, QRect(80, 301, 248, 48), u"分组框2"},
                                {u"分组框3", nullptr, QRect(4, 368, 336, 48)},
                                {u"按钮_执行修改", u"执行修改", QRect(72, 16, 64, 24), u"分组框3"},
                                {u"按钮_保存修改", u"保存修改", QRect(176, 16, 64, 24), u"分组框3"},
                            });
    // The opposite of the chooser: every box in the edit window, the name box included, accepts
    // typing.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) EXPECT_FALSE(box->isReadOnly());
    // The save button is enabled as soon as the window is built, before any edit.
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("按钮_保存修改"))->isEnabled());
}

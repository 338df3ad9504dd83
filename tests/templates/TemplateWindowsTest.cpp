// The three template windows, driven through the real MainWindow and its two buttons.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "TemplateDatabaseFile.h"
#include "certificate/Canvas.h"
#include "templates/Database.h"
#include "tests/support/TestProgram.h"
#include "ui/CanvasWidget.h"
#include "ui/TemplateEditWindow.h"
#include "ui/TextBox.h"

namespace {
// Turns a UTF-16 literal into a QString, so Chinese names and messages compare as QStrings.
QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Finds a descendant by objectName at any depth. A missing control is a non-fatal failure and
// yields nullptr, so the test carries on and reports every missing control.
template <class T = QWidget>
T* Find(QWidget* window, const char16_t* name) {
    T* child = window->findChild<T*>(Text(name));
    if (!child) ADD_FAILURE() << "no control " << Text(name).toStdString();
    return child;
}

QLineEdit* BoxOf(QWidget* window, const char16_t* name) {
    return Find<QLineEdit>(window, name);
}

// Sends a real left-button press and release through Qt's event handling, as a user's click would.
// A missing button adds a failure and is skipped.
void Press(QWidget* window, const char16_t* button) {
    if (auto* control = Find<QPushButton>(window, button)) QTest::mouseClick(control, Qt::LeftButton);
}

// What a user does in a box: replaces its text by typing.
void Type(QLineEdit* box, const QString& text) {
    // Selecting everything and deleting it first means insert leaves exactly `text`, whatever the
    // box held before. An empty `text` leaves the box empty.
    box->selectAll();
    box->del();
    box->insert(text);
}

// Runs `action` on the window named `name` once it is the active modal window, then closes the
// window if the action left it open. Gives up, and closes whatever is modal, after five seconds.
void WhenWindowOpens(const char16_t* name, std::function<void(QDialog*)> action) {
    // The timer has no parent and deletes itself with deleteLater once it stops. It must be set up
    // before the click that opens the modal window, because that click does not return until the
    // window's own event loop ends. The timer fires from inside that loop every 10 ms. A call made
    // inside an action works the same way for a window opened on top of another.
    auto* timer = new QTimer;
    // The counter sits in a shared_ptr because the lambda is copied into the connection and is not
    // mutable. The function returns long before the timer stops.
    auto ticks = std::make_shared<int>(0);
    const QString wanted = Text(name);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, wanted, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // 500 ticks of 10 ms is about five seconds. Closing whatever modal is on top lets the
        // blocked click return, so the test can report the failure instead of hanging.
        if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << wanted.toStdString() << " never opened";
            if (modal) modal->close();
            return;
        }
        // Other modal windows, or none, are ignored until the one with the wanted objectName is
        // active. The window title plays no part in this.
        if (!modal || modal->objectName() != wanted) return;
        timer->stop();
        timer->deleteLater();
        auto* dialog = qobject_cast<QDialog*>(modal);
        action(dialog);
        // Closing the dialog if the action left it open ends its modal loop, which lets the click
        // that opened it return.
        if (dialog->isVisible()) dialog->close();
    });
    timer->start();
}

// Builds a row as the table holds it: the name in column 0, then one column per text, with an
// empty text as Null. For example, Wording with piece 3 cleared gives a nullopt in column 4.
std::vector<std::optional<QString>> Row(const QString& name, const TemplateTexts& texts) {
    std::vector<std::optional<QString>> columns{name};
    for (const QString& text : texts) columns.emplace_back(text.isEmpty() ? std::nullopt : std::optional(text));
    return columns;
}

// Wording whose pieces all have an even byte length, so MainWindow pads none of them.
TemplateTexts Wording(const QString& tag) {
    // The tag is appended to every piece, so two wordings built with different tags differ in all
    // seven pieces.
    return {Text(u"同志：") + tag, Text(u"某某市体育局") + tag, Text(u"在") + tag,          Text(u"全市运动会中") + tag,
            Text(u"荣获") + tag,   Text(u"一等奖") + tag,       Text(u"，特发此证。") + tag};
}

// The seven main-window boxes in template order. 编辑框_抬头1 is not among them, which is why applying
// a template leaves it alone.
const char16_t* const MainWindowBoxes[TemplateTextCount] = {u"编辑框_抬头2", u"编辑框_署名",  u"编辑框_主体1",
                                                            u"编辑框_主体2", u"编辑框_主体3", u"编辑框_主体4",
                                                            u"编辑框_主体5"};
// The chooser and the edit window use the same order; only the first box has a different name from
// the main window's.
const char16_t* const WindowBoxes[TemplateTextCount] = {u"编辑框_抬头称谓", u"编辑框_署名",  u"编辑框_主体1",
                                                        u"编辑框_主体2",    u"编辑框_主体3", u"编辑框_主体4",
                                                        u"编辑框_主体5"};

// Reads the boxes in template order. A missing box leaves its piece empty and adds a failure
// through Find.
TemplateTexts BoxTexts(QWidget* window, const char16_t* const (&names)[TemplateTextCount]) {
    TemplateTexts texts;
    for (int i = 0; i < TemplateTextCount; ++i)
        if (QLineEdit* box = BoxOf(window, names[i])) texts[i] = box->text();
    return texts;
}

// Each test gets a fresh database file and a TestProgram running in that file's run directory.
// program is declared after file, so the directory exists when the program starts.
class TemplateWindowsTest : public ::testing::Test {
protected:
    TemplateDatabaseFile file;
    TestProgram program{file.RunDirectory()};

    TemplateTexts MainWindowTexts() { return BoxTexts(&program.Window(), MainWindowBoxes); }
    void SetMainWindowTexts(const TemplateTexts& texts) {
        for (int i = 0; i < TemplateTextCount; ++i) WriteBoxText(program.Box(MainWindowBoxes[i]), texts[i]);
    }
    // 保存内容模板 with `name` typed into the name window and 确定 pressed.
    void SaveTemplateAs(const QString& name) {
        // The watcher must be registered before the click, because the click blocks in the name
        // window's modal loop. `name` is captured by reference; it stays alive because the click
        // returns only after the window closes.
        WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
            Type(BoxOf(window, u"编辑框_模板名称"), name);
            Press(window, u"按钮_确定");
        });
        program.Click(u"按钮_保存内容模板");
    }
    // Column 0 of every stored row, in the order Rows() gives them. A Null name reads as an empty
    // string.
    QStringList StoredNames() {
        QStringList names;
        for (const RawTemplateRow& row : file.Rows()) names << row.Columns[0].value_or(QString());
        return names;
    }
};
}  // namespace

TEST_F(TemplateWindowsTest, SaveKeepsMainWindowsWordingUnderTheNameWithoutSpaces) {
    TemplateTexts wording = Wording(Text(u"甲"));
    wording[3].clear();  // an empty body piece is stored as Null
    SetMainWindowTexts(wording);
    bool stayedOpen = true;
    WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
        Type(BoxOf(window, u"编辑框_模板名称"), Text(u" 运 动\u3000会\t奖 "));
        Press(window, u"按钮_确定");
        // Read straight after the press, before WhenWindowOpens closes any window still open.
        // False means 确定 itself closed the window.
        stayedOpen = window->isVisible();
    });
    program.Click(u"按钮_保存内容模板");

    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    const auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Columns, Row(Text(u"运动会\t奖"), wording));
    // Column 4 holds wording piece 3, because column 0 is the name.
    EXPECT_EQ(rows[0].Columns[4], std::nullopt);
}

TEST_F(TemplateWindowsTest, SaveRefusesEmptyAndDuplicateNamesAndStaysOpen) {
    file.Insert(Row(Text(u"运动会"), Wording(Text(u"旧"))));
    // The first four cases hold only ASCII spaces and U+3000 and count as empty. The last two
    // reduce to the stored "运动会" once spaces are taken out, so they count as duplicates.
    const struct {
        const char16_t* typed;
        const char16_t* message;
    } cases[] = {
        {u"", u"请输入模板名称！"},
        {u"   ", u"请输入模板名称！"},
        {u"\u3000\u3000", u"请输入模板名称！"},
        {u" \u3000 ", u"请输入模板名称！"},
        {u"运动会", u"当前已有同名模板，请更换模板名称！"},
        {u" 运动 会\u3000", u"当前已有同名模板，请更换模板名称！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.typed).toStdString());
        // Cleared on every case, so exactly one message is expected per case.
        program.Messages.Shown.clear();
        bool stayedOpen = false;
        WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
            Type(BoxOf(window, u"编辑框_模板名称"), Text(c.typed));
            Press(window, u"按钮_确定");
            stayedOpen = window->isVisible();
        });
        program.Click(u"按钮_保存内容模板");
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(program.Messages.Shown, QStringList{Text(c.message)});
        // A refused name stores nothing: only the row inserted before the loop is ever present.
        EXPECT_EQ(StoredNames(), QStringList{Text(u"运动会")});
    }
}

TEST_F(TemplateWindowsTest, SaveThatIsNotFoundAgainSaysSoAndLetsTheUserTryAnotherName) {
    SetMainWindowTexts(Wording(Text(u"乙")));
    int windowsOpen = 0;
    WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
        // 256 characters exceeds the 255 the column allows, so the first press must fail and leave
        // the window open.
        Type(BoxOf(window, u"编辑框_模板名称"), QString(256, QLatin1Char('n')));  // longer than the column holds
        Press(window, u"按钮_确定");
        // The first press leaves the window open, adding 1. The second press with 255 characters
        // closes it, adding 0, so the expected total is 1.
        windowsOpen += window->isVisible();
        EXPECT_EQ(program.Messages.Shown,
                  QStringList{Text(u"模板保存失败！\n模板名称或某一项文字超过255个字符，请缩短后再保存。")});
        // A failed save leaves no partial row behind.
        EXPECT_TRUE(file.Rows().empty());
        Type(BoxOf(window, u"编辑框_模板名称"), QString(255, QLatin1Char('n')));
        Press(window, u"按钮_确定");
        windowsOpen += window->isVisible();
    });
    program.Click(u"按钮_保存内容模板");
    EXPECT_EQ(windowsOpen, 1);
    EXPECT_EQ(StoredNames(), QStringList{QString(255, QLatin1Char('n'))});
}

// Runs without the fixture. The program starts in an empty temporary directory, so there is no
// database file for it to open.
TEST(TemplateWindowsWithoutDatabase, SaveSaysItFailedAndTheChooserIsEmpty) {
    QTemporaryDir runDirectory;  // no data/mb.mdb
    TestProgram program(runDirectory.path());
    bool stayedOpen = false;
    WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
        Type(BoxOf(window, u"编辑框_模板名称"), Text(u"运动会"));
        Press(window, u"按钮_确定");
        stayedOpen = window->isVisible();
    });
    program.Click(u"按钮_保存内容模板");
    EXPECT_TRUE(stayedOpen);
    // The message names the file as the run directory plus "/data/mb.mdb".
    EXPECT_EQ(program.Messages.Shown, QStringList{Text(u"模板保存失败！\n模板文件“") + runDirectory.path() +
                                                  Text(u"/data/mb.mdb”不存在或无法打开。")});

    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* window) {
        EXPECT_EQ(Find<QListWidget>(window, u"列表框1")->count(), 0);
        EXPECT_FALSE(Find<QPushButton>(window, u"按钮_确定")->isEnabled());
    });
    program.Click(u"按钮_选择内容模板");
    // Neither the failed save nor the chooser creates the missing file.
    EXPECT_FALSE(QFile::exists(runDirectory.path() + QStringLiteral("/data/mb.mdb")));
}

TEST_F(TemplateWindowsTest, ApplySetsTheSevenBoxesAndRedrawsThePreview) {
    TemplateTexts wording = Wording(Text(u"丙"));
    wording[3].clear();
    // A name that would break a query pasted together from text is an ordinary name.
    file.Insert(Row(Text(u"' or '1'='1"), wording));
    file.Insert(Row(Text(u"其他"), Wording(Text(u"丁"))));
    // 编辑框_抬头1 and the date are not template boxes. Their values are noted here so the test can
    // show that applying a template keeps them.
    Type(program.Box(u"编辑框_抬头1"), Text(u"李四"));
    const QString date = program.Box(u"编辑框_日期")->text();
    const QImage before = program.Window().CertificateCanvas()->Surface().Image();

    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* window) {
        auto* list = Find<QListWidget>(window, u"列表框1");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), Text(u"' or '1'='1"));
        // On opening, the first name is selected, its wording fills the chooser's boxes, and the
        // session's selected name is already set, all before any click.
        EXPECT_TRUE(list->item(0)->isSelected());
        EXPECT_EQ(BoxTexts(window, WindowBoxes), wording);
        EXPECT_TRUE(Find<QPushButton>(window, u"按钮_确定")->isEnabled());
        EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"' or '1'='1"));
        // MainWindow keeps its wording until 确定选择.
        EXPECT_EQ(program.Box(u"编辑框_抬头2")->text(), Text(u"同学："));
        Press(window, u"按钮_确定");
        EXPECT_FALSE(window->isVisible());
    });
    program.Click(u"按钮_选择内容模板");

    EXPECT_EQ(MainWindowTexts(), wording);
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), Text(u"李四"));
    EXPECT_EQ(program.Box(u"编辑框_日期")->text(), date);
    EXPECT_TRUE(program.Messages.Shown.isEmpty());

    // The preview is the one the same wording typed by hand gives.
    const QImage after = program.Window().CertificateCanvas()->Surface().Image();
    EXPECT_NE(after, before);
    // A second program in the same run directory gets the same texts typed by hand. Its preview
    // must equal the applied one, so applying a template draws exactly what typing would.
    TestProgram typed(file.RunDirectory());
    Type(typed.Box(u"编辑框_抬头1"), Text(u"李四"));
    for (int i = 0; i < TemplateTextCount; ++i) Type(typed.Box(MainWindowBoxes[i]), wording[i]);
    EXPECT_EQ(after, typed.Window().CertificateCanvas()->Surface().Image());
}

TEST_F(TemplateWindowsTest, SelectingANameShowsItsWordingAndAppliesIt) {
    file.Insert(Row(Text(u"甲"), Wording(Text(u"甲"))));
    file.Insert(Row(Text(u"乙"), Wording(Text(u"乙"))));
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* window) {
        // Changing the current row updates both the session's selected name and the chooser's
        // boxes at once.
        Find<QListWidget>(window, u"列表框1")->setCurrentRow(1);
        EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"乙"));
        EXPECT_EQ(BoxTexts(window, WindowBoxes), Wording(Text(u"乙")));
        Press(window, u"按钮_确定");
    });
    program.Click(u"按钮_选择内容模板");
    EXPECT_EQ(MainWindowTexts(), Wording(Text(u"乙")));

    // Closed with its close box, the chooser applies nothing; the selection is kept.
    const TemplateTexts shown = MainWindowTexts();
    // The close box ends the dialog without 确定选择, so the main window's texts stay as they were.
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* window) { window->close(); });
    program.Click(u"按钮_选择内容模板");
    EXPECT_EQ(MainWindowTexts(), shown);
    // Reopening refilled the list and selected its first name, so the selection becomes 甲 even
    // though nothing was applied.
    EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"甲"));  // the refill selected the first name
}

TEST_F(TemplateWindowsTest, DeletingTheLastTemplateEmptiesTheListAndDisablesApply) {
    file.Insert(Row(Text(u"唯一"), Wording(Text(u"戊"))));
    // The two confirmations take these answers in order: Cancel first, then OK.
    program.Messages.Answers = {false, true};
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* window) {
        auto* list = Find<QListWidget>(window, u"列表框1");
        Press(window, u"按钮_删除");  // answered Cancel
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(StoredNames(), QStringList{Text(u"唯一")});

        Press(window, u"按钮_删除");  // answered OK
        EXPECT_EQ(list->count(), 0);
        EXPECT_TRUE(file.Rows().empty());
        // With no rows left, 确定选择 is disabled, but the boxes and the selected name still hold the
        // deleted template.
        EXPECT_FALSE(Find<QPushButton>(window, u"按钮_确定")->isEnabled());
        // The boxes still show the deleted template, and the selection keeps its name.
        EXPECT_EQ(BoxTexts(window, WindowBoxes), Wording(Text(u"戊")));
        EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"唯一"));
    });
    program.Click(u"按钮_选择内容模板");
    // Each delete press asks the same question, so two identical messages are recorded.
    EXPECT_EQ(program.Messages.Shown, QStringList(2, Text(u"确定要删除当前选中的模板么？")));
}

TEST_F(TemplateWindowsTest, EditWindowSaveCycle) {
    file.Insert(Row(Text(u"甲"), Wording(Text(u"甲"))));
    file.Insert(Row(Text(u"乙"), Wording(Text(u"乙"))));
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* chooser) {
        auto* list = Find<QListWidget>(chooser, u"列表框1");
        list->setCurrentRow(1);
        // Registered inside the chooser's action, before 按钮_修改 is pressed, so it polls while the
        // edit window's modal loop runs above the chooser.
        WhenWindowOpens(u"TemplateEditWindow", [&](QDialog* dialog) {
            auto* editor = qobject_cast<TemplateEditWindow*>(dialog);
            ASSERT_NE(editor, nullptr);
            auto* save = Find<QPushButton>(editor, u"按钮_保存修改");
            QLineEdit* name = BoxOf(editor, u"编辑框_模板名称");
            EXPECT_EQ(name->text(), Text(u"乙"));
            EXPECT_EQ(BoxTexts(editor, WindowBoxes), Wording(Text(u"乙")));
            // The window's own filling of its boxes marks the template as changed, so saving is
            // possible right after opening.
            EXPECT_TRUE(program.Session_().Templates().TemplateChanged);  // set by the window's own filling
            EXPECT_TRUE(save->isEnabled());

            // Saved right after opening; the chooser beneath is read again.
            Press(editor, u"按钮_保存修改");
            EXPECT_TRUE(program.Messages.Shown.isEmpty());
            EXPECT_FALSE(program.Session_().Templates().TemplateChanged);
            EXPECT_FALSE(save->isEnabled());
            EXPECT_FALSE(editor->IsDatabaseOpen());
            EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"甲"));
            EXPECT_EQ(editor->EditedTemplateName(), Text(u"乙"));

            // Nothing changed since: nothing to save, and the name box alone changes nothing.
            Press(editor, u"按钮_执行修改");
            EXPECT_TRUE(save->isEnabled());
            EXPECT_TRUE(editor->IsDatabaseOpen());
            Type(name, Text(u"乙乙"));
            Press(editor, u"按钮_保存修改");
            EXPECT_EQ(program.Messages.Shown, QStringList{Text(u"当前模板没有被修改，无需保存！")});
            EXPECT_FALSE(save->isEnabled());
            EXPECT_TRUE(editor->IsDatabaseOpen());

            // A rename to a name in use is refused and the window stays ready to save.
            program.Messages.Shown.clear();
            // Renaming to the taken name 甲 is refused together with the body change.
            // TemplateChanged and the enabled button let the user try again.
            Press(editor, u"按钮_执行修改");
            Type(name, Text(u"甲"));
            Type(BoxOf(editor, u"编辑框_主体1"), Text(u"新的主体"));
            Press(editor, u"按钮_保存修改");
            EXPECT_EQ(program.Messages.Shown, QStringList{Text(u"当前已有同名模板，请更换模板名称！")});
            EXPECT_TRUE(program.Session_().Templates().TemplateChanged);
            EXPECT_TRUE(save->isEnabled());

            // A rename, then a second save from the same window: both change the same template.
            // The name follows the same rule as a first save: its spaces are taken out.
            program.Messages.Shown.clear();
            // The trailing space is taken out, so the template is renamed to 丙. The session's
            // selection, 甲, is not touched.
            Type(name, Text(u"丙 "));
            Press(editor, u"按钮_保存修改");
            EXPECT_EQ(editor->EditedTemplateName(), Text(u"丙"));
            EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"甲"));
            // The second save changes the row now named 丙. The list keeps two names, with 丙 in
            // place of 乙.
            Press(editor, u"按钮_执行修改");
            Type(BoxOf(editor, u"编辑框_主体2"), Text(u"再次修改"));
            Press(editor, u"按钮_保存修改");
            EXPECT_TRUE(program.Messages.Shown.isEmpty());
            EXPECT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(1)->text(), Text(u"丙"));
        });
        Press(chooser, u"按钮_修改");
    });
    program.Click(u"按钮_选择内容模板");

    // Expected row 2: pieces 2 and 3 (主体1 and 主体2) changed, the rest as saved under 乙. Row 甲 must
    // be untouched.
    TemplateTexts edited = Wording(Text(u"乙"));
    edited[2] = Text(u"新的主体");
    edited[3] = Text(u"再次修改");
    const auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Columns, Row(Text(u"甲"), Wording(Text(u"甲"))));
    EXPECT_EQ(rows[1].Columns, Row(Text(u"丙"), edited));
}

TEST_F(TemplateWindowsTest, EditWindowSaysWhenASaveStoredNothing) {
    file.Insert(Row(Text(u"甲"), Wording(Text(u"甲"))));
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* chooser) {
        WhenWindowOpens(u"TemplateEditWindow", [&](QDialog* editor) {
            auto* save = Find<QPushButton>(editor, u"按钮_保存修改");
            QLineEdit* name = BoxOf(editor, u"编辑框_模板名称");
            // An empty name would be stored as Null and never found by name again.
            Type(name, QString());
            Press(editor, u"按钮_保存修改");
            EXPECT_EQ(program.Messages.Shown, QStringList{Text(u"请输入模板名称！")});
            // A text longer than its column holds stores nothing of the change.
            program.Messages.Shown.clear();
            Type(name, Text(u"乙"));
            // 256 copies of one character exceed the limit. The save fails, stores nothing, and
            // leaves the window ready to save again.
            Type(BoxOf(editor, u"编辑框_主体5"), QString(256, QChar(0x4E2D)));
            Press(editor, u"按钮_保存修改");
            EXPECT_EQ(program.Messages.Shown,
                      QStringList{Text(u"模板保存失败！\n模板名称或某一项文字超过255个字符，请缩短后再保存。")});
            EXPECT_TRUE(program.Session_().Templates().TemplateChanged);
            EXPECT_TRUE(save->isEnabled());
            // Fixed, the same edits save.
            program.Messages.Shown.clear();
            // 255 copies pass. The limit counts characters, not the bytes they take.
            Type(BoxOf(editor, u"编辑框_主体5"), QString(255, QChar(0x4E2D)));
            Press(editor, u"按钮_保存修改");
            EXPECT_TRUE(program.Messages.Shown.isEmpty());
            EXPECT_FALSE(save->isEnabled());
        });
        Press(chooser, u"按钮_修改");
    });
    program.Click(u"按钮_选择内容模板");
    TemplateTexts edited = Wording(Text(u"甲"));
    edited[6] = QString(255, QChar(0x4E2D));
    const auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 1u);
    // One row remains, renamed to 乙, with piece 6 holding the 255 characters.
    EXPECT_EQ(rows[0].Columns, Row(Text(u"乙"), edited));
}

TEST_F(TemplateWindowsTest, EmptyTableLeavesTheEarlierSelectionToDeleteAndEdit) {
    // The session is given a selected name that no row has, with TemplateChanged cleared, before
    // the chooser opens on an empty table.
    program.Session_().Templates().SelectedTemplateName = Text(u"旧的");
    program.Session_().Templates().TemplateChanged = false;
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* chooser) {
        EXPECT_EQ(Find<QListWidget>(chooser, u"列表框1")->count(), 0);
        EXPECT_FALSE(Find<QPushButton>(chooser, u"按钮_确定")->isEnabled());
        // Deleting the earlier name asks for confirmation. Because no row has that name, a second
        // message then says it cannot be deleted; both appear in the expected list below.
        Press(chooser, u"按钮_删除");
        WhenWindowOpens(u"TemplateEditWindow", [&](QDialog* editor) {
            EXPECT_EQ(BoxOf(editor, u"编辑框_模板名称")->text(), Text(u"旧的"));
            // The edit window opens on the earlier name with empty boxes and marks the template as
            // changed. Saving finds no row of that name, creates none, and disables the button.
            EXPECT_EQ(BoxTexts(editor, WindowBoxes), TemplateTexts{});
            EXPECT_TRUE(program.Session_().Templates().TemplateChanged);
            Press(editor, u"按钮_保存修改");  // nothing to change: no row of that name
            EXPECT_FALSE(Find<QPushButton>(editor, u"按钮_保存修改")->isEnabled());
        });
        Press(chooser, u"按钮_修改");
    });
    program.Click(u"按钮_选择内容模板");
    EXPECT_EQ(program.Messages.Shown,
              (QStringList{Text(u"确定要删除当前选中的模板么？"), Text(u"无法删除模板“旧的”。")}));
    EXPECT_TRUE(file.Rows().empty());
    EXPECT_EQ(program.Session_().Templates().SelectedTemplateName, Text(u"旧的"));
}

TEST_F(TemplateWindowsTest, TemplateSavedInOneRunIsListedInTheNext) {
    SetMainWindowTexts(Wording(Text(u"己")));
    SaveTemplateAs(Text(u"毕业典礼"));

    // A second TestProgram in the same run directory reads the same file, so what the first saved
    // must be listed there.
    TestProgram nextRun(file.RunDirectory());
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* window) {
        auto* list = Find<QListWidget>(window, u"列表框1");
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), Text(u"毕业典礼"));
        Press(window, u"按钮_确定");
    });
    nextRun.Click(u"按钮_选择内容模板");
    EXPECT_EQ(BoxTexts(&nextRun.Window(), MainWindowBoxes), Wording(Text(u"己")));
}

// A name stored by another program with an invisible character in front cannot be found again
// by the name the list shows: applying it changes nothing and says so, instead of emptying the
// main window's texts.
TEST_F(TemplateWindowsTest, AnInvisibleCharacterInAStoredNameNeverEmptiesTheTexts) {
    // U+FEFF is put in front of the stored name, so the name the list shows no longer matches the
    // stored one exactly.
    file.Insert(Row(QChar(0xFEFF) + Text(u"运动会"), Wording(Text(u"运"))));
    const TemplateTexts before = MainWindowTexts();
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* chooser) {
        ASSERT_EQ(Find<QListWidget>(chooser, u"列表框1")->count(), 1);
        Press(chooser, u"按钮_确定");
        // 确定选择 fails and leaves the chooser open, so the test rejects it itself.
        EXPECT_TRUE(chooser->isVisible());
        chooser->reject();
    });
    program.Click(u"按钮_选择内容模板");
    EXPECT_EQ(MainWindowTexts(), before);
    ASSERT_EQ(program.Messages.Shown.size(), 1);
    // Only the start and end of the message are checked, so the check does not depend on how the
    // invisible character is rendered.
    EXPECT_TRUE(program.Messages.Shown.first().startsWith(Text(u"无法读取模板“")));
    EXPECT_TRUE(program.Messages.Shown.first().endsWith(Text(u"运动会”，未做任何改动。")));
}

// A file whose table pages are damaged lists nothing; the chooser names the file as damaged, and
// neither it nor a save changes a byte of it.
TEST_F(TemplateWindowsTest, ADamagedFileIsNamedAndLeftAsItIs) {
    // Forty rows with 60-character pieces make the file at least three 4096-byte blocks long, as
    // the next assertion requires.
    for (int i = 0; i < 40; ++i) file.Insert(Row(QStringLiteral("模板%1").arg(i), Wording(QString(60, QChar(0x5B57)))));
    QByteArray damaged = file.Bytes();
    ASSERT_GE(damaged.size(), 3 * 4096);
    // Overwrites exactly the second 4096-byte block with a changing pattern and leaves the first
    // block as it was.
    for (qsizetype i = 4096; i < 2 * 4096; ++i) damaged[i] = static_cast<char>(i * 13);
    file.Overwrite(damaged);
    const TemplateTexts before = MainWindowTexts();

    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* chooser) {
        EXPECT_EQ(Find<QListWidget>(chooser, u"列表框1")->count(), 0);
        EXPECT_FALSE(Find<QPushButton>(chooser, u"按钮_确定")->isEnabled());
    });
    program.Click(u"按钮_选择内容模板");
    EXPECT_EQ(program.Messages.Shown, QStringList{Text(u"模板文件“") + file.Path() +
                                                  Text(u"”已损坏或为空，无法读出其中的模板。文件没有被改动。")});
    EXPECT_EQ(MainWindowTexts(), before);

    program.Messages.Shown.clear();
    SaveTemplateAs(Text(u"新模板"));
    EXPECT_EQ(program.Messages.Shown,
              QStringList{Text(u"模板保存失败！\n模板文件“") + file.Path() + Text(u"”已损坏或为空。")});
    // Neither the chooser nor the failed save wrote anything: the file matches the damaged bytes
    // exactly.
    EXPECT_EQ(file.Bytes(), damaged);
}

namespace {
// A small file system of its own (tmpfs), unmounted when the test ends; only the superuser can
// mount one.
class SmallFileSystem {
public:
    // Mounts only when run as the superuser and the temporary folder exists. Otherwise Mounted()
    // stays false and the test that uses it is skipped.
    explicit SmallFileSystem(int kibibytes) {
        if (geteuid() != 0 || !folder_.isValid()) return;
        mounted_ =
            QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("-o"), QStringLiteral("size=%1k").arg(kibibytes),
                                                        QStringLiteral("tmpfs"), folder_.path()}) == 0;
    }
    ~SmallFileSystem() {
        // Lazy unmount (-l) detaches the file system even if something still holds a file open on
        // it.
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_.path()});
    }
    bool Mounted() const { return mounted_; }
    QString Path() const { return folder_.path(); }

    // Writes a file of zeros until the file system has no room left.
    void Fill(const QString& path) const {
        QFile filler(path);
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(512, '\0');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};
}  // namespace

// The database is copied onto a 256 KiB tmpfs, which is then filled, so the save has no room to
// write.
TEST(TemplateWindowsOnAFullDisk, SaveSaysTheDiskIsFullAndNoRowIsDamaged) {
    SmallFileSystem disk(256);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs the superuser)";
    TemplateDatabaseFile delivered;
    delivered.Insert(Row(Text(u"运动会"), Wording(Text(u"运"))));
    const QString databasePath = disk.Path() + QStringLiteral("/mb.mdb");
    ASSERT_TRUE(QFile::copy(delivered.Path(), databasePath));
    disk.Fill(disk.Path() + QStringLiteral("/filler"));

    // The program is told to use the copy on the small disk rather than the file in its run
    // directory.
    TestProgram program(delivered.RunDirectory(), QDate(2026, 12, 12), databasePath);
    const auto saveAs = [&](const QString& name) {
        WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
            Type(BoxOf(window, u"编辑框_模板名称"), name);
            Press(window, u"按钮_确定");
        });
        program.Click(u"按钮_保存内容模板");
    };
    saveAs(Text(u"跳绳"));
    EXPECT_EQ(program.Messages.Shown,
              QStringList{Text(u"模板保存失败！\n磁盘已满，模板文件“") + databasePath + Text(u"”无法写入。")});

    // The earlier row is whole and the failed one left nothing behind: the file reads as before.
    DatabaseConnection connection;
    ASSERT_TRUE(connection.OpenDatabase(databasePath, QString()));
    RecordSet records;
    records.AttachRecordSet(connection);
    EXPECT_EQ(ListTemplateNames(records), QStringList{Text(u"运动会")});
    EXPECT_EQ(ReadTemplate(records, Text(u"运动会")), Wording(Text(u"运")));
    connection.CloseDatabase();

    // With room again, the same save goes through.
    ASSERT_TRUE(QFile::remove(disk.Path() + QStringLiteral("/filler")));
    program.Messages.Shown.clear();
    saveAs(Text(u"跳绳"));
    EXPECT_TRUE(program.Messages.Shown.isEmpty()) << program.Messages.Shown.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(connection.OpenDatabase(databasePath, QString()));
    EXPECT_EQ(ListTemplateNames(records), (QStringList{Text(u"运动会"), Text(u"跳绳")}));
}

// Enter in a box presses the window's 确定: 确定 of TemplateNameWindow, 保存修改 of
// TemplateEditWindow.
TEST_F(TemplateWindowsTest, EnterInABoxConfirmsTheWindow) {
    // The main-window texts are set first so the save has wording to store.
    SetMainWindowTexts(Wording(Text(u"乙")));
    bool nameWindowStayedOpen = true;
    WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
        QLineEdit* name = BoxOf(window, u"编辑框_模板名称");
        name->setFocus();
        name->insert(Text(u"校运会"));
        // Return in the name box saves and closes the name window, as pressing 确定 would.
        QTest::keyClick(name, Qt::Key_Return);
        nameWindowStayedOpen = window->isVisible();
    });
    program.Click(u"按钮_保存内容模板");
    EXPECT_FALSE(nameWindowStayedOpen);
    EXPECT_EQ(StoredNames(), QStringList{Text(u"校运会")});

    QString savedText;
    bool saveStillEnabled = true;
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog* chooser) {
        WhenWindowOpens(u"TemplateEditWindow", [&](QDialog* editor) {
            QLineEdit* body = BoxOf(editor, u"编辑框_主体1");
            body->setFocus();
            body->setText(Text(u"在本届"));
            // Keypad Enter in a body box saves in the edit window. Saving disables the button, and
            // column 3 (piece 主体1) holds the new text.
            QTest::keyClick(body, Qt::Key_Enter, Qt::KeypadModifier);
            saveStillEnabled = Find<QPushButton>(editor, u"按钮_保存修改")->isEnabled();
            savedText = file.Rows().at(0).Columns[3].value_or(QString());
        });
        Press(chooser, u"按钮_修改");
    });
    program.Click(u"按钮_选择内容模板");
    EXPECT_FALSE(saveStillEnabled);
    EXPECT_EQ(savedText, Text(u"在本届"));
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

// What another program holding the file does (run only as a child, told by the environment):
// takes the file's write lock, says so, keeps it for the time asked, then lets it go.
TEST(HeldDatabaseChild, HoldsTheFile) {
    const QString path = qEnvironmentVariable("TESSALY_HOLD_DATABASE");
    if (path.isEmpty()) GTEST_SKIP() << "run by the held-file tests as the other program";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    // "held" is printed and flushed only once the lock is taken, so the parent waits until then.
    // The lock is released by the commit, or by the process ending if it is killed first.
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    QThread::msleep(qEnvironmentVariableIntValue("TESSALY_HOLD_MILLISECONDS"));
    sqlite3_exec(handle, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

namespace {
class OtherProgramHolding {
public:
    // Starts this same test program, filtered to the child test, with the path and hold time in
    // its environment. It waits up to ten seconds per read for "held"; if that never comes, Held()
    // stays false.
    OtherProgramHolding(const QString& path, int milliseconds) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TESSALY_HOLD_DATABASE"), path);
        environment.insert(QStringLiteral("TESSALY_HOLD_MILLISECONDS"), QString::number(milliseconds));
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=HeldDatabaseChild.HoldsTheFile")});
        while (!held_ && process_.waitForReadyRead(10000)) held_ = process_.readAllStandardOutput().contains("held");
    }
    ~OtherProgramHolding() { LetGo(); }
    // The other program ends, and its lock with it.
    void LetGo() {
        // Does nothing if the child has already ended. Otherwise it kills the child, and its lock
        // ends with the process.
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool Held() const { return held_; }

private:
    QProcess process_;
    bool held_ = false;
};

// Watches for the wait window while a save runs; `cancel` clicks its button when seen.
struct WaitWatch {
    // Polls every 20 ms and records only the first time the 数据库等待 window is active, which the
    // shownAfter guard ensures. It keeps the window's label text and whether the override cursor
    // is a wait cursor. When `cancel` is set, it clicks the button labelled 取消.
    explicit WaitWatch(bool cancel) {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, cancel] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("数据库等待") || shownAfter >= 0) return;
            shownAfter = clock.elapsed();
            text = modal->findChild<QLabel*>() ? modal->findChild<QLabel*>()->text() : QString();
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (!cancel) return;
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("取消")) QTest::mouseClick(button, Qt::LeftButton);
        });
    }
    // Called just before the save press, so shownAfter and later elapsed times count from that
    // press.
    void Start() {
        clock.start();
        timer.start();
    }
    QTimer timer;
    QElapsedTimer clock;
    // -1 means the wait window was never seen. Any such time fails the assertions that it is at
    // least 900.
    qint64 shownAfter = -1;
    QString text;
    bool waitCursor = false;
};
}  // namespace

// Another program holds the file: after a second the window shows a wait cursor and a
// cancellable "模板文件正被其他程序占用…"; 取消 ends the wait at once with the reason, nothing stored.
TEST_F(TemplateWindowsTest, AHeldFileShowsACancellableWaitNotAFrozenWindow) {
    // The lock is held for 60 seconds, so only 取消 can end the save within the ten seconds the test
    // allows.
    OtherProgramHolding other(file.Path(), 60000);
    ASSERT_TRUE(other.Held());
    WaitWatch watch(true);
    qint64 saveTook = -1;
    WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
        Type(BoxOf(window, u"编辑框_模板名称"), Text(u"运动会"));
        watch.Start();
        Press(window, u"按钮_确定");
        saveTook = watch.clock.elapsed();
    });
    program.Click(u"按钮_保存内容模板");

    EXPECT_GE(watch.shownAfter, 900) << "not before a second";
    EXPECT_LT(watch.shownAfter, 5000);
    EXPECT_TRUE(watch.text.startsWith(Text(u"模板文件正被其他程序占用"))) << watch.text.toStdString();
    EXPECT_TRUE(watch.waitCursor);
    EXPECT_LT(saveTook, 10000) << "取消 ends the wait";
    // The wait cursor must be removed again once the cancelled wait ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(program.Messages.Shown,
              QStringList{Text(u"模板保存失败！\n模板文件“") + file.Path() + Text(u"”正被其他程序占用，请稍后再试。")});
    // The lock is released before the table is read back, so reading does not itself have to wait.
    other.LetGo();
    EXPECT_TRUE(StoredNames().isEmpty());
}

// The other program lets go after two seconds: the save goes through, and the wait window and
// the cursor go with the wait.
TEST_F(TemplateWindowsTest, AFileLetGoWhileWaitingIsSavedAndTheWaitWindowGoes) {
    // A 2.5-second hold is longer than the one-second delay before the wait window appears, so the
    // window is shown before the lock goes.
    OtherProgramHolding other(file.Path(), 2500);
    ASSERT_TRUE(other.Held());
    WaitWatch watch(false);
    WhenWindowOpens(u"TemplateNameWindow", [&](QDialog* window) {
        Type(BoxOf(window, u"编辑框_模板名称"), Text(u"运动会"));
        watch.Start();
        Press(window, u"按钮_确定");
    });
    program.Click(u"按钮_保存内容模板");
    // Lets queued events run, so the wait window has closed before the checks below.
    QTest::qWait(400);

    EXPECT_GE(watch.shownAfter, 900);
    EXPECT_TRUE(program.Messages.Shown.isEmpty()) << program.Messages.Shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(StoredNames(), QStringList{Text(u"运动会")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QWidget* modal = QApplication::activeModalWidget();
    EXPECT_TRUE(!modal || modal->objectName() != QStringLiteral("数据库等待"));
}

// An emptied file (0 bytes) is named as damaged or empty, by the chooser and by a save, and stays
// as it is.
TEST_F(TemplateWindowsTest, AnEmptyFileIsNamedDamagedOrEmpty) {
    // The file exists but has zero bytes.
    file.Overwrite(QByteArray());
    WhenWindowOpens(u"TemplateChooserWindow", [&](QDialog*) {});
    program.Click(u"按钮_选择内容模板");
    EXPECT_EQ(program.Messages.Shown, QStringList{Text(u"模板文件“") + file.Path() +
                                                  Text(u"”已损坏或为空，无法读出其中的模板。文件没有被改动。")});
    program.Messages.Shown.clear();
    SaveTemplateAs(Text(u"新模板"));
    EXPECT_EQ(program.Messages.Shown,
              QStringList{Text(u"模板保存失败！\n模板文件“") + file.Path() + Text(u"”已损坏或为空。")});
    // The empty file is left at zero bytes; neither the chooser nor the save wrote to it.
    EXPECT_EQ(file.Bytes(), QByteArray());
}

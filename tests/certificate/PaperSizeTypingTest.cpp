// Typing into the paper-size box never changes the certificate's width and height; only a pick
// from the list does. QComboBox on its own picks the item that matches the edit text when
// editing ends, so each way of ending an edit is tried.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/support/TestProgram.h"

namespace {
enum class Ending { Return, Enter, LeaveBox, ReturnThenLeave };

struct TypingCase {
    const char* name;
    const char16_t* typed;
    Ending ending;
};

const TypingCase TypingCases[] = {
    {"whole item text, Return", u"A4 297*210 mm", Ending::Return},
    {"whole item text, keypad Enter", u"A4 297*210 mm", Ending::Enter},
    {"whole item text, leaving the box", u"A4 297*210 mm", Ending::LeaveBox},
    // "A" is completed in the box to the first item starting with it.
    {"one letter completed, leaving the box", u"A", Ending::LeaveBox},
    {"one letter completed, Return and leaving", u"A", Ending::ReturnThenLeave},
    {"prefix of the 16开 items completed, Return", u"16", Ending::Return},
    {"other text, leaving the box", u"111*99", Ending::LeaveBox},
};

struct PaperRow {
    QComboBox* Paper;
    QLineEdit* Width;
    QLineEdit* Height;
};

PaperRow ShowWithStockSize(TestProgram& program) {
    MainWindow& window = program.Window();
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    PaperRow row{FindControl<QComboBox>(window, QStringLiteral("组合框_证书纸型")), program.Box(u"编辑框_证书宽"),
                 program.Box(u"编辑框_证书高")};
    // A stock size the clerk measured and typed by hand.
    row.Width->setText(QStringLiteral("111"));
    row.Height->setText(QStringLiteral("99"));
    return row;
}
}  // namespace

TEST(PaperSizeTyping, NoWayOfEndingAnEditChangesTheSize) {
    for (const TypingCase& typing : TypingCases) {
        SCOPED_TRACE(typing.name);
        TestProgram program;
        const PaperRow row = ShowWithStockSize(program);
        QLineEdit* edit = row.Paper->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf16(typing.typed));
        if (QString::fromUtf16(typing.typed) == QStringLiteral("A"))
            ASSERT_EQ(edit->text(), QStringLiteral("A5 210*148 mm")) << "the box no longer completes the text";
        switch (typing.ending) {
        case Ending::Return: QTest::keyClick(edit, Qt::Key_Return); break;
        case Ending::Enter: QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier); break;
        case Ending::ReturnThenLeave: QTest::keyClick(edit, Qt::Key_Return); [[fallthrough]];
        case Ending::LeaveBox:
            program.Box(u"编辑框_抬头1")->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->hasFocus(); }));
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(row.Width->text(), QStringLiteral("111"));
        EXPECT_EQ(row.Height->text(), QStringLiteral("99"));
        EXPECT_EQ(row.Paper->currentIndex(), -1);
    }
}

// A pick from the open list, or stepping the closed box through the list with the arrow keys,
// is a choice of an item and writes its size.
TEST(PaperSizeTyping, PicksFromTheListStillWriteTheSize) {
    TestProgram program;
    const PaperRow row = ShowWithStockSize(program);

    row.Paper->showPopup();
    QAbstractItemView* list = row.Paper->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    const QModelIndex a4 = list->model()->index(9, 0);
    list->scrollTo(a4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(a4).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
    EXPECT_EQ(row.Paper->currentText(), QStringLiteral("A4 297*210 mm"));
    EXPECT_EQ(row.Width->text(), QStringLiteral("297"));
    EXPECT_EQ(row.Height->text(), QStringLiteral("210"));

    // Up from the tenth item is the ninth, A5.
    row.Paper->setFocus();
    QTest::keyClick(row.Paper, Qt::Key_Up);
    EXPECT_EQ(row.Paper->currentIndex(), 8);
    EXPECT_EQ(row.Width->text(), QStringLiteral("210"));
    EXPECT_EQ(row.Height->text(), QStringLiteral("148"));

    // A width typed by hand stays until the next pick.
    row.Width->setText(QStringLiteral("200"));
    row.Paper->lineEdit()->setFocus();
    QTest::keyClick(row.Paper->lineEdit(), Qt::Key_Return);
    program.Box(u"编辑框_抬头1")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(row.Width->text(), QStringLiteral("200"));
}

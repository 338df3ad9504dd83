/*
 * Drives the main window through TestProgram with simulated clicks, key presses, wheel events and
 * context menus, then checks the text boxes, the document's settings and the pixels of the preview
 * and print canvases. Each test builds its own TestProgram, so nothing carries over from one test
 * to the next. Press clicks one arrow of a named spin button, and DarkPixels counts text pixels in
 * a rectangle where the presence or absence of glyphs is the whole check. Several tests compare
 * whole images before and after a change, so they need the same document to render to the same
 * pixels every time.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <tuple>

#include "tests/support/TestProgram.h"
#include "ui/CanvasWidget.h"
#include "ui/SpinButton.h"

namespace {
// A positive direction clicks the up arrow; zero or a negative one clicks the down arrow. A
// missing spin fails the assertion and returns from this helper only, so the calling test records
// the failure and goes on.
void Press(TestProgram& program, const char16_t* spinName, int direction) {
    auto* spin = FindControl<SpinButton>(program.Window(), QString::fromUtf16(spinName));
    ASSERT_NE(spin, nullptr);
    QTest::mouseClick(direction > 0 ? spin->UpArrow() : spin->DownArrow(), Qt::LeftButton);
}

// Dark pixels (text) within a rectangle of a canvas.
int DarkPixels(const QImage& image, QRect area) {
    // Both edges are inclusive, since QRect's right() and bottom() are its last pixels: QRect(54,
    // 143, 100, 24) visits 100 × 24 = 2400 pixels. A gray value under 80 counts as dark. The
    // rectangle must lie inside the image.
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 80) ++dark;
    return dark;
}
}  // namespace

TEST(MainWindow, StartUpLaysOutTheDefaultCertificate) {
    TestProgram program;
    MainWindow& window = program.Window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("【Orvik】Tessaly V1.1"));
    EXPECT_EQ(program.Box(u"编辑框_日期")->text(), QStringLiteral("2026年12月12日"));
    EXPECT_EQ(program.Document().SealDiameter, 120);
    // The date has 15 bytes here, so the date line moves; the rest is the default layout.
    const LayoutResult& layout = program.Session_().CurrentLayout().Result;
    EXPECT_EQ(layout.TextLeft, 54);
    EXPECT_EQ(layout.TextTop, 143);
    EXPECT_EQ(layout.SealLeft, 334);
    EXPECT_EQ(layout.SealTop, 227);
    // Both canvases are 600 × 400; the print canvas is built and drawn but stays hidden.
    EXPECT_EQ(window.PrintCanvas()->Surface().GetCanvasWidth(), 600);
    EXPECT_EQ(window.PrintCanvas()->Surface().GetCanvasHeight(), 400);
    EXPECT_TRUE(window.PrintCanvas()->isHidden());

    // The background shows (not plain white) and the salutation's glyphs are dark; no seal.
    const QImage preview = window.CertificateCanvas()->Surface().Image();
    // A white top-left pixel would mean the background picture was not drawn.
    EXPECT_NE(preview.pixel(5, 5), qRgb(255, 255, 255));
    // The rectangle starts at the layout's TextLeft and TextTop (54, 143), so it covers the start
    // of the salutation line.
    EXPECT_GT(DarkPixels(preview, QRect(54, 143, 100, 24)), 40);
    EXPECT_TRUE(program.Document().SealImage.IsEmpty());
    EXPECT_FALSE(program.Document().BackgroundImage.IsEmpty());
    // The print canvas has no background: white where no text stands.
    EXPECT_EQ(window.PrintCanvas()->Surface().Image().pixel(5, 5), qRgb(255, 255, 255));
}

TEST(MainWindow, ControlsStartAtTheirPlacesAndStates) {
    TestProgram program;
    MainWindow& window = program.Window();
    struct Expected {
        const char16_t* name;
        QRect geometry;
        bool enabled;
    };
    // Each geometry is relative to the control's parent; the Excel import, record stepping and
    // data-source boxes start disabled.
    const Expected controls[] = {
        {u"画板1", QRect(4, 16, 600, 400), true},
        {u"编辑框_主体1", QRect(29, 73, 147, 40), true},
        {u"按钮_打印证书", QRect(4, 361, 80, 24), true},
        {u"按钮_导入EXCLE", QRect(4, 289, 64, 20), false},
        {u"按钮_上一条", QRect(78, 289, 48, 20), false},
        {u"按钮_下一条", QRect(127, 289, 48, 20), false},
        {u"组合框_抬头数据源", QRect(80, 12, 136, 22), false},
        {u"组合框_主体2数据源", QRect(255, 547, 78, 22), false},
        {u"组合框_主体5数据源", QRect(721, 117, 64, 22), false},
        {u"组合框_证书纸型", QRect(62, 388, 112, 20), true},
    };
    for (const Expected& c : controls) {
        auto* control = FindControl<QWidget>(window, QString::fromUtf16(c.name));
        ASSERT_NE(control, nullptr) << QString::fromUtf16(c.name).toStdString();
        // Each message names the control, since the loop's failures would otherwise look alike.
        EXPECT_EQ(control->geometry(), c.geometry) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(control->isEnabled(), c.enabled) << QString::fromUtf16(c.name).toStdString();
    }
    EXPECT_TRUE(FindControl<QRadioButton>(window, QStringLiteral("单选框_本地"))->isChecked());
    EXPECT_FALSE(FindControl<QRadioButton>(window, QStringLiteral("单选框_外部"))->isChecked());
    EXPECT_TRUE(FindControl<QCheckBox>(window, QStringLiteral("选择框_落款不变控制"))->isChecked());
    auto* paper = FindControl<QComboBox>(window, QStringLiteral("组合框_证书纸型"));
    EXPECT_EQ(paper->currentText(), QStringLiteral("32开 245*170 mm"));
    // Ten paper sizes; items 8 and 9 are A5 and A4, as PaperSizePickFillsWidthAndHeightOnly
    // checks.
    EXPECT_EQ(paper->count(), 10);
    EXPECT_EQ(program.Box(u"编辑框_证书宽")->text(), QStringLiteral("245"));
    EXPECT_EQ(program.Box(u"编辑框_证书高")->text(), QStringLiteral("170"));
    EXPECT_TRUE(program.Box(u"编辑框_字号")->isReadOnly());
    EXPECT_EQ(FindControl<QWidget>(window, QStringLiteral("客户区"))->size(), QSize(792, 575));
    EXPECT_EQ(window.size(), window.FullSize()) << "a 1024 x 768 screen shows the panels whole";
}

TEST(MainWindow, ABodyPieceKeepsExactlyWhatWasTyped) {
    TestProgram program;
    QLineEdit* body = program.Box(u"编辑框_主体3");
    body->clear();
    body->setFocus();
    QTest::keyClicks(body, QStringLiteral("2026"));
    EXPECT_EQ(body->text(), QStringLiteral("2026"));
    // Four characters typed leave the caret at 4, the end of the text.
    EXPECT_EQ(body->cursorPosition(), 4);
    // Backspace at the end takes the last character away for good.
    QTest::keyClick(body, Qt::Key_Backspace);
    EXPECT_EQ(body->text(), QStringLiteral("202"));

    // A program write keeps its text too; typing in the middle leaves the caret where it types.
    body->setText(QStringLiteral("第1名"));
    EXPECT_EQ(body->text(), QStringLiteral("第1名"));
    // The caret stands after 第 at 1; two typed characters move it to 3 and land before 1.
    body->setCursorPosition(1);
    QTest::keyClicks(body, QStringLiteral("xy"));
    EXPECT_EQ(body->text(), QStringLiteral("第xy1名"));
    EXPECT_EQ(body->cursorPosition(), 3);
    // The document follows the box at once.
    EXPECT_EQ(program.Document().Settings.BodyPieces[2], QStringLiteral("第xy1名"));
}

TEST(MainWindow, TypingRedrawsThePreview) {
    TestProgram program;
    const QImage before = program.Window().CertificateCanvas()->Surface().Image();
    QLineEdit* name = program.Box(u"编辑框_抬头1");
    // A different name changes the preview; writing 张三 back gives an image equal to the start, so
    // the preview depends on the current document, not on the edits that led to it.
    name->setText(QStringLiteral("李四"));
    EXPECT_NE(program.Window().CertificateCanvas()->Surface().Image(), before);
    name->setText(QStringLiteral("张三"));
    EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), before);
}

TEST(MainWindow, SpinButtonsStepWithoutBounds) {
    TestProgram program;
    // The left offset starts at 0: one step down gives -1 and moves TextLeft from 54 to 53; two
    // steps up from -1 give 1.
    Press(program, u"调节器_抬头横位", -1);
    EXPECT_EQ(program.Box(u"编辑框_左边距")->text(), QStringLiteral("-1"));
    EXPECT_EQ(program.Session_().CurrentLayout().Result.TextLeft, 53);
    Press(program, u"调节器_抬头横位", 1);
    Press(program, u"调节器_抬头横位", 1);
    EXPECT_EQ(program.Box(u"编辑框_左边距")->text(), QStringLiteral("1"));

    // The seal diameter goes from 120 to 121, in the box and the document alike.
    Press(program, u"调节器_印章直径", 1);
    EXPECT_EQ(program.Box(u"编辑框_印章直径")->text(), QStringLiteral("121"));
    EXPECT_EQ(program.Document().SealDiameter, 121);

    // 字号 redraws only the preview; the print canvas follows at its next rendering.
    MainWindow& window = program.Window();
    const QImage printBefore = window.PrintCanvas()->Surface().Image();
    const QImage previewBefore = window.CertificateCanvas()->Surface().Image();
    // The type size goes from 18 to 19 on the preview, while the print canvas keeps 18 and its old
    // image.
    Press(program, u"调节器_字号", 1);
    EXPECT_EQ(program.Box(u"编辑框_字号")->text(), QStringLiteral("19"));
    EXPECT_EQ(window.CertificateCanvas()->Surface().GetTypeSize(), 19);
    EXPECT_EQ(window.PrintCanvas()->Surface().GetTypeSize(), 18);
    EXPECT_EQ(window.PrintCanvas()->Surface().Image(), printBefore);
    EXPECT_NE(window.CertificateCanvas()->Surface().Image(), previewBefore);
}

TEST(MainWindow, TypeSizeOfZeroOrBelowDrawsNoText) {
    TestProgram program;
    // Nineteen steps down from 18 reach 18 − 19 = -1, passing through zero.
    for (int i = 0; i < 19; ++i) Press(program, u"调节器_字号", -1);
    EXPECT_EQ(program.Box(u"编辑框_字号")->text(), QStringLiteral("-1"));
    const QImage preview = program.Window().CertificateCanvas()->Surface().Image();
    // The same certificate without any text: the certificate picture alone.
    const QImage background = [&] {
        CertificateDocument textless = program.Document();
        textless.Settings = CertificateSettings();
        Canvas plain(600, 400);
        plain.Paint([&](QPainter& painter) {
            PagePlan plan = PlanOf(textless);
            plan.Background = PageBackground::Whole;
            CertificateRenderer().PaintPage(painter, plan);
        });
        return plain.Image();
    }();
    // Equality shows a type size at or below zero adds nothing over the picture.
    EXPECT_EQ(preview, background);
}

TEST(MainWindow, PaperSizePickFillsWidthAndHeightOnly) {
    TestProgram program;
    auto* paper = FindControl<QComboBox>(program.Window(), QStringLiteral("组合框_证书纸型"));
    EXPECT_EQ(paper->itemText(8), QStringLiteral("A5 210*148 mm"));
    EXPECT_EQ(paper->itemText(9), QStringLiteral("A4 297*210 mm"));
    const QImage preview = program.Window().CertificateCanvas()->Surface().Image();
    // A width typed by hand is overwritten by the next pick.
    program.Box(u"编辑框_证书宽")->setText(QStringLiteral("100"));
    // Emitting activated is taken as a pick of that item.
    emit paper->activated(9);
    EXPECT_EQ(program.Box(u"编辑框_证书宽")->text(), QStringLiteral("297"));
    EXPECT_EQ(program.Box(u"编辑框_证书高")->text(), QStringLiteral("210"));
    emit paper->activated(8);
    EXPECT_EQ(program.Box(u"编辑框_证书宽")->text(), QStringLiteral("210"));
    EXPECT_EQ(program.Box(u"编辑框_证书高")->text(), QStringLiteral("148"));
    // Picking sizes fills the two boxes but leaves the preview as it was.
    EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), preview);

    // Typing an item's text into the edit part and pressing Return picks nothing.
    paper->lineEdit()->setText(QStringLiteral("A4 297*210 mm"));
    QTest::keyClick(paper->lineEdit(), Qt::Key_Return);
    // Return after typing the A4 text leaves the 210 from the A5 pick.
    EXPECT_EQ(program.Box(u"编辑框_证书宽")->text(), QStringLiteral("210"));
}

// Going from 500 to 20 needs no minute of holding an arrow: a held arrow speeds up, the wheel
// and the keys step too. Values still change only by steps.
TEST(MainWindow, NumberBoxesStepByArrowWheelAndKeys) {
    // Repeats 0 to 9 step once, 10 steps five, 30 steps twenty.
    EXPECT_EQ(SpinButton::StepsAfterRepeats(0), 1);
    EXPECT_EQ(SpinButton::StepsAfterRepeats(9), 1);
    EXPECT_EQ(SpinButton::StepsAfterRepeats(10), 5);
    EXPECT_EQ(SpinButton::StepsAfterRepeats(30), 20);

    TestProgram program;
    QLineEdit* width = program.Box(u"编辑框_内容宽度");
    auto* spin = FindControl<SpinButton>(program.Window(), QStringLiteral("调节器_内容宽度"));
    ASSERT_NE(spin, nullptr);
    // The key clicks go to the focused box.
    width->setFocus();
    const struct {
        Qt::Key key;
        const char16_t* after;
    } keys[] = {{Qt::Key_Up, u"501"}, {Qt::Key_Down, u"500"}, {Qt::Key_PageDown, u"490"}, {Qt::Key_PageUp, u"500"}};
    for (const auto& k : keys) {
        QTest::keyClick(width, k.key);
        EXPECT_EQ(width->text(), QString::fromUtf16(k.after));
    }
    EXPECT_EQ(program.Document().Settings.ContentWidth, 500);

    // Two notches down over the box, one up over the arrows.
    for (const auto& [target, delta, after] :
         {std::tuple<QWidget*, int, const char16_t*>{width, -240, u"498"}, {spin, 120, u"499"}}) {
        // A delta of -240 is two notches of 120 each, 500 to 498; +120 over the arrows gives 499.
        // The angle delta is (0, delta) with no pixel delta.
        QWheelEvent wheel(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        EXPECT_EQ(width->text(), QString::fromUtf16(after));
    }
    EXPECT_EQ(program.Document().Settings.ContentWidth, 499);
    // Typing is still no way in.
    QTest::keyClicks(width, QStringLiteral("7"));
    // The typed 7 is not inserted.
    EXPECT_EQ(width->text(), QStringLiteral("499"));
}

TEST(MainWindow, LineBreakRulesAreASettingOfTheDocumentAndOneUndoStep) {
    TestProgram program;
    auto* rules = FindControl<QCheckBox>(program.Window(), QStringLiteral("选择框_标点避头尾"));
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->text(), QStringLiteral("标点避头尾"));
    EXPECT_TRUE(rules->isChecked());
    EXPECT_TRUE(program.Document().Settings.LineBreakRules);
    // 21 cells a line: the comma after twenty characters would start the second line.
    program.Box(u"编辑框_主体1")->setText(QString(20, QChar(u'中')) + QStringLiteral("，"));
    // The other pieces are cleared so only the first decides the lines.
    for (const char16_t* piece : {u"编辑框_主体2", u"编辑框_主体3", u"编辑框_主体4", u"编辑框_主体5"})
        program.Box(piece)->clear();
    const QImage hanging = program.Window().CertificateCanvas()->Surface().Image();
    // The comma hangs past the last cell of the first line (x 54 + 21 × 23 = 537).
    EXPECT_GT(DarkPixels(hanging, QRect(537, 179, 22, 32)), 0);

    // x 6 lands on the check box's indicator.
    QTest::mouseClick(rules, Qt::LeftButton, {}, QPoint(6, rules->height() / 2));
    EXPECT_FALSE(rules->isChecked());
    EXPECT_FALSE(program.Document().Settings.LineBreakRules);
    const QImage grid = program.Window().CertificateCanvas()->Surface().Image();
    EXPECT_EQ(DarkPixels(grid, QRect(537, 179, 22, 32)), 0);
    // 215 is 36 pixels below 179, one line down; with the rules off, nothing stands past the last
    // cell and the comma opens the second line.
    EXPECT_GT(DarkPixels(grid, QRect(54, 215, 22, 32)), 0) << "the comma starts the second line";

    QAction* undo = program.Window().Controls().Undo;
    // One undo brings back both the flag and the identical image, so the click was one step.
    undo->trigger();
    EXPECT_TRUE(rules->isChecked());
    EXPECT_TRUE(program.Document().Settings.LineBreakRules);
    EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), hanging);
}

TEST(MainWindow, TheDateBoxOffersTodayInEachFormAsOneEdit) {
    TestProgram program;  // today is 2026-12-12
    QLineEdit* date = program.Box(u"编辑框_日期");
    EXPECT_EQ(date->text(), QStringLiteral("2026年12月12日")) << "start-up fills the date in figures";
    const QStringList expected{QStringLiteral("2026年12月12日"), QStringLiteral("二〇二六年十二月十二日"),
                               QStringLiteral("2026-12-12"), QStringLiteral("2026.12.12")};
    for (const QString& choice : {expected[1], expected[3], expected[2]}) {
        QStringList offered;
        // The timer fires while the menu is shown from inside sendEvent, which returns only once
        // the menu closes.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName(), QStringLiteral("菜单_日期"));
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // Only the four date forms are collected, in menu order, so other entries are
                // ignored but the order is checked.
                if (expected.contains(action->text())) offered << action->text();
                if (action->text() == choice) chosen = action;
            }
            menu->close();
            if (chosen) chosen->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), date->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(date, &event);
        // offered is rebuilt for each opening, so every opening must offer all four forms.
        EXPECT_EQ(offered, expected);
        EXPECT_EQ(date->text(), choice);
        EXPECT_EQ(program.Document().Settings.DateText, choice);
    }
    // Each choice was one step: three undos bring back the start-up date.
    QAction* undo = program.Window().Controls().Undo;
    // The first undo goes from the last choice, expected[2], back to expected[3]; two more reach
    // the start-up date.
    undo->trigger();
    EXPECT_EQ(date->text(), expected[3]);
    undo->trigger();
    undo->trigger();
    EXPECT_EQ(date->text(), expected[0]);
    // Undo is disabled there, so filling the date at start-up is no undo step.
    EXPECT_FALSE(undo->isEnabled());
}

// 撤销 and 重做 take back the certificate's edits one at a time, the boxes and the preview with
// them: a run of typing in one box is one step, a number step, a template, a picture and a paper
// pick are one step each, and showing a record is no step at all.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "tests/support/TestProgram.h"
#include "ui/CanvasWidget.h"
#include "ui/SpinButton.h"

namespace {
// What an undo must bring back: the boxes' texts and the seal.
struct Shown {
    QString name, size, body1, width;
    bool seal = false;
    friend bool operator==(const Shown&, const Shown&) = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.name.toStdString() << " / " << s.size.toStdString() << " / " << s.body1.toStdString() << " / "
               << s.width.toStdString() << " / seal " << s.seal;
}

Shown Now(TestProgram& program) {
    const CertificateDocument& document = program.Document();
    // The boxes show what the document holds.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), document.Settings.SalutationName);
    EXPECT_EQ(program.Box(u"编辑框_主体1")->text(), document.Settings.BodyPieces[0]);
    return {document.Settings.SalutationName, program.Box(u"编辑框_字号")->text(), document.Settings.BodyPieces[0],
            program.Box(u"编辑框_证书宽")->text(), !document.SealImage.IsEmpty()};
}

void StepUp(TestProgram& program, const char16_t* spin) {
    QTest::mouseClick(FindControl<SpinButton>(program.Window(), QString::fromUtf16(spin))->UpArrow(), Qt::LeftButton);
}

QAction* Action(TestProgram& program, const char* name) {
    return program.Window().findChild<QAction*>(QString::fromUtf8(name));
}
}  // namespace

TEST(UndoRedo, EachEditIsOneStepAndShowingARecordIsNone) {
    TestProgram program;
    QAction* undo = Action(program, "菜单项_撤销");
    QAction* redo = Action(program, "菜单项_重做");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "start-up's writes are no edits";

    std::vector<Shown> states{Now(program)};
    // Typing three characters into one box: one step.
    QLineEdit* name = program.Box(u"编辑框_抬头1");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Tom"));
    states.push_back(Now(program));
    // Two steps of the type size: two steps.
    StepUp(program, u"调节器_字号");
    states.push_back(Now(program));
    StepUp(program, u"调节器_字号");
    states.push_back(Now(program));
    // A template's seven texts at once: one step.
    TemplateTexts texts;
    for (int i = 0; i < TemplateTextCount; ++i) texts[i] = QStringLiteral("模板%1").arg(i);
    program.Session_().ApplyTemplate(texts);
    states.push_back(Now(program));
    // A seal: one step.
    QTemporaryDir folder;
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(QColor(220, 0, 0));
    const QString seal = folder.filePath(QStringLiteral("印章.png"));
    ASSERT_TRUE(red.save(seal, "PNG"));
    program.Dialogs.Next.push_back(seal);
    program.Click(u"按钮_导入印章");
    states.push_back(Now(program));
    // A paper picked from the list: one step for both fields.
    auto* paper = FindControl<QComboBox>(program.Window(), QStringLiteral("组合框_证书纸型"));
    const int a4 = paper->findText(QStringLiteral("A4 297*210 mm"));
    paper->setCurrentIndex(a4);
    emit paper->activated(a4);
    states.push_back(Now(program));
    // A record shown in the bound salutation: no step; undo takes back the paper, not the name.
    RecordsState& records = program.Session_().Records().State();
    records.Fields[SalutationNameField].IsBound = 1;
    records.Fields[SalutationNameField].Values = {QStringLiteral("王一")};
    program.Session_().ShowRecord(1);
    EXPECT_EQ(name->text(), QStringLiteral("王一"));

    const std::vector<Shown> expected{
        {QStringLiteral("张三"), QStringLiteral("18"), QStringLiteral("你在"), QStringLiteral("245"), false},
        {QStringLiteral("Tom"), QStringLiteral("18"), QStringLiteral("你在"), QStringLiteral("245"), false},
        {QStringLiteral("Tom"), QStringLiteral("19"), QStringLiteral("你在"), QStringLiteral("245"), false},
        {QStringLiteral("Tom"), QStringLiteral("20"), QStringLiteral("你在"), QStringLiteral("245"), false},
        {QStringLiteral("Tom"), QStringLiteral("20"), QStringLiteral("模板2"), QStringLiteral("245"), false},
        {QStringLiteral("Tom"), QStringLiteral("20"), QStringLiteral("模板2"), QStringLiteral("245"), true},
        {QStringLiteral("Tom"), QStringLiteral("20"), QStringLiteral("模板2"), QStringLiteral("297"), true},
    };
    ASSERT_EQ(states, expected);

    // Back one edit at a time: the paper first, the shown record's name staying.
    undo->trigger();
    EXPECT_EQ(Now(program), (Shown{QStringLiteral("王一"), QStringLiteral("20"), QStringLiteral("模板2"),
                                   QStringLiteral("245"), true}));
    EXPECT_EQ(program.Box(u"编辑框_证书高")->text(), QStringLiteral("170"));
    for (int step = static_cast<int>(expected.size()) - 2; step >= 1; --step) {
        undo->trigger();
        Shown want = expected[step - 1];
        // The typed name was overwritten by the record: no undo puts another name under the
        // record's texts, so the typing has nothing left to undo and is passed over.
        want.name = QStringLiteral("王一");
        EXPECT_EQ(Now(program), want) << "after undoing step " << step;
    }
    EXPECT_FALSE(undo->isEnabled());
    // The preview follows: it is the start-up's again, the name aside.
    EXPECT_EQ(program.Document().Settings.TypeSize, 18);

    // And forward again to the last edit, the record's name staying.
    while (redo->isEnabled()) redo->trigger();
    Shown last = expected.back();
    last.name = QStringLiteral("王一");
    EXPECT_EQ(Now(program), last);
}

TEST(UndoRedo, CtrlZInABoxUndoesTheCertificatesEditNotTheBoxsOwn) {
    TestProgram program;
    program.Window().show();
    QLineEdit* body = program.Box(u"编辑框_主体2");
    QLineEdit* name = program.Box(u"编辑框_抬头1");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Li"));
    body->setFocus();
    QTest::keyClick(body, Qt::Key_End);
    QTest::keyClicks(body, QStringLiteral("12"));
    EXPECT_EQ(program.Document().Settings.BodyPieces[1], QStringLiteral("2014届校运会中荣获12"));
    // Ctrl+Z in the body box: the body's typing goes, as one step; again: the name's.
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->text(), QStringLiteral("2014届校运会中荣获"));
    EXPECT_EQ(name->text(), QStringLiteral("Li"));
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("张三"));
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(program.Document().Settings.SalutationName, QStringLiteral("Li"));
}

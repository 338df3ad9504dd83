// A screen reader reads every control of the windows by its caption or its label.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "ui/SpinButton.h"
#include "tests/support/TestProgram.h"

namespace {
// What a screen reader says the control is: its label (the label relation, which Orca reads
// for boxes and combo boxes), else its name.
QString AccessibleName(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible) return {};
    const auto labels = accessible->relations(QAccessible::Label);
    if (!labels.isEmpty() && labels.first().first) return labels.first().first->text(QAccessible::Name);
    return accessible->text(QAccessible::Name);
}

bool IsControl(QWidget* widget) {
    if (!widget->isVisibleTo(widget->window())) return false;
    if (qobject_cast<QLineEdit*>(widget))
        return !qobject_cast<QComboBox*>(widget->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(widget->parentWidget());
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<SpinButton*>(widget);
}

// Every control of the window that has no name for a screen reader.
QStringList Unnamed(QWidget* window) {
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (IsControl(widget) && AccessibleName(widget).trimmed().isEmpty())
            unnamed << widget->objectName() + QLatin1Char('/') + QString::fromLatin1(widget->metaObject()->className());
    return unnamed;
}
}  // namespace

TEST(AccessibleNames, EveryControlOfTheWindowsIsNamed) {
    TestProgram program;
    MainWindow& window = program.Window();
    window.show();
    EXPECT_EQ(Unnamed(&window), QStringList());
    // Names a sighted user reads beside the control.
    const struct {
        const char16_t* control;
        const char16_t* name;
    } named[] = {
        {u"编辑框_证书宽", u"宽"},        {u"编辑框_证书高", u"高"},         {u"组合框_证书纸型", u"证书纸型"},
        {u"编辑框_抬头1", u"抬头称呼"},   {u"编辑框_署名", u"落款署名"},     {u"编辑框_日期", u"落款日期"},
        {u"编辑框_字号", u"字号"},        {u"组合框_字体", u"字体"},         {u"组合框_抬头数据源", u"抬头数据源"},
        {u"组合框_主体1数据源", u"主体1数据源"}, {u"按钮_打印证书", u"打印当前证书"}, {u"单选框_外部", u"外部数据"},
    };
    for (const auto& n : named) {
        auto* control = FindControl<QWidget>(window, QString::fromUtf16(n.control));
        ASSERT_NE(control, nullptr) << QString::fromUtf16(n.control).toStdString();
        EXPECT_EQ(AccessibleName(control), QString::fromUtf16(n.name)) << QString::fromUtf16(n.control).toStdString();
    }

    // The secondary windows as they open.
    const struct {
        const char16_t* opener;
        const char16_t* box;
        const char16_t* name;
    } windows[] = {
        {u"按钮_保存内容模板", u"编辑框_模板名称", u"输入模板名称"},
        {u"按钮_导入EXCLE", u"编辑框_行号", u"所选EXCEL表格列名所在行号"},
    };
    QTest::mouseClick(FindControl<QRadioButton>(window, QStringLiteral("单选框_外部")), Qt::LeftButton);
    for (const auto& w : windows) {
        QStringList unnamed{QStringLiteral("<not opened>")};
        QString boxName;
        WhenModalOpens([&](QWidget* opened) {
            unnamed = Unnamed(opened);
            if (auto* box = opened->findChild<QWidget*>(QString::fromUtf16(w.box))) boxName = AccessibleName(box);
            opened->close();
        });
        program.Click(w.opener);
        EXPECT_EQ(unnamed, QStringList()) << QString::fromUtf16(w.opener).toStdString();
        EXPECT_EQ(boxName, QString::fromUtf16(w.name));
    }
}

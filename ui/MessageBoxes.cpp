/*
 * Shows the program's message boxes, each titled 信息： and blocking the whole application until
 * answered. Information and Question share ShowBox with standard buttons. AskToSave and Choose
 * build their own box because they need their own button texts and a Cancel default or escape.
 */
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {
int ShowBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    // Ok is the default even when Cancel is offered, so Enter confirms in Question.
    box.setDefaultButton(QMessageBox::Ok);
    // exec returns the standard button pressed, which Question compares with Ok.
    return box.exec();
}
}  // namespace

void QtMessageBoxes::Information(QWidget* parent, const QString& text) {
    ShowBox(parent, text, QMessageBox::Ok);
}

bool QtMessageBoxes::Question(QWidget* parent, const QString& text) {
    return ShowBox(parent, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

SaveAnswer QtMessageBoxes::AskToSave(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, QMessageBox::NoButton, parent);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    // The answer is read from clickedButton rather than exec's return value, because added custom
    // buttons do not make exec return a standard button.
    box.exec();
    if (box.clickedButton() == save) return SaveAnswer::Save;
    if (box.clickedButton() == discard) return SaveAnswer::Discard;
    // Escape presses cancel, so it and any unmatched case give Cancel.
    return SaveAnswer::Cancel;
}

bool QtMessageBoxes::Choose(QWidget* parent, const QString& text, const QString& accept, const QString& reject) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->setText(accept);
    box.button(QMessageBox::Cancel)->setText(reject);
    // The safe answer is the one Enter gives.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

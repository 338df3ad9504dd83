#include "ui/MessageBoxes.h"

#include <QMessageBox>

namespace {
int ShowBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec();
}
}  // namespace

void QtMessageBoxes::Information(QWidget* parent, const QString& text) {
    ShowBox(parent, text, QMessageBox::Ok);
}

bool QtMessageBoxes::Question(QWidget* parent, const QString& text) {
    return ShowBox(parent, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

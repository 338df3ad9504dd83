#include "app/Application.h"

#include <QApplication>
#include <QFont>

#include "platform/Fonts.h"

void PrepareApplication(QApplication& app) {
    InstallFontSubstitutions();
    QFont font(UserInterfaceFamily());
    font.setPixelSize(12);
    app.setFont(font);
}

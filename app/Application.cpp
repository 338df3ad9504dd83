#include "app/Application.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "platform/Fonts.h"

void PrepareApplication(QApplication& app) {
    InstallFontSubstitutions();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF5));
    palette.setColor(QPalette::Button, QColor(0xE4, 0xE9, 0xF0));
    palette.setColor(QPalette::Highlight, QColor(0xB0, 0x30, 0x30));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    app.setPalette(palette);
    QFont font(UserInterfaceFamily());
    font.setPixelSize(12);
    app.setFont(font);
}

/*
 * Switches the whole application to the Fusion style unless it already uses it. It then starts
 * from that style's standard palette and overrides the window, button and highlight colours, so
 * every window shares one look.
 */
#include "ui/Skin.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

void SwitchSkinOn() {
    if (QApplication::style()->objectName().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF5));
    palette.setColor(QPalette::Button, QColor(0xE4, 0xE9, 0xF0));
    palette.setColor(QPalette::Highlight, QColor(0xB0, 0x30, 0x30));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(palette);
}

/*
 * Sets up the whole program's language and fonts before any window exists: the toolkit's Chinese
 * translation is installed only if it loads, then the font family substitutions, then a 12-pixel
 * interface font for every control.
 */
#include "app/Application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "certificate/Fonts.h"

void PrepareApplication(QApplication& app) {
    // The toolkit's own dialogs (files, printing, message box buttons) speak Chinese too.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    InstallFontSubstitutions();
    QFont font(UserInterfaceFamily());
    font.setPixelSize(12);
    app.setFont(font);
}

// The test main of the libraries below the windows: a QGuiApplication on the offscreen platform,
// with the same font families as the program, and no widget anywhere in the process.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "certificate/Fonts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

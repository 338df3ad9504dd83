#pragma once
// What the benchmarks of the whole program share: quiet services, the import through the import
// window, and a main() that runs the benchmarks inside a QApplication on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/Application.h"
#include "bench/PeakMemory.h"
#include "session/Clock.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/RecordControls.h"
#include "ui/Services.h"

namespace BenchSupport {
class QuietMessages final : public MessageBoxes {
public:
    void Information(QWidget*, const QString&) override {}
    bool Question(QWidget*, const QString&) override { return true; }
    SaveAnswer AskToSave(QWidget*, const QString&) override { return SaveAnswer::Discard; }
};

// Answers every dialog with the same file (empty: cancelled).
class FixedFileDialogs final : public FileDialogs {
public:
    QString Path;
    QString ChooseFile(QWidget*, const QString&, const QString&) override { return Path; }
};

// The services a benchmark's program is created with; no window ever waits for an answer.
struct QuietServices {
    QuietMessages Messages;
    FixedFileDialogs Dialogs;
    SystemClock Clock;
    Services Make(PrinterServices* printer = nullptr) {
        Services services;
        services.Messages = &Messages;
        services.Dialogs = &Dialogs;
        services.Printer = printer;
        services.Today = &Clock;
        services.RunDirectory = QStringLiteral(TESSALY_RUN_DIR);
        return services;
    }
};

// Chooses 外部数据 and imports through the import window as a user does: 选择 (the file dialog
// answers with the workbook), header row 1, 确定.
inline void ImportThroughWindow(MainWindow& window) {
    window.Controls().ExternalData->click();
    QTimer::singleShot(0, [] {
        QWidget* importWindow = QApplication::activeModalWidget();
        importWindow->findChild<QPushButton*>(QStringLiteral("按钮_选择"))->click();
        importWindow->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"))->setText(QStringLiteral("1"));
        importWindow->findChild<QPushButton*>(QStringLiteral("按钮_确定"))->click();
    });
    window.findChild<RecordControls*>()->ImportSpreadsheet();
}

inline int RunInApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareApplication(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
}  // namespace BenchSupport

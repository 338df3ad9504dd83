#pragma once
// A whole program created in-process with scripted services, as the tests drive it.

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/Program.h"
#include "tests/support/Fakes.h"
#include "ui/MainWindow.h"

class QLineEdit;
class QPushButton;

struct TestProgram {
    // runDirectory: where the program's files live; the built run directory by default.
    // templateDatabase: the template file the program uses; by default the run directory's own.
    explicit TestProgram(const QString& runDirectory = QStringLiteral(TESSALY_RUN_DIR),
                         QDate today = QDate(2026, 12, 12), const QString& templateDatabase = QString());

    ScriptedMessageBoxes Messages;
    ScriptedFileDialogs Dialogs;
    RecordingPrinter Printer;
    FixedClock Clock;
    RecordingHelpViewer Help;
    std::unique_ptr<Program> Run;
    int ExitCode = -1;  // set when the program ends itself

    MainWindow& Window() { return Run->Window(); }
    Session& Session_() { return Run->Session_(); }
    const CertificateDocument& Document() { return Run->Window().Document(); }
    QLineEdit* Box(const char16_t* name);
    QPushButton* Button(const char16_t* name);
    void Click(const char16_t* buttonName);
};

// Tests find a control by its objectName, as a user finds it by its caption; a window that is
// not the main window's own (a template window over it) is looked through as well.
template <class T>
T* FindControl(const QWidget& window, const QString& name) {
    return window.findChild<T*>(name);
}
template <class T>
T* FindControl(const QWidget* window, const QString& name) {
    return window ? window->findChild<T*>(name) : nullptr;
}

// Runs `action` on the next modal window that opens (from a timer, while exec() waits).
void WhenModalOpens(std::function<void(QWidget*)> action);

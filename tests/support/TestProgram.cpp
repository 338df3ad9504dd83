/*
 * Builds a whole Program wired to the fixture's own fakes. It adds lookups and clicks by object
 * name, plus a timer-based hook for acting inside a modal dialog while its exec() waits.
 */
#include "tests/support/TestProgram.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "templates/TemplateStore.h"

TestProgram::TestProgram(const QString& runDirectory, QDate today, const QString& templateDatabase) : Clock(today) {
    Services services;
    services.Messages = &Messages;
    services.Dialogs = &Dialogs;
    services.Printer = &Printer;
    services.Today = &Clock;
    services.Help = &Help;
    services.RunDirectory = runDirectory;
    // An empty database path falls back to the run directory's default template database.
    services.TemplateDatabase = templateDatabase.isEmpty() ? TemplateDatabasePath(runDirectory) : templateDatabase;
    Run = std::make_unique<Program>(services);
    // When the program ends itself, only the exit code is recorded, so the test process keeps
    // running and can check ExitCode.
    Run->EndProgram = [this](int code) { ExitCode = code; };
}

QLineEdit* TestProgram::Box(const char16_t* name) {
    // Template windows over the main window have boxes of the same names; only the main
    // window's own box counts.
    for (QLineEdit* box : Window().findChildren<QLineEdit*>(QString::fromUtf16(name)))
        if (box->window() == &Window()) return box;
    return nullptr;
}

QPushButton* TestProgram::Button(const char16_t* name) {
    return FindControl<QPushButton>(Window(), QString::fromUtf16(name));
}

void TestProgram::Click(const char16_t* buttonName) {
    QPushButton* button = Button(buttonName);
    // A missing button is silently skipped; the test's later expectations then fail instead of the
    // click crashing.
    if (button) QTest::mouseClick(button, Qt::LeftButton);
}

// Polls every 10 ms for an active modal widget. When one appears, the timer stops, schedules its
// own deletion and runs the action once. It must be set up before the call that opens the dialog,
// because exec() blocks and the timer fires inside its event loop. If no modal widget ever opens,
// the timer keeps polling.
void WhenModalOpens(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

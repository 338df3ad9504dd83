#include "app/Program.h"

#include <QAction>
#include <QApplication>

#include "app/SubsystemWiring.h"
#include "certificate/MainWindow.h"
#include "platform/MessageBoxes.h"
#include "platform/SpreadsheetServices.h"

Program::Program(const Services& services)
    : services_(services), state_(std::make_unique<ProgramState>()) {
    EndProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
    window_ = std::make_unique<MainWindow>(*state_, services_);
    QObject::connect(window_.get(), &MainWindow::AboutToBeDestroyed, window_.get(),
                     [this] { ReleaseSpreadsheetConnection(); });
    if (QAction* exit = window_->findChild<QAction*>(QStringLiteral("菜单项_退出")))
        QObject::connect(exit, &QAction::triggered, window_.get(), [this] { ConfirmExit(); });
    WireSubsystems(*this);
}

Program::~Program() {
    // The window's destruction step runs first; then the program-wide state goes, the automation
    // references released one by one.
    window_.reset();
    SpreadsheetConnection& connection = state_->Spreadsheet;
    for (ObjectRef* reference : {&connection.sheet, &connection.usedRange, &connection.rows, &connection.columns,
                                 &connection.cell})
        SpreadsheetServices::ReleaseObject(*reference);
    state_.reset();
}

void Program::ConfirmExit() {
    if (!services_.Messages->Question(window_.get(), QStringLiteral("确定要退出程序么？"))) return;
    ReleaseSpreadsheetConnection();
    EndProgram(0);
}

void Program::ReleaseSpreadsheetConnection() {
    SpreadsheetServices::ReleaseWorkbook(state_->Spreadsheet.workbook);
    SpreadsheetServices::ReleaseApplication(state_->Spreadsheet.application);
}

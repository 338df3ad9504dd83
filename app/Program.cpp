#include "app/Program.h"

#include <QAction>
#include <QApplication>

#include "app/SubsystemWiring.h"
#include "ui/DatabaseWait.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

Program::Program(const Services& services)
    : services_(services), session_(std::make_unique<Session>(services.ForSession())) {
    EndProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
    window_ = std::make_unique<MainWindow>(*session_, services_);
    QObject::connect(window_.get(), &MainWindow::AboutToBeDestroyed, window_.get(),
                     [this] { ReleaseSpreadsheetConnection(); });
    QObject::connect(window_->Controls().Exit, &QAction::triggered, window_.get(), [this] { ConfirmExit(); });
    WireSubsystems(*this);
    databaseWait_ = std::make_unique<DatabaseWait>(window_.get());
}

Program::~Program() {
    databaseWait_.reset();
    // The window's destruction step runs first; then the session goes.
    window_.reset();
    session_.reset();
}

void Program::ConfirmExit() {
    // Unsaved changes to a design are asked about instead: 保存 / 不保存 / 取消 is the question
    // that matters, and asking twice would be one too many.
    switch (session_->SettleUnsavedDesign()) {
        case LeaveDesign::Stay:
            return;
        case LeaveDesign::Proceed:
            break;
        case LeaveDesign::NoChanges:
            if (!services_.Messages->Question(window_.get(), QStringLiteral("确定要退出程序么？"))) return;
            break;
    }
    ReleaseSpreadsheetConnection();
    EndProgram(0);
}

void Program::ReleaseSpreadsheetConnection() {
    ReleaseWorkbook(session_->Records().State());
}

#pragma once
// One run of the program: the clerk's session and MainWindow over it with every subsystem's
// handlers wired in. main() creates one with the real services; tests create many with scripted ones.

#include <functional>
#include <memory>

#include "session/Session.h"
#include "ui/Services.h"

class DatabaseWait;
class MainWindow;

class Program {
public:
    explicit Program(const Services& services);
    ~Program();  // the exit clean-up
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& Window() { return *window_; }
    Session& Session_() { return *session_; }
    const Services& Services_() const { return services_; }

    // How the program ends itself (ConfirmExit); tests replace it to watch the exit code.
    std::function<void(int exitCode)> EndProgram;

    // 退出: asks, and on OK releases the spreadsheet connection and ends with exit code 0.
    void ConfirmExit();
    // The destruction step: releases the spreadsheet connection. Harmless when none is open.
    void ReleaseSpreadsheetConnection();

private:
    Services services_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<DatabaseWait> databaseWait_;  // while the template database waits for a lock
};

/*
 * Owns every real service object and hands out pointers to them through AsServices. printWindows_
 * is declared before printer_ because the printer is built with it, and members initialise in
 * declaration order.
 */
#pragma once
// The real services, as main() hands them to the program.

#include <memory>

#include "session/Clock.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/Services.h"

class PrintJobWindows;

class RealServices {
public:
    explicit RealServices(const QString& runDirectory);
    ~RealServices();
    Services AsServices() const;

private:
    QString runDirectory_;
    QString templateDatabase_;
    QtMessageBoxes messages_;
    QtFileDialogs dialogs_;
    SystemClock clock_;
    std::unique_ptr<PrintJobWindows> printWindows_;
    std::unique_ptr<PrinterServices> printer_;
    std::unique_ptr<HelpViewer> help_;
};

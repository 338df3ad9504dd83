#pragma once
// The real services, as main() hands them to the program.

#include <memory>

#include "ui/Services.h"
#include "ui/Clock.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

class RealServices {
public:
    explicit RealServices(const QString& runDirectory);
    ~RealServices();
    Services AsServices() const;

private:
    QString runDirectory_;
    QtMessageBoxes messages_;
    QtFileDialogs dialogs_;
    SystemClock clock_;
    std::unique_ptr<PrinterServices> printer_;
    std::unique_ptr<HelpViewer> help_;
};

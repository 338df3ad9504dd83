#pragma once
// The real services, as main() hands them to the program.

#include <memory>

#include "app/Services.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"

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

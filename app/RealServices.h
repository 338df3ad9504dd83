#pragma once
// The real services, as main() hands them to the program.

#include <memory>

#include "ui/Services.h"
#include "ui/Clock.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

// The template database of the user running the program from `runDirectory`: the run
// directory's own where it can be written, otherwise the user's copy under the XDG data directory
// ($XDG_DATA_HOME/tessaly, by default ~/.local/share/tessaly).
QString TemplateDatabaseForUser(const QString& runDirectory);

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
    std::unique_ptr<PrinterServices> printer_;
    std::unique_ptr<HelpViewer> help_;
};

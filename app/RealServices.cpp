/*
 * Builds the concrete services for the window program. Before anything uses them, it clears
 * leftover temporary files from the system temp folder and from the template database's folder.
 */
#include "app/RealServices.h"

#include <QDir>
#include <QFileInfo>

#include "files/SafeFile.h"
#include "printing/PrinterServices.h"
#include "printing/QtPrinterServices.h"
#include "templates/TemplateStore.h"
#include "ui/HelpViewer.h"
#include "ui/QtHelpViewer.h"
#include "ui/QtPrintJobWindows.h"

RealServices::RealServices(const QString& runDirectory)
    : runDirectory_(runDirectory),
      templateDatabase_(TemplateDatabaseForUser(runDirectory)),
      printWindows_(std::make_unique<QtPrintJobWindows>()),
      printer_(std::make_unique<QtPrinterServices>(printWindows_.get())),
      help_(std::make_unique<QtHelpViewer>()) {
    // What a crash or a kill left: print spool files, and a database copy cut short.
    RemoveStaleTemporaryFiles(QDir::tempPath());
    RemoveStaleTemporaryFiles(QFileInfo(templateDatabase_).absolutePath());
}

RealServices::~RealServices() = default;

Services RealServices::AsServices() const {
    Services services;
    // The Services struct holds non-const pointers into this object, so it is valid only while
    // this RealServices lives. main() declares it before the Program for that reason.
    services.Messages = const_cast<QtMessageBoxes*>(&messages_);
    services.Dialogs = const_cast<QtFileDialogs*>(&dialogs_);
    services.Today = const_cast<SystemClock*>(&clock_);
    services.Printer = printer_.get();
    services.Help = help_.get();
    services.RunDirectory = runDirectory_;
    services.TemplateDatabase = templateDatabase_;
    return services;
}

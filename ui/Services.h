#pragma once
// The services a program is created with: the real ones in main(), scripted ones in tests.

#include <QString>

#include "session/Session.h"

class MessageBoxes;
class FileDialogs;
class PrinterServices;
class Clock;
class HelpViewer;

struct Services {
    MessageBoxes* Messages = nullptr;
    FileDialogs* Dialogs = nullptr;
    PrinterServices* Printer = nullptr;
    Clock* Today = nullptr;
    HelpViewer* Help = nullptr;
    QString RunDirectory;      // the executable's folder, no trailing separator
    QString TemplateDatabase;  // the template database file this user reads and writes

    // What the session takes of them.
    SessionServices ForSession() const { return {Messages, Printer, Today, RunDirectory, TemplateDatabase}; }
};

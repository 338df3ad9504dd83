#pragma once
// The program's command line: a design to open in the window, or a whole run of a design's
// records to PDF files or a print queue without any window (for scripts).

#include <QString>
#include <QStringList>

class QTextStream;

struct CommandLine {
    enum class Mode { Window, Help, Version, Pdf, PdfDir, Printer };
    Mode Run = Mode::Window;
    QString Design;           // the design file; may be empty for Window
    QString Output;           // the PDF file, the folder of PDF files, or the print queue
    QString Records;          // --records, as written; empty: all records
    QString NameColumn;       // --name-column: a column number or a heading
    QString Roster;           // --roster: another roster for the design's bindings
    QString HeaderRow;        // --header-row, with --roster; empty: the design's
    bool Background = false;  // --background
    bool ShrinkToFit = true;  // not --no-shrink: as the batch window's 文字超出时自动缩小
    bool KeepEmpty = false;   // --keep-empty: records whose bound cells are all empty print too
};

// Exit statuses of a run.
constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;
constexpr int ExitBadUsage = 2;

// Reads the arguments after the program's name. False with what is wrong when they are no
// valid command line.
bool ParseCommandLine(const QStringList& arguments, CommandLine& command, QString& error);

QString CommandLineHelp();
QString VersionText();

// Runs a PDF or printer run of the command: progress and failures to `progress` (standard
// error), the exit status returned. Needs a QGuiApplication; creates no window.
int RunCommandLine(const CommandLine& command, const QString& runDirectory, QTextStream& progress);

#pragma once
// Scripted services for driving the real windows in tests.

#include "tests/support-session/SessionFakes.h"
#include "ui/FileDialogs.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"

// Returns the next queued name (empty = cancelled); records the folder and filter it was shown with.
class ScriptedFileDialogs final : public FileDialogs {
public:
    std::deque<QString> Next;
    QStringList Folders;
    QStringList Filters;
    QString ChooseFile(QWidget*, const QString& initialFolder, const QString& filter) override;
    // Answered from the same queue; the starting path is recorded in Folders.
    QString ChooseSaveFile(QWidget*, const QString& initialPath, const QString& filter) override;
    QString ChooseFolder(QWidget*, const QString& initialFolder) override;
};

class RecordingHelpViewer final : public HelpViewer {
public:
    QStringList Opened;
    void ShowHelp(QWidget*, const QString& path) override { Opened << path; }
};

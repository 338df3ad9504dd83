/*
 * Scripted file dialogs. All three choosers share one queue and one log: the save and folder
 * dialogs pass their starting path to ChooseFile, and the folder dialog passes an empty filter.
 */
#include "tests/support/Fakes.h"

QString ScriptedFileDialogs::ChooseFile(QWidget*, const QString& initialFolder, const QString& filter) {
    Folders << initialFolder;
    Filters << filter;
    // An empty queue returns an empty name, which callers take as a cancelled dialog.
    if (Next.empty()) return {};
    QString name = Next.front();
    Next.pop_front();
    return name;
}

QString ScriptedFileDialogs::ChooseSaveFile(QWidget* parent, const QString& initialPath, const QString& filter) {
    return ChooseFile(parent, initialPath, filter);
}

QString ScriptedFileDialogs::ChooseFolder(QWidget* parent, const QString& initialFolder) {
    return ChooseFile(parent, initialFolder, QString());
}

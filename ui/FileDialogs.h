#pragma once
// Open-file dialogs. A dialog component (`通用对话框1` …) keeps the name chosen last: a
// cancelled dialog leaves it as it was, which the program relies on.

#include <QString>

class QWidget;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file's path, or empty when the user cancelled. `filter` is written
    // "描述(*.a;*.b)|*.a;*.b".
    virtual QString ChooseFile(QWidget* parent, const QString& initialFolder, const QString& filter) = 0;
};

class QtFileDialogs final : public FileDialogs {
public:
    QString ChooseFile(QWidget* parent, const QString& initialFolder, const QString& filter) override;
};

// One dialog component with its remembered file name.
struct OpenFileDialog {
    QString InitialFolder;
    QString Filter;
    QString FileName;
    // Shows the dialog; a chosen file replaces FileName, a cancel keeps it.
    void Show(FileDialogs& dialogs, QWidget* parent);
};

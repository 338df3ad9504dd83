#pragma once
// Asks for a name and saves MainWindow's current wording under it as a new template.

#include <QDialog>

#include "ui/ProgramState.h"
#include "ui/Services.h"
#include "templates/Database.h"

class MainWindow;
class QLineEdit;

class TemplateNameWindow : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` holds the boxes whose texts are saved.
    TemplateNameWindow(MainWindow* mainWindow, ProgramState& state, const Services& services, QWidget* parent = nullptr);

    // 按钮_确定: closes the window once the new template is found in the file.
    void SaveAsTemplate();

private:
    MainWindow* mainWindow_;
    ProgramState& state_;
    Services services_;
    DatabaseConnection connection_;  // 数据库连接1
    RecordSet records_;              // 记录集1
    QLineEdit* nameBox_ = nullptr;
};

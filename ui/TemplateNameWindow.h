#pragma once
// Asks for a name and saves MainWindow's current wording under it as a new template.

#include <QDialog>

#include "session/Session.h"
#include "templates/Database.h"
#include "ui/Services.h"

class MainWindow;
class QLineEdit;

class TemplateNameWindow : public QDialog {
    Q_OBJECT
public:
    // The session's certificate holds the texts that are saved.
    TemplateNameWindow(Session& session, const Services& services, QWidget* parent = nullptr);

    // 按钮_确定: closes the window once the new template is found in the file.
    void SaveAsTemplate();

private:
    Session& session_;
    Services services_;
    DatabaseConnection connection_;  // 数据库连接1
    RecordSet records_;              // 记录集1
    QLineEdit* nameBox_ = nullptr;
};

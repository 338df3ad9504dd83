#pragma once
// Lists the stored templates, shows the selected one's wording, deletes it, opens it for editing
// and applies it to MainWindow.

#include <QDialog>

#include "session/Session.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"
#include "ui/Services.h"

class MainWindow;
class QLineEdit;
class QListWidget;
class QPushButton;

class TemplateChooserWindow : public QDialog {
    Q_OBJECT
public:
    // A template chosen is applied to the session's certificate.
    TemplateChooserWindow(Session& session, const Services& services, QWidget* parent = nullptr);

    void FillTemplateList();
    void ShowSelectedTemplate();
    void DeleteSelectedTemplate();  // 按钮_删除
    void EditSelectedTemplate();    // 按钮_修改
    void ApplyTemplate();           // 按钮_确定 (确定选择)
    // After a save in the edit window: a fresh connection, then the list read again.
    void ReconnectAndFill();

private:
    QString SelectedItemText() const;

    void CannotRead(const QString& name);

    Session& session_;
    Services services_;
    DatabaseConnection connection_;  // 数据库连接1
    RecordSet records_;              // 记录集1
    QListWidget* list_ = nullptr;
    std::array<QLineEdit*, TemplateTextCount> boxes_{};
    QPushButton* applyButton_ = nullptr;
};

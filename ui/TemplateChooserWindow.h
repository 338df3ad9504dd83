#pragma once
// Lists the stored templates, shows the selected one's wording, deletes it, opens it for editing
// and applies it to MainWindow.

#include <QDialog>

#include "ui/ProgramState.h"
#include "ui/Services.h"
#include "templates/Database.h"
#include "templates/TemplateStore.h"

class MainWindow;
class QLineEdit;
class QListWidget;
class QPushButton;

class TemplateChooserWindow : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` holds the boxes a template is applied to.
    TemplateChooserWindow(MainWindow* mainWindow, ProgramState& state, const Services& services,
                          QWidget* parent = nullptr);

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

    MainWindow* mainWindow_;
    ProgramState& state_;
    Services services_;
    DatabaseConnection connection_;  // 数据库连接1
    RecordSet records_;              // 记录集1
    QListWidget* list_ = nullptr;
    std::array<QLineEdit*, TemplateTextCount> boxes_{};
    QPushButton* applyButton_ = nullptr;
};

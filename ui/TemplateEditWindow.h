#pragma once
// Edits the name and the seven texts of the template selected in the chooser beneath it.

#include <QDialog>
#include <functional>

#include "templates/Database.h"
#include "templates/TemplateStore.h"
#include "ui/Services.h"

class QLineEdit;
class QPushButton;

class TemplateEditWindow : public QDialog {
    Q_OBJECT
public:
    // `refreshChooser` runs after every save so that the chooser lists what was stored.
    TemplateEditWindow(TemplateSelection& selection, const Services& services, std::function<void()> refreshChooser,
                       QWidget* parent = nullptr);

    void SaveTemplateChanges();  // 按钮_保存修改
    void ResumeEditing();        // 按钮_执行修改

    // The template this window changes: the chooser's selection when the window opened, then
    // the name each successful save gave it.
    const QString& EditedTemplateName() const { return editedTemplateName_; }
    bool IsDatabaseOpen() const { return connection_.IsDatabaseOpen(); }

private:
    void Connect();

    TemplateSelection& selection_;
    Services services_;
    std::function<void()> refreshChooser_;
    DatabaseConnection connection_;  // 数据库连接1
    RecordSet records_;              // 记录集1
    QString editedTemplateName_;
    QLineEdit* nameBox_ = nullptr;
    std::array<QLineEdit*, TemplateTextCount> boxes_{};
    QPushButton* saveButton_ = nullptr;
};

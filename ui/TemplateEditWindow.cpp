#include "ui/TemplateEditWindow.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "ui/MessageBoxes.h"
#include "ui/TemplateMessages.h"
#include "ui/TemplateWindowControls.h"
#include "ui/TextBox.h"

namespace {
// In the order of TemplateTexts.
const TextRow TextRows[TemplateTextCount] = {
    {u"标签1", u"抬头称谓", u"编辑框_抬头称谓", 36, 36, 24}, {u"标签2", u"落款署名", u"编辑框_署名", 63, 63, 24},
    {u"标签3", u"主体内容1", u"编辑框_主体1", 103, 90, 48},  {u"标签4", u"主体内容2", u"编辑框_主体2", 150, 141, 48},
    {u"标签5", u"主体内容3", u"编辑框_主体3", 203, 193, 48}, {u"标签6", u"主体内容4", u"编辑框_主体4", 258, 248, 48},
    {u"标签7", u"主体内容5", u"编辑框_主体5", 311, 301, 48},
};
}  // namespace

TemplateEditWindow::TemplateEditWindow(TemplateSelection& selection, const Services& services,
                                       std::function<void()> refreshChooser, QWidget* parent)
    : QDialog(parent), selection_(selection), services_(services), refreshChooser_(std::move(refreshChooser)) {
    setObjectName(QStringLiteral("TemplateEditWindow"));
    setWindowTitle(QStringLiteral("修改模板"));
    PlaceWindow(this, 50, 50, 360, 448);

    QGroupBox* textGroup = AddGroup(this, QStringLiteral("分组框2"), 4, 8, 336, 360);
    AddLabel(textGroup, QStringLiteral("标签8"), QStringLiteral("模板名称"), 16, 10, 56, 24);
    nameBox_ = AddBox(textGroup, QStringLiteral("编辑框_模板名称"), 80, 10, 248, 24);
    for (int i = 0; i < TemplateTextCount; ++i) {
        const TextRow& row = TextRows[i];
        AddLabel(textGroup, QString::fromUtf16(row.label), QString::fromUtf16(row.caption), 16, row.labelY, 56, 24);
        boxes_[i] = AddBox(textGroup, QString::fromUtf16(row.box), 80, row.boxY, 248, row.boxHeight);
        // Typed or written, every change of a text marks the template as changed; the name does not.
        connect(boxes_[i], &QLineEdit::textChanged, this, [this] { selection_.TemplateChanged = true; });
    }

    QGroupBox* buttonGroup = AddGroup(this, QStringLiteral("分组框3"), 4, 368, 336, 48);
    QPushButton* resume =
        AddButton(buttonGroup, QStringLiteral("按钮_执行修改"), QStringLiteral("执行修改"), 72, 16, 64, 24);
    saveButton_ = AddButton(buttonGroup, QStringLiteral("按钮_保存修改"), QStringLiteral("保存修改"), 176, 16, 64, 24);
    connect(resume, &QPushButton::clicked, this, [this] { ResumeEditing(); });
    saveButton_->setDefault(true);  // Enter in a box presses 保存修改, the window's 确定
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveTemplateChanges(); });

    Connect();
    editedTemplateName_ = selection_.SelectedTemplateName;
    const TemplateTexts texts = ReadTemplate(records_, editedTemplateName_);
    nameBox_->setText(editedTemplateName_);
    // These writes are changes like any other, so the template counts as changed from the start.
    for (int i = 0; i < TemplateTextCount; ++i) WriteBoxText(boxes_[i], texts[i]);
}

void TemplateEditWindow::Connect() {
    connection_.OpenDatabase(services_.TemplateDatabase, QString());
    records_.AttachRecordSet(connection_);
}

void TemplateEditWindow::SaveTemplateChanges() {
    if (!selection_.TemplateChanged) {
        services_.Messages->Information(this, QStringLiteral("当前模板没有被修改，无需保存！"));
        saveButton_->setEnabled(false);
        return;
    }
    // The same name rule as when a template is first saved, so that "跳绳 专用" and "跳绳专用"
    // cannot both exist.
    const QString newName = SavedTemplateName(nameBox_->text());
    const bool renamed = newName != editedTemplateName_;
    if (renamed) {
        if (const QString refused = RefusedTemplateName(records_, newName); !refused.isEmpty()) {
            services_.Messages->Information(this, refused);
            return;
        }
    }
    TemplateTexts texts;
    for (int i = 0; i < TemplateTextCount; ++i) texts[i] = boxes_[i]->text();
    const TemplateChange result =
        ChangeTemplate(records_, editedTemplateName_, renamed ? std::optional<QString>(newName) : std::nullopt, texts);
    if (result == TemplateChange::NameTaken) {
        // Another copy of the program saved a template of that name since the check above.
        services_.Messages->Information(this, QStringLiteral("当前已有同名模板，请更换模板名称！"));
        return;
    }
    if (result == TemplateChange::Failed) {
        // Nothing was stored (the file cannot be written, a text is too long): the edits stay
        // in the boxes and the window stays ready to save them.
        services_.Messages->Information(
            this, SaveFailedMessage(FailureOf(connection_, records_), services_.TemplateDatabase));
        return;
    }
    // A template deleted meanwhile is no failure of this save; there is simply nothing to change.
    if (result == TemplateChange::Changed && renamed) editedTemplateName_ = newName;
    selection_.TemplateChanged = false;
    saveButton_->setEnabled(false);
    connection_.CloseDatabase();
    if (refreshChooser_) refreshChooser_();
}

void TemplateEditWindow::ResumeEditing() {
    saveButton_->setEnabled(true);
    if (connection_.IsDatabaseOpen()) return;
    Connect();
}

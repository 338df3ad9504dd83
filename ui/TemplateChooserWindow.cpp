#include "ui/TemplateChooserWindow.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "ui/MessageBoxes.h"
#include "ui/TemplateEditWindow.h"
#include "ui/TemplateMessages.h"
#include "ui/TemplateWindowControls.h"

namespace {
// In the order of TemplateTexts.
const TextRow TextRows[TemplateTextCount] = {
    {u"标签1", u"抬头称谓", u"编辑框_抬头称谓", 12, 12, 24}, {u"标签2", u"落款署名", u"编辑框_署名", 44, 42, 24},
    {u"标签3", u"主体内容1", u"编辑框_主体1", 77, 72, 32},   {u"标签4", u"主体内容2", u"编辑框_主体2", 117, 109, 33},
    {u"标签5", u"主体内容3", u"编辑框_主体3", 151, 146, 33}, {u"标签6", u"主体内容4", u"编辑框_主体4", 189, 184, 33},
    {u"标签7", u"主体内容5", u"编辑框_主体5", 227, 222, 33},
};
}  // namespace

TemplateChooserWindow::TemplateChooserWindow(Session& session, const Services& services, QWidget* parent)
    : QDialog(parent), session_(session), services_(services) {
    setObjectName(QStringLiteral("TemplateChooserWindow"));
    setWindowTitle(QStringLiteral("选择模板"));
    PlaceWindow(this, 50, 50, 595, 338);

    QGroupBox* listGroup = AddGroup(this, QStringLiteral("分组框1"), 8, 0, 136, 264);
    list_ = new QListWidget(listGroup);
    list_->setObjectName(QStringLiteral("列表框1"));
    list_->setGeometry(8, 16, 120, 240);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSortingEnabled(false);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { ShowSelectedTemplate(); });

    QGroupBox* textGroup = AddGroup(this, QStringLiteral("分组框2"), 148, 0, 432, 264);
    for (int i = 0; i < TemplateTextCount; ++i) {
        const TextRow& row = TextRows[i];
        AddLabel(textGroup, QString::fromUtf16(row.label), QString::fromUtf16(row.caption), 8, row.labelY, 56, 24);
        boxes_[i] = AddBox(textGroup, QString::fromUtf16(row.box), 72, row.boxY, 344, row.boxHeight);
        boxes_[i]->setReadOnly(true);
    }

    QPushButton* remove =
        AddButton(this, QStringLiteral("按钮_删除"), QStringLiteral("删除选中模板"), 152, 278, 96, 25);
    QPushButton* edit = AddButton(this, QStringLiteral("按钮_修改"), QStringLiteral("修改选中模板"), 258, 277, 96, 25);
    applyButton_ = AddButton(this, QStringLiteral("按钮_确定"), QStringLiteral("确定选择"), 362, 277, 64, 25);
    applyButton_->setEnabled(false);
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelectedTemplate(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditSelectedTemplate(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyTemplate(); });

    connection_.OpenDatabase(services_.TemplateDatabase, QString());
    records_.AttachRecordSet(connection_);
    FillTemplateList();
}

QString TemplateChooserWindow::SelectedItemText() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TemplateChooserWindow::FillTemplateList() {
    {
        // The first name is selected below and shown once, as the user's selection would be.
        const QSignalBlocker quiet(list_);
        list_->clear();
        list_->addItems(ListTemplateNames(records_));
        if (list_->count() > 0) list_->setCurrentRow(0);
    }
    // A file that is missing lists nothing, as an empty one does; a damaged one is named, and
    // left as it is for the user to restore.
    if (FailureOf(connection_, records_) == DatabaseFailure::Damaged)
        services_.Messages->Information(this, DamagedTemplateFileMessage(services_.TemplateDatabase));
    if (list_->count() == 0) {
        // The boxes and SelectedTemplateName keep what they held.
        applyButton_->setEnabled(false);
        return;
    }
    applyButton_->setEnabled(true);
    ShowSelectedTemplate();
}

void TemplateChooserWindow::ShowSelectedTemplate() {
    session_.Templates().SelectedTemplateName = SelectedItemText();
    const TemplateTexts texts = ReadTemplate(records_, session_.Templates().SelectedTemplateName);
    for (int i = 0; i < TemplateTextCount; ++i) boxes_[i]->setText(texts[i]);
}

void TemplateChooserWindow::CannotRead(const QString& name) {
    services_.Messages->Information(this, QStringLiteral("无法读取模板“%1”，未做任何改动。").arg(name));
}

void TemplateChooserWindow::DeleteSelectedTemplate() {
    if (!services_.Messages->Question(this, QStringLiteral("确定要删除当前选中的模板么？"))) return;
    if (!DeleteTemplate(records_, session_.Templates().SelectedTemplateName))
        services_.Messages->Information(
            this, WithReason(QStringLiteral("无法删除模板“%1”。").arg(session_.Templates().SelectedTemplateName),
                             FailureOf(connection_, records_), services_.TemplateDatabase));
    FillTemplateList();
}

void TemplateChooserWindow::EditSelectedTemplate() {
    TemplateEditWindow editor(
        session_.Templates(), services_, [this] { ReconnectAndFill(); }, this);
    editor.exec();
}

void TemplateChooserWindow::ApplyTemplate() {
    // A listed name that no query finds again (an unreadable file, a name the list cannot show
    // as it is stored) would empty the main window's texts: nothing changes, and the user is told.
    const QString name = SelectedItemText();
    if (CountTemplates(records_, name) <= 0) {
        CannotRead(name);
        return;
    }
    const TemplateTexts texts = ReadTemplate(records_, name);
    // Each write runs the box's own change handling, which redraws MainWindow's preview.
    session_.ApplyTemplate(texts);
    connection_.CloseDatabase();
    accept();
}

void TemplateChooserWindow::ReconnectAndFill() {
    connection_.CloseDatabase();
    connection_.OpenDatabase(services_.TemplateDatabase, QString());
    records_.AttachRecordSet(connection_);
    FillTemplateList();
}

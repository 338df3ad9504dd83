#include "ui/TemplateNameWindow.h"

#include <QLineEdit>
#include <QPushButton>

#include "templates/TemplateStore.h"
#include "ui/MessageBoxes.h"
#include "ui/TemplateMessages.h"
#include "ui/TemplateWindowControls.h"

TemplateNameWindow::TemplateNameWindow(Session& session, const Services& services, QWidget* parent)
    : QDialog(parent), session_(session), services_(services) {
    setObjectName(QStringLiteral("TemplateNameWindow"));
    // No caption text. Qt gives a window with an empty title the application's name, so the
    // title is one zero-width space, which the title bar draws as nothing.
    setWindowTitle(QString(QChar(u'\u200B')));
    PlaceWindow(this, 50, 50, 380, 123);
    AddLabel(this, QStringLiteral("标签1"), QStringLiteral("输入模板名称"), 8, 16, 72, 32);
    nameBox_ = AddBox(this, QStringLiteral("编辑框_模板名称"), 88, 16, 280, 32);
    QPushButton* confirm = AddButton(this, QStringLiteral("按钮_确定"), QStringLiteral("确定"), 160, 64, 56, 24);
    confirm->setDefault(true);  // Enter in the name box presses 确定
    connect(confirm, &QPushButton::clicked, this, [this] { SaveAsTemplate(); });
    // The file is opened at 确定, not here: a file another program holds must not keep the window
    // from opening, and the wait for it belongs to the save.
}

void TemplateNameWindow::SaveAsTemplate() {
    // A name of spaces only is as empty as no name at all, so the spaces go before the check.
    const QString name = SavedTemplateName(nameBox_->text());
    if (!name.isEmpty() && !connection_.Handle()) {
        connection_.OpenDatabase(services_.TemplateDatabase, QString());
        records_.AttachRecordSet(connection_);
    }
    if (const QString refused = RefusedTemplateName(records_, name); !refused.isEmpty()) {
        services_.Messages->Information(this, refused);
        return;
    }
    // The name is looked for again in the same write transaction as the insert: another copy of
    // the program may have saved it since.
    const TemplateAdd added = AddNewTemplate(records_, {name, session_.CurrentTemplateTexts()});
    if (added == TemplateAdd::NameTaken) {
        services_.Messages->Information(this, QStringLiteral("当前已有同名模板，请更换模板名称！"));
        return;
    }
    // Only a row found again in the file counts as saved; a failed query is no success either.
    if (added == TemplateAdd::Added && CountTemplates(records_, name) > 0) {
        connection_.CloseDatabase();
        accept();
        return;
    }
    // Why the add, or else the query that looked for the row, failed.
    services_.Messages->Information(this,
                                    SaveFailedMessage(FailureOf(connection_, records_), services_.TemplateDatabase));
}

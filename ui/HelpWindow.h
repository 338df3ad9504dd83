#pragma once
// The program's help viewer: a window beside its owner that shows the compiled help file with a
// contents tree, back, forward and home. A file that cannot be opened is reported inside the
// window itself, never in a message box.

#include <QString>
#include <QWidget>

#include "ui/ChmFile.h"

class HelpBrowser;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
struct ChmContentsEntry;

class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    // The window belongs to owner (it closes when the owner goes away) but is not modal.
    HelpWindow(QWidget* owner, const QString& helpFilePath);

    QString HelpFilePath() const { return path_; }
    bool HasHelpFile() const { return file_.IsOpen(); }
    // The archive path of the page on show ("/index.html"), empty when no file is open.
    QString CurrentTopic() const;
    void ShowTopic(const QString& archivePath);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowOpenFailure(ChmOpenError error);
    void FillContents();
    void AddContentsEntries(QTreeWidgetItem* parent, const std::vector<ChmContentsEntry>& entries);
    void MarkCurrentInContents(const QUrl& url);

    QString path_;
    ChmFile file_;
    HelpBrowser* browser_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QPushButton* home_ = nullptr;
};

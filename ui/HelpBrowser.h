#pragma once
// Shows the pages of an open help file: pages, style sheets and pictures come out of the archive,
// links between pages stay inside it, links to the web open in the system's browser.

#include <QTextBrowser>
#include <QUrl>

class ChmFile;

class HelpBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The archive the pages come from; it must outlive the browser's use of it. nullptr shows nothing.
    void SetHelpFile(const ChmFile* file) { file_ = file; }

    // "chm:" URLs name pages inside the help file by their archive path.
    static QUrl TopicUrl(const QString& archivePath);
    static QString ArchivePath(const QUrl& url);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    QString MissingPage(const QString& archivePath) const;

    const ChmFile* file_ = nullptr;
    // The page being shown or being loaded; relative names resolve against it. source() still
    // names the previous page while a new one loads, so it cannot serve here.
    QUrl page_;
};

/*
 * Builds the help window around a HelpBrowser and a contents tree that both read the window's own
 * ChmFile. The constructor lays out buttons, tree and browser, and ties the buttons to the
 * browser's history. Then it opens the file. On failure the reason is written into the browser and
 * the tree is hidden. On success the browser gets the file, the tree is filled from the contents
 * sitemap, and the default topic is shown. Each page change marks the matching tree entry, a click
 * on an entry with a topic shows that topic, and ShowTopic and CurrentTopic do nothing while no
 * file is open.
 */
#include "ui/HelpWindow.h"

#include <QKeyEvent>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/HelpBrowser.h"
#include "ui/ChmContents.h"

namespace {
// Each tree item stores its normalised topic path under this role; an item without one is a
// heading only.
constexpr int TopicRole = Qt::UserRole;
const QString DefaultCaption = QStringLiteral("使用说明");
}  // namespace

HelpWindow::HelpWindow(QWidget* owner, const QString& helpFilePath) : QWidget(owner, Qt::Window), path_(helpFilePath) {
    setObjectName(QStringLiteral("帮助窗口"));
    resize(1080, 720);  // wide enough for the main window's screenshot beside the contents
    // The window is placed 40 pixels right of and below the owner's frame corner; without an
    // owner, the window system places it.
    if (owner != nullptr) move(owner->frameGeometry().topLeft() + QPoint(40, 40));

    back_ = new QPushButton(QStringLiteral("后退"), this);
    back_->setObjectName(QStringLiteral("按钮_后退"));
    forward_ = new QPushButton(QStringLiteral("前进"), this);
    forward_->setObjectName(QStringLiteral("按钮_前进"));
    home_ = new QPushButton(QStringLiteral("主页"), this);
    home_->setObjectName(QStringLiteral("按钮_主页"));
    // Both history buttons start disabled and then follow the browser's backwardAvailable and
    // forwardAvailable.
    back_->setEnabled(false);
    forward_->setEnabled(false);

    contents_ = new QTreeWidget(this);
    contents_->setObjectName(QStringLiteral("树形框_目录"));
    contents_->setHeaderHidden(true);
    contents_->setColumnCount(1);

    browser_ = new HelpBrowser(this);
    browser_->setObjectName(QStringLiteral("浏览框_帮助"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(home_);
    buttons->addStretch(1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    // Only the browser takes extra width when the window grows; the tree keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 860});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(home_, &QPushButton::clicked, browser_, &QTextBrowser::home);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
    // sourceChanged fires for links, back, forward and home alike, so the tree follows every
    // navigation.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::MarkCurrentInContents);
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString topic = item->data(0, TopicRole).toString();
        if (!topic.isEmpty()) ShowTopic(topic);
    });

    // The file is opened only after the signals are connected, so the first page's sourceChanged
    // already marks its tree entry.
    const ChmOpenError error = file_.Open(path_);
    if (error != ChmOpenError::None) {
        ShowOpenFailure(error);
        return;
    }
    setWindowTitle(file_.Title().isEmpty() ? DefaultCaption : file_.Title());
    // The browser must have the file before setSource, since it loads the page through
    // loadResource from that file.
    browser_->SetHelpFile(&file_);
    FillContents();
    browser_->setSource(HelpBrowser::TopicUrl(file_.DefaultTopic()), QTextDocument::HtmlResource);
}

QString HelpWindow::CurrentTopic() const {
    // Before any page is shown, or with no file open, the result is empty rather than a path taken
    // from some unrelated URL.
    if (!file_.IsOpen() || browser_->source().isEmpty()) return {};
    return HelpBrowser::ArchivePath(browser_->source());
}

void HelpWindow::ShowTopic(const QString& archivePath) {
    if (!file_.IsOpen()) return;
    browser_->setSource(HelpBrowser::TopicUrl(archivePath), QTextDocument::HtmlResource);
}

void HelpWindow::ShowOpenFailure(ChmOpenError error) {
    setWindowTitle(DefaultCaption);
    contents_->hide();
    // Home is disabled because no default topic is there to go back to.
    home_->setEnabled(false);
    const QString reason =
        error == ChmOpenError::FileMissing
            ? QStringLiteral("文件不存在或无法读取。帮助文件“Tessaly说明书.chm”应当和程序放在同一个文件夹中。")
            : QStringLiteral("这个文件不是有效的帮助文件，或者已经损坏。请重新安装程序以恢复帮助文件。");
    // Both the path and the reason are escaped before they are placed into the HTML.
    browser_->setHtml(
        QStringLiteral("<h3>无法打开帮助文件：%1</h3><p>%2</p>").arg(path_.toHtmlEscaped(), reason.toHtmlEscaped()));
}

void HelpWindow::FillContents() {
    contents_->clear();
    // A file without a contents sitemap, or with one that cannot be read, leaves the tree empty
    // with no message.
    if (file_.ContentsFile().isEmpty()) return;
    const std::optional<QByteArray> sitemap = file_.Read(file_.ContentsFile());
    if (!sitemap) return;
    AddContentsEntries(nullptr, ParseChmContents(*sitemap));
    contents_->expandAll();
}

void HelpWindow::AddContentsEntries(QTreeWidgetItem* parent, const std::vector<ChmContentsEntry>& entries) {
    for (const auto& entry : entries) {
        // Top-level entries go straight into the tree; the recursion passes each new item as the
        // parent of its children.
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, entry.Name);
        // Topics are normalised like the browser's paths, so MarkCurrentInContents can compare the
        // two.
        if (!entry.Local.isEmpty()) item->setData(0, TopicRole, ChmFile::NormalisePath(entry.Local));
        AddContentsEntries(item, entry.Children);
    }
}

void HelpWindow::MarkCurrentInContents(const QUrl& url) {
    const QString page = HelpBrowser::ArchivePath(url);
    for (QTreeWidgetItemIterator it(contents_); *it != nullptr; ++it) {
        // The anchor is dropped from the stored topic, so "/a.htm#x" matches the page /a.htm.
        const QString topic = (*it)->data(0, TopicRole).toString().section(QLatin1Char('#'), 0, 0);
        // The comparison ignores case, and the first match in tree order wins; with no match the
        // selection stays as it was.
        if (topic.compare(page, Qt::CaseInsensitive) == 0) {
            contents_->setCurrentItem(*it);
            return;
        }
    }
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the manual, as it closes every other window of the program.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

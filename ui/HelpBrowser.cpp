/*
 * A QTextBrowser that takes every page, style sheet and image from an open ChmFile under a private
 * "chm" URL scheme. doSetSource filters navigation and remembers the page being loaded, so
 * loadResource can resolve that page's relative references against it. A link outside the scheme
 * that carries a scheme of its own goes to the desktop. A missing page yields a generated HTML
 * notice, and any other missing resource an empty result.
 */
#include "ui/HelpBrowser.h"

#include <QDesktopServices>
#include <QImage>
#include <QStringDecoder>
#include <QTextDocument>

#include "ui/ChmFile.h"

namespace {
const QString TopicScheme = QStringLiteral("chm");
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(true);
    setOpenExternalLinks(false);  // every link comes through doSetSource, which decides
}

QUrl HelpBrowser::TopicUrl(const QString& archivePath) {
    const QString path = ChmFile::NormalisePath(archivePath);
    // A '#' splits off the anchor: "/a.htm#x" becomes path /a.htm with fragment x, so links to a
    // place within a page still land there.
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    QUrl url;
    url.setScheme(TopicScheme);
    url.setPath(hash < 0 ? path : path.left(hash));
    if (hash >= 0) url.setFragment(path.mid(hash + 1));
    return url;
}

QString HelpBrowser::ArchivePath(const QUrl& url) {
    return ChmFile::NormalisePath(url.path());
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    // Resolving against page_ rather than source() keeps links on a freshly loading page relative
    // to that page.
    const QUrl url = name.isRelative() ? page_.resolved(name) : name;
    if (url.scheme() != TopicScheme) {
        // A link out of the manual (a web address, a mail address) belongs to the desktop.
        if (!url.scheme().isEmpty()) QDesktopServices::openUrl(url);
        return;
    }
    // page_ is set before the base call because the base call fetches the page through
    // loadResource, which resolves against page_.
    page_ = url;
    QTextBrowser::doSetSource(url, type);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() ? page_.resolved(name) : name;
    // Resources outside the scheme, and any request made before a file is set, yield an empty
    // QVariant.
    if (url.scheme() != TopicScheme || file_ == nullptr) return {};
    const QString path = ArchivePath(url);
    const std::optional<QByteArray> bytes = file_->Read(path);

    switch (type) {
        case QTextDocument::HtmlResource: {
            if (!bytes) return MissingPage(path);
            // When the page's bytes lead to a valid decoder it is used; otherwise DecodeHelpText
            // decodes them.
            QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
            return decoder.isValid() ? QString(decoder.decode(*bytes)) : DecodeHelpText(*bytes);
        }
        case QTextDocument::StyleSheetResource:
            return bytes ? DecodeHelpText(*bytes) : QString();
        case QTextDocument::ImageResource: {
            if (!bytes) return {};
            // Bytes that are no readable image give an empty QVariant rather than a null image.
            QImage image = QImage::fromData(*bytes);
            return image.isNull() ? QVariant() : QVariant(image);
        }
        default:
            // Any other resource type receives the raw bytes.
            return bytes ? QVariant(*bytes) : QVariant();
    }
}

QString HelpBrowser::MissingPage(const QString& archivePath) const {
    // The path is HTML-escaped first, so a name containing '<' or '&' shows as text.
    return QStringLiteral(
               "<html><body><h3>无法显示这一页</h3><p>帮助文件中没有“%1”，或者这一页已经损坏。</p></body></html>")
        .arg(archivePath.toHtmlEscaped());
}

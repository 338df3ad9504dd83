/*
 * Reads a CHM sitemap's table of contents into a tree of entries. The decoded text is scanned tag
 * by tag: each text/sitemap OBJECT becomes one entry named and located by its PARAM tags, and UL
 * tags nest entries under the entry written just before.
 */
#include "ui/ChmContents.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

#include "ui/ChmFile.h"

namespace {

// Attribute values in sitemaps may carry entities (&amp; and the like).
QString Unescape(const QString& value) {
    // Without an ampersand there are no entities, so the HTML parse is skipped.
    if (!value.contains(QLatin1Char('&'))) return value;
    return QTextDocumentFragment::fromHtml(value).toPlainText();
}

// The named attribute's value, with the name compared without case, in double quotes, single
// quotes or bare; the first occurrence wins, and the result is empty when the attribute is absent.
QString Attribute(const QString& tag, const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(([A-Za-z_:-]+)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    for (auto it = pattern.globalMatch(tag); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        // Groups 3 to 5 are the double-quoted, single-quoted and bare forms, and only one of them
        // matched; an empty quoted value still counts as found.
        for (int group = 3; group <= 5; ++group)
            if (match.capturedStart(group) >= 0) return Unescape(match.captured(group));
    }
    return {};
}

}  // namespace

std::vector<ChmContentsEntry> ParseChmContents(const QByteArray& sitemap) {
    const QString text = DecodeHelpText(sitemap);
    static const QRegularExpression tagPattern(QStringLiteral(R"re(<\s*(/?)\s*([A-Za-z]+)([^>]*)>)re"));

    std::vector<ChmContentsEntry> root;
    // The lists being filled, outermost first; entries go into the innermost one. A nested <UL>
    // holds the children of the entry written just before it.
    std::vector<std::vector<ChmContentsEntry>*> lists{&root};
    bool inSitemapObject = false;
    ChmContentsEntry pending;

    for (auto it = tagPattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const bool closing = !match.captured(1).isEmpty();
        const QString tag = match.captured(2).toLower();
        const QString attributes = match.captured(3);

        if (tag == QLatin1String("ul")) {
            if (!closing) {
                std::vector<ChmContentsEntry>* current = lists.back();
                // A list before any entry at this level stays at this level.
                lists.push_back(current->empty() ? current : &current->back().Children);
            } else if (lists.size() > 1) {
                // A stray closing UL never pops the root list.
                lists.pop_back();
            }
        } else if (tag == QLatin1String("object")) {
            if (!closing) {
                // Objects of any other type are skipped: their params are ignored and their
                // closing tag adds no entry.
                inSitemapObject = Attribute(attributes, QStringLiteral("type"))
                                      .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                pending = ChmContentsEntry{};
            } else if (inSitemapObject) {
                inSitemapObject = false;
                // Several names for one entry (one per language) are allowed; the first wins.
                lists.back()->push_back(std::move(pending));
                pending = ChmContentsEntry{};
            }
        } else if (tag == QLatin1String("param") && inSitemapObject) {
            const QString name = Attribute(attributes, QStringLiteral("name")).toLower();
            const QString value = Attribute(attributes, QStringLiteral("value"));
            if (name == QLatin1String("name") && pending.Name.isEmpty()) pending.Name = value;
            if (name == QLatin1String("local") && pending.Local.isEmpty()) pending.Local = value;
        }
    }
    return root;
}

// Depth first: an entry's own page comes before its children's, and an entry without one yields to
// the first page among its descendants; empty when no entry has a page.
QString FirstContentsPage(const std::vector<ChmContentsEntry>& entries) {
    for (const auto& entry : entries) {
        if (!entry.Local.isEmpty()) return entry.Local;
        const QString inChildren = FirstContentsPage(entry.Children);
        if (!inChildren.isEmpty()) return inChildren;
    }
    return {};
}

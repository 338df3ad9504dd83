#pragma once
// The table of contents of a help file: the sitemap (.hhc) that the help compiler stores, nested
// lists of entries each naming a title and the page it opens.

#include <QByteArray>
#include <QString>
#include <vector>

struct ChmContentsEntry {
    QString Name;
    QString Local;  // page path as written in the sitemap, relative to the archive root; may be empty
    std::vector<ChmContentsEntry> Children;
};

// Reads the entries of a sitemap. Unknown tags are skipped and unbalanced lists are closed at
// the end, so a damaged sitemap gives what can be read of it, never an error.
std::vector<ChmContentsEntry> ParseChmContents(const QByteArray& sitemap);

// The first entry, depth first, that names a page; empty when none does.
QString FirstContentsPage(const std::vector<ChmContentsEntry>& entries);

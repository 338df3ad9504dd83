/*
 * Keeps the recent designs in a text file beside the template database. Reading trims each line,
 * skips blanks and repeats, and stops at RecentDesignCount. Remembering puts the design first and
 * writes the list back through WriteFileSafely.
 */
#include "designs/RecentDesigns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files/SafeFile.h"

QString RecentDesignsFile(const QString& templateDatabase) {
    if (templateDatabase.isEmpty()) return {};  // no user data: nothing is remembered
    return QFileInfo(templateDatabase).absoluteDir().filePath(QStringLiteral("recent-designs.txt"));
}

QStringList ReadRecentDesigns(const QString& listFile) {
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList designs;
    // Only the first 64 KiB of the file are read.
    for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
        const QString path = QString::fromUtf8(line).trimmed();
        // A path listed twice keeps its first, newest place.
        if (!path.isEmpty() && !designs.contains(path)) designs << path;
        if (designs.size() == RecentDesignCount) break;
    }
    return designs;
}

QStringList RememberDesign(const QString& listFile, const QString& designPath) {
    QStringList designs = ReadRecentDesigns(listFile);
    // Cleaned and made absolute, so that "d/../a.tessaly" and "a.tessaly" become one entry and
    // removeAll drops the older copy.
    const QString path = QDir::cleanPath(QFileInfo(designPath).absoluteFilePath());
    designs.removeAll(path);
    designs.prepend(path);
    while (designs.size() > RecentDesignCount) designs.removeLast();
    // An empty listFile (no template database) still gives the updated list, which is then not
    // stored.
    if (listFile.isEmpty()) return designs;
    // Our own list, replaced whole like every file the program writes; a link is not followed.
    QString failure;
    // A failed write is not reported, and the list is returned all the same.
    WriteFileSafely(listFile, (designs.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                    SafeFile::Existing::Replace, failure);
    return designs;
}

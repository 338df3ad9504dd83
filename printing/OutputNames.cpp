#include "printing/OutputNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

QString NumberedFileName(const QString& path, int n) {
    if (n <= 1) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString stem = info.fileName();
    if (!suffix.isEmpty()) stem.chop(suffix.size() + 1);
    const QString name =
        QStringLiteral("%1-%2").arg(stem).arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    const QString folder = info.path();
    return path.contains(QLatin1Char('/')) ? folder + QLatin1Char('/') + name : name;
}

QString FileNameStem(const QString& text) {
    QString stem;
    stem.reserve(text.size());
    for (QChar c : text) {
        const bool forbidden = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
        stem += forbidden ? QLatin1Char('_') : c;
    }
    // Blanks and dots at either end are dropped by some systems or hide the file on others.
    static const QRegularExpression ends(QStringLiteral("^[\\s.]+|[\\s.]+$"));
    stem.remove(ends);
    if (stem.size() > 80) {
        stem.truncate(80);
        if (stem.back().isHighSurrogate()) stem.chop(1);
        stem.remove(ends);
    }
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(stem).hasMatch()) stem += QLatin1Char('_');
    return stem;
}

QStringList UniqueFileNames(const QStringList& stems, const std::vector<int>& records, const QString& suffix) {
    QStringList names;
    names.reserve(stems.size());
    QSet<QString> taken;
    for (qsizetype i = 0; i < stems.size(); ++i) {
        QString stem = stems[i];
        if (stem.isEmpty())
            stem = QStringLiteral("第%1条").arg(i < static_cast<qsizetype>(records.size()) ? records[i] : i + 1);
        QString name = stem;
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n) name = QStringLiteral("%1-%2").arg(stem).arg(n);
        taken.insert(name.toCaseFolded());
        names << name + suffix;
    }
    return names;
}

bool WrittenToItsEnd(const QString& pdfPath) {
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The end-of-file marker may be followed by a line end or two, and by nothing else.
    constexpr qint64 Tail = 32;
    if (file.size() > Tail && !file.seek(file.size() - Tail)) return false;
    return file.read(Tail).contains("%%EOF");
}

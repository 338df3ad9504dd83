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

namespace {
// Characters no one sees that change what one sees: direction overrides and isolates (a name
// "<RLO>fdp.exe" shows as "exe.pdf"), zero-width spaces and joiners, the byte-order mark, soft
// hyphens - every format character.
bool Invisible(char32_t c) {
    return QChar::category(c) == QChar::Other_Format;
}

// Windows takes these as devices, with any extension and blanks before it ("con.txt", "NUL .tar"):
// where the device name ends, or -1.
qsizetype DeviceNameEnd(const QString& stem) {
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9¹²³]|LPT[1-9¹²³])\\s*(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = device.match(stem);
    return match.hasMatch() ? match.capturedEnd(1) : -1;
}

// The key two names are told apart by: as the file systems that fold case and composition
// (those of the computers the files are copied or mailed to) would see them.
QString ComparisonKey(const QString& name) {
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}
}  // namespace

QString FileNameStem(const QString& text) {
    QString stem;
    stem.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate without its partner (a rare character cut in half) is no character at all.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (!Invisible(code)) stem += QStringView(text).mid(i, 2);
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            stem += QLatin1Char('_');
            continue;
        }
        if (Invisible(c.unicode())) continue;
        const bool forbidden = c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ||
                               QStringLiteral("/\\:*?\"<>|").contains(c);
        stem += forbidden ? QLatin1Char('_') : c;
    }
    // One form for characters that can be written two ways, as most systems store them.
    stem = stem.normalized(QString::NormalizationForm_C);
    // Blanks and dots at either end are dropped by some systems or hide the file on others.
    // Every Unicode blank counts, the no-break and the ideographic space among them: a name of
    // them alone would give a file that looks unnamed.
    static const QRegularExpression ends(QStringLiteral("^[\\s.]+|[\\s.]+$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    stem.remove(ends);
    if (stem.size() > 80) {
        stem.truncate(80);
        if (stem.back().isHighSurrogate()) stem.chop(1);
        stem.remove(ends);
    }
    if (const qsizetype end = DeviceNameEnd(stem); end >= 0) stem.insert(end, QLatin1Char('_'));
    return stem;
}

QStringList UniqueFileNames(const QStringList& stems, const std::vector<int>& records, const QString& suffix) {
    QStringList names;
    names.reserve(stems.size());
    QSet<QString> taken;
    for (qsizetype i = 0; i < stems.size(); ++i) {
        // Each stem as a file name holds it (a stem not made by FileNameStem is made so here).
        QString stem = FileNameStem(stems[i]);
        if (stem.isEmpty())
            stem = QStringLiteral("第%1条").arg(i < static_cast<qsizetype>(records.size()) ? records[i] : i + 1);
        QString name = stem;
        for (int n = 2; taken.contains(ComparisonKey(name + suffix)); ++n)
            name = QStringLiteral("%1-%2").arg(stem).arg(n);
        taken.insert(ComparisonKey(name + suffix));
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

#include "certificate/DrawnText.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtEndian>
#include <tuple>

namespace {
// The font's PostScript name from its 'name' table (name 6), as FreeType reports it and the PDF
// writer puts it in /BaseFont: blanks become "_".
QByteArray PostScriptNameOf(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    const auto* data = reinterpret_cast<const uchar*>(table.constData());
    const qsizetype size = table.size();
    if (size < 6) return {};
    const int count = qFromBigEndian<quint16>(data + 2);
    const int strings = qFromBigEndian<quint16>(data + 4);
    QByteArray mac;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > size) break;
        const int platform = qFromBigEndian<quint16>(data + record);
        const int nameId = qFromBigEndian<quint16>(data + record + 6);
        const int length = qFromBigEndian<quint16>(data + record + 8);
        const qsizetype offset = strings + qFromBigEndian<quint16>(data + record + 10);
        if (nameId != 6 || offset + length > size) continue;
        if (platform == 3 || platform == 0) {
            QString name;
            for (int c = 0; c + 1 < length; c += 2) name += QChar(qFromBigEndian<quint16>(data + offset + c));
            return name.toLatin1().replace(' ', '_');
        }
        if (platform == 1 && mac.isEmpty()) mac = QByteArray(table.constData() + offset, length).replace(' ', '_');
    }
    return mac;
}
}  // namespace

void DrawnText::Clear() {
    faces_.clear();
    faceOfFont_.clear();
    drawn_.clear();
    noted_.clear();
}

DrawnText::Face& DrawnText::FaceOf(const QRawFont& font) {
    if (const auto found = faceOfFont_.constFind(font); found != faceOfFont_.constEnd()) return faces_[*found];
    // The PDF writer keeps one subset per face, whatever the size: another size of a face met
    // before is that face.
    const QByteArray postScriptName = PostScriptNameOf(font);
    int index = -1;
    for (int i = 0; i < static_cast<int>(faces_.size()); ++i) {
        const QRawFont& known = faces_[i].Font;
        if (faces_[i].PostScriptName == postScriptName && known.familyName() == font.familyName() &&
            known.styleName() == font.styleName() && known.weight() == font.weight() && known.style() == font.style()) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        index = static_cast<int>(faces_.size());
        faces_.push_back({font, postScriptName, {0}, {}});
        drawn_.push_back({0});
    }
    faceOfFont_.insert(font, index);
    return faces_[index];
}

void DrawnText::Note(const QTextLayout& layout) {
    std::pair<QString, QFont> key{layout.text(), layout.font()};
    if (noted_.contains(key)) return;
    noted_.insert(std::move(key));
    // The glyphs in the order they are drawn (each face's glyphs in text order), and which of
    // them are drawn for the first time.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    bool fresh = false;
    for (const QGlyphRun& run : runs) {
        Face& face = FaceOf(run.rawFont());
        const QSet<quint32>& drawn = drawn_[&face - faces_.data()];
        for (quint32 glyph : run.glyphIndexes())
            if (!drawn.contains(glyph)) fresh = true;
    }
    if (!fresh) return;

    // What each glyph stands for, a character (grapheme) at a time: the first glyph of a
    // character takes it, further glyphs of it (marks drawn apart) take nothing, and a glyph
    // drawn for several characters (a ligature) takes them all.
    QHash<QPair<int, quint32>, QString> characters;
    const QString text = layout.text();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // A glyph drawn once for two characters (a ligature) is the same glyph at the same place.
    using Placed = std::tuple<int, quint32, qreal, qreal>;
    QList<Placed> previousCharacter;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        QList<Placed> thisCharacter;
        bool first = true;
        for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(start), static_cast<int>(end - start))) {
            const int face = static_cast<int>(&FaceOf(run.rawFont()) - faces_.data());
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const quint32 glyph = glyphs[i];
                const QPointF at = i < positions.size() ? positions[i] : QPointF();
                const QPair<int, quint32> key{face, glyph};
                auto known = characters.find(key);
                if (known == characters.end())
                    characters.insert(key, first ? character : QString());
                else if (first && previousCharacter.contains(Placed{face, glyph, at.x(), at.y()}))
                    known->append(character);  // one glyph for this character and the one before
                thisCharacter.append({face, glyph, at.x(), at.y()});
                first = false;
            }
        }
        previousCharacter = std::move(thisCharacter);
        start = end;
    }

    for (const QGlyphRun& run : runs) {
        const int index = static_cast<int>(&FaceOf(run.rawFont()) - faces_.data());
        Face& face = faces_[index];
        QSet<quint32>& drawn = drawn_[index];
        for (quint32 glyph : run.glyphIndexes()) {
            if (drawn.contains(glyph)) continue;
            drawn.insert(glyph);
            face.Glyphs.push_back(glyph);
            face.Characters.insert(glyph, characters.value({index, glyph}));
        }
    }
}

void DrawnText::Note(const QString& text, const QFont& font) {
    if (text.isEmpty()) return;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    Note(layout);
}

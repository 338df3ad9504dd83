#pragma once
// What the texts drawn on the pages of one PDF file were: for each font face, its glyphs in the
// order they were first drawn and the characters each glyph stands for.
//
// Qt's PDF writer numbers the glyphs of each face's subset in the order they are first drawn, and
// names each glyph after the first code point below U+10000 that the font maps to it: 月 comes out
// as the Kangxi radical ⽉, and a glyph reached only from beyond U+FFFF (𠮷) gets no character at
// all. Whatever draws text onto a PDF page notes it here, so that the finished file can be given
// the characters actually laid out (printing/PdfTextLayer).

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

class QTextLayout;

class DrawnText {
public:
    struct Face {
        QRawFont Font;                       // the face at one of the sizes drawn: its glyph numbers and cmap
        QByteArray PostScriptName;           // as the PDF writer names the font (blanks as "_")
        std::vector<quint32> Glyphs{0};      // first drawn first; the missing glyph 0 always comes first
        QHash<quint32, QString> Characters;  // what each drawn glyph stands for
    };

    // A laid-out text drawn whole, as QTextLayout::draw or QTextLine::draw draws it.
    void Note(const QTextLayout& layout);
    // A text drawn with QPainter::drawText in `font`.
    void Note(const QString& text, const QFont& font);

    // The faces in the order each was first drawn.
    const std::vector<Face>& Faces() const { return faces_; }
    bool IsEmpty() const { return faces_.empty(); }
    void Clear();

private:
    Face& FaceOf(const QRawFont& font);

    std::vector<Face> faces_;
    QHash<QRawFont, int> faceOfFont_;   // every size of a face drawn, to its face
    std::vector<QSet<quint32>> drawn_;  // per face: its glyphs drawn so far
    // Texts noted already, by text and font: a batch draws the same lines on every page.
    QSet<std::pair<QString, QFont>> noted_;
};

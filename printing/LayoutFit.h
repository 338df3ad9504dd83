#pragma once
// Whether the texts of a certificate stay where they belong: a long name or a long body piece
// from a spreadsheet runs past the body's width, past the right or the bottom edge of the canvas,
// and so past the paper. And the type size at which a record's texts would fit: a batch may set
// such a record smaller, down to ShrinkFloorPercent of the chosen size.
//
// Every answer comes from the layout the page painter is given (LayOutCertificate of the same
// document) measured in the font the renderer draws with, so that what is said to fit is what
// the preview, the batch preview, a PDF and a printer show.

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"

class QFontMetricsF;

struct TextPastEdge {
    QString What;  // "抬头", "主体内容", "落款署名", "落款日期"
    bool Right = false;
    bool Bottom = false;
    // The salutation only: past the right edge of the body's width (编辑框_内容宽度), where the
    // body's lines end.
    bool BodyRight = false;
    friend bool operator==(const TextPastEdge&, const TextPastEdge&) = default;
};

// The texts that end past the canvas's right edge (their last glyph's advance or ink, whichever
// reaches further) or bottom edge (their last line's descent), and a salutation past the body's
// right edge, measured in the font the renderer draws them with. Blanks at the end of a text
// draw nothing and do not count.
std::vector<TextPastEdge> TextsPastEdges(const CertificateLayout& layout, const CertificateSettings& settings);

// The same for many layouts in one font: the font is looked up once, not once a certificate.
class TextsPastEdgesInFont {
public:
    TextsPastEdgesInFont(const QString& typeface, int typeSize);
    ~TextsPastEdgesInFont();
    // `contentWidth`: the body's width from the layout's TextLeft.
    std::vector<TextPastEdge> Of(const CertificateLayout& layout, int contentWidth) const;

private:
    double RightOf(const QString& line) const;

    std::unique_ptr<QFontMetricsF> metrics_;  // none for a type size that draws nothing
    int lineStep_ = 0;
    // A roster repeats its body pieces and events on every record: each line is measured once.
    mutable QHash<QString, double> rights_;
};

// "抬头超出证书右边" …, one line each.
QString DescribeTextsPastEdges(const std::vector<TextPastEdge>& texts);

// A record is never set smaller than this share of the chosen type size.
constexpr int ShrinkFloorPercent = 60;

struct CertificateFit {
    std::vector<TextPastEdge> Past;  // at the document's own type size
    CertificateLayout FittedLayout;  // the layout at FittedSize: the one a page is painted from
    // The largest type size from the document's own down to ShrinkFloorPercent of it at which
    // nothing is past an edge; the smallest of them when none is, unless a text is past an edge
    // there that it was not past at the document's own. The document's own when it fits.
    int FittedSize = 0;
    std::vector<TextPastEdge> PastWhenFitted;  // what is still past an edge at FittedSize
    bool Fits() const { return Past.empty(); }
    bool Shrunk(const CertificateDocument& document) const { return FittedSize != document.Settings.TypeSize; }
};

// Measures many documents, keeping each typeface and size's measurements: a batch checks and
// fits thousands of records in a few fonts.
class TextFitting {
public:
    TextFitting();
    ~TextFitting();
    // `layout`, when given, receives the document's layout the answer was measured on.
    std::vector<TextPastEdge> PastEdges(const CertificateDocument& document, CertificateLayout* layout = nullptr);
    CertificateFit Fit(const CertificateDocument& document);
    // How many layouts the measuring has made so far.
    int LayoutsMade() const { return layoutsMade_; }

private:
    std::vector<TextPastEdge> PastEdgesAt(const CertificateDocument& document, int typeSize,
                                          CertificateLayout* layout = nullptr);
    int layoutsMade_ = 0;
    std::map<std::pair<QString, int>, std::unique_ptr<TextsPastEdgesInFont>> fonts_;
};

// The document at its fitted type size (unchanged when it fits).
CertificateDocument ShrunkToFit(CertificateDocument document, const CertificateFit& fit);

// The smallest type size a document of `typeSize` may be shrunk to.
int ShrinkFloor(int typeSize);

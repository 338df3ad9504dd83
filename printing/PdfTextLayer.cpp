/*
 * Rewrites the ToUnicode maps of a finished PDF so that text copied or searched in it gives the
 * characters that were drawn. FinishPdfFile first checks that the file ends in %%EOF.
 * MendTextLayer then maps the file, reads its one trailer and cross-reference table, collects each
 * Type0 font that has an unfiltered ToUnicode stream, and pairs those fonts with the faces
 * DrawnText recorded. The mended maps are appended as an incremental update: new streams under the
 * old object numbers, a cross-reference section for them, and a trailer whose /Prev points at the
 * old table. A file that is not laid out as expected is left untouched, and a failed append is cut
 * back to the original size.
 */
#include "printing/PdfTextLayer.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtDebug>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "certificate/DrawnText.h"
#include "printing/OutputNames.h"

namespace {
// What a CID stands for: the text as UTF-16, from a ToUnicode map.
using ToUnicode = std::map<int, QString>;

// The parts of the file's last trailer that an appended update must carry on: XrefOffset becomes
// the update's /Prev, and Size, Root, Info and Id are written again as reference text, exactly as
// found.
struct Trailer {
    qint64 XrefOffset = 0;
    int Size = 0;
    QByteArray Root;  // "12 0 R"
    QByteArray Info;
    QByteArray Id;  // "[<…> <…>]", when there is one
};

// A Type0 font object found in the file: its object number, its /BaseFont name without the slash,
// the object number of its ToUnicode stream, and the CID-to-text map read from that stream.
struct FontObject {
    int Number = 0;
    QByteArray BaseFont;
    int ToUnicodeObject = 0;
    ToUnicode Names;  // Qt's map
};

// Only space, LF, CR and tab count as blanks; PDF comments and other white space are not skipped.
qint64 SkipBlanks(QByteArrayView data, qint64 at) {
    while (at < data.size() && (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t')) ++at;
    return at;
}

// The number at `at`, and where it ends.
std::optional<qint64> NumberAt(QByteArrayView data, qint64& at) {
    // Example: at 0 in "  42 0 R" this skips two blanks, reads 42 and leaves `at` at 4, just past
    // the digits. No digits, or more than 12 of them, gives nothing.
    at = SkipBlanks(data, at);
    const qint64 start = at;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9') ++at;
    if (at == start || at - start > 12) return std::nullopt;
    return data.sliced(start, at - start).toLongLong();
}

std::optional<Trailer> ReadTrailer(QByteArrayView data) {
    // Only the last 1024 bytes are searched, and the last startxref in them is taken; a 5000-byte
    // file is searched from offset 3976.
    const qint64 tailStart = std::max<qint64>(0, data.size() - 1024);
    const qint64 found = data.sliced(tailStart).lastIndexOf(QByteArrayView("startxref"));
    if (found < 0) return std::nullopt;
    // 9 is the length of "startxref"; the number after it is the offset of the cross-reference
    // table.
    qint64 at = tailStart + found + 9;
    const auto xref = NumberAt(data, at);
    if (!xref || *xref <= 0 || *xref >= data.size()) return std::nullopt;
    const qint64 trailerAt = data.sliced(*xref).indexOf(QByteArrayView("trailer"));
    if (trailerAt < 0) return std::nullopt;
    // The dictionary text runs from "trailer" up to the startxref found above.
    const QByteArray dictionary = data.sliced(*xref + trailerAt, tailStart + found - (*xref + trailerAt)).toByteArray();
    Trailer trailer;
    trailer.XrefOffset = *xref;
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression id(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    // Qt's trailer is plain ASCII.
    const QString text = QString::fromLatin1(dictionary);
    // A file with an earlier revision (/Prev) or with encryption is not read, because only one
    // cross-reference table is followed and the streams must be readable as they stand.
    if (text.contains(QStringLiteral("/Prev")) || text.contains(QStringLiteral("/Encrypt"))) return std::nullopt;
    const QRegularExpressionMatch sizeMatch = size.match(text);
    const QRegularExpressionMatch rootMatch = root.match(text);
    if (!sizeMatch.hasMatch() || !rootMatch.hasMatch()) return std::nullopt;
    trailer.Size = sizeMatch.captured(1).toInt();
    trailer.Root = rootMatch.captured(1).toLatin1();
    if (const QRegularExpressionMatch m = info.match(text); m.hasMatch()) trailer.Info = m.captured(1).toLatin1();
    if (const QRegularExpressionMatch m = id.match(text); m.hasMatch()) trailer.Id = m.captured(1).toLatin1();
    return trailer;
}

// Object number to offset, from the file's one cross-reference table.
std::optional<std::vector<qint64>> ReadXref(QByteArrayView data, const Trailer& trailer) {
    qint64 at = SkipBlanks(data, trailer.XrefOffset);
    if (!data.sliced(at).startsWith(QByteArrayView("xref"))) return std::nullopt;
    at += 4;
    // One slot per object number below /Size, holding -1 where no in-use object is listed.
    std::vector<qint64> offsets(static_cast<size_t>(std::max(0, trailer.Size)), -1);
    while (true) {
        at = SkipBlanks(data, at);
        // Subsections, each "first count" followed by that many entries, repeat until the trailer
        // keyword.
        if (data.sliced(at).startsWith(QByteArrayView("trailer"))) break;
        const auto first = NumberAt(data, at);
        const auto count = NumberAt(data, at);
        if (!first || !count) return std::nullopt;
        for (qint64 i = 0; i < *count; ++i) {
            const auto offset = NumberAt(data, at);
            const auto generation = NumberAt(data, at);
            at = SkipBlanks(data, at);
            if (!offset || !generation || at >= data.size()) return std::nullopt;
            const char kind = data[at++];
            const qint64 number = *first + i;
            // Only in-use ("n") entries inside /Size and inside the file are kept; free entries
            // and stray numbers leave their slot at -1.
            if (kind == 'n' && number >= 0 && number < static_cast<qint64>(offsets.size()) && *offset < data.size())
                offsets[static_cast<size_t>(number)] = *offset;
        }
    }
    return offsets;
}

// The text of object `number` from "N 0 obj" up to its "stream" or "endobj", at most `limit`
// bytes of it.
QByteArrayView ObjectHead(QByteArrayView data, const std::vector<qint64>& offsets, int number, qint64 limit) {
    // Object 0, and any number outside the table or not in use, gives an empty view, which callers
    // treat as absent.
    if (number <= 0 || number >= static_cast<int>(offsets.size()) || offsets[number] < 0) return {};
    const QByteArrayView rest = data.sliced(offsets[number]);
    QByteArrayView head = rest.first(std::min(limit, rest.size()));
    // Cutting at the first "stream" or "endobj" keeps stream bytes and following objects out of
    // the text the regexes search.
    const qint64 stream = head.indexOf(QByteArrayView("stream"));
    const qint64 end = head.indexOf(QByteArrayView("endobj"));
    qint64 cut = head.size();
    if (stream >= 0) cut = std::min(cut, stream);
    if (end >= 0) cut = std::min(cut, end);
    return head.first(cut);
}

// The (unfiltered) data of stream object `number`, whose /Length is written in its dictionary.
std::optional<QByteArrayView> StreamData(QByteArrayView data, const std::vector<qint64>& offsets, int number) {
    const QByteArrayView head = ObjectHead(data, offsets, number, 4096);
    // Filtered streams are not decoded, so they are refused, as is an object that could not be
    // found.
    if (head.isEmpty() || head.contains(QByteArrayView("/Filter"))) return std::nullopt;
    static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)(\\s+\\d+\\s+R)?"));
    const QRegularExpressionMatch match = length.match(QString::fromLatin1(head));
    // An indirect /Length such as "/Length 9 0 R" is refused, because its value would have to be
    // looked up in another object.
    if (!match.hasMatch() || match.hasCaptured(2)) return std::nullopt;
    const qint64 size = match.captured(1).toLongLong();
    // The head was cut at "stream", so the keyword starts right where the head ends.
    qint64 at = offsets[number] + head.size();
    if (!data.sliced(at).startsWith(QByteArrayView("stream"))) return std::nullopt;
    at += 6;
    // The keyword may be followed by CRLF or by LF; either is skipped before the data begins.
    if (at < data.size() && data[at] == '\r') ++at;
    if (at < data.size() && data[at] == '\n') ++at;
    if (size < 0 || at + size > data.size()) return std::nullopt;
    return data.sliced(at, size);
}

QString Utf16OfHex(QByteArrayView hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toByteArray());
    QString text;
    // Each pair of bytes is one big-endian UTF-16 unit, and an odd last byte is dropped; surrogate
    // pairs pass through as two units.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return text;
}

// A ToUnicode CMap's bfchar and bfrange entries, as Qt writes them (and as PDF allows).
ToUnicode ReadCMap(QByteArrayView cmap) {
    // Tokens: <hex>, [, ], and words.
    std::vector<QByteArrayView> tokens;
    // Example: "<0003> <0005> [<4E00>]" gives the tokens <0003>, <0005>, [, <4E00> and ]. A '<'
    // with no closing '>' ends the scan.
    for (qint64 at = 0; at < cmap.size();) {
        const char c = cmap[at];
        if (c == '<') {
            const qint64 end = cmap.sliced(at).indexOf('>');
            if (end < 0) break;
            tokens.push_back(cmap.sliced(at, end + 1));
            at += end + 1;
        } else if (c == '[' || c == ']') {
            tokens.push_back(cmap.sliced(at, 1));
            ++at;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++at;
        } else {
            const qint64 start = at;
            while (at < cmap.size() && !QByteArrayView(" \n\r\t<[]").contains(cmap[at])) ++at;
            tokens.push_back(cmap.sliced(start, at - start));
        }
    }
    auto hex = [](QByteArrayView token) { return token.sliced(1, token.size() - 2); };
    auto isHex = [](QByteArrayView token) { return token.size() >= 2 && token.front() == '<'; };
    // A token's hex digits read as one number: <001A> is CID 26.
    auto code = [&](QByteArrayView token) { return hex(token).toByteArray().toInt(nullptr, 16); };
    ToUnicode map;
    enum { None, Chars, Ranges } section = None;
    for (size_t i = 0; i < tokens.size();) {
        const QByteArrayView token = tokens[i];
        if (token == QByteArrayView("beginbfchar"))
            section = Chars;
        else if (token == QByteArrayView("beginbfrange"))
            section = Ranges;
        else if (token == QByteArrayView("endbfchar") || token == QByteArrayView("endbfrange"))
            section = None;
        // In a bfchar section, each pair of hex tokens maps one CID to its text.
        if (section == Chars && i + 1 < tokens.size() && isHex(tokens[i]) && isHex(tokens[i + 1])) {
            map[code(tokens[i])] = Utf16OfHex(hex(tokens[i + 1]));
            i += 2;
            continue;
        }
        if (section == Ranges && i + 2 < tokens.size() && isHex(tokens[i]) && isHex(tokens[i + 1])) {
            const int low = code(tokens[i]);
            const int high = code(tokens[i + 1]);
            // Example: <0003> <0005> <4E00> maps CIDs 3, 4 and 5 to U+4E00, U+4E01 and U+4E02,
            // because the last UTF-16 unit goes up by one at each step. At most 65536 CIDs are
            // filled from one range.
            if (isHex(tokens[i + 2])) {
                QString text = Utf16OfHex(hex(tokens[i + 2]));
                for (int cid = low; cid <= high && cid - low < 0x10000 && !text.isEmpty(); ++cid) {
                    map[cid] = text;
                    text.back() = QChar(static_cast<char16_t>(text.back().unicode() + 1));
                }
                i += 3;
                continue;
            }
            // The array form gives one text per CID, counting up from low. Texts past high are
            // read but not stored, and reading resumes after the closing bracket.
            if (tokens[i + 2] == QByteArrayView("[")) {
                size_t j = i + 3;
                for (int cid = low; j < tokens.size() && isHex(tokens[j]); ++j, ++cid)
                    if (cid <= high) map[cid] = Utf16OfHex(hex(tokens[j]));
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    return map;
}

QByteArray HexOfText(const QString& text) {
    QByteArray hex;
    // Each UTF-16 unit becomes four upper-case hex digits (unit 0x4E2D becomes "4E2D"), so a
    // surrogate pair takes eight digits.
    for (QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

QByteArray WriteCMap(const ToUnicode& map) {
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n"
        "<0000> <FFFF>\n"
        "endcodespacerange\n";
    // CID 0, CIDs wider than two bytes and empty texts are not written; the map's ordering keeps
    // the entries in ascending CID order.
    std::vector<std::pair<int, QString>> entries;
    for (const auto& [cid, text] : map)
        if (cid > 0 && cid <= 0xFFFF && !text.isEmpty()) entries.emplace_back(cid, text);
    // At most 100 entries to a section.
    for (size_t start = 0; start < entries.size(); start += 100) {
        const size_t end = std::min(entries.size(), start + 100);
        // Example: 250 entries give sections of 100, 100 and 50, each headed by its own count.
        cmap += QByteArray::number(static_cast<qulonglong>(end - start)) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i)
            cmap += '<' + QByteArray::number(entries[i].first, 16).rightJustified(4, '0').toUpper() + "> <" +
                    HexOfText(entries[i].second) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return cmap;
}

// A name Qt gave a glyph, put right where it is a CJK radical: the radical's ideograph.
QString WithoutRadical(const QString& name) {
    // Only a single unit in 0x2E80 to 0x2FDF, the CJK radical blocks, can change. NFKC turns a
    // Kangxi radical into its unified ideograph and returns any other radical unchanged.
    if (name.size() != 1) return name;
    const char16_t c = name[0].unicode();
    if (c < 0x2E80 || c > 0x2FDF) return name;
    const QString ideograph = name.normalized(QString::NormalizationForm_KC);
    return ideograph.size() >= 1 ? ideograph : name;
}

// The glyph the face's font gives a character, or 0 when the character takes no glyph or more than
// one.
quint32 GlyphOfCharacter(const QRawFont& font, const QString& character) {
    const QList<quint32> glyphs = font.glyphIndexesForString(character);
    return glyphs.size() == 1 ? glyphs[0] : 0;
}

// The characters each CID of a font stands for.
ToUnicode MendedNames(const FontObject& font, const DrawnText::Face* face) {
    ToUnicode mended;
    if (face) {
        // Qt numbered the glyphs as the face drew them first: every name Qt gave must be one of
        // the characters the font maps to the glyph at that place.
        const std::vector<quint32>& glyphs = face->Glyphs;
        bool agrees = true;
        for (const auto& [cid, name] : font.Names) {
            if (cid == 0) continue;
            // A CID beyond the recorded glyphs, or a name that resolves to a different glyph,
            // shows that the CIDs are not in the face's drawing order, so the face cannot be read
            // by position.
            if (cid >= static_cast<int>(glyphs.size()) || GlyphOfCharacter(face->Font, name) != glyphs[cid]) {
                agrees = false;
                break;
            }
        }
        if (agrees) {
            // With the order confirmed, each CID gets the characters recorded for its glyph, which
            // also covers CIDs absent from Qt's map. Where nothing was recorded, Qt's name is kept
            // with any radical replaced.
            for (int cid = 1; cid < static_cast<int>(glyphs.size()); ++cid) {
                const QString drawn = face->Characters.value(glyphs[cid]);
                if (!drawn.isEmpty())
                    mended[cid] = drawn;
                else if (const auto named = font.Names.find(cid); named != font.Names.end())
                    mended[cid] = WithoutRadical(named->second);
            }
            return mended;
        }
        qWarning("PDF text layer: the glyphs of %s are not numbered as drawn; mending them one by one",
                 font.BaseFont.constData());
    }
    // This fallback is also the only path when there is no face. Each CID Qt named is looked up
    // through the glyph its name resolves to, and a CID Qt left unnamed stays unnamed.
    for (const auto& [cid, name] : font.Names) {
        if (cid == 0) continue;
        QString drawn;
        if (face) drawn = face->Characters.value(GlyphOfCharacter(face->Font, name));
        mended[cid] = drawn.isEmpty() ? WithoutRadical(name) : drawn;
    }
    return mended;
}

// The face drawn for each Type0 font: Qt makes a font object when a face is first drawn, so in
// order of object numbers they are the faces in the order first drawn; each must bear its name.
std::vector<const DrawnText::Face*> FacesOfFonts(const std::vector<FontObject>& fonts, const DrawnText& drawn) {
    // Fonts whose face cannot be matched keep a null face and are mended from Qt's names alone.
    std::vector<const DrawnText::Face*> faces(fonts.size(), nullptr);
    const std::vector<DrawnText::Face>& known = drawn.Faces();
    // Pairing by position holds only when there are as many faces as fonts and no named face
    // disagrees with its font's /BaseFont; a face without a PostScript name does not block it.
    if (known.size() == fonts.size()) {
        bool named = true;
        for (size_t i = 0; i < fonts.size(); ++i)
            if (!known[i].PostScriptName.isEmpty() && known[i].PostScriptName != fonts[i].BaseFont) named = false;
        if (named) {
            for (size_t i = 0; i < fonts.size(); ++i) faces[i] = &known[i];
            return faces;
        }
    }
    // Otherwise by name, where the name is the only one of its kind.
    for (size_t i = 0; i < fonts.size(); ++i) {
        const DrawnText::Face* only = nullptr;
        int count = 0;
        for (const DrawnText::Face& face : known)
            if (face.PostScriptName == fonts[i].BaseFont) {
                only = &face;
                ++count;
            }
        // A name shared by two faces, or found on none, leaves the font unpaired.
        if (count == 1) faces[i] = only;
    }
    return faces;
}

// Done means the file was mended or needed nothing; Unknown means it was left alone because its
// layout was not understood; Failed means it could not be opened or the append failed.
enum class Mending { Done, Unknown, Failed };

Mending MendTextLayer(const QString& path, const DrawnText& drawn) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return Mending::Failed;
    const qint64 originalSize = file.size();
    QByteArray update;
    {
        // An empty file, or one that cannot be mapped, counts as not understood.
        uchar* mapped = originalSize > 0 ? file.map(0, originalSize) : nullptr;
        if (!mapped) return Mending::Unknown;
        const QByteArrayView data(reinterpret_cast<const char*>(mapped), originalSize);

        const std::optional<Trailer> trailer = ReadTrailer(data);
        if (!trailer) return Mending::Unknown;
        const std::optional<std::vector<qint64>> offsets = ReadXref(data, *trailer);
        if (!offsets) return Mending::Unknown;

        std::vector<FontObject> fonts;
        static const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)"));
        static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
        // The first 1024 bytes of each in-use object are searched for a Type0 dictionary with both
        // a /BaseFont and an indirect /ToUnicode. Fonts whose ToUnicode stream is filtered or
        // unreadable are skipped.
        for (int number = 1; number < static_cast<int>(offsets->size()); ++number) {
            const QByteArrayView head = ObjectHead(data, *offsets, number, 1024);
            if (!head.contains(QByteArrayView("/Type0"))) continue;
            const QString text = QString::fromLatin1(head);
            const QRegularExpressionMatch name = baseFont.match(text);
            const QRegularExpressionMatch map = toUnicode.match(text);
            if (!name.hasMatch() || !map.hasMatch()) continue;
            FontObject font{number, name.captured(1).toLatin1(), map.captured(1).toInt(), {}};
            const std::optional<QByteArrayView> cmap = StreamData(data, *offsets, font.ToUnicodeObject);
            if (!cmap) continue;
            font.Names = ReadCMap(*cmap);
            fonts.push_back(std::move(font));
        }
        // With no font to mend, the file is left untouched.
        if (fonts.empty()) return Mending::Done;

        const std::vector<const DrawnText::Face*> faces = FacesOfFonts(fonts, drawn);
        // The update: each ToUnicode stream again, under its own number.
        qint64 at = originalSize;
        // The update must start on a line of its own, after the old %%EOF.
        if (!data.endsWith('\n')) {
            update += '\n';
            ++at;
        }
        std::vector<std::pair<int, qint64>> written;
        for (size_t i = 0; i < fonts.size(); ++i) {
            const QByteArray cmap = WriteCMap(MendedNames(fonts[i], faces[i]));
            // Example: when a 10000-byte file ends in a line feed, its first new stream starts at
            // offset 10000.
            written.emplace_back(fonts[i].ToUnicodeObject, at + update.size());
            update += QByteArray::number(fonts[i].ToUnicodeObject) + " 0 obj\n<< /Length " +
                      QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream\nendobj\n";
        }
        // Sorting by object number makes the one-entry subsections appear in ascending order.
        std::sort(written.begin(), written.end());
        const qint64 xref = at + update.size();
        update += "xref\n";
        // Each replaced object gets its own "N 1" subsection, with a ten-digit offset and
        // generation 0 to match the "N 0 obj" written above.
        for (const auto& [number, offset] : written)
            update += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') +
                      " 00000 n \n";
        // The new trailer repeats the old Size, Root, Info and ID and points /Prev at the old
        // table. Readers then take the new streams in place of the old ones and every other object
        // from before.
        update += "trailer\n<<\n/Size " + QByteArray::number(trailer->Size) + "\n/Root " + trailer->Root + "\n";
        if (!trailer->Info.isEmpty()) update += "/Info " + trailer->Info + "\n";
        if (!trailer->Id.isEmpty()) update += "/ID " + trailer->Id + "\n";
        update += "/Prev " + QByteArray::number(trailer->XrefOffset) + "\n>>\nstartxref\n" + QByteArray::number(xref) +
                  "\n%%EOF\n";
        file.unmap(mapped);
    }
    // Appended whole or not at all: a short write leaves Qt's file as it was.
    if (!file.seek(originalSize) || file.write(update) != update.size() || !file.flush()) {
        // Cutting back to the original size drops whatever part of the update got written.
        file.resize(originalSize);
        return Mending::Failed;
    }
    return Mending::Done;
}
}  // namespace

bool FinishPdfFile(const QString& path, const DrawnText& drawn) {
    // A file that did not end in %%EOF is not touched.
    if (!WrittenToItsEnd(path)) return false;
    switch (MendTextLayer(path, drawn)) {
        case Mending::Done:
            // After mending, the file must again end in %%EOF.
            return WrittenToItsEnd(path);
        case Mending::Unknown:
            qWarning("PDF text layer: %s is not laid out as Qt writes PDF files; left as it is", qUtf8Printable(path));
            // A file that cannot be mended is still a whole PDF, so it counts as finished; only
            // its text layer stays as Qt wrote it.
            return true;
        case Mending::Failed:
            return false;
    }
    return false;
}

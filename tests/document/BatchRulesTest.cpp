// The rules of a batch run, as plain functions over plain values: which records a list names,
// a record's certificate, the names of the files a run writes, the texts that leave the paper.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <algorithm>

#include "certificate/Layout.h"
#include "printing/LayoutFit.h"
#include "printing/OutputNames.h"
#include "records/RecordDocuments.h"
#include "records/RecordList.h"

namespace {
// The code units as written, half characters included (fromUtf16 would repair them).
QString Text(const char16_t* text) {
    return QStringView(text).toString();
}

std::vector<int> Range(int first, int last) {
    std::vector<int> records;
    for (int r = first; first <= last ? r <= last : r >= last; r += first <= last ? 1 : -1) records.push_back(r);
    return records;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

TEST(BatchRules, RecordList) {
    // 30 records. A good list gives its records in the order written; a bad one a message that
    // names the part that is wrong.
    const struct {
        const char16_t* written;
        std::vector<int> records;
        int repeatsLeftOut;
        const char16_t* error;
    } cases[] = {
        {u"1-5,8", {1, 2, 3, 4, 5, 8}, 0, u""},
        {u"30-1", Range(30, 1), 0, u""},
        {u"3,3", {3}, 1, u""},
        {u"1-5,3-7", Range(1, 7), 3, u""},
        {u"1-5,8,12-30", Joined(Joined(Range(1, 5), {8}), Range(12, 30)), 0, u""},
        {u" 2 - 4 ， 9、10；11 12 ", {2, 3, 4, 9, 10, 11, 12}, 0, u""},
        {u"１－３", {1, 2, 3}, 0, u""},
        {u"7~5", {7, 6, 5}, 0, u""},
        {u"30", {30}, 0, u""},
        {u"0", {}, 0, u"“0”超出范围：条号只能是 1 到 30。"},
        {u"31", {}, 0, u"“31”超出范围：条号只能是 1 到 30。"},
        {u"25-40", {}, 0, u"“25-40”超出范围：条号只能是 1 到 30。"},
        {u"99999999999999999999", {}, 0, u"“99999999999999999999”超出范围：条号只能是 1 到 30。"},
        {u"1-", {}, 0, u"“1-”缺少范围的终点：请写成 1-5 这样。"},
        {u"-5", {}, 0, u"“-5”缺少范围的起点：请写成 1-5 这样。"},
        {u"a", {}, 0, u"“a”不是条号，也不是范围：请写成 1-5,8,12-30 这样。"},
        {u"1,2b,3", {}, 0, u"“2b”不是条号，也不是范围：请写成 1-5,8,12-30 这样。"},
        {u"1-2-3", {}, 0, u"“1-2-3”不是条号，也不是范围：请写成 1-5,8,12-30 这样。"},
        {u"-", {}, 0, u"“-”不是条号，也不是范围：请写成 1-5,8,12-30 这样。"},
        {u"", {}, 0, u"请填写要打印的条号，例如 1-5,8,12-30。"},
        {u" ,, ", {}, 0, u"请填写要打印的条号，例如 1-5,8,12-30。"},
    };
    for (const auto& c : cases) {
        const RecordList list = ParseRecordList(Text(c.written), 30);
        const std::string written = Text(c.written).toStdString();
        EXPECT_EQ(list.Error, Text(c.error)) << written;
        EXPECT_EQ(list.Ok(), Text(c.error).isEmpty()) << written;
        EXPECT_EQ(list.Records, c.records) << written;
        EXPECT_EQ(list.RepeatsLeftOut, c.repeatsLeftOut) << written;
    }
    EXPECT_EQ(ParseRecordList(QStringLiteral("1"), 0).Error, QStringLiteral("没有可打印的记录。"));
}

TEST(BatchRules, RecordListWrittenBack) {
    const struct {
        std::vector<int> records;
        const char16_t* text;
    } cases[] = {{Range(1, 30), u"1-30"},
                 {{1, 2, 3, 5, 9, 8, 7}, u"1-3,5,9-7"},
                 {{4}, u"4"},
                 {{1, 3, 5}, u"1,3,5"},
                 {{2, 3, 2, 1}, u"2-3,2-1"},
                 {{}, u""}};
    for (const auto& c : cases) EXPECT_EQ(RecordListText(c.records), Text(c.text)) << Text(c.text).toStdString();
}

TEST(BatchRules, FileNameStem) {
    const struct {
        const char16_t* cell;
        const char16_t* stem;
    } cases[] = {{u"张三", u"张三"},
                 {u"李/四", u"李_四"},
                 {u"a\\b:c*d?e\"f<g>h|i", u"a_b_c_d_e_f_g_h_i"},
                 {u"  王五. ", u"王五"},
                 {u"...", u""},
                 {u"", u""},
                 {u"tab\there", u"tab_here"},
                 {u"con", u"con_"},
                 {u"COM1", u"COM1_"},
                 {u"CONSOLE", u"CONSOLE"},
                 {u"欧阳 娜娜", u"欧阳 娜娜"},
                 // Half of a rare character, as a spreadsheet's LEFT() leaves it.
                 {u"王\xD842", u"王_"},
                 {u"\xDFB7王", u"_王"},
                 {u"\U00020BB7", u"\U00020BB7"},
                 // Devices with an extension, as Windows reads them.
                 {u"con.txt", u"con_.txt"},
                 {u"NUL.tar", u"NUL_.tar"},
                 {u"Com1 .doc", u"Com1_ .doc"},
                 {u"lpt¹", u"lpt¹_"},
                 {u"console.txt", u"console.txt"},
                 // Direction overrides, isolates, zero-width and other invisible characters.
                 {u"\u202Efdp.exe", u"fdp.exe"},
                 {u"张\u200B三\u200D", u"张三"},
                 {u"\u2066李四\u2069\uFEFF", u"李四"},
                 {u"soft\u00ADhyphen", u"softhyphen"},
                 // One composed form.
                 {u"Jose\u0301", u"Jos\u00E9"},
                 // No-break and ideographic spaces are blanks too: a name of them alone is blank.
                 {u"\u00A0\u00A0", u""},
                 {u"\u3000\u3000", u""},
                 {u"\u3000王五\u00A0", u"王五"},
                 {u"欧阳\u3000娜娜", u"欧阳\u3000娜娜"}};
    for (const auto& c : cases) EXPECT_EQ(FileNameStem(Text(c.cell)), Text(c.stem)) << Text(c.cell).toStdString();
    EXPECT_EQ(FileNameStem(QString(100, QChar(u'长'))), QString(80, QChar(u'长')));
}

TEST(BatchRules, FileNamesOfARun) {
    const QStringList stems{Text(u"张三"), Text(u"李_四"), Text(u"张三"), QString(),
                            Text(u"Anna"), Text(u"anna"),  Text(u"张三")};
    const QStringList expected{Text(u"张三.pdf"), Text(u"李_四.pdf"),  Text(u"张三-2.pdf"), Text(u"第12条.pdf"),
                               Text(u"Anna.pdf"), Text(u"anna-2.pdf"), Text(u"张三-3.pdf")};
    EXPECT_EQ(UniqueFileNames(stems, {3, 5, 8, 12, 13, 14, 15}, QStringLiteral(".pdf")), expected);

    // Names that differ only in what the file system cannot keep apart (half a character, the
    // composition of an accent, letter case, an invisible character) still get a file each.
    const QStringList cells{Text(u"王\xD842"),   Text(u"王\xDC01"),  Text(u"王_"),        Text(u"Jos\u00E9"),
                            Text(u"Jose\u0301"), Text(u"JOS\u00C9"), Text(u"张\u200B三"), Text(u"张三")};
    QStringList cellStems;
    for (const QString& cell : cells) cellStems << FileNameStem(cell);
    const QStringList distinct{Text(u"王_.pdf"),       Text(u"王_-2.pdf"),       Text(u"王_-3.pdf"),
                               Text(u"Jos\u00E9.pdf"), Text(u"Jos\u00E9-2.pdf"), Text(u"JOS\u00C9-3.pdf"),
                               Text(u"张三.pdf"),      Text(u"张三-2.pdf")};
    const QStringList names = UniqueFileNames(cellStems, {1, 2, 3, 4, 5, 6, 7, 8}, QStringLiteral(".pdf"));
    EXPECT_EQ(names, distinct);
    // Stems not made by FileNameStem are made so.
    EXPECT_EQ(UniqueFileNames(cells, {1, 2, 3, 4, 5, 6, 7, 8}, QStringLiteral(".pdf")), distinct);
    QSet<QString> onDisk;
    for (const QString& name : names)
        onDisk.insert(
            QString::fromUtf8(QFile::encodeName(name)).normalized(QString::NormalizationForm_C).toCaseFolded());
    EXPECT_EQ(onDisk.size(), names.size());

    const struct {
        const char16_t* path;
        int n;
        const char16_t* numbered;
    } cases[] = {{u"/tmp/证书.pdf", 1, u"/tmp/证书.pdf"},
                 {u"/tmp/证书.pdf", 2, u"/tmp/证书-2.pdf"},
                 {u"/tmp/证书.pdf", 12, u"/tmp/证书-12.pdf"},
                 {u"证书.pdf", 3, u"证书-3.pdf"},
                 {u"/tmp/无后缀", 2, u"/tmp/无后缀-2"}};
    for (const auto& c : cases)
        EXPECT_EQ(NumberedFileName(Text(c.path), c.n), Text(c.numbered)) << Text(c.path).toStdString() << c.n;
}

namespace {
// Two records: the salutation name, the signature and body piece 4 bound.
RecordsState TwoRecords() {
    RecordsState records;
    records.Fields[SalutationNameField] = {1, 1, {Text(u"王一"), Text(u"欧阳娜娜")}};
    records.Fields[SignatureField] = {1, 3, {Text(u"一中"), QString()}};
    records.Fields[Body4Field] = {1, 2, {Text(u"第1名"), Text(u"  ")}};
    // A column chosen once but unbound again: its values are never put in.
    records.Fields[Body5Field] = {0, 4, {Text(u"不用"), Text(u"不用")}};
    return records;
}
}  // namespace

TEST(BatchRules, ARecordsCertificate) {
    const CertificateDocument base = DefaultCertificateDocument();
    const RecordsState records = TwoRecords();
    const struct {
        int record;
        bool signatureKept;
        const char16_t* name;
        const char16_t* signature;
        const char16_t* body4;
    } cases[] = {
        // A record's texts go in as they are; the layout sets each piece on whole cells itself.
        {1, true, u"王一", u"某县某镇初级中学", u"第1名"},
        {1, false, u"王一", u"一中", u"第1名"},
        {2, false, u"欧阳娜娜", u"", u"  "},
        // Past the end of the values every field keeps its text.
        {3, false, u"张三", u"某县某镇初级中学", u"第一名"},
    };
    for (const auto& c : cases) {
        const CertificateDocument document = DocumentForRecord(base, records, c.record, c.signatureKept);
        EXPECT_EQ(document.Settings.SalutationName, Text(c.name)) << c.record;
        EXPECT_EQ(document.Settings.SignatureText, Text(c.signature)) << c.record << c.signatureKept;
        EXPECT_EQ(document.Settings.BodyPieces[3], Text(c.body4)) << c.record;
        EXPECT_EQ(document.Settings.BodyPieces[4], base.Settings.BodyPieces[4]);
        EXPECT_EQ(document.Settings.SalutationSuffix, base.Settings.SalutationSuffix);
        EXPECT_EQ(document.PaperWidthMm, base.PaperWidthMm);
    }
    // The empty bound fields of a record: a kept signature is not the record's.
    EXPECT_TRUE(EmptyBoundFields(records, 1, false).empty());
    EXPECT_EQ(EmptyBoundFields(records, 2, false), (std::vector<BindableField>{SignatureField, Body4Field}));
    EXPECT_EQ(EmptyBoundFields(records, 2, true), (std::vector<BindableField>{Body4Field}));
}

void PrintTo(const TextPastEdge& edge, std::ostream* out) {
    *out << edge.What.toStdString() << (edge.Right ? " right" : "") << (edge.Bottom ? " bottom" : "")
         << (edge.BodyRight ? " body-right" : "");
}

TEST(BatchRules, TextsPastTheEdges) {
    struct Case {
        const char16_t* what;
        void (*change)(CertificateSettings&);
        std::vector<TextPastEdge> past;
    };
    const Case cases[] = {
        {u"the default certificate", [](CertificateSettings&) {}, {}},
        {u"a long name",
         [](CertificateSettings& s) { s.SalutationName = Text(u"阿卜杜拉·穆罕默德·阿里·侯赛因·易卜拉欣·哈桑"); },
         {{Text(u"抬头"), true, false, true}}},
        {u"a name past the body's width, on the certificate",
         [](CertificateSettings& s) {
             s.ContentWidth = 300;
             s.SalutationName = Text(u"欧阳娜娜娜娜娜娜娜娜娜娜");
         },
         {{Text(u"抬头"), false, false, true}}},
        {u"a long body",
         [](CertificateSettings& s) { s.BodyPieces[2] = QString(200, QChar(u'跳')); },
         {{Text(u"主体内容"), false, true}, {Text(u"落款署名"), false, true}, {Text(u"落款日期"), false, true}}},
        {u"the signature moved right takes the date along",
         [](CertificateSettings& s) { s.SignatureAcross = 200; },
         {{Text(u"落款署名"), true, false}, {Text(u"落款日期"), true, false}}},
        {u"the signature moved down",
         [](CertificateSettings& s) { s.SignatureDown = 150; },
         {{Text(u"落款署名"), false, true}, {Text(u"落款日期"), false, true}}},
        {u"blanks past the edge draw nothing",
         [](CertificateSettings& s) { s.SalutationSuffix = Text(u"同学：") + QString(60, QLatin1Char(' ')); },
         {}},
    };
    for (const auto& c : cases) {
        CertificateDocument document = DefaultCertificateDocument();
        c.change(document.Settings);
        const CertificateLayout layout = LayOutCertificate(document);
        EXPECT_EQ(TextsPastEdges(layout, document.Settings), c.past) << Text(c.what).toStdString();
    }
    EXPECT_EQ(
        DescribeTextsPastEdges(
            {{Text(u"抬头"), true, false, true}, {Text(u"主体内容"), true, true}, {Text(u"抬头"), false, false, true}}),
        Text(u"抬头超出证书右边，主体内容超出证书右边和下边，抬头超出内容宽度"));
}

// A record set smaller is set at the largest type size at which nothing passes an edge, never
// below 60 % of the chosen size; one that fits keeps its size.
TEST(BatchRules, FittingSetsTheLargestSizeThatFits) {
    struct Case {
        const char16_t* what;
        int typeSize;
        void (*change)(CertificateSettings&);
        bool fits;        // at the chosen size
        bool fitsShrunk;  // at some size down to the floor
    };
    const Case cases[] = {
        {u"the default certificate", 18, [](CertificateSettings&) {}, true, true},
        {u"the default certificate at 20", 20, [](CertificateSettings&) {}, true, true},
        {u"a 20-character name", 18,
         [](CertificateSettings& s) { s.SalutationName = Text(u"阿卜杜拉买买提艾力江吐尔逊古丽努尔热依汗"); }, false,
         true},
        {u"a name past the body's width only", 18,
         [](CertificateSettings& s) {
             s.ContentWidth = 300;
             s.SalutationName = Text(u"欧阳娜娜娜娜娜娜娜娜娜娜");
         },
         false, true},
        {u"a long body pushing the date off the sheet", 18,
         [](CertificateSettings& s) {
             s.BodyPieces[2] = Text(
                 u"男子100米、200米、400米、4×100米接力，跳高、跳远、三级跳远、铅球、铁饼、标枪和十项全能等多个项目的团"
                 u"体总分");
         },
         false, true},
        {u"a name no size down to the floor fits", 18,
         [](CertificateSettings& s) { s.SalutationName = QString(60, QChar(u'名')); }, false, false},
    };
    TextFitting fitting;
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.what).toStdString());
        CertificateDocument document = DefaultCertificateDocument();
        document.Settings.TypeSize = c.typeSize;
        c.change(document.Settings);
        const CertificateFit fit = fitting.Fit(document);
        EXPECT_EQ(fit.Fits(), c.fits);
        EXPECT_EQ(fit.Past, TextsPastEdges(LayOutCertificate(document), document.Settings));
        const CertificateDocument shrunk = ShrunkToFit(document, fit);
        EXPECT_EQ(shrunk.Settings.TypeSize, fit.FittedSize);
        if (c.fits) {
            EXPECT_EQ(fit.FittedSize, c.typeSize);
            EXPECT_FALSE(fit.Shrunk(document));
            continue;
        }
        EXPECT_TRUE(fit.Shrunk(document));
        EXPECT_GE(fit.FittedSize, ShrinkFloor(c.typeSize));
        EXPECT_LT(fit.FittedSize, c.typeSize);
        // What the fit says of the shrunk record is what its own layout says.
        EXPECT_EQ(fit.PastWhenFitted, TextsPastEdges(LayOutCertificate(shrunk), shrunk.Settings));
        EXPECT_EQ(fit.PastWhenFitted.empty(), c.fitsShrunk);
        if (!c.fitsShrunk) {
            EXPECT_EQ(fit.FittedSize, ShrinkFloor(c.typeSize));
            continue;
        }
        // No size between the fitted one and the chosen one fits.
        for (int larger = fit.FittedSize + 1; larger < c.typeSize; ++larger) {
            CertificateDocument at = document;
            at.Settings.TypeSize = larger;
            EXPECT_FALSE(TextsPastEdges(LayOutCertificate(at), at.Settings).empty()) << larger;
        }
    }
    // A body narrower than one cell has no lines at the chosen size. At the floor it would have
    // lines a character wide running off the bottom: the record keeps its size, as previewed.
    CertificateDocument narrow = DefaultCertificateDocument();
    narrow.Settings.ContentWidth = 20;
    const CertificateFit kept = fitting.Fit(narrow);
    EXPECT_FALSE(kept.Fits());
    EXPECT_FALSE(kept.Shrunk(narrow));
    EXPECT_EQ(kept.PastWhenFitted, kept.Past);
    CertificateDocument floor = narrow;
    floor.Settings.TypeSize = ShrinkFloor(narrow.Settings.TypeSize);
    const auto bottom = [](const TextPastEdge& text) { return text.Bottom; };
    EXPECT_TRUE(std::none_of(kept.Past.begin(), kept.Past.end(), bottom));
    const std::vector<TextPastEdge> atFloor = TextsPastEdges(LayOutCertificate(floor), floor.Settings);
    EXPECT_TRUE(std::any_of(atFloor.begin(), atFloor.end(), bottom));

    EXPECT_EQ(ShrinkFloor(18), 11);  // 10.8 rounded up: never below 60 %
    EXPECT_EQ(ShrinkFloor(20), 12);
    EXPECT_EQ(ShrinkFloor(0), 0);
}

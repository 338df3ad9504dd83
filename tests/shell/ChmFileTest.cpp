// Reading compiled help files: the delivered manual, small compiled projects for the ways the
// opening topic is found, and files that are missing or no help files at all.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "HelpFixtures.h"
#include "ui/ChmContents.h"
#include "ui/ChmFile.h"

namespace {

// A minimal UTF-8 page, used as the content of every listed page whose text is never compared.
const QByteArray Page = "<html><head><meta charset=\"utf-8\"><title>p</title></head><body>page</body></html>";

// Wraps `words` in a UTF-8 page body, so a test can compare the exact bytes read back against what
// was compiled.
QByteArray PageSaying(const QByteArray& words) {
    return "<html><head><meta charset=\"utf-8\"><title>t</title></head><body>" + words + "</body></html>";
}

TEST(ChmFile, DeliveredManualOpensAtItsDefaultTopicWithItsTitle) {
    ChmFile file;
    ASSERT_EQ(file.Open(DeliveredHelpFile()), ChmOpenError::None) << DeliveredHelpFile().toStdString();
    EXPECT_EQ(file.Title(), QStringLiteral("Tessaly 使用说明"));
    // Topic and contents paths come back with a leading slash, even though the project files name
    // them without one.
    EXPECT_EQ(file.DefaultTopic(), QStringLiteral("/index.html"));
    EXPECT_EQ(file.ContentsFile(), QStringLiteral("/contents.hhc"));

    const auto index = file.Read(file.DefaultTopic());
    ASSERT_TRUE(index.has_value());
    EXPECT_TRUE(QString::fromUtf8(*index).contains(QStringLiteral("欢迎使用 Tessaly")));
    // Paths are found with or without the leading slash.
    EXPECT_TRUE(file.Read(QStringLiteral("help.css")).has_value());
    // An object that is not in the file gives an empty optional, not an error value.
    EXPECT_FALSE(file.Read(QStringLiteral("/no-such-page.html")).has_value());
}

TEST(ChmFile, DeliveredManualHasEveryChapterInItsContents) {
    ChmFile file;
    ASSERT_EQ(file.Open(DeliveredHelpFile()), ChmOpenError::None);
    const auto sitemap = file.Read(file.ContentsFile());
    ASSERT_TRUE(sitemap.has_value());
    const auto entries = ParseChmContents(*sitemap);
    QStringList pages;
    // Only the top-level Local values are collected here; nested sections are checked by the
    // recursion below.
    for (const auto& entry : entries) pages << entry.Local;
    EXPECT_EQ(pages,
              QStringList({QStringLiteral("index.html"), QStringLiteral("start.html"), QStringLiteral("compose.html"),
                           QStringLiteral("pictures.html"), QStringLiteral("printing.html"),
                           QStringLiteral("spreadsheet.html"), QStringLiteral("batch.html"),
                           QStringLiteral("templates.html"), QStringLiteral("designs.html"),
                           QStringLiteral("commandline.html"), QStringLiteral("problems.html")}));
    // Every entry, chapters and sections, opens a page that is in the file.
    std::function<void(const std::vector<ChmContentsEntry>&)> check = [&](const auto& list) {
        for (const auto& entry : list) {
            // section('#', 0, 0) drops any anchor before the lookup, because Contains looks up
            // file objects: "one.html#a" becomes "one.html".
            EXPECT_TRUE(file.Contains(entry.Local.section(QLatin1Char('#'), 0, 0))) << entry.Local.toStdString();
            // check is a std::function so the lambda can call itself. It descends once for each
            // level of nested lists in the sitemap.
            check(entry.Children);
        }
    };
    check(entries);
}

// One compiled project: the topic written into it, whether it has a sitemap, and the topic ChmFile
// must report.
struct TopicCase {
    const char* Name;
    QByteArray DefaultTopic;  // as written in the project; empty leaves it out
    bool WithContents;        // a sitemap whose first page entry is second.html
    QString Expected;
};

class ChmDefaultTopic : public ::testing::TestWithParam<TopicCase> {};

// The rule traced across the cases: a compiled topic that names a file in the archive wins, with
// its anchor kept; otherwise the first page entry of the contents wins; with neither, /index.html.
TEST_P(ChmDefaultTopic, IsFoundFromTheSystemRecordTheContentsOrTheIndexPage) {
    const TopicCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // All three pages are in every project, so only the written topic and the sitemap differ from
    // case to case.
    std::map<QString, QByteArray> files{{QStringLiteral("index.html"), Page},
                                        {QStringLiteral("first.html"), Page},
                                        {QStringLiteral("second.html"), Page}};
    // Left empty, this makes HelpProject name no contents file.
    QByteArray contents;
    if (c.WithContents) {
        contents = "toc.hhc";
        // The first entry names no page; the first one that does is second.html.
        files[QStringLiteral("toc.hhc")] =
            Sitemap({{1, {"Heading", ""}}, {2, {"Second", "second.html"}}, {3, {"First", "first.html"}}});
    }
    // Going by the calls, HelpProject takes the title, the default topic, the contents file and
    // the files to compile, one per line.
    files[QStringLiteral("project.hhp")] =
        HelpProject("T", c.DefaultTopic, contents, "index.html\nfirst.html\nsecond.html\n");
    QString log;
    // CompileHelpProject returns an empty path on failure and fills `log`, which the assertion
    // below then prints.
    const QString compiled = CompileHelpProject(dir.path(), files, &log);
    ASSERT_FALSE(compiled.isEmpty()) << log.toStdString();

    ChmFile file;
    ASSERT_EQ(file.Open(compiled), ChmOpenError::None);
    EXPECT_EQ(file.DefaultTopic(), c.Expected);
}

// Traced example: in CompiledTopicNotInFile, gone.html is not among the compiled files, so the
// sitemap decides. Heading names no page, so the first page entry, second.html, becomes
// /second.html.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChmDefaultTopic,
    ::testing::Values(TopicCase{"CompiledTopic", "first.html", true, QStringLiteral("/first.html")},
                      TopicCase{"CompiledTopicWithAnchor", "first.html#part", false,
                                QStringLiteral("/first.html#part")},
                      TopicCase{"CompiledTopicNotInFile", "gone.html", true, QStringLiteral("/second.html")},
                      TopicCase{"NoTopicFirstContentsEntry", "", true, QStringLiteral("/second.html")},
                      TopicCase{"NoTopicNoContents", "", false, QStringLiteral("/index.html")}),
    [](const auto& info) { return std::string(info.param.Name); });

// The title is written into the project as GB18030 bytes, and Title() must give back the same four
// characters as a QString.
TEST(ChmFile, TitleInTheChineseCodePageIsDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringEncoder gbk("GB18030");
    const QByteArray title = gbk.encode(QStringLiteral("证书说明"));
    QString log;
    const QString compiled =
        CompileHelpProject(dir.path(),
                           {{QStringLiteral("index.html"), Page},
                            {QStringLiteral("project.hhp"), HelpProject(title, "index.html", "", "index.html\n")}},
                           &log);
    ASSERT_FALSE(compiled.isEmpty()) << log.toStdString();
    ChmFile file;
    ASSERT_EQ(file.Open(compiled), ChmOpenError::None);
    EXPECT_EQ(file.Title(), QStringLiteral("证书说明"));
}

TEST(ChmFile, ReadsEveryObjectWholeAcrossCompressionBlocks) {
    // Large enough to span several compression blocks of the archive.
    QByteArray big;
    // Each paragraph adds about 16 bytes; the one for i = 0 is "<p>0 证书</p>\n", and 证书 takes 6
    // bytes in UTF-8. The loop stops at the first size of at least 300000 bytes.
    for (int i = 0; big.size() < 300000; ++i) big += "<p>" + QByteArray::number(i) + " 证书</p>\n";
    const QByteArray bigPage = PageSaying(big);
    // A binary PNG object, stored beside the pages and compared byte for byte, so that non-text
    // content is read back whole too.
    const QByteArray picture = PngPicture(37, 23);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString log;
    const QString compiled = CompileHelpProject(
        dir.path(),
        {{QStringLiteral("index.html"), PageSaying("<img src=\"pics/p.png\">")},
         {QStringLiteral("big.html"), bigPage},
         {QStringLiteral("pics/p.png"), picture},
         {QStringLiteral("project.hhp"), HelpProject("T", "index.html", "", "index.html\nbig.html\n")}},
        &log);
    ASSERT_FALSE(compiled.isEmpty()) << log.toStdString();
    ChmFile file;
    ASSERT_EQ(file.Open(compiled), ChmOpenError::None);
    // Comparing the optional with the page checks that the object exists and that every byte of it
    // matches.
    EXPECT_EQ(file.Read(QStringLiteral("/big.html")), bigPage);
    EXPECT_EQ(file.Read(QStringLiteral("pics/p.png")), picture);
}

// One file handed to Open and the error it must give.
struct BadFileCase {
    const char* Name;
    QByteArray Content;  // written to the file; a null array writes no file at all
    ChmOpenError Expected;
};

class ChmBadFile : public ::testing::TestWithParam<BadFileCase> {};

// Each failure must also leave no half-open state: Read finds nothing and Title stays empty.
TEST_P(ChmBadFile, IsReportedAsAValueAndLeavesTheFileClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("帮助.chm"));
    // QByteArray() is null, while QByteArray("") is empty but not null. This is what tells the
    // Missing case apart from the Empty case.
    if (!GetParam().Content.isNull()) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(GetParam().Content);
    }
    ChmFile file;
    EXPECT_EQ(file.Open(path), GetParam().Expected);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Read(QStringLiteral("/index.html")).has_value());
    EXPECT_TRUE(file.Title().isEmpty());
}

// A four-byte signature, alone or followed by filler, is not enough for Open to accept a file as
// help.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChmBadFile,
    ::testing::Values(BadFileCase{"Missing", QByteArray(), ChmOpenError::FileMissing},
                      BadFileCase{"Empty", QByteArray(""), ChmOpenError::NotHelpFile},
                      BadFileCase{"Text", QByteArray("<html>not compiled</html>"), ChmOpenError::NotHelpFile},
                      BadFileCase{"SignatureOnly", QByteArray("ITSF"), ChmOpenError::NotHelpFile},
                      BadFileCase{"SignatureAndGarbage", QByteArray("ITSF") + QByteArray(4000, '\x5A'),
                                  ChmOpenError::NotHelpFile}),
    [](const auto& info) { return std::string(info.param.Name); });

// A folder is reported as FileMissing, not as NotHelpFile.
TEST(ChmFile, AFolderIsNoHelpFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChmFile file;
    EXPECT_EQ(file.Open(dir.path()), ChmOpenError::FileMissing);
}

TEST(ChmFile, ATruncatedManualIsRefusedWhereverItWasCut) {
    QFile source(DeliveredHelpFile());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Cut inside the header, the directory, the content, and just before the end: chmlib alone
    // would open the later ones and hand out pages decompressed from blocks that are not there.
    for (const qsizetype keep :
         {qsizetype(50), qsizetype(100), whole.size() / 4, whole.size() / 2, whole.size() - 100, whole.size() - 1}) {
        // Each cut gets its own file named by the number of bytes kept, for example cut-50.chm.
        const QString path = dir.filePath(QStringLiteral("cut-%1.chm").arg(keep));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // left(keep) writes only the first `keep` bytes of the delivered manual.
        out.write(whole.left(keep));
        out.close();
        ChmFile file;
        EXPECT_EQ(file.Open(path), ChmOpenError::NotHelpFile) << "kept " << keep << " of " << whole.size();
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(ChmContents, NestedListsBecomeChildrenOfTheEntryBeforeThem) {
    // The sitemap mixes tag and attribute case, single quotes, an unquoted NAME=name and an &amp;
    // entity. It is preceded by a site-properties object that must not become an entry.
    const QByteArray sitemap =
        "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"ignored\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"第一章\">"
        "<param name=\"Local\" value=\"one.html\"></OBJECT>"
        "<UL><LI><object TYPE='text/sitemap'><PARAM NAME=name VALUE=\"A &amp; B\">"
        "<param name=\"Local\" value=\"one.html#a\"></object></UL>"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"第二章\"></OBJECT>"
        "</UL></BODY></HTML>";
    const auto entries = ParseChmContents(sitemap);
    // Two entries: the site-properties object yields none, and the nested entry becomes a child of
    // 第一章.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, QStringLiteral("第一章"));
    EXPECT_EQ(entries[0].Local, QStringLiteral("one.html"));
    ASSERT_EQ(entries[0].Children.size(), 1u);
    EXPECT_EQ(entries[0].Children[0].Name, QStringLiteral("A & B"));
    EXPECT_EQ(entries[0].Children[0].Local, QStringLiteral("one.html#a"));
    EXPECT_EQ(entries[1].Name, QStringLiteral("第二章"));
    // An entry without a Local parameter keeps an empty Local.
    EXPECT_TRUE(entries[1].Local.isEmpty());
    // The first entry with a page here is 第一章, so FirstContentsPage gives its one.html.
    EXPECT_EQ(FirstContentsPage(entries), QStringLiteral("one.html"));
}

TEST(ChmContents, DamagedSitemapGivesWhatCanBeRead) {
    // Unclosed lists and an object that never ends.
    const auto entries = ParseChmContents(
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"x\"><param name=\"Local\" "
        "value=\"x.html\"></OBJECT><UL><UL></UL></UL></UL></UL><OBJECT type=\"text/sitemap\"><param name=");
    // The lists that close too often and the unterminated object at the end are ignored; only the
    // complete first entry remains.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Local, QStringLiteral("x.html"));
    // Empty input gives an empty list, and an empty list gives an empty first page.
    EXPECT_TRUE(ParseChmContents(QByteArray()).empty());
    EXPECT_TRUE(FirstContentsPage({}).isEmpty());
}

}  // namespace

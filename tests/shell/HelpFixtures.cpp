/*
 * These helpers build small help projects for tests. HelpProject and Sitemap produce the text of a
 * project file and of a contents file, and PngPicture produces image bytes. CompileHelpProject
 * writes a map of file names to contents into a folder and runs chmcmd on project.hhp there.
 * HelpProject always names out.chm as the compiled file, which is the path CompileHelpProject
 * looks for afterwards, so the two are meant to be used together. DeliveredHelpFile points at the
 * manual in the build's run directory.
 */
#include "HelpFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

QString DeliveredHelpFile() {
    return QStringLiteral(TESSALY_RUN_DIR) + QStringLiteral("/Tessaly说明书.chm");
}

QString CompileHelpProject(const QString& folder, const std::map<QString, QByteArray>& files, QString* log) {
    QDir dir(folder);
    for (const auto& [name, content] : files) {
        // A name such as css/look.css gets its folder created first. If any open or write falls
        // short, the function returns an empty path and leaves *log untouched.
        dir.mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
    }
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (compiler.isEmpty()) {
        *log = QStringLiteral("chmcmd is not installed");
        return {};
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(compiler, {QStringLiteral("project.hhp")});
    // The result of the wait is not checked. Whether anything was compiled is judged only by
    // out.chm below.
    process.waitForFinished(60000);
    *log = QString::fromLocal8Bit(process.readAll());
    const QString output = dir.filePath(QStringLiteral("out.chm"));
    // A missing or zero-byte out.chm gives an empty string.
    return QFileInfo(output).size() > 0 ? output : QString();
}

QByteArray HelpProject(const QByteArray& title, const QByteArray& defaultTopic, const QByteArray& contentsFile,
                       const QByteArray& fileList) {
    QByteArray project =
        "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=out.chm\n"
        "Display compile progress=No\nLanguage=0x804 Chinese (PRC)\n";
    if (!title.isEmpty()) project += "Title=" + title + "\n";
    if (!defaultTopic.isEmpty()) project += "Default topic=" + defaultTopic + "\n";
    if (!contentsFile.isEmpty()) project += "Contents file=" + contentsFile + "\n";
    project += "\n[FILES]\n" + fileList;
    return project;
}

QByteArray Sitemap(const std::map<int, std::pair<QByteArray, QByteArray>>& entries) {
    QByteArray text = "<HTML><BODY><UL>\n";
    // std::map iterates in key order, so the int keys fix the order of the entries. For example,
    // keys 2 and 1 list the entry with key 1 first.
    for (const auto& [order, entry] : entries) {
        text += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + entry.first + "\">";
        // An empty second value leaves the entry without a Local parameter, so it points at no
        // page.
        if (!entry.second.isEmpty()) text += "<param name=\"Local\" value=\"" + entry.second + "\">";
        text += "</OBJECT>\n";
    }
    return text + "</UL></BODY></HTML>\n";
}

QByteArray PngPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xC0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

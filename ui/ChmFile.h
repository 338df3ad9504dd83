#pragma once
// Read access to a compiled HTML help file (.chm) through chmlib: its pages, style sheets and
// pictures by path, its title and the topic it opens at.

#include <QByteArray>
#include <QString>
#include <optional>

struct chmFile;

enum class ChmOpenError {
    None,
    FileMissing,  // no such file, or it cannot be read
    NotHelpFile,  // the file is there but is no compiled help file, or is damaged
};

class ChmFile {
public:
    ChmFile() = default;
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;
    ChmFile(ChmFile&& other) noexcept;
    ChmFile& operator=(ChmFile&& other) noexcept;

    // Closes whatever was open first. On failure the object stays closed.
    ChmOpenError Open(const QString& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The whole object at an archive path such as "/index.html" (a leading "/" may be left out);
    // nothing when it is not in the archive or cannot be read in full.
    std::optional<QByteArray> Read(const QString& objectPath) const;
    bool Contains(const QString& objectPath) const;

    // The title the help project was compiled with; empty when the file names none.
    QString Title() const { return title_; }
    // The archive path of the page to show first: the compiled default topic when it is in the
    // archive, else the first entry of the contents file, else "/index.html".
    QString DefaultTopic() const { return defaultTopic_; }
    // The archive path of the contents (.hhc) file, empty when there is none.
    QString ContentsFile() const { return contentsFile_; }

    // Archive paths always start with "/" and use "/" between folders.
    static QString NormalisePath(const QString& objectPath);

private:
    void ReadSystemRecord();
    QString FindDefaultTopic(const QString& compiledTopic) const;

    chmFile* handle_ = nullptr;
    QString title_;
    QString defaultTopic_;
    QString contentsFile_;
};

// Texts inside help files are UTF-8 when they decode as such, else the Chinese code page
// (GB18030, a superset of GBK) that help files compiled for Chinese use.
QString DecodeHelpText(const QByteArray& bytes);

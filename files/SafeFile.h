#pragma once
// Writing a file so that a crash, a full disk or a planted link never costs the user a file.
//
// The new content goes to a temporary file of ours in the target's own folder (so that the last
// step is a rename on one file system), is flushed to the disk and checked complete, and only
// then is renamed over the target: at every moment the target's name holds either the old file
// or the whole new one. A link as the target is refused, never followed; an existing file is
// replaced only when the caller says the user agreed. The temporary file is created exclusively
// and never through a link, and carries our process id and a lock while it is written, so that a
// later run can tell the leftovers of a crashed one from the file another copy is writing now.

#include <QString>
#include <functional>
#include <memory>

class QFile;
class QIODevice;

class SafeFile {
public:
    enum class Existing {
        Refuse,   // an existing target is not replaced: Open fails
        Replace,  // the user agreed to replace it
    };

    explicit SafeFile(QString target);
    ~SafeFile();  // an unfinished write is discarded: the target stays as it was
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Checks the target (no link, no folder, not existing unless agreed) and opens the temporary
    // file beside it. False with Failure() saying why in words for the user.
    bool Open(Existing existing);
    // Where to write while open; null otherwise.
    QIODevice* Device() const;
    // The temporary file's path, for writers that open files by name (a print engine). They
    // write to the file created by Open, which stays ours until Commit or Discard.
    QString TemporaryPath() const { return temporary_; }
    // A check of the finished temporary file (a PDF's end marker …), which may also finish it
    // through its path before it goes to the disk: false keeps the target.
    using CompletenessCheck = std::function<bool(const QString& temporaryPath)>;
    // Flushes the file to the disk, checks it, and renames it over the target (never over a file
    // that appeared meanwhile, unless Open was told to replace). False with Failure() when any
    // step failed: the temporary file is removed, the target is untouched.
    bool Commit(const CompletenessCheck& complete = {});
    // Removes the temporary file; the target stays as it was.
    void Discard();

    bool IsOpen() const { return !temporary_.isEmpty(); }
    const QString& Target() const { return target_; }
    const QString& Failure() const { return failure_; }

private:
    bool Fail(const QString& failure);
    QString target_;
    Existing existing_ = Existing::Refuse;
    QString temporary_;
    int descriptor_ = -1;
    std::unique_ptr<QFile> device_;
    QString failure_;
};

// What to say about a link found where a file is to be written: "“…”是一个链接（指向“…”）…".
QString LinkRefusalMessage(const QString& link);
// "无法写入文件“…”：…", the file's absolute path and what to check.
QString CannotWriteFileMessage(const QString& path);

// Whether `path` names a link (its last part; folders before it may be links).
bool IsLink(const QString& path);

// Writes `bytes` as the file `target` through a SafeFile: replaces an existing file only when
// `existing` says so. False with `failure` set when nothing was written.
bool WriteFileSafely(const QString& target, const QByteArray& bytes, SafeFile::Existing existing, QString& failure);

// A spool file of ours in `folder` (the system's temporary folder): "tessaly-job-<pid>-XXXXXX.prn",
// created exclusively and locked for as long as the object lives; removed when it goes.
class SpoolFile {
public:
    explicit SpoolFile(const QString& folder);
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    bool IsOpen() const { return descriptor_ >= 0; }
    const QString& Path() const { return path_; }

private:
    QString path_;
    int descriptor_ = -1;
};

// Removes the temporary files of ours in `folder` that no running program is writing (at start,
// and before a run writes into a folder): those
// left by a crash or a kill (their process gone, their lock free), and spool files of earlier
// versions that no program holds. Returns how many were removed.
int RemoveStaleTemporaryFiles(const QString& folder);

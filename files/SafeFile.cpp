#include "files/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {
// ".tessaly-<pid>-<six letters>.part": hidden, and telling which process writes it.
const QRegularExpression& OurTemporaryName() {
    static const QRegularExpression name(QStringLiteral("^\\.tessaly-(\\d+)-[A-Za-z0-9]{6}\\.part$"));
    return name;
}
// Spool files: ours "tessaly-job-<pid>-XXXXXX.prn", an earlier version's "tessaly-job-XXXXXX.prn".
const QRegularExpression& OurSpoolName() {
    static const QRegularExpression name(QStringLiteral("^tessaly-job-(?:(\\d+)-)?[A-Za-z0-9]{6}\\.prn$"));
    return name;
}

QString RandomLetters() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < 6; ++i) text += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return text;
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates `path` anew, never through a link, and locks it; -1 when it exists or cannot be made.
int CreateLocked(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) return -1;
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    return descriptor;
}

bool ProcessRuns(qint64 pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether any process has `path` open (read from /proc): an earlier version's spool files carry
// no lock to ask.
bool HeldOpenByAnyProcess(const QString& path) {
    struct stat wanted {};
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0) return false;
    DIR* processes = ::opendir("/proc");
    if (!processes) return true;  // cannot tell: keep it
    bool held = false;
    while (!held) {
        const dirent* process = ::readdir(processes);
        if (!process) break;
        if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
        const QByteArray fdFolder = QByteArray("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(fdFolder.constData());
        if (!descriptors) continue;
        while (const dirent* entry = ::readdir(descriptors)) {
            if (entry->d_name[0] == '.') continue;
            struct stat found {};
            if (::stat((fdFolder + '/' + entry->d_name).constData(), &found) == 0 && found.st_dev == wanted.st_dev &&
                found.st_ino == wanted.st_ino) {
                held = true;
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return held;
}

// Removes `path` when the lock on it can be had, that is when no program writes it.
bool RemoveWhenUnlocked(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat info {};
    const bool removable = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                           ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(descriptor);
    return removable;
}

void SyncFolderOf(const QString& path) {
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}
}  // namespace

QString LinkRefusalMessage(const QString& link) {
    const QString absolute = QFileInfo(link).absoluteFilePath();
    return QStringLiteral("“%1”是一个链接（指向“%2”），为了不改动链接指向的文件，没有写入。请另选文件名或文件夹。")
        .arg(QDir::toNativeSeparators(absolute), QDir::toNativeSeparators(QFileInfo(absolute).symLinkTarget()));
}

QString CannotWriteFileMessage(const QString& path) {
    return QStringLiteral("无法写入文件“%1”：请检查文件夹是否存在、是否可写，以及文件是否被其他程序打开。")
        .arg(QFileInfo(path).absoluteFilePath());
}

bool IsLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

SafeFile::SafeFile(QString target) : target_(QFileInfo(target).absoluteFilePath()) {}

SafeFile::~SafeFile() {
    Discard();
}

bool SafeFile::Fail(const QString& failure) {
    failure_ = failure;
    Discard();
    return false;
}

bool SafeFile::Open(Existing existing) {
    Discard();
    failure_.clear();
    existing_ = existing;
    const QByteArray name = QFile::encodeName(target_);
    // The target as it stands, its last part never followed.
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return Fail(LinkRefusalMessage(target_));
        if (!S_ISREG(info.st_mode))
            return Fail(
                QStringLiteral("“%1”不是普通文件，不能用它的名字保存。").arg(QDir::toNativeSeparators(target_)));
        if (existing == Existing::Refuse)
            return Fail(QStringLiteral("文件“%1”已经存在，没有替换它。").arg(QDir::toNativeSeparators(target_)));
    } else if (errno != ENOENT) {
        return Fail(CannotWriteFileMessage(target_) + QStringLiteral("（%1）").arg(SystemReason(errno)));
    }
    const QString folder = QFileInfo(target_).absolutePath();
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        const QString candidate =
            folder + QStringLiteral("/.tessaly-%1-%2.part").arg(static_cast<qint64>(::getpid())).arg(RandomLetters());
        descriptor_ = CreateLocked(candidate);
        if (descriptor_ >= 0)
            temporary_ = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (descriptor_ < 0)
        return Fail(CannotWriteFileMessage(target_) + QStringLiteral("（%1）").arg(SystemReason(errno)));
    device_ = std::make_unique<QFile>();
    if (!device_->open(descriptor_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return Fail(CannotWriteFileMessage(target_));
    return true;
}

QIODevice* SafeFile::Device() const {
    return device_.get();
}

bool SafeFile::Commit(const CompletenessCheck& complete) {
    if (!IsOpen()) return false;
    const QString cannotFinish = QStringLiteral("无法写完文件“%1”（%2）。").arg(QDir::toNativeSeparators(target_));
    const QString keptOld = QStringLiteral("原有的文件没有改动。");
    const bool existed = QFileInfo::exists(target_) || IsLink(target_);
    const auto failWith = [&](const QString& reason) {
        return Fail(cannotFinish.arg(reason) + (existed ? keptOld : QString()));
    };
    if (device_ && !device_->flush()) return failWith(device_->errorString());
    // The check may also finish the file through its path (a PDF's text layer is appended), so
    // the file goes to the disk after it.
    if (complete && !complete(temporary_)) return failWith(QStringLiteral("文件不完整，磁盘可能已满"));
    if (::fsync(descriptor_) != 0) return failWith(SystemReason(errno));
    // What was written is all on the disk: the size the writer reached, no error on the way.
    struct stat written {};
    if (::fstat(descriptor_, &written) != 0) return failWith(SystemReason(errno));
    if (device_ && written.st_size < device_->pos()) return failWith(QStringLiteral("文件不完整"));
    if (written.st_size == 0) return failWith(QStringLiteral("文件为空"));
    // A link put in the target's place while the file was written is still refused.
    if (IsLink(target_)) return Fail(LinkRefusalMessage(target_));
    // Readable as a file made by the user's own program would be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor_, 0666 & ~mask);
    device_.reset();
    ::close(descriptor_);
    descriptor_ = -1;
    const QByteArray name = QFile::encodeName(target_);
    const QByteArray temporaryName = QFile::encodeName(temporary_);
    // Without the user's word, a file that appeared meanwhile (another copy of the program
    // making the same file) is kept: the rename must not replace anything.
    const int renamed = existing_ == Existing::Replace ? ::rename(temporaryName.constData(), name.constData())
                                                       : ::renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD,
                                                                     name.constData(), RENAME_NOREPLACE);
    if (renamed != 0) {
        if (errno == EEXIST)
            return Fail(QStringLiteral("文件“%1”已经存在，没有替换它。").arg(QDir::toNativeSeparators(target_)));
        return failWith(SystemReason(errno));
    }
    temporary_.clear();
    SyncFolderOf(target_);
    return true;
}

void SafeFile::Discard() {
    device_.reset();
    if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

bool WriteFileSafely(const QString& target, const QByteArray& bytes, SafeFile::Existing existing, QString& failure) {
    SafeFile file(target);
    if (!file.Open(existing) || file.Device()->write(bytes) != bytes.size() || !file.Commit()) {
        failure = file.Failure().isEmpty() ? CannotWriteFileMessage(target) : file.Failure();
        return false;
    }
    return true;
}

SpoolFile::SpoolFile(const QString& folder) {
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        const QString candidate =
            folder + QStringLiteral("/tessaly-job-%1-%2.prn").arg(static_cast<qint64>(::getpid())).arg(RandomLetters());
        descriptor_ = CreateLocked(candidate);
        if (descriptor_ >= 0)
            path_ = candidate;
        else if (errno != EEXIST)
            break;
    }
}

SpoolFile::~SpoolFile() {
    if (descriptor_ < 0) return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(descriptor_);
}

int RemoveStaleTemporaryFiles(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".tessaly-*.part"), QStringLiteral("tessaly-job-*.prn")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.absoluteFilePath(name);
        QRegularExpressionMatch match = OurTemporaryName().match(name);
        if (!match.hasMatch()) match = OurSpoolName().match(name);
        if (!match.hasMatch()) continue;
        const QString pid = match.captured(1);
        if (pid.isEmpty()) {
            // An earlier version's spool file: gone with its job unless a program still has it open.
            if (!HeldOpenByAnyProcess(path) && ::unlink(QFile::encodeName(path).constData()) == 0) ++removed;
            continue;
        }
        // A running process may be writing it; its lock says so even across a reused id.
        if (pid.toLongLong() != static_cast<qint64>(::getpid()) && ProcessRuns(pid.toLongLong())) continue;
        if (RemoveWhenUnlocked(path)) ++removed;
    }
    return removed;
}

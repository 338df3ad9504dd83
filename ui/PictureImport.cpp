#include "ui/PictureImport.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QPushButton>

#include "certificate/CertificateRenderer.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"

namespace {
// The largest picture file read at all; decoding refuses larger pictures anyway.
constexpr qint64 MaxPictureFileBytes = qint64{512} << 20;

// The file's bytes, or why they cannot be had.
QByteArray ReadWholeFile(const QString& path, QString& reason) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("无法读取文件");
        return {};
    }
    if (file.size() > MaxPictureFileBytes) {
        reason = QStringLiteral("图片过大");
        return {};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) reason = QStringLiteral("无法读取文件");
    return bytes;
}

void CannotUse(MainWindow& window, const QString& path, const QString& reason) {
    window.Services_().Messages->Information(
        &window, QStringLiteral("无法使用图片“%1”：%2").arg(QFileInfo(path).fileName(), reason));
}

// A large picture takes a moment to decode: the pointer shows that the program is working.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
}  // namespace

void ImportSamplePicture(MainWindow& window) {
    OpenFileDialog& dialog = window.SampleDialog();
    dialog.InitialFolder = window.Services_().RunDirectory + QStringLiteral("/证书样图");
    dialog.Show(*window.Services_().Dialogs, &window);
    // A cancelled dialog keeps the last picked name, which is then applied again. A picture
    // that cannot be used keeps the previous one, and the user is told why.
    if (!dialog.FileName.isEmpty()) {
        QString reason;
        {
            BusyPointer busy;
            try {
                const QByteArray bytes = ReadWholeFile(dialog.FileName, reason);
                if (reason.isEmpty()) reason = window.SetPreviewBackground(bytes);
            } catch (const std::bad_alloc&) {
                reason = QStringLiteral("内存不足");
            }
        }
        if (!reason.isEmpty()) CannotUse(window, dialog.FileName, reason);
    }
    window.RedrawBoth();
}

void ImportSeal(MainWindow& window) {
    OpenFileDialog& dialog = window.SealDialog();
    dialog.InitialFolder = window.Services_().RunDirectory + QStringLiteral("/电子印章");
    dialog.Show(*window.Services_().Dialogs, &window);
    // No name (never picked): there is no seal. A file that is no usable picture keeps the
    // previous seal, and the user is told why.
    if (dialog.FileName.isEmpty()) {
        window.SetSealImage({});
        return;
    }
    QString reason;
    QByteArray bytes;
    {
        BusyPointer busy;
        try {
            bytes = ReadWholeFile(dialog.FileName, reason);
            if (reason.isEmpty()) reason = CertificatePicture(bytes).Problem();
        } catch (const std::bad_alloc&) {
            reason = QStringLiteral("内存不足");
        }
    }
    if (!reason.isEmpty()) {
        CannotUse(window, dialog.FileName, reason);
        window.RedrawBoth();
        return;
    }
    window.SetSealImage(bytes);
}

void FillTypefaceList(MainWindow& window) {
    QComboBox* list = window.Controls().Typeface;
    // The current typeface stays the box's text while the list is rebuilt.
    const QString current = list->currentText();
    const QSignalBlocker quiet(list);
    list->clear();
    QString previous;
    for (const QString& family : QFontDatabase::families()) {
        if (family == previous) continue;
        list->addItem(family);
        previous = family;
    }
    int index = list->findText(current);
    if (index < 0) {
        list->insertItem(0, current);
        index = 0;
    }
    list->setCurrentIndex(index);
}

void ConnectPictureImport(MainWindow& window) {
    QObject::connect(window.Controls().ImportSample, &QPushButton::clicked, &window,
                     [&window] { ImportSamplePicture(window); });
    QObject::connect(window.Controls().ImportSeal, &QPushButton::clicked, &window,
                     [&window] { ImportSeal(window); });
    QObject::connect(window.Controls().Typeface, &PopupComboBox::AboutToShowPopup,
                     &window, [&window] { FillTypefaceList(window); });
}

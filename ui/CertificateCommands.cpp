#include "ui/CertificateCommands.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>
#include <new>

#include "certificate/CertificatePicture.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"
#include "ui/PrinterCalibrationWindow.h"
#include "ui/TemplateChooserWindow.h"
#include "ui/TemplateNameWindow.h"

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

// A large picture takes a moment to decode: the pointer shows that the program is working.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The picture file's bytes given to `use`, which says why they cannot be used; the reason, or
// empty when they were used.
QString UsePictureFile(const QString& path, const std::function<QString(const QByteArray&)>& use) {
    BusyPointer busy;
    QString reason;
    try {
        const QByteArray bytes = ReadWholeFile(path, reason);
        if (reason.isEmpty()) reason = use(bytes);
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("内存不足");
    }
    return reason;
}
}  // namespace

CertificateCommands::CertificateCommands(MainWindow& window)
    : QObject(&window), window_(window), session_(window.Session_()) {
    const MainWindowControls& controls = window.Controls();
    connect(controls.ImportSample, &QPushButton::clicked, this, &CertificateCommands::ImportSamplePicture);
    connect(controls.ImportSeal, &QPushButton::clicked, this, &CertificateCommands::ImportSeal);
    connect(controls.Typeface, &PopupComboBox::AboutToShowPopup, this, &CertificateCommands::FillTypefaceList);
    connect(controls.SaveTemplate, &QPushButton::clicked, this, &CertificateCommands::SaveContentTemplate);
    connect(controls.ChooseTemplate, &QPushButton::clicked, this, &CertificateCommands::ChooseContentTemplate);
    connect(controls.Print, &QPushButton::clicked, this, [this] { session_.PrintCurrentCertificate(); });
    connect(controls.PrintAll, &QPushButton::clicked, this, [this] { session_.PrintAllRecords(); });
    connect(controls.BatchPrint, &QAction::triggered, this, &CertificateCommands::ShowBatchPrintWindow);
    connect(controls.Calibrate, &QAction::triggered, this, &CertificateCommands::ShowPrinterCalibration);
}

void CertificateCommands::ImportSamplePicture() {
    OpenFileDialog& dialog = window_.SampleDialog();
    dialog.InitialFolder = window_.Services_().RunDirectory + QStringLiteral("/证书样图");
    dialog.Show(*window_.Services_().Dialogs, &window_);
    // A cancelled dialog keeps the last picked name, which is then applied again. A picture
    // that cannot be used keeps the previous one, and the user is told why.
    if (dialog.FileName.isEmpty()) return;
    const QString reason = UsePictureFile(
        dialog.FileName, [this](const QByteArray& bytes) { return session_.SetBackgroundPicture(bytes); });
    if (!reason.isEmpty())
        window_.Services_().Messages->Information(
            &window_, QStringLiteral("无法使用图片“%1”：%2").arg(QFileInfo(dialog.FileName).fileName(), reason));
}

void CertificateCommands::ImportSeal() {
    OpenFileDialog& dialog = window_.SealDialog();
    dialog.InitialFolder = window_.Services_().RunDirectory + QStringLiteral("/电子印章");
    dialog.Show(*window_.Services_().Dialogs, &window_);
    // No name (never picked): there is no seal. A file that is no usable picture keeps the
    // previous seal, and the user is told why.
    if (dialog.FileName.isEmpty()) {
        session_.SetSealPicture({});
        return;
    }
    const QString reason = UsePictureFile(dialog.FileName, [this](const QByteArray& bytes) {
        // An empty file is no picture; only no file at all means no seal.
        return bytes.isEmpty() ? CertificatePicture(bytes).Problem() : session_.SetSealPicture(bytes);
    });
    if (!reason.isEmpty())
        window_.Services_().Messages->Information(
            &window_, QStringLiteral("无法使用图片“%1”：%2").arg(QFileInfo(dialog.FileName).fileName(), reason));
}

void CertificateCommands::FillTypefaceList() {
    QComboBox* list = window_.Controls().Typeface;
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

void CertificateCommands::SaveContentTemplate() {
    TemplateNameWindow window(session_, window_.Services_(), &window_);
    window.exec();
}

void CertificateCommands::ChooseContentTemplate() {
    TemplateChooserWindow window(session_, window_.Services_(), &window_);
    window.exec();
}

void CertificateCommands::ShowBatchPrintWindow() {
    BatchPrintWindow batch(session_, window_.Services_(), &window_);
    batch.exec();
}

void CertificateCommands::ShowPrinterCalibration() {
    PrinterCalibrationWindow window(session_, window_.Services_(), &window_);
    window.exec();
}

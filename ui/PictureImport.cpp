#include "ui/PictureImport.h"

#include <QFile>
#include <QFontDatabase>
#include <QPushButton>

#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"

namespace {
QByteArray ReadWholeFile(const QString& path) {
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
}  // namespace

void ImportSamplePicture(MainWindow& window) {
    OpenFileDialog& dialog = window.SampleDialog();
    dialog.InitialFolder = window.Services_().RunDirectory + QStringLiteral("/证书样图");
    dialog.Show(*window.Services_().Dialogs, &window);
    // A cancelled dialog keeps the last picked name, which is then applied again.
    if (!dialog.FileName.isEmpty()) window.SetPreviewBackground(ReadWholeFile(dialog.FileName));
    window.RedrawBoth();
}

void ImportSeal(MainWindow& window) {
    OpenFileDialog& dialog = window.SealDialog();
    dialog.InitialFolder = window.Services_().RunDirectory + QStringLiteral("/电子印章");
    dialog.Show(*window.Services_().Dialogs, &window);
    window.SetSealImage(ReadWholeFile(dialog.FileName));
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

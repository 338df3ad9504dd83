#include "ui/PaperSizeRow.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "certificate/PaperSizes.h"
#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"

namespace {
// Return in the edit part would pick a matching item; a typed text must not pick anything.
class SwallowReturn : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};
}  // namespace

void ConnectPaperSizes(MainWindow& window) {
    QComboBox* paper = window.Controls().PaperKind;
    {
        const QSignalBlocker quiet(paper);
        paper->clear();
        for (const PaperSize& size : PaperSizeTable) paper->addItem(QString::fromUtf16(size.ItemText));
        // The initial edit text is no list item; it stands until the user picks one.
        paper->setCurrentIndex(-1);
        paper->setEditText(QStringLiteral("32开 245*170 mm"));
        paper->lineEdit()->setCursorPosition(0);
        paper->setInsertPolicy(QComboBox::NoInsert);
        paper->lineEdit()->installEventFilter(new SwallowReturn(paper));
        // QComboBox also picks the item whose text the edit part holds when editing ends
        // (leaving the box, perhaps on a text the auto-completion filled in). Typing picks
        // nothing: only the list (the popup, the arrow keys, the wheel) does.
        QObject::disconnect(paper->lineEdit(), &QLineEdit::editingFinished, paper, nullptr);
        QObject::disconnect(paper->lineEdit(), &QLineEdit::returnPressed, paper, nullptr);
    }
    // Only a pick from the list writes the fields; typing into the edit part does not.
    QObject::connect(paper, &QComboBox::activated, &window, [&window, paper](int index) {
        const std::optional<PaperSize> size = FindPaperSize(paper->itemText(index));
        if (!size) return;
        window.Model().Edit({{CertificateModel::PaperWidth, QString::number(size->WidthMm)},
                             {CertificateModel::PaperHeight, QString::number(size->HeightMm)}},
                            QStringLiteral("证书纸型"));
    });
}

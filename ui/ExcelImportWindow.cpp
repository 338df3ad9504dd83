/*
 * Builds the fixed-size modal 导入EXCEL dialog by hand with absolute geometries, and writes its two
 * answers into the caller's DataTable only when 确定 passes its checks. 选择 runs a remembered
 * open-file dialog component whose file name survives cancels. The row box accepts only an
 * optional minus sign and digits. Its text is normalised when editing finishes and again just
 * before the checks. Callers learn the outcome from the dialog's result: accepted means both
 * WorkbookPath and HeaderRowText were written.
 */
#include "ui/ExcelImportWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "ui/MessageBoxes.h"

namespace {
// Creates a named label owned by parent at an absolute rectangle and returns it, so the caller can
// adjust it further.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}
}  // namespace

ExcelImportWindow::ExcelImportWindow(DataTable& data, const Services& services, QWidget* parent)
    : QDialog(parent), data_(data), services_(services) {
    setObjectName(QStringLiteral("ExcelImportWindow"));
    setWindowTitle(QStringLiteral("导入EXCEL"));
    setModal(true);
    setFixedSize(544, 112);
    move(50, 50);

    // The caption is a touch wider than its 56 pixels at the window's type size.
    QLabel* chooseCaption = AddLabel(this, QStringLiteral("标签1"), QStringLiteral("选择EXCEL"), QRect(14, 8, 58, 24));
    QFont narrower = chooseCaption->font();
    // A fixed pixel size, independent of the screen's resolution, shrinks the caption so it fits
    // the label.
    narrower.setPixelSize(11);
    chooseCaption->setFont(narrower);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("编辑框_EXCEL路径"));
    path_->setGeometry(72, 8, 416, 24);
    // Read-only: the path only ever comes from 选择, never from typing.
    path_->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("选择"), this);
    choose->setObjectName(QStringLiteral("按钮_选择"));
    choose->setGeometry(496, 8, 40, 24);
    // With autoDefault off, giving 选择 the focus does not make it the button that Enter presses.
    choose->setAutoDefault(false);

    AddLabel(this, QStringLiteral("标签2"), QStringLiteral("所选EXCEL表格列名所在行号"), QRect(16, 40, 156, 16));
    row_ = new QLineEdit(this);
    row_->setObjectName(QStringLiteral("编辑框_行号"));
    row_->setGeometry(175, 36, 88, 24);
    // The pattern also lets an empty text and a lone "-" through while typing; NormaliseRowNumber
    // settles the value when editing ends.
    row_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), row_));
    AddLabel(this, QStringLiteral("标签3"), QStringLiteral("（EXCEL表格列名所对应的左侧数字序号）"), QRect(268, 40, 272, 24))
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* confirm = new QPushButton(QStringLiteral("确定"), this);
    confirm->setObjectName(QStringLiteral("按钮_确定"));
    confirm->setGeometry(208, 80, 56, 24);
    confirm->setAutoDefault(false);
    confirm->setDefault(true);  // Enter in either box presses 确定

    // The filter uses the "描述(*.a;*.b)|*.a;*.b" notation that the file dialogs convert for Qt.
    dialog_.Filter = QStringLiteral("表格文件(*.xlsx;*.xlsm;*.xls;*.ods;*.csv;*.txt)|*.xlsx;*.xlsm;*.xls;*.ods;*.csv;*.txt");
    connect(choose, &QPushButton::clicked, this, &ExcelImportWindow::Choose);
    connect(confirm, &QPushButton::clicked, this, &ExcelImportWindow::Confirm);
    // editingFinished fires on Enter and on losing focus, so the box shows the normalised number
    // as soon as the user leaves it.
    connect(row_, &QLineEdit::editingFinished, this, &ExcelImportWindow::NormaliseRowNumber);
}

void ExcelImportWindow::Choose() {
    dialog_.Show(*services_.Dialogs, this);
    // A cancel after an earlier choice writes the earlier name again.
    if (!dialog_.FileName.isEmpty()) path_->setText(dialog_.FileName);
}

void ExcelImportWindow::NormaliseRowNumber() {
    const QString normalised = NormaliseHeaderRowText(row_->text());
    // Rewriting only on a difference leaves an already normal text, and the cursor within it,
    // untouched.
    if (normalised != row_->text()) row_->setText(normalised);
}

void ExcelImportWindow::Confirm() {
    // The click takes the focus from the row box, which rewrites its number first.
    NormaliseRowNumber();
    // The checks run in order, path first, so one message is shown at a time and the dialog stays
    // open after each.
    if (path_->text().isEmpty()) {
        services_.Messages->Information(this, QStringLiteral("请选择需要导入的EXCEL表格！"));
        return;
    }
    // The check sees the text after normalising, so any entry that normalisation empties is
    // refused here too.
    if (row_->text().isEmpty()) {
        services_.Messages->Information(this, QStringLiteral("请填写EXCEL表格列号所在行号！"));
        return;
    }
    // The DataTable is written only here, after both checks pass, so a cancelled or closed dialog
    // leaves it as it was.
    data_.WorkbookPath = path_->text();
    data_.HeaderRowText = row_->text();
    accept();
}

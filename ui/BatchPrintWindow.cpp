/*
 * Runs a batch of certificates from a modal window. The user picks which records to print (all,
 * the current one or a typed list, optionally leaving out rows whose bound cells are empty) and
 * where they go (one printer job, one combined PDF, or one PDF per record). The document and
 * records are copied into a Snapshot when the window opens, and every summary, check and run reads
 * that copy. Starting goes through ChosenRecords, ChoiceCanPrint, CheckBeforePrinting, MakeOrder,
 * MakeRun and then Run, which prints one certificate at a time and handles events in between; 停止
 * sets stopAsked_, which the check and the run read after each step. A stopped or failed run keeps
 * run_ so that ContinuePrinting can resume from its next record, and pages_ caches the laid-out
 * pages that the check, the preview and the run share.
 */
#include "ui/BatchPrintWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

#include "certificate/Layout.h"
#include "certificate/PrintGeometry.h"
#include "files/SafeFile.h"
#include "printing/CertificateJob.h"
#include "printing/LayoutFit.h"
#include "printing/OutputNames.h"
#include "printing/PrinterCalibrationStore.h"
#include "records/RecordDocuments.h"
#include "records/RecordList.h"
#include "templates/TemplateStore.h"
#include "ui/BatchPreviewWindow.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace {
// The check before printing lists this many certificates, then how many more.
constexpr int CheckLinesShown = 12;

const QString PdfFilter = QStringLiteral("PDF文件(*.pdf)|*.pdf");

QRadioButton* AddRadio(const QString& name, const QString& caption) {
    auto* radio = new QRadioButton(caption);
    radio->setObjectName(name);
    return radio;
}

// Without auto-default, Enter in the dialog presses none of these buttons, so it cannot start or
// stop a run by accident.
QPushButton* AddButton(const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// True as soon as one field takes its text from a column; the check warns when none does, because
// then every certificate is the same.
bool AnyFieldBound(const RecordsState& records) {
    for (const FieldDataSource& source : records.Fields)
        if (source.IsBound) return true;
    return false;
}

// Names the records at positions [from, to): with records {3, 4, 5, 9}, from 1 and to 3 pass {4,
// 5} to RecordListText.
QString RecordsText(const std::vector<int>& records, int from, int to) {
    return QStringLiteral("第 %1 条")
        .arg(RecordListText(std::vector<int>(records.begin() + from, records.begin() + to)));
}
}  // namespace

// For(record) fills the copied document with one record's cells through DocumentForRecord. Each
// call builds a new document, so every call to Salutation or NameOf costs one fill.
struct BatchPrintWindow::Snapshot {
    CertificateDocument Document;
    RecordsState Records;
    bool SignatureKept = true;
    int RecordCount = 0;
    CertificateDocument For(int record) const { return DocumentForRecord(Document, Records, record, SignatureKept); }
};

// The snapshot must exist before Build, which reads its record count and column names.
// UpdateSummary then needs the built controls, and SetRunning(false) ends by applying
// UpdateDestination's enabling.
BatchPrintWindow::BatchPrintWindow(Session& session, const Services& services, QWidget* parent)
    : QDialog(parent), session_(session), services_(services) {
    setObjectName(QStringLiteral("BatchPrintWindow"));
    setWindowTitle(QStringLiteral("批量打印"));
    setModal(true);

    // The window is modal: nothing of the main window changes while it is open, so the
    // document and records taken now are those of every run started from it.
    snapshot_ = std::make_unique<Snapshot>();
    snapshot_->Document = session.Document();
    snapshot_->Records = session.Records().State();
    snapshot_->SignatureKept = session.Document().SignatureKept;
    snapshot_->RecordCount = session.Records().Count();

    Build();
    UpdateSummary();
    UpdateDestination();
    SetRunning(false);
}

BatchPrintWindow::~BatchPrintWindow() = default;

void BatchPrintWindow::Build() {
    BatchPrintControls& c = controls_;
    const int records = snapshot_->RecordCount;
    // The current record is held to 1..records for its caption: record 7 of 5 shows as 5, and with
    // no records the range collapses to 1..1.
    const int current = std::clamp(session_.Records().State().CurrentRecord, 1, std::max(records, 1));

    auto* which = new QGroupBox(QStringLiteral("打印哪些记录"));
    which->setObjectName(QStringLiteral("分组框_记录"));
    auto* whichLayout = new QGridLayout(which);
    c.AllRecords = AddRadio(QStringLiteral("单选框_全部"), QStringLiteral("全部（第 1 至 %1 条）").arg(records));
    c.CurrentRecord = AddRadio(QStringLiteral("单选框_当前一条"), QStringLiteral("当前一条（第 %1 条）").arg(current));
    c.ListedRecords = AddRadio(QStringLiteral("单选框_指定条号"), QStringLiteral("指定条号："));
    c.RecordList = new QLineEdit;
    c.RecordList->setObjectName(QStringLiteral("编辑框_条号"));
    c.RecordList->setPlaceholderText(QStringLiteral("例如 1-5,8,12-30"));
    c.SkipEmptyRows = new QCheckBox(QStringLiteral("跳过绑定的单元格全为空的行"));
    c.SkipEmptyRows->setObjectName(QStringLiteral("选择框_跳过空行"));
    c.SkipEmptyRows->setChecked(true);
    c.Summary = new QLabel;
    c.Summary->setObjectName(QStringLiteral("标签_记录摘要"));
    c.Summary->setWordWrap(true);
    c.Summary->setMinimumWidth(460);
    c.AllRecords->setChecked(true);
    whichLayout->addWidget(c.AllRecords, 0, 0, 1, 2);
    whichLayout->addWidget(c.CurrentRecord, 1, 0, 1, 2);
    whichLayout->addWidget(c.ListedRecords, 2, 0);
    whichLayout->addWidget(c.RecordList, 2, 1);
    whichLayout->addWidget(c.SkipEmptyRows, 3, 0, 1, 2);
    whichLayout->addWidget(c.Summary, 4, 0, 1, 2);

    auto* where = new QGroupBox(QStringLiteral("打印到"));
    where->setObjectName(QStringLiteral("分组框_输出"));
    auto* whereLayout = new QGridLayout(where);
    c.ToPrinter =
        AddRadio(QStringLiteral("单选框_打印机"), QStringLiteral("打印机：一个打印作业，份数在打印对话框中选择"));
    c.ToOnePdf = AddRadio(QStringLiteral("单选框_合并PDF"), QStringLiteral("一个PDF文件："));
    c.ToPdfEach = AddRadio(QStringLiteral("单选框_每条PDF"), QStringLiteral("每条一个PDF文件，放在："));
    c.PdfFile = new QLineEdit;
    c.PdfFile->setObjectName(QStringLiteral("编辑框_PDF文件"));
    c.PdfFile->setMinimumWidth(300);
    c.ChoosePdfFile = AddButton(QStringLiteral("按钮_选择PDF文件"), QStringLiteral("浏览…"));
    c.PdfFolder = new QLineEdit;
    c.PdfFolder->setObjectName(QStringLiteral("编辑框_PDF文件夹"));
    c.ChoosePdfFolder = AddButton(QStringLiteral("按钮_选择PDF文件夹"), QStringLiteral("浏览…"));
    auto* columnCaption = new QLabel(QStringLiteral("文件名取自列："));
    c.FileNameColumn = new QComboBox;
    c.FileNameColumn->setObjectName(QStringLiteral("组合框_文件名列"));
    const QStringList& names = snapshot_->Records.Data.ColumnNames;
    // Each item carries its 1-based column number as data, which MakeOrder reads back; a column
    // without a name is listed by its number.
    for (int k = 1; k <= names.size(); ++k)
        c.FileNameColumn->addItem(names[k - 1].isEmpty() ? QStringLiteral("（第 %1 列）").arg(k) : names[k - 1], k);
    // The column the names are bound to is the natural one to name the files after.
    const int nameColumn = snapshot_->Records.Fields[SalutationNameField].ColumnNumber;
    // If the name field's column is not among the items, findData gives -1 and the choice is left
    // as it is.
    const int nameIndex = c.FileNameColumn->findData(nameColumn);
    if (nameIndex >= 0) c.FileNameColumn->setCurrentIndex(nameIndex);
    c.PaperPicture = new QCheckBox(QStringLiteral("PDF以证书样图作背景（电子证书，用于发送；打印到证书纸时不要勾选）"));
    c.PaperPicture->setObjectName(QStringLiteral("选择框_含证书样图"));
    c.ToPrinter->setChecked(true);
    c.ShrinkToFit = new QCheckBox(QStringLiteral("文字超出时自动缩小"));
    c.ShrinkToFit->setObjectName(QStringLiteral("选择框_文字超出时自动缩小"));
    c.ShrinkToFit->setToolTip(
        QStringLiteral("姓名或正文太长、超出内容宽度或证书边缘的证书，字号自动减小到放得下为止（最小为原字号的 %1%）")
            .arg(ShrinkFloorPercent));
    c.ShrinkToFit->setChecked(true);
    whereLayout->addWidget(c.ToPrinter, 0, 0, 1, 3);
    whereLayout->addWidget(c.ToOnePdf, 1, 0);
    whereLayout->addWidget(c.PdfFile, 1, 1);
    whereLayout->addWidget(c.ChoosePdfFile, 1, 2);
    whereLayout->addWidget(c.ToPdfEach, 2, 0);
    whereLayout->addWidget(c.PdfFolder, 2, 1);
    whereLayout->addWidget(c.ChoosePdfFolder, 2, 2);
    auto* columnRow = new QHBoxLayout;
    columnRow->addWidget(columnCaption);
    columnRow->addWidget(c.FileNameColumn, 1);
    whereLayout->addLayout(columnRow, 3, 1);
    whereLayout->addWidget(c.PaperPicture, 4, 0, 1, 3);
    whereLayout->addWidget(c.ShrinkToFit, 5, 0, 1, 3);

    c.Progress = new QLabel(QStringLiteral("尚未开始打印。"));
    c.Progress->setObjectName(QStringLiteral("标签_进度"));
    c.ProgressBar = new QProgressBar;
    c.ProgressBar->setObjectName(QStringLiteral("进度条_打印"));
    // Until UpdateSummary sets the chosen count, the bar spans the record count, and at least
    // 0..1.
    c.ProgressBar->setRange(0, std::max(records, 1));
    c.ProgressBar->setValue(0);
    c.ProgressBar->setFormat(QStringLiteral("%v / %m 张"));

    c.Preview = AddButton(QStringLiteral("按钮_预览"), QStringLiteral("预览…"));
    c.Start = AddButton(QStringLiteral("按钮_开始打印"), QStringLiteral("开始打印"));
    c.Stop = AddButton(QStringLiteral("按钮_停止"), QStringLiteral("停止"));
    // Continue stays hidden until Report offers to resume a stopped or failed run and relabels the
    // button with the next record.
    c.Continue = AddButton(QStringLiteral("按钮_继续"), QStringLiteral("从第 1 条继续"));
    c.Close = AddButton(QStringLiteral("按钮_关闭"), QStringLiteral("关闭"));
    c.Continue->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c.Preview);
    buttons->addStretch(1);
    buttons->addWidget(c.Start);
    buttons->addWidget(c.Stop);
    buttons->addWidget(c.Continue);
    buttons->addWidget(c.Close);

    auto* layout = new QVBoxLayout(this);
    // The window follows its layout's size hint, so it resizes itself as the summary text changes
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(which);
    layout->addWidget(where);
    layout->addWidget(c.Progress);
    layout->addWidget(c.ProgressBar);
    layout->addLayout(buttons);

    // Both defaults sit beside the workbook: the file is named after the job, and the folder after
    // the workbook with " 证书" added, passed through FileNameStem.
    c.PdfFile->setText(DefaultPdfFile());
    const QFileInfo workbook(snapshot_->Records.Data.WorkbookPath);
    c.PdfFolder->setText(workbook.absolutePath() + QLatin1Char('/') +
                         FileNameStem(workbook.completeBaseName() + QStringLiteral(" 证书")));

    for (QRadioButton* radio : {c.AllRecords, c.CurrentRecord, c.ListedRecords})
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateSummary(); });
    connect(c.SkipEmptyRows, &QCheckBox::toggled, this, [this] { UpdateSummary(); });
    connect(c.RecordList, &QLineEdit::textChanged, this, [this] {
        // Typing a list chooses it.
        if (!controls_.ListedRecords->isChecked()) controls_.ListedRecords->setChecked(true);
        UpdateSummary();
    });
    for (QRadioButton* radio : {c.ToPrinter, c.ToOnePdf, c.ToPdfEach})
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateDestination(); });
    // textEdited fires only for the user's edits, not for setText, so the default name keeps
    // following the choice until the user types or picks a file.
    connect(c.PdfFile, &QLineEdit::textEdited, this, [this] { pdfFileTyped_ = true; });
    connect(c.ChoosePdfFile, &QPushButton::clicked, this, &BatchPrintWindow::ChoosePdfFile);
    connect(c.ChoosePdfFolder, &QPushButton::clicked, this, &BatchPrintWindow::ChoosePdfFolder);
    connect(c.Preview, &QPushButton::clicked, this, &BatchPrintWindow::ShowPreview);
    connect(c.Start, &QPushButton::clicked, this, &BatchPrintWindow::StartPrinting);
    connect(c.Stop, &QPushButton::clicked, this, &BatchPrintWindow::StopPrinting);
    connect(c.Continue, &QPushButton::clicked, this, &BatchPrintWindow::ContinuePrinting);
    connect(c.Close, &QPushButton::clicked, this, &BatchPrintWindow::reject);
}

// Builds the records to print and any error. With 5 records, 全部 and 跳过空行 checked, and rows 2 and 4
// empty in their bound cells, Records becomes {1, 3, 5} and EmptyRowsSkipped becomes {2, 4}. If
// every chosen row is empty, the choice gets an error instead. A list that fails to parse keeps
// its error and is not filtered.
BatchPrintWindow::Choice BatchPrintWindow::ChosenRecords() const {
    Choice choice;
    const int records = snapshot_->RecordCount;
    if (records <= 0) {
        choice.Error = QStringLiteral("没有可打印的记录：导入的表格在列名行之下没有数据。");
        return choice;
    }
    if (controls_.AllRecords->isChecked()) {
        choice.Records.resize(static_cast<std::size_t>(records));
        for (int i = 0; i < records; ++i) choice.Records[static_cast<std::size_t>(i)] = i + 1;
    } else if (controls_.CurrentRecord->isChecked()) {
        choice.Records = {std::clamp(session_.Records().State().CurrentRecord, 1, records)};
    } else {
        const RecordList list = ParseRecordList(controls_.RecordList->text(), records);
        choice.Records = list.Records;
        choice.RepeatsLeftOut = list.RepeatsLeftOut;
        choice.Error = list.Error;
    }
    if (choice.Error.isEmpty() && controls_.SkipEmptyRows->isChecked()) {
        std::vector<int> kept;
        for (int record : choice.Records)
            (BoundCellsAllEmpty(snapshot_->Records, record) ? choice.EmptyRowsSkipped : kept).push_back(record);
        choice.Records = std::move(kept);
        if (choice.Records.empty())
            choice.Error = QStringLiteral("选中的 %1 行中，绑定的单元格全是空的，没有要打印的证书。")
                               .arg(choice.EmptyRowsSkipped.size());
    }
    return choice;
}

// Name plus suffix as the certificate prints them, for the summary; NameOf gives the name alone,
// for progress and failure texts.
QString BatchPrintWindow::Salutation(const Snapshot& snapshot, int record) const {
    const CertificateDocument document = snapshot.For(record);
    return document.Settings.SalutationName + document.Settings.SalutationSuffix;
}

QString BatchPrintWindow::NameOf(const Snapshot& snapshot, int record) const {
    return snapshot.For(record).Settings.SalutationName;
}

void BatchPrintWindow::UpdateSummary() {
    const Choice choice = ChosenRecords();
    QPalette palette = controls_.Summary->palette();
    // The summary turns red for an error and black otherwise, and an error takes the place of the
    // summary text.
    palette.setColor(QPalette::WindowText, choice.Error.isEmpty() ? Qt::black : QColor(190, 0, 0));
    controls_.Summary->setPalette(palette);
    if (!choice.Error.isEmpty()) {
        controls_.Summary->setText(choice.Error);
    } else {
        const int first = choice.Records.front();
        const int last = choice.Records.back();
        QString text = choice.Records.size() == 1
                           ? QStringLiteral("共 1 张证书：第 %1 条“%2”。").arg(first).arg(Salutation(*snapshot_, first))
                           : QStringLiteral("共 %1 张证书。第一张：第 %2 条“%3”；最后一张：第 %4 条“%5”。")
                                 .arg(choice.Records.size())
                                 .arg(first)
                                 .arg(Salutation(*snapshot_, first))
                                 .arg(last)
                                 .arg(Salutation(*snapshot_, last));
        if (choice.RepeatsLeftOut > 0)
            text += QStringLiteral("（重复写了 %1 个条号，每条只打印一次。）").arg(choice.RepeatsLeftOut);
        if (!choice.EmptyRowsSkipped.empty())
            text += QStringLiteral("跳过 %1 条空行（第 %2 条）。")
                        .arg(choice.EmptyRowsSkipped.size())
                        .arg(RecordListText(choice.EmptyRowsSkipped));
        controls_.Summary->setText(text);
    }
    // The bar counts the certificates chosen, before any run.
    if (!running_) {
        // While a check or run is going the bar shows its progress, so only an idle window resets
        // it to the chosen count; an error leaves a 0..0 range.
        controls_.ProgressBar->setRange(0, choice.Error.isEmpty() ? static_cast<int>(choice.Records.size()) : 0);
        controls_.ProgressBar->setValue(0);
    }
    // Until the user types or picks a file, the PDF name is rebuilt from the choice, so it names
    // the records now chosen.
    if (!pdfFileTyped_) controls_.PdfFile->setText(DefaultPdfFile());
    // Other records are another run: what a stopped run left is no longer offered.
    if (!running_) controls_.Continue->hide();
}

// Only the chosen destination's fields are enabled, and the picture option is enabled only for PDF
// output.
void BatchPrintWindow::UpdateDestination() {
    const bool onePdf = controls_.ToOnePdf->isChecked();
    const bool pdfEach = controls_.ToPdfEach->isChecked();
    controls_.PdfFile->setEnabled(onePdf);
    controls_.ChoosePdfFile->setEnabled(onePdf);
    controls_.PdfFolder->setEnabled(pdfEach);
    controls_.ChoosePdfFolder->setEnabled(pdfEach);
    controls_.FileNameColumn->setEnabled(pdfEach);
    controls_.PaperPicture->setEnabled(onePdf || pdfEach);
    if (!running_) controls_.Continue->hide();
}

// The workbook's base name, or 批量打印 when there is none, followed by the record list; it names the
// print job and the default PDF file.
QString BatchPrintWindow::JobName(const std::vector<int>& records) const {
    QString workbook = QFileInfo(snapshot_->Records.Data.WorkbookPath).completeBaseName();
    if (workbook.isEmpty()) workbook = QStringLiteral("批量打印");
    return workbook + QLatin1Char(' ') + RecordListText(records);
}

QString BatchPrintWindow::DefaultPdfFile() const {
    const Choice choice = ChosenRecords();
    const QFileInfo workbook(snapshot_->Records.Data.WorkbookPath);
    // An invalid choice names the file after no records, trimmed so that whitespace at either end
    // does not reach the file name.
    const QString stem = FileNameStem(choice.Error.isEmpty() ? JobName(choice.Records) : JobName({}).trimmed());
    return workbook.absolutePath() + QLatin1Char('/') + stem + QStringLiteral(".pdf");
}

void BatchPrintWindow::ChoosePdfFile() {
    const QString chosen = services_.Dialogs->ChooseSaveFile(this, controls_.PdfFile->text(), PdfFilter);
    if (chosen.isEmpty()) return;
    controls_.PdfFile->setText(chosen);
    // A chosen file counts as typed, so later changes to the choice no longer replace it.
    pdfFileTyped_ = true;
}

void BatchPrintWindow::ChoosePdfFolder() {
    const QString chosen = services_.Dialogs->ChooseFolder(this, controls_.PdfFolder->text());
    if (!chosen.isEmpty()) controls_.PdfFolder->setText(chosen);
}

// Turns the choice and the destination fields into a BatchOrder. It asks the user when a path is
// missing, a folder cannot be used, a link is in the way or files would be replaced. False means
// the run is not started, and StartPrinting drops the partly filled order.
bool BatchPrintWindow::MakeOrder(const std::vector<int>& records, BatchOrder& order) {
    MessageBoxes& messages = *services_.Messages;
    order.Records = records;
    order.JobName = JobName(records);
    order.PaperPictureInPdf = controls_.PaperPicture->isChecked();
    if (controls_.ToPrinter->isChecked()) {
        order.Destination = BatchDestination::Printer;
        return true;
    }
    if (controls_.ToOnePdf->isChecked()) {
        order.Destination = BatchDestination::CombinedPdf;
        QString path = controls_.PdfFile->text().trimmed();
        if (path.isEmpty()) {
            messages.Information(this, QStringLiteral("请填写PDF文件的位置和名称。"));
            return false;
        }
        // A missing extension is added, so 证书 becomes 证书.pdf; a.PDF is kept as it is, because the
        // test ignores case.
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
        const QFileInfo file(path);
        if (!file.absoluteDir().exists()) {
            messages.Information(this,
                                 QStringLiteral("文件夹“%1”不存在，请另选PDF文件的位置。").arg(file.absolutePath()));
            return false;
        }
        if (IsLink(file.absoluteFilePath())) {
            messages.Information(this, LinkRefusalMessage(file.absoluteFilePath()));
            return false;
        }
        // Agreement to replace the file is recorded in ReplaceExisting for the run.
        if (file.exists()) {
            if (!messages.Question(this, QStringLiteral("文件“%1”已经存在，要替换它吗？").arg(file.absoluteFilePath())))
                return false;
            order.ReplaceExisting = true;
        }
        order.PdfFile = file.absoluteFilePath();
        return true;
    }
    order.Destination = BatchDestination::PdfPerRecord;
    const QString folder = controls_.PdfFolder->text().trimmed();
    if (folder.isEmpty()) {
        messages.Information(this, QStringLiteral("请填写存放PDF文件的文件夹。"));
        return false;
    }
    // mkpath also succeeds for a folder that already exists, and it creates any missing parent
    // folders.
    if (!QDir().mkpath(folder)) {
        messages.Information(this, QStringLiteral("无法建立文件夹“%1”，请另选存放PDF文件的文件夹。").arg(folder));
        return false;
    }
    // The item's data is the 1-based column number set in Build.
    const int column = controls_.FileNameColumn->currentData().toInt();
    QStringList stems;
    stems.reserve(static_cast<qsizetype>(records.size()));
    QStringList names;
    names.reserve(static_cast<qsizetype>(records.size()));
    for (int record : records) {
        // names keeps the cell text, with runs of whitespace collapsed, for titles; stems holds
        // that text made usable as a file name.
        names << RecordCellText(snapshot_->Records, record, column).simplified();
        stems << FileNameStem(names.back());
    }
    const QDir dir(folder);
    int existing = 0;
    // Titles are matched to file names by position, so this relies on one file name per record, in
    // record order.
    for (const QString& name : UniqueFileNames(stems, records, QStringLiteral(".pdf"))) {
        order.PdfFiles << dir.absoluteFilePath(name);
        // Each file is titled with the name it is named after, as the cell writes it.
        const QString& title = names[order.PdfTitles.size()];
        order.PdfTitles << (title.isEmpty() ? QFileInfo(name).completeBaseName() : title);
        // A link of that name would send the certificate wherever it points: never written through.
        if (IsLink(order.PdfFiles.back())) {
            messages.Information(this, LinkRefusalMessage(order.PdfFiles.back()));
            return false;
        }
        if (QFileInfo::exists(order.PdfFiles.back())) ++existing;
    }
    // Existing files are counted first so the user is asked once for all of them, not once per
    // file.
    if (existing > 0) {
        if (!messages.Question(this, QStringLiteral("文件夹“%1”中已有 %2 个同名的PDF文件，继续打印将替换它们。")
                                         .arg(dir.absolutePath())
                                         .arg(existing)))
            return false;
        order.ReplaceExisting = true;
    }
    return true;
}

QString BatchPrintWindow::Verb(const BatchOrder& order) const {
    return order.Destination == BatchDestination::Printer ? QStringLiteral("打印") : QStringLiteral("导出");
}

// Looks over the whole run before anything prints: first notes that hold for the run, then, for
// each record, the bound fields left empty and any texts past the edges, using the same cached
// pages the run will print. At most CheckLinesShown records are listed, so 30 troubled records
// give 12 lines and "……另有 18 张". Returns true when there is nothing to report, false when stopped,
// and otherwise the user's answer.
bool BatchPrintWindow::CheckBeforePrinting(const Snapshot& snapshot, const Choice& choice) {
    const std::vector<int>& records = choice.Records;
    // What holds for the whole run comes first.
    QStringList notes;
    if (!AnyFieldBound(snapshot.Records)) notes << QStringLiteral("没有绑定数据列：每张证书内容相同");
    if (!choice.EmptyRowsSkipped.empty())
        notes << QStringLiteral("跳过 %1 条绑定的单元格全为空的行：第 %2 条")
                     .arg(choice.EmptyRowsSkipped.size())
                     .arg(RecordListText(choice.EmptyRowsSkipped));
    QStringList lines;
    int troubled = 0;
    const bool shrink = controls_.ShrinkToFit->isChecked();
    const std::shared_ptr<BatchPages> pages = Pages();
    // A whole workbook takes a while: the window says how far the check is and stays responsive,
    // and 停止 (or closing the window) ends the check without printing.
    stopAsked_ = false;
    SetRunning(true);
    const int count = static_cast<int>(records.size());
    controls_.ProgressBar->setRange(0, count);
    for (int checked = 0; checked < count; ++checked) {
        // Every 250th record, starting with the first, updates the bar and handles events: 1000
        // records pause at 0, 250, 500 and 750, and a stop takes effect at the next pause.
        if (checked % 250 == 0) {
            controls_.Progress->setText(QStringLiteral("正在检查……"));
            controls_.ProgressBar->setValue(checked);
            QCoreApplication::processEvents();
            if (stopAsked_) break;
        }
        const int record = records[static_cast<std::size_t>(checked)];
        const std::shared_ptr<const BatchPages::Page> page = pages->Of(record);
        const CertificateDocument& document = page->Plan.Document;
        QStringList found;
        QStringList empty;
        for (BindableField field : EmptyBoundFields(snapshot.Records, record, snapshot.SignatureKept))
            empty << FieldCaption(field);
        if (!empty.isEmpty()) found << empty.join(QStringLiteral("、")) + QStringLiteral("为空");
        // With shrinking on, the fit decides the text: shrinking changed nothing, shrinking makes
        // the text fit, or the text still overflows at the fitted size. With shrinking off, the
        // page's own overflow is reported.
        if (shrink) {
            const CertificateFit& fit = page->Fit;
            if (!fit.Fits()) {
                const QString past = DescribeTextsPastEdges(fit.Past);
                if (!fit.Shrunk(snapshot.Document))
                    found << QStringLiteral("%1，缩小字号无济于事，仍按 %2 号字打印").arg(past).arg(fit.FittedSize);
                else if (fit.PastWhenFitted.empty())
                    found << QStringLiteral("%1，将缩小为 %2 号字").arg(past).arg(fit.FittedSize);
                else
                    found << QStringLiteral("%1，缩小为 %2 号字仍超出").arg(past).arg(fit.FittedSize);
            }
        } else if (!page->Past.empty()) {
            found << DescribeTextsPastEdges(page->Past);
        }
        if (found.isEmpty()) continue;
        // Every troubled record is counted, but only the first CheckLinesShown of them get a line.
        if (++troubled <= CheckLinesShown)
            lines << QStringLiteral("第 %1 条“%2”：%3")
                         .arg(record)
                         .arg(document.Settings.SalutationName, found.join(QStringLiteral("；")));
    }
    SetRunning(false);
    controls_.ProgressBar->setValue(0);
    // A close asked for during the check was held back by reject; it is carried out now that the
    // check has ended.
    if (stopAsked_) {
        controls_.Progress->setText(QStringLiteral("已停止检查，没有打印。"));
        if (closeAsked_) QDialog::reject();
        return false;
    }
    controls_.Progress->setText(QString());
    // With nothing worth saying, printing goes ahead without a question.
    if (troubled == 0 && notes.isEmpty()) return true;
    if (troubled > CheckLinesShown) lines << QStringLiteral("……另有 %1 张").arg(troubled - CheckLinesShown);
    QStringList parts;
    if (!notes.isEmpty()) parts << notes.join(QLatin1Char('\n'));
    if (troubled > 0)
        parts << QStringLiteral("%1 张证书可能有问题。\n%2").arg(troubled).arg(lines.join(QLatin1Char('\n')));
    return services_.Messages->Question(
        this, QStringLiteral("打印前检查：%1\n\n仍要打印吗？（按“确定”打印，按“取消”回去修改。）")
                  .arg(parts.join(QStringLiteral("\n"))));
}

bool BatchPrintWindow::ChoiceCanPrint(const Choice& choice) {
    if (!choice.Error.isEmpty()) {
        services_.Messages->Information(this, choice.Error);
        return false;
    }
    // The paper size is checked once, on the snapshot, before any record is looked at.
    if (!PrintableCertificateSize(snapshot_->Document.PaperWidthMm, snapshot_->Document.PaperHeightMm)) {
        services_.Messages->Information(this, InvalidCertificateSizeMessage());
        return false;
    }
    return true;
}

void BatchPrintWindow::StartPrinting() {
    if (running_) return;
    const Choice choice = ChosenRecords();
    if (!ChoiceCanPrint(choice)) return;
    // A run that is not started after all leaves what a stopped run offered.
    const bool couldContinue = !controls_.Continue->isHidden();
    BatchOrder order;
    // The check calls SetRunning, which hides Continue, so a refused check or order puts back the
    // offer of a stopped run.
    if (!CheckBeforePrinting(*snapshot_, choice) || !MakeOrder(choice.Records, order)) {
        controls_.Continue->setVisible(couldContinue);
        return;
    }
    // The combined file's path is kept so that a later continuation can number its files after it.
    pdfBase_ = order.PdfFile;
    run_ = MakeRun(order);
    Run(0);
}

std::shared_ptr<BatchPages> BatchPrintWindow::Pages() {
    // Made once for the check, the preview and the run alike, anew when the choice to shrink
    // changes.
    const bool shrink = controls_.ShrinkToFit->isChecked();
    if (!pages_ || pages_->ShrinksToFit() != shrink) pages_ = session_.BatchPagesOfWork(shrink);
    return pages_;
}

std::unique_ptr<BatchRun> BatchPrintWindow::MakeRun(const BatchOrder& order) {
    // Questions about a printer's correction open over this window.
    QWidget* mainWindow = session_.DialogParent();
    // The dialog parent is restored after the run is made, so later questions open over the main
    // window again.
    session_.SetDialogParent(this);
    std::unique_ptr<BatchRun> run = session_.MakeBatchRun(order, Pages());
    session_.SetDialogParent(mainWindow);
    return run;
}

// Resumes at the stopped run's next position with a fresh run of the same order. With 10 records
// stopped after 4, Next is 4, the job is named after the records at positions 4 to 9, and Run(4)
// goes on from there.
void BatchPrintWindow::ContinuePrinting() {
    if (running_ || !run_ || run_->Done()) return;
    const int from = run_->Next();
    BatchOrder order = run_->Order();
    const std::vector<int> rest(order.Records.begin() + from, order.Records.end());
    order.JobName = JobName(rest);
    if (order.Destination == BatchDestination::CombinedPdf) {
        // The certificates printed so far stay in their file; the rest go to the next free name.
        for (int n = 2;; ++n) {
            // The first free number from 2 upward is taken. A name counts as taken if a file
            // exists there, or if this window wrote it before even though the file is gone.
            order.PdfFile = NumberedFileName(pdfBase_, n);
            if (!QFileInfo::exists(order.PdfFile) && !writtenPdfFiles_.contains(order.PdfFile)) break;
        }
    }
    run_ = MakeRun(order);
    Run(from);
}

void BatchPrintWindow::StopPrinting() {
    // Only raises the flag: the check and the run read it after the current record, so a
    // certificate is never cut short. Disabling 停止 keeps the note from being added twice.
    if (!running_) return;
    stopAsked_ = true;
    controls_.Stop->setEnabled(false);
    // Without a run yet, as during the check, the printer wording is used.
    const bool toPrinter = !run_ || run_->Order().Destination == BatchDestination::Printer;
    controls_.Progress->setText(controls_.Progress->text() + (toPrinter ? QStringLiteral("（这张打印完后停止）")
                                                                        : QStringLiteral("（这张导出后停止）")));
}

// Locks every choice while a check or run is going. When it ends, UpdateDestination re-enables
// only the destination fields that fit the chosen output; 停止 is enabled exactly while running.
void BatchPrintWindow::SetRunning(bool running) {
    running_ = running;
    for (QWidget* control : std::initializer_list<QWidget*>{
             controls_.AllRecords, controls_.CurrentRecord, controls_.ListedRecords, controls_.RecordList,
             controls_.ToPrinter, controls_.ToOnePdf, controls_.ToPdfEach, controls_.ShrinkToFit, controls_.Preview,
             controls_.Start})
        control->setEnabled(!running);
    if (running) {
        for (QWidget* control : std::initializer_list<QWidget*>{controls_.PdfFile, controls_.ChoosePdfFile,
                                                                controls_.PdfFolder, controls_.ChoosePdfFolder,
                                                                controls_.FileNameColumn, controls_.PaperPicture})
            control->setEnabled(false);
        controls_.Continue->hide();
    } else {
        UpdateDestination();
    }
    controls_.Stop->setEnabled(running);
}

// Opens the run at position from, then prints one certificate at a time until it is done, stopped
// or failed. It closes the run after a stop or failure too, so the job or file is ended, and
// Report then tells the outcome. A close asked for in the meantime is carried out last.
void BatchPrintWindow::Run(int from) {
    stopAsked_ = false;
    SetRunning(true);
    const BatchOrder& order = run_->Order();
    const int count = run_->Count();
    controls_.ProgressBar->setRange(0, count);
    controls_.ProgressBar->setValue(from);
    controls_.Progress->setText(order.Destination == BatchDestination::Printer ? QStringLiteral("正在打开打印对话框……")
                                                                               : QStringLiteral("正在准备……"));
    const BatchRun::Opening opening = run_->Open(this, from);
    if (opening == BatchRun::Opening::Refused) {
        // Larger than the paper: nothing to go on with until the size or the paper is put right.
        controls_.Progress->setText(QStringLiteral("没有打印：证书尺寸超出纸张。"));
        SetRunning(false);
        controls_.Continue->hide();
        services_.Messages->Information(this, run_->Failure());
        if (closeAsked_) QDialog::reject();
        return;
    }
    if (opening == BatchRun::Opening::Cancelled) {
        // The print dialog was cancelled (or there is no printer): nothing happened.
        controls_.Progress->setText(QStringLiteral("没有打印：打印对话框已取消，或者没有可用的打印机。"));
        SetRunning(false);
        if (closeAsked_) QDialog::reject();
        return;
    }
    bool failed = opening == BatchRun::Opening::Failed;
    if (!failed) {
        // The file is recorded as soon as it is opened, so a continuation never picks this name,
        // even if the run later fails.
        if (order.Destination == BatchDestination::CombinedPdf) writtenPdfFiles_.insert(order.PdfFile);
        // Lets the window show its state before the first certificate is printed.
        QCoreApplication::processEvents();
        while (!run_->Done()) {
            const int position = run_->Next();
            const int record = order.Records[static_cast<std::size_t>(position)];
            controls_.Progress->setText(QStringLiteral("正在%1第 %2 / %3 张：第 %4 条 %5")
                                            .arg(Verb(order))
                                            .arg(position + 1)
                                            .arg(count)
                                            .arg(record)
                                            .arg(NameOf(*snapshot_, record)));
            if (!run_->PrintNext()) {
                failed = true;
                break;
            }
            controls_.ProgressBar->setValue(position + 1);
            // The signal counts from 1: after the third of 10 certificates it carries 3 and 10.
            emit CertificatePrinted(position + 1, count);
            // The window stays responsive between certificates; a click on 停止 is heard here,
            // after the certificate is whole.
            QCoreApplication::processEvents();
            if (stopAsked_) break;
        }
        // A job the print queue refuses at its end, or a file that cannot be finished, takes the
        // certificates of this run with it.
        if (!run_->Close()) failed = true;
    }
    SetRunning(false);
    Report(from, failed);
    if (closeAsked_) QDialog::reject();
}

// Counts what this run did: with from 4, Next 7 and 10 certificates, printed is 3 and left is 3. A
// finished run ends the offer to continue; a stopped or failed one relabels Continue with the next
// record and, on failure, says which step failed.
void BatchPrintWindow::Report(int from, bool failed) {
    const BatchOrder& order = run_->Order();
    const int next = run_->Next();
    const int printed = next - from;
    const int left = run_->Count() - next;
    QString where;
    switch (order.Destination) {
        case BatchDestination::Printer:
            where = QStringLiteral("已送往打印机（打印作业“%1”，每张 %2 份）").arg(order.JobName).arg(run_->Copies());
            break;
        case BatchDestination::CombinedPdf:
            where = QStringLiteral("已保存在“%1”").arg(order.PdfFile);
            break;
        case BatchDestination::PdfPerRecord: {
            // The files as they are on the disk, not as the run meant them.
            QSet<QString> files;
            // Only this run's positions are looked at, and the set counts each path once.
            for (int position = from; position < next; ++position)
                if (QFileInfo(order.PdfFiles.value(position)).isFile()) files.insert(order.PdfFiles.value(position));
            where = QStringLiteral("已分别保存在文件夹“%1”中，共 %2 个文件")
                        .arg(QDir::toNativeSeparators(QFileInfo(order.PdfFiles.value(0)).absolutePath()))
                        .arg(files.size());
            break;
        }
    }
    const QString done =
        printed > 0
            ? QStringLiteral("%1 张证书（%2）%3").arg(printed).arg(RecordsText(order.Records, from, next)).arg(where)
            : QStringLiteral("没有%1任何证书").arg(Verb(order));
    MessageBoxes& messages = *services_.Messages;
    const QString verb = Verb(order);
    if (!failed && run_->Done()) {
        controls_.Progress->setText(QStringLiteral("已完成：%1了 %2 张。").arg(verb).arg(printed));
        controls_.Continue->hide();
        messages.Information(this, QStringLiteral("批量%1完成：%2。").arg(verb, done));
        return;
    }
    // Next is the position of the first certificate not done, so its record is the one to continue
    // from.
    const int nextRecord = order.Records[static_cast<std::size_t>(next)];
    controls_.Continue->setText(QStringLiteral("从第 %1 条继续").arg(nextRecord));
    controls_.Continue->show();
    const QString rest =
        QStringLiteral("还有 %1 张没有%2。点“从第 %3 条继续”可接着%2。").arg(left).arg(verb).arg(nextRecord);
    if (failed) {
        controls_.ProgressBar->setValue(next);
        // Say which step failed: a certificate of its own, or the job or file as a whole.
        QString step;
        // A failure while opening or finishing concerns the whole job or file; any other failure
        // is put on the record at Next.
        switch (run_->FailedStep()) {
            case BatchRun::Step::Opening:
                step = order.Destination == BatchDestination::Printer ? QStringLiteral("打开打印作业时出错")
                                                                      : QStringLiteral("建立PDF文件时出错");
                break;
            case BatchRun::Step::Finishing:
                step = order.Destination == BatchDestination::Printer
                           ? QStringLiteral("结束打印作业时出错（作业中的证书都没有打印）")
                           : QStringLiteral("写完PDF文件时出错（文件中的证书都没有保存）");
                break;
            case BatchRun::Step::None:
            case BatchRun::Step::Record:
                step = QStringLiteral("%1第 %2 条“%3”时出错")
                           .arg(verb)
                           .arg(nextRecord)
                           .arg(NameOf(*snapshot_, nextRecord));
                break;
        }
        controls_.Progress->setText(QStringLiteral("%1，已停止。").arg(step));
        messages.Information(
            this, QStringLiteral("%1：%2\n%3%4。\n%5")
                      .arg(step, run_->Failure(), printed > 0 ? QStringLiteral("在此之前，") : QStringLiteral("本次"),
                           done, rest));
    } else {
        controls_.Progress->setText(
            QStringLiteral("已停止：%1了 %2 张，下一张是第 %3 条。").arg(verb).arg(printed).arg(nextRecord));
        messages.Information(this, QStringLiteral("已停止：%1。\n%2").arg(done, rest));
    }
}

// Previews the chosen records with the pages the run would print; the picture beneath is whole
// only for PDF output with the picture option checked.
void BatchPrintWindow::ShowPreview() {
    const Choice choice = ChosenRecords();
    if (!ChoiceCanPrint(choice)) return;
    const bool toPdf = !controls_.ToPrinter->isChecked();
    const bool eCertificate = toPdf && controls_.PaperPicture->isChecked();
    const std::shared_ptr<BatchPages> pages = Pages();
    // A certificate set smaller says so under the page.
    const int chosenSize = snapshot_->Document.Settings.TypeSize;
    // The name callback holds its own shared pointer to the pages, so they stay alive while the
    // modal preview runs. It adds the smaller size to the name of any record whose type size
    // differs from the size set.
    BatchPreviewWindow preview(
        choice.Records, PagesOf(pages),
        [pages, chosenSize](int record) {
            const CertificateDocument& document = pages->Of(record)->Plan.Document;
            const QString& name = document.Settings.SalutationName;
            return document.Settings.TypeSize == chosenSize
                       ? name
                       : QStringLiteral("%1（文字超出，缩小为 %2 号字）").arg(name).arg(document.Settings.TypeSize);
        },
        eCertificate, this);
    preview.exec();
}

void BatchPrintWindow::reject() {
    // Escape or 关闭 while printing stops after the certificate being printed, then closes.
    if (running_) {
        // closeAsked_ makes the check or Run call QDialog::reject once it has stopped.
        closeAsked_ = true;
        StopPrinting();
        return;
    }
    QDialog::reject();
}

void BatchPrintWindow::closeEvent(QCloseEvent* event) {
    // A close from the title bar takes the same path as Escape, so the window stays open until the
    // current certificate is done.
    if (running_) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

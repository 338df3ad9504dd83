/*
 * Shows a batch's certificates as they will print, one page per record, in a print preview that
 * draws through a PDF-format printer held by the window. The constructor trims the record list,
 * takes the page size from the first record's document and builds the widget. The preview asks
 * PaintPages for every page, and each layout or page step calls UpdateCaption, which ties the
 * shown page back to its record and name through records_ and names_.
 */
#include "ui/BatchPreviewWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "certificate/Layout.h"

BatchPreviewWindow::BatchPreviewWindow(std::vector<int> records, PageOfRecord pages,
                                       std::function<QString(int record)> names, bool eCertificate, QWidget* parent)
    : QDialog(parent),
      records_(std::move(records)),
      certificates_(std::move(pages)),
      names_(std::move(names)),
      picture_(eCertificate ? PageBackground::Whole : PageBackground::Faint),
      printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("BatchPreviewWindow"));
    const int total = static_cast<int>(records_.size());
    // The total is taken before trimming so the title still reports it: 350 records keep the first
    // 200, and the title names both numbers.
    if (total > PageLimit) records_.resize(PageLimit);
    setWindowTitle(total > PageLimit
                       ? QStringLiteral("打印预览（共 %1 张，这里显示前 %2 张）").arg(total).arg(PageLimit)
                       : QStringLiteral("打印预览（共 %1 张）").arg(total));
    setModal(true);

    // The page a run prints on: for a printer and for the stock, A4 landscape as every print job
    // starts with; an e-certificate's page is the certificate itself. The preview's own printer
    // writes nothing anywhere.
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setFullPage(true);
    // Every page shares one layout, so the first record's paper size stands for all of them; with
    // no records a default document is read instead.
    const CertificateDocument first =
        records_.empty() ? CertificateDocument() : certificates_(records_.front()).Document;
    if (eCertificate && first.PaperWidthMm > 0 && first.PaperHeightMm > 0)
        printer_.setPageLayout(QPageLayout(QPageSize(QSizeF(first.PaperWidthMm, first.PaperHeightMm),
                                                     QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    else
        printer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));

    // The widget draws its pages through printer_. paintRequested runs PaintPages each time the
    // pages are laid out again, and previewChanged keeps the caption in step.
    pages_ = new QPrintPreviewWidget(&printer_, this);
    pages_->setObjectName(QStringLiteral("预览_页面"));
    pages_->setViewMode(QPrintPreviewWidget::SinglePageView);
    pages_->setZoomMode(QPrintPreviewWidget::FitInView);
    pages_->setMinimumSize(760, 560);
    connect(pages_, &QPrintPreviewWidget::paintRequested, this, &BatchPreviewWindow::PaintPages);
    connect(pages_, &QPrintPreviewWidget::previewChanged, this, &BatchPreviewWindow::UpdateCaption);

    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("标签_预览页"));
    previous_ = new QPushButton(QStringLiteral("上一张"));
    previous_->setObjectName(QStringLiteral("按钮_上一张"));
    next_ = new QPushButton(QStringLiteral("下一张"));
    next_->setObjectName(QStringLiteral("按钮_下一张"));
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("按钮_关闭"));
    for (QPushButton* button : {previous_, next_, close}) button->setAutoDefault(false);
    connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(PageShown() - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(PageShown() + 1); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addWidget(caption_, 1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    // Laying out the pages first gives UpdateCaption a page count for its text and for enabling
    // the step buttons.
    pages_->updatePreview();
    UpdateCaption();
}

BatchPreviewWindow::~BatchPreviewWindow() = default;

int BatchPreviewWindow::PageShown() const {
    return pages_->currentPage();
}

void BatchPreviewWindow::ShowPage(int page) {
    // The page is held to 1..pageCount: 0 becomes 1, and 7 of 5 pages becomes 5. max(1, …) keeps
    // the range valid when no page has been laid out yet.
    pages_->setCurrentPage(std::clamp(page, 1, std::max(1, pages_->pageCount())));
    UpdateCaption();
}

void BatchPreviewWindow::UpdateCaption() {
    const int page = PageShown();
    const int count = pages_->pageCount();
    // Page n shows records_[n - 1]; a page number outside the records, such as 0 before any
    // layout, clears the caption.
    if (page >= 1 && page <= static_cast<int>(records_.size())) {
        const int record = records_[static_cast<std::size_t>(page - 1)];
        caption_->setText(
            QStringLiteral("第 %1 / %2 张：第 %3 条 %4").arg(page).arg(count).arg(record).arg(names_(record)));
    } else {
        caption_->clear();
    }
    previous_->setEnabled(page > 1);
    next_->setEnabled(page < count);
}

void BatchPreviewWindow::PaintPages(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer)) return;
    const double dotsPerInch = printer->resolution();
    CertificatePagePainter pagePainter(dotsPerInch);
    bool first = true;
    for (int record : records_) {
        // newPage is needed between pages but not before the first; if it fails, the remaining
        // records are not drawn.
        if (!first && !printer->newPage()) break;
        first = false;
        PagePlan page = certificates_(record);
        // The record's own background gives way to the window's choice: the whole picture for an
        // e-certificate, otherwise the faint one.
        page.Background = picture_;
        // The transform is reset so the scale does not compound from page to page. One unit then
        // spans 1/254 inch, a tenth of a millimetre; at 600 dots per inch that is about 2.36 dots.
        painter.resetTransform();
        painter.scale(dotsPerInch / 254.0, dotsPerInch / 254.0);
        pagePainter.Paint(painter, std::move(page));
    }
    painter.end();
}

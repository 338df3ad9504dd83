/*
 * Builds each record's page on its first request and keeps it by record number, so every caller
 * shares one read-only page per record; PagesOf hands a run only the page's plan.
 */
#include "printing/BatchPages.h"

BatchPages::BatchPages(DocumentOfRecord documents, bool shrinkToFit)
    : documents_(std::move(documents)), shrinkToFit_(shrinkToFit) {}

std::shared_ptr<const BatchPages::Page> BatchPages::Of(int record) {
    if (const auto kept = kept_.find(record); kept != kept_.end()) return kept->second;
    auto page = std::make_shared<Page>();
    CertificateDocument document = documents_(record);
    if (shrinkToFit_) {
        page->Fit = fitting_.Fit(document);
        page->Past = page->Fit.Past;
        page->Plan.Layout = std::move(page->Fit.FittedLayout);
        page->Fit.FittedLayout = {};
        page->Plan.Document = ShrunkToFit(std::move(document), page->Fit);
    } else {
        page->Past = fitting_.PastEdges(document, &page->Plan.Layout);
        page->Plan.Document = std::move(document);
    }
    // Once PagesKept pages are kept, all of them are dropped at once rather than the oldest alone,
    // so after 5000 records every record is laid out again on its next request.
    if (kept_.size() >= PagesKept) kept_.clear();
    kept_.emplace(record, page);
    return page;
}

PageOfRecord PagesOf(std::shared_ptr<BatchPages> pages) {
    return [pages = std::move(pages)](int record) { return pages->Of(record)->Plan; };
}

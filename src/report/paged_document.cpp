/*
 * Keeps a window of rendered pages in an ordered map and reruns the producer for pages outside it.
 * The constructor's single run counts the pages and keeps the first 1 + 2·keep. page() rebuilds
 * the window around a missing page. pages() streams a range from the map when all of it is kept,
 * and otherwise from one new run.
 */
#include "report/paged_document.h"

#include <algorithm>
#include <stdexcept>

PagedDocument::PagedDocument(Producer produce, int keep) : produce_(std::move(produce)), keep_(std::max(0, keep))
{
    int n = 0;
    info_ = produce_([&](ReportPage &&page) {
        ++n;
        // With keep 2, the first run keeps pages 1 to 5.
        if (n <= 1 + 2 * keep_)
            kept_.emplace(n, std::move(page));
        return true;
    });
    count_ = n;
    runs_ = 1;
}

std::unique_ptr<PagedDocument> PagedDocument::Whole(ReportDocument doc)
{
    std::unique_ptr<PagedDocument> d(new PagedDocument);
    d->count_ = doc.pageCount();
    // Every page stays kept, so page() and pages() find each page in range without a run.
    d->keep_ = d->count_;
    for (ReportPage &p : doc.pages)
        d->kept_.emplace(int(d->kept_.size()) + 1, std::move(p));
    doc.pages.clear();
    d->info_ = std::move(doc);
    return d;
}

void PagedDocument::keepAround(int n)
{
    // With keep 2 and 10 pages, n 9 keeps pages 7 to 10, and the run stops once page `to` is
    // stored. Clearing the map first is what ends the life of references returned by earlier
    // page() calls.
    const int from = std::max(1, n - keep_), to = std::min(count_, n + keep_);
    kept_.clear();
    int i = 0;
    ++runs_;
    produce_([&](ReportPage &&page) {
        ++i;
        if (i >= from)
            kept_.emplace(i, std::move(page));
        return i < to;
    });
}

const ReportPage &PagedDocument::page(int n)
{
    if (n < 1 || n > count_)
        throw std::out_of_range("PagedDocument::page");
    auto it = kept_.find(n);
    if (it == kept_.end()) {
        keepAround(n);
        it = kept_.find(n);
        if (it == kept_.end())
            throw std::logic_error("the report gave fewer pages than counted");
    }
    return it->second;
}

PageStream PagedDocument::pages(int from, int to)
{
    from = std::max(1, from);
    to = to <= 0 ? count_ : std::min(to, count_);
    return [this, from, to](const PageVisitor &each) {
        bool allKept = true;
        for (int n = from; n <= to && allKept; ++n)
            allKept = kept_.count(n) > 0;
        if (allKept) {
            for (int n = from; n <= to; ++n)
                if (!each(kept_.at(n)))
                    return;
            return;
        }
        int i = 0;
        ++runs_;
        produce_([&](ReportPage &&page) {
            ++i;
            if (i < from)
                return true;
            return each(page) && i < to;
        });
    };
}

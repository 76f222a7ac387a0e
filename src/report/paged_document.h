#pragma once
// A long report that never sits whole in memory: the pages are rendered by
// running the report again and only the few around the one asked for are
// kept. The preview pages through it, and the printer and the PDF file take
// its pages one after another. A short document may be held whole instead.

#include "report/report_engine.h"
#include "report/report_page.h"

#include <functional>
#include <map>
#include <memory>

class PagedDocument {
public:
    // Runs the report from its first page, handing every page to the sink
    // until it returns false (Report::run with a sink); returns the document
    // without its pages (title, errors). Must give the same pages every time.
    using Producer = std::function<ReportDocument(const Report::PageSink &sink)>;

    // Runs the report once to count the pages, keeping the first ones.
    // `keep`: the pages kept on each side of the one asked for.
    explicit PagedDocument(Producer produce, int keep = 2);
    // A document rendered whole: every page kept, nothing run again.
    static std::unique_ptr<PagedDocument> Whole(ReportDocument doc);

    const QString &title() const { return info_.title; }
    const QStringList &errors() const { return info_.errors; }
    int pageCount() const { return count_; }
    // Page n (1-based, within the count). The reference stays valid until
    // the next call to page().
    const ReportPage &page(int n);
    // Pages [from, to] (0: the first / the last) in order, through one run at most.
    PageStream pages(int from = 0, int to = 0);

    int keptPages() const { return int(kept_.size()); }
    int runs() const { return runs_; } // runs of the report so far

private:
    PagedDocument() = default;
    void keepAround(int n);

    Producer produce_;
    int keep_ = 2;
    ReportDocument info_;
    int count_ = 0;
    int runs_ = 0;
    std::map<int, ReportPage> kept_;
};

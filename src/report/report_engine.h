#pragma once
// The band engine: a layout, a data source and hooks make a document of pages.
//
// A run works on a copy of the layout, so what the hooks change (texts,
// visibility, positions, band heights, the page) lasts until the end of that
// run and never leaks into the next one: running a report twice prints the
// same pages. Order of a run: the report-start hook; page header, title and
// column header on the first page; for each row the group headers whose field
// changed, then the detail band; the group footers; the summary; the page
// footer at the bottom of every page. A band that does not fit goes to the
// next column, else to a new page.

#include "report/data_source.h"
#include "report/report_layout.h"
#include "report/report_page.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>

struct ReportRunState;

// What a hook sees: the run's own layout and the current row.
class ReportContext {
public:
    explicit ReportContext(ReportRunState &state) : s_(&state) {}

    ReportLayout &layout();
    PageSetup &page();
    // Throw std::invalid_argument for an unknown name.
    ReportControl &control(const QString &name);
    BandDef &band(const QString &name);

    // The caption of a label, or the data of a barcode. A data field prints
    // its field: change what it prints in its onPrint hook.
    void setText(const QString &control, const QString &text);
    void setVisible(const QString &control, bool visible);
    void moveTo(const QString &control, double left, double top);

    int row() const;      // current data row, -1 before the first one
    int rowCount() const; // 0 without a data source
    int pageNumber() const;
    QDateTime now() const;                         // the moment the run started (or the one set on the report)
    ReportValue value(const QString &field) const; // of the current row; NULL without one
    Money money(const QString &field) const;
    QString string(const QString &field) const;

protected:
    ReportRunState *s_;
};

// Before a band prints: clear `print` to skip this occurrence.
class BandEvent : public ReportContext {
public:
    BandEvent(ReportRunState &state, BandDef &band) : ReportContext(state), band_(&band) {}
    BandDef &thisBand() { return *band_; }
    bool print = true;

private:
    BandDef *band_;
};

// Before a control prints: change `text`, or clear `print` to skip it.
class ControlEvent : public ReportContext {
public:
    ControlEvent(ReportRunState &state, ReportControl &control, QString shown)
        : ReportContext(state), text(std::move(shown)), control_(&control)
    {
    }
    ReportControl &thisControl() { return *control_; }
    QString text;
    bool print = true;

private:
    ReportControl *control_;
};

class Report {
public:
    using StartHook = std::function<void(ReportContext &)>;
    using BandHook = std::function<void(BandEvent &)>;
    using ControlHook = std::function<void(ControlEvent &)>;

    explicit Report(ReportLayout layout = {});

    ReportLayout &layout() { return layout_; }
    const ReportLayout &layout() const { return layout_; }

    // Not owned; must outlive run(). Null: no detail rows.
    void setDataSource(const ReportDataSource *source) { data_ = source; }
    // Date and time printed by system-data controls; the current time when unset.
    void setNow(const QDateTime &now) { now_ = now; }

    void onReportStart(StartHook hook) { start_ = std::move(hook); }
    // One hook per band and per control; setting another replaces it.
    void beforePrint(const QString &band, BandHook hook);
    void onPrint(const QString &control, ControlHook hook);

    ReportDocument run() const;
    // The same run handing each page to `sink` as soon as it is finished
    // (pages in order, none kept); the run stops when the sink returns false.
    // The document returned has no pages: its title and errors.
    using PageSink = std::function<bool(ReportPage &&page)>;
    ReportDocument run(const PageSink &sink) const;

private:
    friend struct ReportRunState;
    ReportLayout layout_;
    const ReportDataSource *data_ = nullptr;
    QDateTime now_;
    StartHook start_;
    std::map<QString, BandHook> bandHooks_;       // upper-case names
    std::map<QString, ControlHook> controlHooks_; // upper-case names
};

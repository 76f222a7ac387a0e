#pragma once
// The printouts of the catalogue, as layouts held as data with the rules that
// fill them: the A4 article list (TfrmRptListArt1), the shelf labels three
// across an A4 page (TfrmRptGondole) and the barcode label on label stock
// (TfrmRptEtiqArt). Prices print VAT included, truncated to two decimals.

#include "catalogue/article_list_query.h"
#include "global/money.h"
#include "report/data_source.h"
#include "report/paged_document.h"
#include "report/report_engine.h"

#include <QString>

#include <memory>
#include <optional>

namespace fb {
class Connection;
class RowSet;
} // namespace fb
struct TiloSettings;

// The rows of an article list query, kept compactly: CODE_B, DESIG, UM,
// P_VENTE and TVA, in the list's order, and the computed field "PRIX_TTC"
// (P_VENTE with its VAT, truncated to two decimals).
class ArticlePrintRows : public ReportDataSource {
public:
    ArticlePrintRows();
    ~ArticlePrintRows() override;
    ArticlePrintRows(ArticlePrintRows &&) noexcept;
    ArticlePrintRows &operator=(ArticlePrintRows &&) noexcept;

    // Runs the list's statement (same rows, same order) and reads every row.
    static ArticlePrintRows Read(fb::Connection &db, const ArticleListQuery &query);

    int rowCount() const override;
    ReportValue value(int row, const QString &field) const override;
    Money priceWithVat(int row) const;

private:
    std::unique_ptr<fb::RowSet> rows_;
    int code_ = -1, desig_ = -1, um_ = -1, price_ = -1, vat_ = -1;
};

// ---- the article list ------------------------------------------------------------------------

ReportLayout RptListArt1Layout();

class TfrmRptListArt1 {
public:
    // `rows` must outlive the form.
    TfrmRptListArt1(QString shopName, const ReportDataSource &rows);
    Report &report() { return report_; }
    ReportDocument run() const { return report_.run(); }

private:
    QString shop_;
    Report report_;
    int number_ = 0; // running number, restarted by the title band
};

// The list printout of `rows`, rendered page by page as it is shown or printed.
std::unique_ptr<PagedDocument> ArticleListDocument(const QString &shopName, ArticlePrintRows rows);

// ---- shelf labels ----------------------------------------------------------------------------

ReportLayout RptGondoleLayout();
// Points of the price: 40 up to 9 999.99, 36 up to 99 999.99, 32 up to
// 999 999.99, 28 above.
int ShelfPriceSize(Money priceWithVat);
// Points of the designation: 14, less one at a time while the text wrapped to
// `widthPx` is taller than 47 pixels; never below 6.
int ShelfDesignationSize(const QString &desig, double widthPx);

class TfrmRptGondole {
public:
    // `rows` (with "PRIX_TTC") must outlive the form.
    explicit TfrmRptGondole(const ReportDataSource &rows);
    Report &report() { return report_; }
    ReportDocument run() const { return report_.run(); }

private:
    Report report_;
};

// The shelf labels of `rows`, rendered page by page as they are shown or printed.
std::unique_ptr<PagedDocument> ShelfLabelsDocument(ArticlePrintRows rows);

// ---- the barcode label -----------------------------------------------------------------------

struct BarcodeLabelValues {
    QString code;
    QString desig;
    QString priceText; // VAT included, in money format
};

// The label's page from ETIQ_WIDTH x ETIQ_HEIGTH; the band is 2.5 mm shorter.
ReportLayout RptEtiqArtLayout(const TiloSettings &settings);
// A code under 14 characters prints as EAN-13, a longer one whole as GS1-128.
BarcodeType LabelSymbology(const QString &code);
// Why the label cannot print, in French; empty when it can: a label size
// that leaves no band, a code the symbology cannot carry.
QString BarcodeLabelFault(const TiloSettings &settings, const QString &code);

class TfrmRptEtiqArt {
public:
    TfrmRptEtiqArt(const TiloSettings &settings, BarcodeLabelValues values);
    Report &report() { return report_; }
    // One label. Check BarcodeLabelFault first: a code that cannot print
    // leaves its bars out (ReportDocument::errors).
    ReportDocument run() const { return report_.run(); }

private:
    Report report_;
};

// The label, or nothing once the fault has been told (ShowMessageWindow).
std::optional<ReportDocument> RenderBarcodeLabel(const TiloSettings &settings, const BarcodeLabelValues &values);
// The values of one article's label: code, designation, VAT-inclusive price.
std::optional<BarcodeLabelValues> ReadBarcodeLabelValues(fb::Connection &db, int idArt);

#pragma once
// The three receipt layouts of a recorded sale and the rules that fill them:
// "80 mm Modèle 1" (TfrmRptTicket), "80 mm Modèle 2" (TfrmRptTicket_2, a
// "BON DE CAISSE" without shop header) and "58 mm" (TfrmRptTicket_58). The
// lines are read back from FDET_CS, so a receipt shows what was recorded.
// A layout saved in the table REPORT replaces the built-in positions and fonts.

#include "counter/counter_params.h"
#include "global/money.h"
#include "report/data_source.h"
#include "report/report_engine.h"
#include "report/report_rows.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace fb {
class Connection;
}

enum class ReceiptModel {
    Model1 = 0, // TYPE_TICKET 0
    Model2 = 1,
    Mm58 = 2,
};
// TYPE_TICKET to a layout; unknown values print model 1.
ReceiptModel ReceiptModelOf(int typeTicket);

// The values the payment hands to the receipt.
struct ReceiptValues {
    qint64 idFact = 0;
    QString idCaisse;
    int idVendor = 0;
    QString noChq; // cheque reference as typed
    Money mtChq;   // as typed
    Money mtEsp;   // as typed (notes and coins handed over)
    Money discount;
    QString customerName;
    Money customerPoints; // printed as a whole number
};

inline const QString kRefusedLayoutMessage = QStringLiteral(
    "La mise en page enregistrée du ticket est invalide : le ticket est imprimé avec la mise en page d'origine.");

// Tells the vendor that the saved layout cannot be used, once for as long as
// it lives (the till's run: the receipt output holds one).
class SavedLayoutNotice {
public:
    void refused();
    bool told() const { return told_; }

private:
    bool told_ = false;
};

// What the receipt takes from the rest of the program.
struct ReceiptContext {
    QString appTitle; // "Tilo 1.2.3.4"
    ShopIdentity shop;
    QString vendorUserId;
    bool printPv = false;    // PRINT_PV: unit price on model 1
    bool lineReturn = false; // LINE_RETURN: long designations wrap (80 mm models)
    QDateTime now;           // printing date and time
    // Told when the saved layout is refused; null: every time.
    SavedLayoutNotice *layoutNotice = nullptr;
};

// The built-in layouts, with the controls' given names.
ReportLayout RptTicketLayout();
ReportLayout RptTicket2Layout();
ReportLayout RptTicket58Layout();
ReportLayout ReceiptLayout(ReceiptModel model);

// "1 Ligne", "2 Lignes"; "0 Ligne".
QString LineCountText(int count);

// The detail query of a receipt, read into memory.
TableDataSource LoadReceiptLines(fb::Connection &db, qint64 idFact);
// Saved rows of a layout (table REPORT); empty when there are none.
std::vector<ReportRow> LoadReportRows(fb::Connection &db, const QString &layoutKey);

// The saved rows a layout prints with: none when there are none, and none
// either, with `refused` and the reason, when they cannot be read or would
// not print (ReportRowsFault).
struct SavedLayoutRows {
    std::vector<ReportRow> rows;
    bool refused = false;
    QString fault;
};
SavedLayoutRows LoadSavedLayoutRows(fb::Connection &db, const ReportLayout &builtIn);

// A recorded ticket as FENT_CS keeps it, with its vendor's login name and its
// customer's name and points.
struct RecordedTicket {
    qint64 idFact = 0;
    QString idCaisse;
    int idVendor = 0;
    QString vendorUserId; // trimmed; empty when the vendor is unknown
    int idClient = -1;    // -1 without a customer
    QString customerName;
    Money customerPoints;
    QString noChq;
    Money mtChq, mtEsp, mtRem;
};
// The ticket's header, vendor and customer; nullopt when there is no such ticket.
std::optional<RecordedTicket> ReadRecordedTicket(fb::Connection &db, qint64 idFact);
// The greatest ticket number recorded; nullopt when there is none. Reads a
// few index pages, never the whole table.
std::optional<qint64> LastRecordedTicket(fb::Connection &db);
// The receipt of a recorded ticket as the counter printed it. The notes
// handed over are not kept: the payment prints net of the discount, with no change.
ReceiptValues ReceiptValuesOf(const RecordedTicket &ticket);

// A ticket kept in memory, to show a layout on a shop that has recorded none.
struct SampleTicket {
    ReceiptValues values;
    TableDataSource lines;
};
SampleTicket SampleReceiptTicket();

// One receipt: a layout, its lines and the band rules. Running the report
// again gives the same pages (the running values restart at report start).
class ReceiptForm {
public:
    ReceiptForm(ReceiptModel model, ReceiptValues values, ReceiptContext context, TableDataSource lines);
    virtual ~ReceiptForm() = default;
    ReceiptForm(const ReceiptForm &) = delete;
    ReceiptForm &operator=(const ReceiptForm &) = delete;

    ReceiptModel model() const { return model_; }
    Report &report() { return report_; }
    const ReportLayout &builtInLayout() const { return builtIn_; }
    // Saved positions and fonts for this layout (rows of other layouts are
    // ignored). The rules of the report start then work from them.
    void applySavedLayout(const std::vector<ReportRow> &rows);
    ReportDocument run() const { return report_.run(); }

protected:
    void fillTitle(ReportContext &ctx);
    void fillDetail(BandEvent &e);
    Money toPay() const { return total_ - v_.discount; }
    // A rule of the report start that puts an element's top (or width) where
    // it puts the built-in element moves it by as much from where the layout
    // has it; never above its band.
    void topByRule(ReportContext &ctx, const QString &name, double builtInRuleTop) const;
    void moveUp(ReportContext &ctx, const QString &name, double by) const;
    void widthByRule(ReportContext &ctx, const QString &name, double builtInRuleWidth) const;

    ReceiptModel model_;
    ReceiptValues v_;
    ReceiptContext c_;
    TableDataSource lines_;
    const ReportLayout builtIn_;
    Report report_;
    // running values of a print
    int count_ = 0;
    Money total_;
};

class TfrmRptTicket : public ReceiptForm {
public:
    TfrmRptTicket(ReceiptValues values, ReceiptContext context, TableDataSource lines);
};
class TfrmRptTicket_2 : public ReceiptForm {
public:
    TfrmRptTicket_2(ReceiptValues values, ReceiptContext context, TableDataSource lines);
};
class TfrmRptTicket_58 : public ReceiptForm {
public:
    TfrmRptTicket_58(ReceiptValues values, ReceiptContext context, TableDataSource lines);
};

// The form of a layout. Ownership passes to the caller.
std::unique_ptr<ReceiptForm> MakeReceiptForm(ReceiptModel model, ReceiptValues values, ReceiptContext context,
                                             TableDataSource lines);
// Reads the recorded lines and the saved layout, then renders the receipt. A
// saved layout that cannot be used is told (context.layoutNotice) and the
// receipt prints with the built-in one.
ReportDocument RenderReceipt(fb::Connection &db, ReceiptModel model, const ReceiptValues &values,
                             const ReceiptContext &context);
// The receipt of `lines` laid out with `rows` (a layout being edited, as it
// would be saved) by the same form and rules as printing.
ReportDocument RenderReceiptWithLayout(ReceiptModel model, const ReceiptValues &values, const ReceiptContext &context,
                                       TableDataSource lines, const std::vector<ReportRow> &rows);
// What a layout being edited (`rows`) prints for a recorded ticket, read back
// as printing reads it, with that ticket's vendor: the last one recorded when
// `idFact` is unset, the sample ticket (and context.vendorUserId) when the
// shop has recorded none. nullopt when the ticket asked for does not exist.
std::optional<ReportDocument> PreviewReceiptLayout(fb::Connection &db, ReceiptModel model, ReceiptContext context,
                                                   const std::vector<ReportRow> &rows,
                                                   std::optional<qint64> idFact = std::nullopt);

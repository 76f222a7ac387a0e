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

// What the receipt takes from the rest of the program.
struct ReceiptContext {
    QString appTitle; // "Tilo 1.2.3.4"
    ShopIdentity shop;
    QString vendorUserId;
    bool printPv = false;    // PRINT_PV: unit price on model 1
    bool lineReturn = false; // LINE_RETURN: long designations wrap (80 mm models)
    QDateTime now;           // printing date and time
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
    // Saved positions and fonts for this layout (rows of other layouts are ignored).
    void applySavedLayout(const std::vector<ReportRow> &rows);
    ReportDocument run() const { return report_.run(); }

protected:
    void fillTitle(ReportContext &ctx);
    void fillDetail(BandEvent &e);
    Money toPay() const { return total_ - v_.discount; }

    ReceiptModel model_;
    ReceiptValues v_;
    ReceiptContext c_;
    TableDataSource lines_;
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
// Reads the recorded lines and the saved layout, then renders the receipt.
ReportDocument RenderReceipt(fb::Connection &db, ReceiptModel model, const ReceiptValues &values,
                             const ReceiptContext &context);

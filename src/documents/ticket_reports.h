#pragma once
// The sales printouts on A4: the standard invoice (TfrmRptFact) and the
// delivery note (TfrmRptBL) of one till ticket, and the ticket list
// (TfrmrptListFact). Layouts held as data.

#include "counter/counter_params.h"
#include "global/money.h"
#include "report/data_source.h"
#include "report/report_engine.h"

#include <QString>

namespace fb {
class Connection;
}

// What the ticket editor hands to both printouts.
struct TicketPrintValues {
    int idFact = 0;
    QString dateText; // as shown in the editor
    QString noChq;
    Money mtEsp;
    Money mtChq;
    Money mtRem;      // the discount recorded with the ticket
    int idClient = 0; // 0 when the customer code is not a number
    int businessYear = 0;
};

// "ESPECES", "ESPECES + CHEQUE N° : ref", "CHEQUE N° : ref", or empty.
QString PaymentText(Money notes, Money cheque, const QString &chequeRef);

ReportLayout TicketInvoiceLayout();
ReportLayout DeliveryNoteLayout();

// The ticket's lines (designation, quantity, unit price, amount truncated to
// two decimals) in NUM order.
TableDataSource LoadTicketPrintLines(fb::Connection &db, int idFact);

// "Total à payer" is what was paid: notes + cheque - discount, in figures
// and in words; a discount shows on its own line so that the figures add up.
ReportDocument RenderTicketInvoice(fb::Connection &db, const TicketPrintValues &values, const ShopIdentity &shop);
ReportDocument RenderDeliveryNote(fb::Connection &db, const TicketPrintValues &values, const ShopIdentity &shop);

class DocumentList;

ReportLayout TicketListLayout();
// Every ticket of the list's condition in the list's order, read through a
// cursor of its own (not only the rows the list window has fetched); the
// sums restart at each run.
ReportDocument RenderTicketList(DocumentList &list, const QString &shopName);

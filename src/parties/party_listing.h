#pragma once
// The printed lists of customers and suppliers ("Listing des Clients",
// "Listing des Fournisseurs"): an A4 layout held as data, filled from the
// kind's listing query.

#include "parties/party_kind.h"
#include "report/data_source.h"
#include "report/report_engine.h"

#include <QDateTime>

namespace fb {
class Connection;
}

// Background of the even detail lines (odd ones print on white).
constexpr qint64 kListingShade = 15066597;

// The built-in layout of the kind's listing.
ReportLayout PartyListingLayout(const PartyKind &kind);

// The rows of the listing, read in a reading transaction of their own.
TableDataSource LoadPartyListing(fb::Connection &db, const PartyKind &kind);

// The report over `rows`; `shopName` is the registered name of the shop.
Report PartyListingReport(const PartyKind &kind, const QString &shopName, const TableDataSource &rows);

// Reads the rows and renders the pages.
ReportDocument RenderPartyListing(fb::Connection &db, const PartyKind &kind, const QString &shopName);

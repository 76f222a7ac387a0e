#pragma once
// The printed vendor list ("Imprimer le listing"): an A4 layout held as data
// with "Nom", "Prénom", "Code Vendeur", "Bloqué" and "Connecté". No password
// is read for it.

#include "report/data_source.h"
#include "report/report_engine.h"

namespace fb {
class Connection;
}

ReportLayout VendorListingLayout();
// The vendors by name, read in a reading transaction of their own.
TableDataSource LoadVendorListing(fb::Connection &db);
ReportDocument RenderVendorListing(fb::Connection &db, const QString &shopName);

#pragma once
// The two inventory printouts: "Inventaire Général" (TfrmRptInvent) over the
// rows of the general statement's grid, and "Inventaire détaillé"
// (TFrmrptInventDet) over the rows of one article's detailed statement.
// A4 layouts held as data.

#include "report/data_source.h"
#include "report/report_engine.h"
#include "stock/stock_quantities.h"

#include <QDate>
#include <QString>

#include <vector>

// One row of the general statement, as the grid shows it.
struct InventoryRow {
    int idArt = 0;
    QString desig;
    ArticleStock stock;
};

// A quantity of the general statement: a whole number, truncated toward
// zero; empty for 0.
QString WholeQuantityText(Money q);
// A quantity of the detailed printout: its plain number, "-" for 0.
QString DetailQuantityText(Money q);

ReportLayout InventoryLayout();
ReportLayout InventoryDetailLayout();

// "Au " + the end date of the period.
ReportDocument RenderInventory(const std::vector<InventoryRow> &rows, const QString &shopName, const QDate &to);
// lProduit "ID : designation", lPeriode "Période du ... au ...".
ReportDocument RenderInventoryDetail(const DetailedStatement &statement, int idArt, const QString &desig,
                                     const QDate &from, const QDate &to, const QString &shopName);

/*
 * Opens each stock window as a modal dialog on the stack, so it is destroyed as soon as exec
 * returns. The rebuild overload only takes the database and identity it needs out of the services.
 */
#include "stock/stock_windows.h"

#include "stock/invent.h"
#include "stock/invent_det.h"
#include "stock/list_mvt_stk.h"
#include "stock/stock_rebuild.h"

void OpenStockMovements(StockServices &services, QWidget *parent)
{
    TfrmListMvtStk list(services, parent);
    list.open();
    list.exec();
}

void OpenGeneralInventory(StockServices &services, QWidget *parent)
{
    TfrmInvent window(services, parent);
    window.open();
    window.exec();
}

void OpenDetailedInventory(StockServices &services, QWidget *parent)
{
    TfrmInventDet window(services, parent);
    window.exec();
}

void RunStockRebuild(StockServices &services, QWidget *parent)
{
    // Resolves to the (TDM &, const Identity &, QWidget *) overload; its boolean result is not
    // used here.
    RunStockRebuild(services.dm, services.identity, parent);
}

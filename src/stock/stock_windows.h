#pragma once
// The stock windows as the sales screen's menu opens them: each modal, freed
// when it closes. Called inside the screen's guard.

#include "stock/stock_services.h"

class QWidget;

void OpenStockMovements(StockServices &services, QWidget *parent);    // mnRegul_Stk
void OpenGeneralInventory(StockServices &services, QWidget *parent);  // mnInvent_Gen
void OpenDetailedInventory(StockServices &services, QWidget *parent); // mnInvent_Det
void RunStockRebuild(StockServices &services, QWidget *parent);       // mnUpdQteStk

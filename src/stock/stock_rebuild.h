#pragma once
// "Mise à jour des quantités en stocks": rewrites FART.QT_ST of every
// article from the stock sources (RebuildStockQuantities), behind the
// information window.

class QWidget;
class TDM;
struct Identity;

// Asks the write right on mnUpdQteStk first (DenyWrite without it). Says in
// French when the rebuild gave up; a database error reaches the caller's guard
// after everything was rolled back. True when every stock was rewritten.
bool RunStockRebuild(TDM &dm, const Identity &identity, QWidget *parent = nullptr);

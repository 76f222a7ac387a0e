/*
 * Runs the stock-quantity rebuild for its menu entry. It checks the vendor's write right on
 * mnUpdQteStk, then shows the information window under a wait cursor while RebuildStockQuantities
 * works on the connection. Afterwards it hides the window and shows the outcome's message as a
 * warning when the rebuild did not finish.
 */
#include "stock/stock_rebuild.h"

#include "db/dm.h"
#include "global/infos.h"
#include "global/messages.h"
#include "stock/stock_quantities.h"
#include "users/rights.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

bool RunStockRebuild(TDM &dm, const Identity &identity, QWidget *parent)
{
    if (!VendorCanWrite(dm, identity, u"mnUpdQteStk"_s))
        DenyWrite();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the normal cursor back on every way out of the function, including when
    // an exception leaves the rebuild.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    TfrmInfos infos(parent);
    infos.setObjectName(u"frmInfos"_s);
    infos.lInfos()->setText(u"Ouverture des requêtes ..."_s);
    infos.pBar()->setVisible(false);
    infos.show();
    // Lets the window paint its text before the long call below blocks the event loop.
    QApplication::processEvents();
    // one statement: no count to show, the bar only says the work goes on
    infos.lInfos()->setText(u"Mise à jour en cours ..."_s);
    infos.pBar()->setRange(0, 0);
    infos.pBar()->setVisible(true);
    // A second pass of events so the new text and the busy bar are drawn before
    // RebuildStockQuantities starts.
    QApplication::processEvents();
    const RebuildOutcome out = RebuildStockQuantities(dm.connection());
    infos.hide();
    if (!out.done)
        ShowMessageWindow(out.message, mkWarning, mbOKOnly);
    return out.done;
}

/*
 * Lists purchase invoices; editing opens TFrmHA modally and then reports which invoice it ended on
 * and whether it wrote.
 */
#include "documents/list_ha.h"

#include "documents/document_services.h"
#include "documents/ha.h"

TfrmListHA::TfrmListHA(DocumentServices &services, QWidget *parent)
    : DocumentListWindow(services, DocumentListKind::purchases(), InitialPurchaseListState(services.clock.today()),
                         parent)
{
    setObjectName(QStringLiteral("frmListHA"));
    setWindowTitle(QStringLiteral("Listing des Achats"));
    build(QStringLiteral("Mise à jour Achat"));
}

bool TfrmListHA::openEditor(qint64 &idFact)
{
    TFrmHA editor(s_, int(idFact), this);
    editor.exec();
    // A negative currentId(), an empty form at close, keeps the id the list had.
    if (editor.currentId() >= 0)
        idFact = editor.currentId();
    return editor.wrote();
}

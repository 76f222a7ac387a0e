#pragma once
// TfrmListHA ("Listing des Achats"): the purchase invoices on the pattern of
// the document lists, opening the purchase editor TFrmHA.

#include "documents/list_fact.h"

class TfrmListHA : public DocumentListWindow {
    Q_OBJECT
public:
    explicit TfrmListHA(DocumentServices &services, QWidget *parent = nullptr);

protected:
    bool openEditor(qint64 &idFact) override;
    bool canEdit() const override { return true; }
    bool canPrint() const override { return false; }
};

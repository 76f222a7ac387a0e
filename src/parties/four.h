#pragma once
// TfrmFour, "Fiche Fournisseur": the record form of one supplier.

#include "parties/party_form_window.h"

class TfrmFour : public PartyFormWindow {
    Q_OBJECT
public:
    explicit TfrmFour(PartiesServices &services, QWidget *parent = nullptr);
};

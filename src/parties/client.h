#pragma once
// TfrmClient, "Fiche Client": the record form of one customer.

#include "parties/party_form_window.h"

class TfrmClient : public PartyFormWindow {
    Q_OBJECT
public:
    explicit TfrmClient(PartiesServices &services, QWidget *parent = nullptr);
};

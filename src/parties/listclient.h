#pragma once
// TfrmListClient, "Clients": the customer list, opened from the sales
// screen's menu and, in selection mode, as the customer picker.

#include "parties/party_list_window.h"

class QWidget;

class TfrmListClient : public PartyListWindow {
    Q_OBJECT
public:
    explicit TfrmListClient(PartiesServices &services, QWidget *parent = nullptr);

protected:
    std::unique_ptr<PartyFormWindow> makeForm() override;

private:
    PartiesServices &services_;
};

// The list in browse mode, shown modally.
void OpenCustomerList(PartiesServices &services, QWidget *parent);
// The list in selection mode, on `presetId` when it is listed.
std::optional<PartyChoice> PickCustomer(PartiesServices &services, QWidget *parent, int presetId = -1);
// The picker handed to other subsystems' windows; `services` must outlive it.
CustomerPicker MakeCustomerPicker(PartiesServices &services);

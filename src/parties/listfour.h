#pragma once
// TfrmListFour, "Fournisseurs": the supplier list, opened from the sales
// screen's menu and, in selection mode, as the supplier picker.

#include "parties/party_list_window.h"

class QWidget;

class TfrmListFour : public PartyListWindow {
    Q_OBJECT
public:
    explicit TfrmListFour(PartiesServices &services, QWidget *parent = nullptr);

protected:
    std::unique_ptr<PartyFormWindow> makeForm() override;

private:
    PartiesServices &services_;
};

// The list in browse mode, shown modally.
void OpenSupplierList(PartiesServices &services, QWidget *parent);
// The list in selection mode, on its first row.
std::optional<PartyChoice> PickSupplier(PartiesServices &services, QWidget *parent);
// The picker handed to other subsystems' windows; `services` must outlive it.
SupplierPicker MakeSupplierPicker(PartiesServices &services);

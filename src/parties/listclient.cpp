/*
 * The customer list window, plus free functions that show it modally, either to browse or to
 * return one chosen customer.
 */
#include "parties/listclient.h"

#include "parties/client.h"

TfrmListClient::TfrmListClient(PartiesServices &services, QWidget *parent)
    : PartyListWindow(services, Customers(), parent), services_(services)
{
}

// Each form opened from the list is a customer form parented to the list.
std::unique_ptr<PartyFormWindow> TfrmListClient::makeForm()
{
    return std::make_unique<TfrmClient>(services_, this);
}

void OpenCustomerList(PartiesServices &services, QWidget *parent)
{
    TfrmListClient list(services, parent);
    list.exec();
}

std::optional<PartyChoice> PickCustomer(PartiesServices &services, QWidget *parent, int presetId)
{
    TfrmListClient list(services, parent);
    list.setSelectionMode(true);
    list.setPresetId(presetId);
    // Any result other than Accepted, such as closing the window, yields no choice.
    if (list.exec() != QDialog::Accepted)
        return std::nullopt;
    return list.choice();
}

CustomerPicker MakeCustomerPicker(PartiesServices &services)
{
    // services is captured by reference, which is why it must outlive the picker.
    return [&services](QWidget *parent, int presetId) { return PickCustomer(services, parent, presetId); };
}

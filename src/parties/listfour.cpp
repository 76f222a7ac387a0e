/*
 * The supplier list window and its modal browse and pick entry points. Unlike the customer picker,
 * picking takes no preset row.
 */
#include "parties/listfour.h"

#include "parties/four.h"

TfrmListFour::TfrmListFour(PartiesServices &services, QWidget *parent)
    : PartyListWindow(services, Suppliers(), parent), services_(services)
{
}

// Each form opened from the list is a supplier form parented to the list.
std::unique_ptr<PartyFormWindow> TfrmListFour::makeForm()
{
    return std::make_unique<TfrmFour>(services_, this);
}

void OpenSupplierList(PartiesServices &services, QWidget *parent)
{
    TfrmListFour list(services, parent);
    list.exec();
}

std::optional<PartyChoice> PickSupplier(PartiesServices &services, QWidget *parent)
{
    TfrmListFour list(services, parent);
    list.setSelectionMode(true);
    // Only an accepted dialog returns a choice; cancelling or closing gives nullopt.
    if (list.exec() != QDialog::Accepted)
        return std::nullopt;
    return list.choice();
}

SupplierPicker MakeSupplierPicker(PartiesServices &services)
{
    return [&services](QWidget *parent) { return PickSupplier(services, parent); };
}

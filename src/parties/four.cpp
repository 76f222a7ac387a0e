/*
 * Supplier record form: a PartyFormWindow set up with the Suppliers kind.
 */
#include "parties/four.h"

TfrmFour::TfrmFour(PartiesServices &services, QWidget *parent) : PartyFormWindow(services, Suppliers(), parent)
{
}

/*
 * Customer record form: a PartyFormWindow set up with the Customers kind.
 */
#include "parties/client.h"

TfrmClient::TfrmClient(PartiesServices &services, QWidget *parent) : PartyFormWindow(services, Customers(), parent)
{
}

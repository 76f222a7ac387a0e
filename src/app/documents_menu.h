#pragma once
// The sales and purchase documents on the sales screen: "Ventes" (the ticket
// list) and "Achats" (the purchase list), with the windows of the other
// subsystems the documents open handed in as functions.

#include "documents/document_services.h"

struct CatalogueServices;
struct PartiesServices;
class TfrmVente_Caisse;

// The services of the document windows; the three services must outlive them.
DocumentServices MakeDocumentServices(TDM &dm, const Identity &identity, TiloSettings &settings, IniFile &ini,
                                      const ServerClock &clock, int businessYear, CatalogueServices &catalogue,
                                      PartiesServices &parties);
// `services` must outlive the screen's menu.
void WireDocuments(TfrmVente_Caisse &screen, DocumentServices &services);

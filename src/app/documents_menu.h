#pragma once
// The sales and purchase documents on the sales screen: "Ventes" (the ticket
// list) and "Achats" (the purchase list), with the windows of the other
// subsystems the documents open handed in as functions.

#include "documents/document_services.h"

class ArticleListQuery;
struct CatalogueServices;
struct SearchLock;
struct PartiesServices;
class TfrmVente_Caisse;

// The services of the document windows; the three services must outlive them.
DocumentServices MakeDocumentServices(TDM &dm, const Identity &identity, TiloSettings &settings, IniFile &ini,
                                      const ServerClock &clock, int businessYear, CatalogueServices &catalogue,
                                      PartiesServices &parties);
// The article list's query giving the rows the line chooser lists, in its order
// (the stock column, which the article list does not sort, prints in the
// designation's order).
ArticleListQuery ChooserQuery(const ChooserListing &listing);
// `services` must outlive the screen's menu.
void WireDocuments(TfrmVente_Caisse &screen, DocumentServices &services);
// "Mot de passe des recherches", the window that sets, changes or removes the
// password of the document searches: the manager's and the supervisor's
// only. `lock` and `identity` must outlive the screen's menu.
void WireSearchPassword(TfrmVente_Caisse &screen, const SearchLock &lock, const Identity &identity);

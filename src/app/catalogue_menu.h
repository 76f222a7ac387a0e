#pragma once
// The catalogue on the sales screen: its menu entries ("Chercher un article",
// "Articles", "Familles articles", "Raccourcis"), the counter's entry the article search
// sends to, and the article picker the other screens are given.

#include "catalogue/article_picker.h"
#include "catalogue/article_search.h"
#include "catalogue/catalogue_services.h"

class TfrmVente_Caisse;

// `services` must outlive the screen's menu.
void WireCatalogue(TfrmVente_Caisse &screen, CatalogueServices &services);

// The code and quantity fields of the sales screen filled, then its OK button's entry.
SendToCounter CounterEntry(TfrmVente_Caisse &screen);

// The article list in selection mode.
ArticlePicker MakeArticlePicker(CatalogueServices &services);

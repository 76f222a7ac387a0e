#pragma once
// The pricing windows on the sales screen: "Prix Promotionnels" (the list of
// promotions) and "Autres Prix" (the quantity-band prices), with the article
// list and the calendar they open.

#include "catalogue/article_picker.h"
#include "pricing/pricing_services.h"

class TfrmVente_Caisse;

// The catalogue's article picker as the pricing windows take it.
PricingArticlePicker PricingPicker(ArticlePicker picker);

// `services` must outlive the screen's menu.
void WirePricing(TfrmVente_Caisse &screen, PricingServices &services);

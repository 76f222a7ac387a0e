/*
 * Adapts the catalogue's article picker to the pricing windows and hooks "mnPromo" and
 * "mnOtherPrice" on the sales screen to the promotions list and the quantity-band price window,
 * each modal over the screen.
 */
#include "app/pricing_menu.h"

#include "counter/vente_caisse.h"
#include "pricing/list_promo.h"
#include "pricing/other_price.h"

PricingArticlePicker PricingPicker(ArticlePicker picker)
{
    return [picker = std::move(picker)](QWidget *parent) -> std::optional<PricedArticle> {
        const auto picked = picker(parent);
        // A cancelled pick and a negative idArt both give no article, so the pricing windows never
        // receive an id below zero.
        if (!picked || picked->idArt < 0)
            return std::nullopt;
        return PricedArticle{picked->idArt, picked->desig, picked->codeB, picked->pVente};
    };
}

void WirePricing(TfrmVente_Caisse &screen, PricingServices &services)
{
    screen.setMenuHandler(QStringLiteral("mnPromo"), [&screen, &services] {
        TfrmListPromo list(services, &screen);
        list.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnOtherPrice"), [&screen, &services] {
        TfrmOtherPrice prices(services, -1, &screen);
        prices.exec();
    });
}

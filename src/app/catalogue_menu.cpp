/*
 * Connects the catalogue entries of the sales screen's menu to their windows and builds two
 * callables that other screens share. The first puts a code and a quantity into the screen's entry
 * fields and runs its enter action. The second opens the article list in selection mode. The
 * handlers and callables hold references to the screen and the services, so both must outlive the
 * menu.
 */
#include "app/catalogue_menu.h"

#include "catalogue/find_art.h"
#include "catalogue/list_article.h"
#include "catalogue/list_racc.h"
#include "counter/vente_caisse.h"
#include "db/list_table.h"
#include "db/lookup_table.h"
#include "global/money_edit.h"

#include <QLineEdit>

SendToCounter CounterEntry(TfrmVente_Caisse &screen)
{
    return [&screen](const QString &code, Money quantity) {
        auto *codeField = screen.findChild<QLineEdit *>(QStringLiteral("edCode_B"));
        auto *quantityField = screen.findChild<MoneyEdit *>(QStringLiteral("edQte"));
        // The fields are found by object name; if either is missing, nothing is entered and enter
        // is not pressed.
        if (!codeField || !quantityField)
            return;
        codeField->setText(code);
        quantityField->setText(quantity.toShortString());
        screen.btn_EnterClick();
    };
}

ArticlePicker MakeArticlePicker(CatalogueServices &services)
{
    return [&services](QWidget *parent) { return TfrmListArticle::Pick(services, parent); };
}

void WireCatalogue(TfrmVente_Caisse &screen, CatalogueServices &services)
{
    // Each window is built on the stack at each click and run modally, so nothing is kept between
    // openings.
    screen.setMenuHandler(QStringLiteral("mnFindArt"), [&screen, &services] {
        TfrmFindArt search(services, CounterEntry(screen), &screen);
        search.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnArticles"), [&screen, &services] {
        TfrmListArticle list(services, false, &screen);
        list.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnFamilles"), [&screen, &services] { OpenFamilies(services, &screen); });
    screen.setMenuHandler(QStringLiteral("mnRaccourcis"), [&screen, &services] {
        TfrmListRacc list(services, MakeArticlePicker(services), &screen);
        list.exec();
    });
}

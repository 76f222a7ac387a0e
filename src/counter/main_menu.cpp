/*
 * Builds the sales-screen context menu once, as a static tree of MenuEntry values, and answers
 * name lookups over it in any case. E makes an entry and S a separator whose caption is "-". N, A
 * and K wrap an entry already made by E to set flags or a shortcut. MainMenuDefinition builds the
 * tree on its first call and returns the same one afterwards. MainMenuHasEntry searches it three
 * levels deep.
 */
#include "counter/main_menu.h"

namespace {

// The name and caption come from UTF-16 literals, and the child list is moved in.
MenuEntry E(const char16_t *name, const char16_t *caption, int tag, std::vector<MenuEntry> children = {})
{
    MenuEntry e;
    e.name = QString::fromUtf16(name);
    e.caption = QString::fromUtf16(caption);
    e.tag = tag;
    e.children = std::move(children);
    return e;
}
// A separator still has a name and a tag, so it is an entry like the others and can be found by
// name.
MenuEntry S(const char16_t *name, int tag)
{
    return E(name, u"-", tag);
}
// An entry hidden in networked mode, with the tag 20 there when `tag20`.
MenuEntry N(MenuEntry e, bool tag20)
{
    e.hiddenWhenNetworked = true;
    e.networkedTag20 = tag20;
    return e;
}
// An entry enabled only for those who hold every right.
MenuEntry A(MenuEntry e)
{
    e.everyRightOnly = true;
    return e;
}
// The shortcut text is stored as written, for example "Ctrl+F2".
MenuEntry K(MenuEntry e, const char16_t *shortcut)
{
    e.shortcut = QString::fromUtf16(shortcut);
    return e;
}

std::vector<MenuEntry> build()
{
    // The order here is screen order, and nesting comes from the children argument. Wrappers sit
    // outside E, so in the Stocks entry the trailing false is N's argument, not a child.
    return {
        E(u"Caisse1", u"Caisse ...", 10,
          {
              E(u"mnCancel", u"Annuler le ticket", 10),
              E(u"Avlider1", u"Valider le ticket", 10),
              E(u"Miseenattente1", u"Mise en attente du ticket", 10),
              E(u"mnNext_Ticket", u"Ticket suivant", 10),
              E(u"mnPrior_Ticket", u"Ticket précédent", 10),
              S(u"N10", 10),
              E(u"Premierarticle1", u"Premier article", 10),
              E(u"Aricleprcdent1", u"Aricle précédent", 10),
              E(u"Dernierarticle1", u"Dernier article", 10),
              E(u"Articlesuivant1", u"Article suivant", 10),
              E(u"Supprimerlarticle1", u"Supprimer l'article", 10),
              S(u"N9", 10),
              E(u"Augmenterlaquantit1", u"Augmenter la quantité", 10),
              E(u"Diminuerlaquantit1", u"Diminuer la quantité", 10),
              S(u"N20", 0),
              E(u"mnRemise", u"Remise", 0),
          }),
        S(u"N7", 10),
        K(E(u"mnFindArt", u"Chercher un article", 10), u"F3"),
        S(u"N11", 0),
        E(u"mnRecap", u"Récap. Périodique", 0),
        S(u"N21", 0),
        E(u"mnChangePW", u"Changement du mot de passe", 10),
        K(E(u"mnChangeUser", u"Changer utilisateur", 0), u"Ctrl+F2"),
        S(u"N4", 0),
        E(u"mnGestion", u"Gestion ...", 0,
          {
              N(E(u"mnVentes", u"Ventes", 0), false),
              E(u"mnClient", u"Clients", 0),
              S(u"N16", 0),
              N(E(u"mnAchats", u"Achats", 0), false),
              N(E(u"mnFour", u"Fournisseurs", 0), false),
              S(u"N12", 0),
              N(E(u"mnArticles", u"Articles", 0), true),
              N(E(u"mnFamilles", u"Familles articles", 0), true),
              N(E(u"mnStocks", u"Stocks ...", 0,
                  {
                      E(u"mnRegul_Stk", u"Régularisation des stocks", 0),
                      S(u"N15", 0),
                      E(u"mnInvent_Det", u"Inventaire détaillé", 0),
                      E(u"mnInvent_Gen", u"Inventaire général", 0),
                      S(u"N14", 0),
                      E(u"mnUpdQteStk", u"Mise à jour des quantités en stocks", 0),
                  }),
                false),
              S(u"N13", 0),
              N(E(u"mnVendor", u"Vendeurs", 0), true),
              S(u"N17", 0),
              N(E(u"mnOtherPrice", u"Autres Prix", 0), true),
              N(E(u"mnPromo", u"Prix Promotionnels", 0), true),
              S(u"N19", 0),
              N(E(u"mnRaccourcis", u"Raccourcis", 0), true),
              S(u"N6", 0),
              N(E(u"mnInfosMagasin", u"Infos magasin", 0), true),
              E(u"mnParams", u"Paramètres", 0),
              S(u"N22", 0),
              N(E(u"mnSave", u"Sauvegarder", 0), false),
              N(E(u"mnRestaure", u"Restaurer", 0), false),
              S(u"N5", 0),
              E(u"mnMEPTicket", u"Mise en page du ticket", 0),
              S(u"N3", 0),
              E(u"mnSecure", u"Sécurité", 0),
              A(E(u"mnSearchPW", u"Mot de passe des recherches", 10)),
              S(u"N2", 0),
              E(u"mnConnection", u"Connexion", 0),
              E(u"mnSQL", u"SQL", 0),
          }),
        S(u"N8", 10),
        E(u"mnCalculette", u"Afficher la calculatrice", 10),
        E(u"mnDisplayRacc", u"Afficher les raccourcis (F6)", 10),
        E(u"mnImageDim", u"Tailles des images", 0),
        S(u"N1", 10),
        E(u"mnAPropos", u"A Propos ...", 10),
        S(u"N18", 10),
        E(u"mnQuitter", u"Quitter", 10),
    };
}

// The top level is depth 1, so entries at a fourth level are never examined. Each name is
// uppercased when compared against a query that the caller uppercased once. So "mnsql" finds mnSQL
// at level 2, and separator names such as "N10" also match.
bool hasEntry(const std::vector<MenuEntry> &entries, const QString &upper, int depth)
{
    if (depth > 3)
        return false;
    for (const MenuEntry &e : entries) {
        if (e.name.toUpper() == upper)
            return true;
        if (hasEntry(e.children, upper, depth + 1))
            return true;
    }
    return false;
}

} // namespace

const std::vector<MenuEntry> &MainMenuDefinition()
{
    // A function-local static, built on the first call and then returned by reference.
    static const std::vector<MenuEntry> menu = build();
    return menu;
}

bool MainMenuHasEntry(const QString &name)
{
    return hasEntry(MainMenuDefinition(), name.toUpper(), 1);
}

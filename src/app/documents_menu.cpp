/*
 * Builds the DocumentServices that the sales and purchase document windows call for pickers and
 * for the windows of other subsystems, and hooks the "mnVentes" and "mnAchats" menu entries to the
 * ticket and purchase lists. MakeDocumentServices fills the function members with lambdas that
 * capture `catalogue` and `parties` by reference, so those objects must stay alive while the
 * returned services are used. WireDocuments then adds shopIdentity and editTicket, which capture
 * the screen and the services object itself by reference. ChooserQuery turns the line chooser's
 * listing into an article query, and printArticleList reuses it.
 */
#include "app/documents_menu.h"

#include "catalogue/article.h"
#include "catalogue/article_list_query.h"
#include "catalogue/article_printouts.h"
#include "catalogue/articles.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/list_article.h"
#include "counter/vente_caisse.h"
#include "db/dm.h"
#include "documents/fact.h"
#include "documents/list_fact.h"
#include "documents/list_ha.h"
#include "parties/client.h"
#include "parties/four.h"
#include "parties/listclient.h"
#include "parties/listfour.h"
#include "parties/party_services.h"
#include "report/preview.h"
#include "takings/pickers.h"
#include "users/awal_proto.h"
#include "users/search_password.h"

namespace {

// Keeps only the id and name of the parties' picker result; an empty choice, as from a cancelled
// picker, stays empty.
std::optional<DocumentParty> party(const std::optional<PartyChoice> &c)
{
    return c ? std::optional(DocumentParty{c->id, c->name}) : std::nullopt;
}

} // namespace

ArticleListQuery ChooserQuery(const ChooserListing &listing)
{
    // Any chooser field other than Code or Price searches the designation.
    const ArticleSearchField field = listing.field == ChooserField::Code    ? ArticleSearchField::Code
                                     : listing.field == ChooserField::Price ? ArticleSearchField::Price
                                                                            : ArticleSearchField::Designation;
    ArticleListQuery q(field, listing.filter, ArticleListQuery::CodeMatch::Start);
    // a first click sorts ascending, a second descending
    q.clickTitle(listing.sortColumn);
    // The listing's direction is reached by clicks alone: for a listing wanting descending order,
    // the first click gives ascending, the directions differ, and a second click on the same
    // column gives descending.
    if (q.descending() != listing.descending)
        q.clickTitle(listing.sortColumn);
    return q;
}

DocumentServices MakeDocumentServices(TDM &dm, const Identity &identity, TiloSettings &settings, IniFile &ini,
                                      const ServerClock &clock, int businessYear, CatalogueServices &catalogue,
                                      PartiesServices &parties)
{
    // The core objects go to the constructor; the function members the windows call are set one by
    // one below.
    DocumentServices s(dm, identity, settings, ini, clock, businessYear);
    s.pickDate = [](const QDate &start, QWidget *parent) { return PickDate(start, parent); };
    s.pickCustomer = [&parties](QWidget *parent, int preset) { return party(PickCustomer(parties, parent, preset)); };
    s.pickSupplier = [&parties](QWidget *parent) { return party(PickSupplier(parties, parent)); };
    // The customer code arrives as text: a code that is not a number opens nothing, a number opens
    // the client form on that id, modally.
    s.showCustomer = [&parties](QWidget *parent, const QString &code) {
        bool isNumber = false;
        const int id = code.toInt(&isNumber);
        if (!isNumber)
            return;
        TfrmClient form(parties, parent);
        form.setCurrentId(id);
        form.exec();
    };
    s.showSupplier = [&parties](QWidget *parent, int idFour) {
        TfrmFour form(parties, parent);
        form.setCurrentId(idFour);
        form.exec();
    };
    // The int argument is ignored; the supplier list always opens the same way.
    s.browseSuppliers = [&parties](QWidget *parent, int) { OpenSupplierList(parties, parent); };
    s.browseArticles = [&catalogue](QWidget *parent) {
        TfrmListArticle list(catalogue, false, parent);
        list.exec();
    };
    s.editArticle = [&catalogue](QWidget *parent, int idArt) {
        TfrmArticle record(catalogue, idArt, parent);
        record.exec();
    };
    // A fresh ArticleStore takes the catalogue's user and clock and reads the write right before
    // removing; the result is true only for Deleted, so Gone or any other outcome gives false.
    s.deleteArticle = [&catalogue](QWidget *, int idArt) {
        ArticleStore store(catalogue.dm, catalogue.userName(), catalogue.clock);
        store.readWriteRight(catalogue.identity);
        return store.remove(idArt) == DeleteOutcome::Deleted;
    };
    // The query is computed once and copied into the generator, while the catalogue is captured by
    // reference; the rows are read from the connection when the generator runs, not here.
    s.printArticleList = [&catalogue](QWidget *parent, const ChooserListing &listing) {
        const ArticleListQuery query = ChooserQuery(listing);
        TfrmPreview::PreviewPaged(
            [&catalogue, query] {
                return ArticleListDocument(catalogue.dm.shopName(),
                                           ArticlePrintRows::Read(catalogue.dm.connection(), query));
            },
            catalogue.ini, parent);
    };
    return s;
}

void WireDocuments(TfrmVente_Caisse &screen, DocumentServices &services)
{
    // The screen is asked at each call, so the documents get its shop identity as it stands then.
    services.shopIdentity = [&screen] { return screen.shopIdentity(); };
    // The editor receives this same services object, and the result tells the caller whether the
    // editor wrote anything.
    services.editTicket = [&services](QWidget *parent, int idFact) {
        TFrmFact editor(services, idFact, parent);
        editor.exec();
        return editor.wrote();
    };
    screen.setMenuHandler(QStringLiteral("mnVentes"), [&screen, &services] {
        TfrmListFact list(services, &screen);
        list.exec();
    });
    screen.setMenuHandler(QStringLiteral("mnAchats"), [&screen, &services] {
        TfrmListHA list(services, &screen);
        list.exec();
    });
}

void WireSearchPassword(TfrmVente_Caisse &screen, const SearchLock &lock, const Identity &identity)
{
    screen.setMenuHandler(QStringLiteral("mnSearchPW"), [&lock, &identity, &screen] {
        // A user without every right gets no window and no message.
        if (!identity.holdsEveryRight())
            return;
        TfrmAwalProto form(lock, &screen);
        form.exec();
    });
}

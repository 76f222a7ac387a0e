#pragma once
// What the document windows take from the application, which owns it all.
// The windows of other subsystems (calendar, article list and record,
// customer and supplier lists and records, the ticket editor) come in as
// functions: this folder never includes their windows.

#include "counter/counter_params.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/money.h"
#include "global/settings.h"
#include "platform/server_clock.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TDM;

struct DocumentParty {
    int id = -1;
    QString name;
};

// What the line chooser lists: the articles whose search field begins with
// the filter typed on its grid, in the order of its last title click.
enum class ChooserField { Code, Designation, Price };
struct ChooserListing {
    ChooserField field = ChooserField::Designation;
    QString filter;
    QString sortColumn = QStringLiteral("DESIG"); // CODE_B, DESIG, QT_ST or P_VENTE
    bool descending = false;
};

struct DocumentServices {
    DocumentServices(TDM &dm_, const Identity &identity_, TiloSettings &settings_, IniFile &ini_,
                     const ServerClock &clock_, int businessYear_)
        : dm(dm_), identity(identity_), settings(settings_), ini(ini_), clock(clock_), businessYear(businessYear_)
    {
    }

    TDM &dm;
    const Identity &identity;
    TiloSettings &settings;
    IniFile &ini;
    const ServerClock &clock;
    int businessYear = 0;

    // The calendar, opened modally on `start`; nothing when cancelled.
    std::function<std::optional<QDate>(const QDate &start, QWidget *parent)> pickDate;
    // The customer list in selection mode, on `presetId` when listed.
    std::function<std::optional<DocumentParty>(QWidget *parent, int presetId)> pickCustomer;
    // The supplier list in selection mode.
    std::function<std::optional<DocumentParty>(QWidget *parent)> pickSupplier;
    // The record form of one customer / supplier, and the supplier list in browse mode.
    std::function<void(QWidget *parent, const QString &code)> showCustomer;
    std::function<void(QWidget *parent, int idFour)> showSupplier;
    std::function<void(QWidget *parent, int idFour)> browseSuppliers;
    // The article list in browse mode, and the record form of one article.
    std::function<void(QWidget *parent)> browseArticles;
    std::function<void(QWidget *parent, int idArt)> editArticle;
    // Deletes an article with the article list's rules and questions: true when deleted.
    std::function<bool(QWidget *parent, int idArt)> deleteArticle;
    // The document-search lock: true when the search may run. Unset: no lock.
    std::function<bool(QWidget *parent)> checkSearchPassword;
    // The ticket editor on a ticket: true when it wrote something. Unset
    // until that editor exists: the list's edit command stays disabled.
    std::function<bool(QWidget *parent, int idFact)> editTicket;
    // The article list printout of what the line chooser lists, through the
    // preview. Unset: the chooser's print button stays disabled.
    std::function<void(QWidget *parent, const ChooserListing &listing)> printArticleList;
    // The shop's name and particulars printed at the head of receipts,
    // invoices and the ticket list; unset: those printouts stay disabled.
    std::function<ShopIdentity()> shopIdentity;

    const QString &userName() const { return identity.userId; }
};

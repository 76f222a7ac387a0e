#pragma once
// The list of documents of a period: the sales tickets (FENT_CS) and the
// purchase invoices (FENT_H) follow one pattern, told here once and given the
// values of each table. The list state is held as typed values and the
// statement is generated from them: a fixed base, conditions with bound
// parameters and an order taken from a fixed list, always ending on ID_FACT.

#include "db/firebird/fb.h"
#include "db/list_query.h"
#include "global/money.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The values that set the ticket list apart from the purchase list.
struct DocumentListKind {
    QChar code;           // "V" tickets, "H" purchases
    QString table;        // FENT_CS, FENT_H
    QString amount;       // SQL of a document's amount
    QString amountField;  // its column in the list (TOT, MTHT)
    QString partyColumn;  // ID_CLIENT (text), ID_FOUR (number)
    bool partyIsText;     // bind the party as text
    QString numberColumn; // what the "Chercher" box matches: ID_FACT, NOFACT
    QString partyNames;   // "SELECT ID_CLIENT,  NOM FROM FCL"
    QString countSuffix;  // " Tickets", " Factures"
    std::vector<ListColumn> columns;

    static const DocumentListKind &tickets();
    static const DocumentListKind &purchases();
};

// What the list shows, kept for the life of the list window.
struct DocumentListState {
    QDate from;
    QDate to;
    int party = -1; // -1: any party
    QString partyName;
    Money minimum;         // applied only when above 0
    Money maximum;         // applied only when above 0
    bool filtered = false; // party and amounts in force ("Annuler le filtre" drops them, keeps them stored)
    QString sortField = QStringLiteral("ID_FACT");
    bool descending = true;
};

// The initial periods, from the server's day.
DocumentListState InitialTicketListState(const QDate &today);
DocumentListState InitialPurchaseListState(const QDate &today);

class DocumentList {
public:
    DocumentList(fb::Connection &db, const DocumentListKind &kind, DocumentListState state);
    ~DocumentList();

    const DocumentListKind &kind() const { return kind_; }
    const DocumentListState &state() const { return state_; }

    // The generated statement and its parameters (the party and the bounds
    // only when the filter is in force).
    QString select() const;
    QString orderBy() const;
    fb::Params params() const;
    // The fixed list of orders the title clicks choose from.
    static std::vector<ListSortKey> sortKeys(const DocumentListKind &kind);
    int sortKeyIndex() const;

    // The query of the state as it is now, for the list model to open.
    ListQuery &query() { return *query_; }
    // Each of these makes the query of the new state and hands the previous
    // one over to the caller, who keeps it until no model shows it.
    std::unique_ptr<ListQuery> setState(DocumentListState state);
    // The filter dialog's values applied (party and amounts in force).
    std::unique_ptr<ListQuery> applyFilter(DocumentListState state);
    // "Annuler le filtre": the period stays, party and amounts stay stored
    // for the next filter dialog but no longer apply.
    std::unique_ptr<ListQuery> cancelFilter();
    // A title click: the column sorting ascending goes descending, any other
    // sortable column sorts ascending. The name column sorts by the party
    // code, the amount by the amount. Nothing when the column does not sort.
    std::unique_ptr<ListQuery> clickTitle(const QString &field);

    // Count and sum of the amounts under the same condition, by the server.
    struct Totals {
        qint64 count = 0;
        Money total;
    };
    Totals totals();
    QString countText(qint64 count) const { return QString::number(count) + kind_.countSuffix; }

    // The key (ID_FACT) of the first document, in the current order, whose
    // number starts with `text`; nothing when none does. The text matches
    // itself only: "%" and "_" are no wildcards.
    std::optional<qint64> findNumber(const QString &text);

    // Party names of the list's name column, read once.
    QString partyName(const QString &code);

private:
    std::unique_ptr<ListQuery> makeQuery() const;
    QString where() const;

    fb::Connection &db_;
    const DocumentListKind &kind_;
    DocumentListState state_;
    std::unique_ptr<ListQuery> query_;
    std::optional<QHash<QString, QString>> names_;
};

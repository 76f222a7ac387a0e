/*
 * Builds the period list of sales tickets or purchase invoices from a DocumentListKind and a typed
 * DocumentListState. select and where write the statement text, params binds the matching values,
 * and sortKeys gives the fixed orders that a title click chooses from. makeQuery combines these
 * into one ListQuery. setState, the filter methods and clickTitle each rebuild that query and hand
 * the previous one back to the caller. findNumber and totals run under the same condition as the
 * list, and partyName reads the party names once and keeps them.
 */
#include "documents/document_list.h"

#include <stdexcept>

namespace {

QString S(const char16_t *t)
{
    return QString::fromUtf16(t);
}

// Fields a title click may sort by, and the SQL each one sorts on.
struct SortField {
    QString field;
    QString sql;
};

// One entry per list column, in column order. The amount column sorts on the kind's amount SQL
// rather than on its alias: for tickets TOT sorts on "(MT_CHQ + MT_ESP)", while for purchases MTHT
// sorts on MTHT itself.
std::vector<SortField> sortFields(const DocumentListKind &kind)
{
    std::vector<SortField> f;
    for (const ListColumn &c : kind.columns)
        f.push_back({c.field, c.field == kind.amountField ? kind.amount : c.field});
    return f;
}

} // namespace

// Built on the first call and kept for the life of the program, so a DocumentList can hold a plain
// reference to it.
const DocumentListKind &DocumentListKind::tickets()
{
    static const DocumentListKind k{u'V',
                                    S(u"FENT_CS"),
                                    S(u"(MT_CHQ + MT_ESP)"),
                                    S(u"TOT"),
                                    S(u"ID_CLIENT"),
                                    true,
                                    S(u"ID_FACT"),
                                    S(u"SELECT ID_CLIENT,  NOM FROM FCL"),
                                    S(u" Tickets"),
                                    {{S(u"ID_FACT"), S(u"No Ticket"), ListFormat::Integer},
                                     {S(u"DFACT"), S(u"Date"), ListFormat::Date},
                                     {S(u"ID_CLIENT"), S(u"Client"), ListFormat::Text},
                                     {S(u"TOT"), S(u"Montant"), ListFormat::Amount, 2}}};
    return k;
}

// Here the amount is a stored column, so amount and amountField carry the same name. Unlike
// tickets, the party is bound as a number.
const DocumentListKind &DocumentListKind::purchases()
{
    static const DocumentListKind k{u'H',
                                    S(u"FENT_H"),
                                    S(u"MTHT"),
                                    S(u"MTHT"),
                                    S(u"ID_FOUR"),
                                    false,
                                    S(u"NOFACT"),
                                    S(u"SELECT ID_FOUR,  NOM FROM FFR"),
                                    S(u" Factures"),
                                    {{S(u"ID_FACT"), S(u"N°"), ListFormat::Integer}, // not shown
                                     {S(u"NOFACT"), S(u"No Fact."), ListFormat::Text},
                                     {S(u"DFACT"), S(u"Date"), ListFormat::Date},
                                     {S(u"ID_FOUR"), S(u"Fournisseur"), ListFormat::Text},
                                     {S(u"MTHT"), S(u"Montant"), ListFormat::Amount, 2}}};
    return k;
}

DocumentListState InitialTicketListState(const QDate &today)
{
    DocumentListState s;
    // The ticket period starts on the first day of the server's current month and ends today.
    s.from = QDate(today.year(), today.month(), 1);
    s.to = today;
    return s;
}

DocumentListState InitialPurchaseListState(const QDate &today)
{
    DocumentListState s;
    // The purchase period starts on the first of January of the server's current year and ends
    // today.
    s.from = QDate(today.year(), 1, 1);
    s.to = today;
    return s;
}

// query_ is declared after db_, kind_ and state_, so makeQuery runs with all three already set.
// Moving query_ above them would build the query from unset members.
DocumentList::DocumentList(fb::Connection &db, const DocumentListKind &kind, DocumentListState state)
    : db_(db), kind_(kind), state_(std::move(state)), query_(makeQuery())
{
}

DocumentList::~DocumentList() = default;

QString DocumentList::select() const
{
    // The ticket list computes TOT from the two payment columns, under the name that
    // kind_.amountField expects. Any code other than 'V' takes the purchase columns.
    const QString fields =
        kind_.code == u'V' ? S(u"ID_FACT, DFACT, HFACT, ID_CLIENT, NO_CHQ, MT_CHQ, MT_ESP, (MT_CHQ + MT_ESP) AS TOT")
                           : S(u"ID_FACT, NOFACT, DFACT, HFACT, ID_FOUR, MTHT");
    return S(u"SELECT ") + fields + S(u" FROM ") + kind_.table + S(u" WHERE ") + where();
}

QString DocumentList::where() const
{
    // Both period bounds always apply, and both are inclusive.
    QString w = S(u"(DFACT>=:DATE_D) AND (DFACT<=:DATE_F)");
    // Unfiltered, the stored party and amounts are ignored but kept, which is what lets
    // cancelFilter drop them without losing them.
    if (!state_.filtered)
        return w;
    if (state_.party != -1)
        w += S(u" AND (") + kind_.partyColumn + S(u"=:ID_PARTY)");
    // A bound of zero or less means no bound: a minimum of 0 and a maximum of 50 add only the
    // upper condition. The test is on kind_.amount, the expression, not on the TOT alias.
    if (state_.minimum > Money())
        w += S(u" AND (") + kind_.amount + S(u">=:MT_MIN)");
    if (state_.maximum > Money())
        w += S(u" AND (") + kind_.amount + S(u"<=:MT_MAX)");
    return w;
}

fb::Params DocumentList::params() const
{
    // Mirrors where() test for test, so each named parameter is present exactly when its condition
    // is. The two must change together.
    fb::Params p{{S(u"DATE_D"), state_.from}, {S(u"DATE_F"), state_.to}};
    if (state_.filtered) {
        if (state_.party != -1)
            p.push_back({S(u"ID_PARTY"),
                         kind_.partyIsText ? fb::Value(QString::number(state_.party)) : fb::Value(state_.party)});
        if (state_.minimum > Money())
            p.push_back({S(u"MT_MIN"), state_.minimum});
        if (state_.maximum > Money())
            p.push_back({S(u"MT_MAX"), state_.maximum});
    }
    return p;
}

// Two keys per sortable column, ascending then descending, so the column at position i has indexes
// 2i and 2i+1. Every order other than ID_FACT's own ends on ID_FACT, so rows never tie; for
// example, tickets by date descending give "DFACT DESC, ID_FACT DESC".
std::vector<ListSortKey> DocumentList::sortKeys(const DocumentListKind &kind)
{
    std::vector<ListSortKey> keys;
    for (const SortField &f : sortFields(kind)) {
        const bool isId = f.field == u"ID_FACT";
        keys.push_back({f.field, isId ? S(u"ID_FACT") : f.sql + S(u", ID_FACT")});
        keys.push_back({f.field + S(u" DESCENDING"), isId ? S(u"ID_FACT DESC") : f.sql + S(u" DESC, ID_FACT DESC")});
    }
    return keys;
}

int DocumentList::sortKeyIndex() const
{
    const auto keys = sortKeys(kind_);
    // Builds the name in the same form sortKeys uses: the field, plus " DESCENDING" when
    // descending.
    const QString name = state_.sortField + (state_.descending ? S(u" DESCENDING") : QString());
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == name)
            return int(i);
    // Reached when the state's sortField is not a column of this kind. clickTitle never stores
    // such a field.
    throw std::logic_error("no such order of the document list");
}

QString DocumentList::orderBy() const
{
    return sortKeys(kind_)[size_t(sortKeyIndex())].orderBy;
}

std::unique_ptr<ListQuery> DocumentList::makeQuery() const
{
    // The select carries no ORDER BY. The order comes from the sort key chosen by index below,
    // after the parameters are bound.
    auto q = std::make_unique<ListQuery>(db_, select(), kind_.columns, sortKeys(kind_), QStringList{S(u"ID_FACT")});
    for (const fb::Param &p : params())
        q->setParameter(p.name, p.value);
    q->setSortKey(sortKeyIndex());
    return q;
}

std::unique_ptr<ListQuery> DocumentList::setState(DocumentListState state)
{
    // state_ must be set before makeQuery runs, because makeQuery reads it.
    state_ = std::move(state);
    auto old = makeQuery();
    // After the swap, query_ holds the new query and `old` holds the previous one. The caller gets
    // `old` so that it can outlive the model still reading it.
    std::swap(old, query_);
    return old;
}

std::unique_ptr<ListQuery> DocumentList::applyFilter(DocumentListState state)
{
    // The filter keeps the current sort order. The dialog's period, party and amounts are taken as
    // they come.
    state.filtered = true;
    state.sortField = state_.sortField;
    state.descending = state_.descending;
    return setState(std::move(state));
}

std::unique_ptr<ListQuery> DocumentList::cancelFilter()
{
    // Copying the state keeps the period, the sort and the stored party and amounts; only the
    // filtered flag changes.
    DocumentListState s = state_;
    s.filtered = false;
    return setState(std::move(s));
}

std::unique_ptr<ListQuery> DocumentList::clickTitle(const QString &field)
{
    const auto fields = sortFields(kind_);
    // A field that is not a list column returns null and leaves both the state and the query
    // unchanged.
    if (std::none_of(fields.begin(), fields.end(), [&](const SortField &f) { return f.field == field; }))
        return nullptr;
    DocumentListState s = state_;
    // Descending only when the same field is clicked while it sorts ascending; a newly clicked
    // field always starts ascending. From the initial ID_FACT descending, one click on ID_FACT
    // gives ascending and a second gives descending.
    s.descending = s.sortField == field && !s.descending;
    s.sortField = field;
    return setState(std::move(s));
}

DocumentList::Totals DocumentList::totals()
{
    // Sums the amount column. When no sum comes back, the total is zero.
    const auto t = query_->totals({kind_.amountField});
    return {t.count, t.sums.empty() ? Money() : t.sums.front()};
}

std::optional<qint64> DocumentList::findNumber(const QString &text)
{
    // Empty text finds nothing, without a query.
    if (text.isEmpty())
        return std::nullopt;
    // STARTING WITH takes no wildcard: what is typed matches itself
    const QString number = kind_.numberColumn == u"ID_FACT" ? S(u"CAST(ID_FACT AS VARCHAR(18))") : kind_.numberColumn;
    // The search reuses where(), params() and orderBy(), so it finds only a document the list
    // shows, and it returns the first match in the grid's order. ID_FACT is cast to text so that
    // STARTING WITH can compare it: "12" matches 12 or 120, whichever comes first.
    fb::ReadTransaction tx(db_);
    auto st = tx.prepare(S(u"SELECT FIRST 1 ID_FACT FROM ") + kind_.table + S(u" WHERE ") + where() + S(u" AND (") +
                         number + S(u" STARTING WITH :NUMBER_TEXT) ORDER BY ") + orderBy());
    st->bind(params());
    st->setString(S(u"NUMBER_TEXT"), text);
    std::optional<qint64> id;
    // No row leaves the result empty.
    if (st->executeAndFetch(tx)) {
        id = st->getInt(0);
        st->close();
    }
    return id;
}

QString DocumentList::partyName(const QString &code)
{
    // Filled on the first call and never refreshed for the life of this list. Codes and names are
    // trimmed on the way in and the code is trimmed on lookup, so padded codes still match. An
    // unknown code gives an empty string.
    if (!names_) {
        names_.emplace();
        fb::ReadTransaction tx(db_);
        auto st = tx.prepare(kind_.partyNames);
        st->execute(tx);
        while (st->next())
            names_->insert(st->getString(0).trimmed(), st->getString(1).trimmed());
    }
    return names_->value(code.trimmed());
}

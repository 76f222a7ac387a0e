#include "catalogue/article_list_query.h"

#include "db/like_pattern.h"
#include "global/text_helpers.h"

#include <array>

namespace {

const QString kColumns = QStringLiteral("SELECT ID_ART, CODE_B, DESIG, P_VENTE, QT_ST, TVA, UM FROM FART");

struct Order {
    const char16_t *column; // empty: the first order
    bool descending;
    const char16_t *text;
};
// The first order is that of the first twenty characters of the designation,
// rows equal on them in the order of the rest of it: "DESIG" walks the index
// of the designation instead of sorting the catalogue (some 200 ms on 30 000
// articles for every keystroke). ID_ART last where a sort runs anyway, so that
// rows equal on the column keep one order from one reading to the next.
constexpr std::array<Order, 7> kOrders = {{
    {u"", false, u"DESIG"},
    {u"CODE_B", false, u"CODE_B"},
    {u"CODE_B", true, u"CODE_B DESCENDING, ID_ART"},
    {u"DESIG", false, u"DESIG"},
    {u"DESIG", true, u"DESIG DESCENDING, ID_ART"},
    {u"P_VENTE", false, u"P_VENTE, ID_ART"},
    {u"P_VENTE", true, u"P_VENTE DESCENDING, ID_ART"},
}};

} // namespace

ArticleListQuery::ArticleListQuery(ArticleSearchField field, QString filter, CodeMatch codeMatch)
    : field_(field), filter_(std::move(filter)), codeMatch_(codeMatch)
{
}

ArticleListQuery::Condition ArticleListQuery::condition() const
{
    if (filter_.isEmpty())
        return Condition::All;
    switch (field_) {
    case ArticleSearchField::Code:
        return codeMatch_ == CodeMatch::Start ? Condition::CodeStart : Condition::Code;
    case ArticleSearchField::Price:
        return IsNumber(filter_) ? Condition::Price : Condition::Designation;
    case ArticleSearchField::Designation:
        break;
    }
    return Condition::Designation;
}

void ArticleListQuery::clickTitle(const QString &column)
{
    if (!isOrdered())
        return;
    const QString c = column.trimmed().toUpper();
    bool sortable = false;
    for (const Order &o : kOrders)
        sortable = sortable || (!c.isEmpty() && c == QString::fromUtf16(o.column));
    if (!sortable)
        return;
    order_.click(c);
}

QString ArticleListQuery::select() const
{
    const QString escape = kLikeEscapeClause;
    switch (condition()) {
    case Condition::All:
        return kColumns;
    case Condition::Designation:
        // what begins with the text as typed begins with it in capitals once
        // both are in capitals: one comparison finds both
        return kColumns + QStringLiteral(" WHERE UPPER(DESIG) LIKE :FILTER_UPPER") + escape;
    case Condition::Code:
        return kColumns + QStringLiteral(" WHERE CODE_B = :CODE_B");
    case Condition::CodeStart:
        return kColumns + QStringLiteral(" WHERE UPPER(CODE_B) LIKE :FILTER_UPPER") + escape;
    case Condition::Price:
        return kColumns + QStringLiteral(" WHERE CAST(P_VENTE AS VARCHAR(24)) LIKE :FILTER") + escape;
    }
    return kColumns;
}

int ArticleListQuery::sortKeyIndex() const
{
    if (!isOrdered())
        return -1;
    for (size_t i = 0; i < kOrders.size(); ++i)
        if (order_.column == QString::fromUtf16(kOrders[i].column) &&
            (order_.column.isEmpty() || kOrders[i].descending == order_.descending))
            return int(i);
    return 0;
}

QString ArticleListQuery::orderBy() const
{
    const int i = sortKeyIndex();
    return i < 0 ? QString() : QString::fromUtf16(kOrders[size_t(i)].text);
}

QString ArticleListQuery::sql() const
{
    const QString order = orderBy();
    return order.isEmpty() ? select() : select() + QStringLiteral(" ORDER BY ") + order;
}

fb::Params ArticleListQuery::params() const
{
    switch (condition()) {
    case Condition::All:
        return {};
    case Condition::Designation:
    case Condition::CodeStart:
        return {{QStringLiteral("FILTER_UPPER"), EscapeLike(filter_.toUpper()) + u'%'}};
    case Condition::Code:
        return {{QStringLiteral("CODE_B"), filter_}};
    case Condition::Price:
        return {{QStringLiteral("FILTER"), EscapeLike(filter_.trimmed()) + u'%'}};
    }
    return {};
}

std::vector<ListSortKey> ArticleListQuery::sortKeys()
{
    std::vector<ListSortKey> keys;
    for (const Order &o : kOrders) {
        const QString column = QString::fromUtf16(o.column);
        const QString name = column.isEmpty() ? QStringLiteral("first")
                             : o.descending   ? column + QStringLiteral(" desc")
                                              : column;
        keys.push_back({name, QString::fromUtf16(o.text)});
    }
    return keys;
}

#pragma once
// What the article list shows: the rows of FART matching the filter typed on
// the grid in the chosen search field, in the order of the last title click.
// A plain value giving SQL text and bound parameters, so that the list window
// (through the list model) and the article printouts read the same rows.

#include "db/firebird/fb.h"
#include "db/list_query.h"

#include <QString>

#include <vector>

enum class ArticleSearchField { Code, Designation, Price };

// The order a grid title click gives: the column it sorts by now sorts the
// other way, any other column ascending. Lists of the catalogue share it.
struct TitleOrder {
    QString column; // empty: the list's first order
    bool descending = false;
    void click(const QString &clicked)
    {
        descending = clicked == column && !descending;
        column = clicked;
    }
};

class ArticleListQuery {
public:
    // The condition the filter gives: none for an empty filter; a price
    // filter that is not a number searches the designation.
    enum class Condition { All, Designation, Code, CodeStart, Price };
    // How a code filter matches: the article list looks a scanned code up
    // whole; the line chooser of the documents lists the codes beginning with it.
    enum class CodeMatch { Whole, Start };

    ArticleListQuery() = default;
    ArticleListQuery(ArticleSearchField field, QString filter, CodeMatch codeMatch = CodeMatch::Whole);

    ArticleSearchField field() const { return field_; }
    const QString &filter() const { return filter_; }
    Condition condition() const;

    // An exact code has no order; the others start in the order of the first
    // twenty characters of the designation.
    bool isOrdered() const { return condition() != Condition::Code; }
    // A grid title clicked: the column it sorts by now sorts the other way,
    // any other sortable column ascending. Unordered queries and columns that
    // do not sort stay as they are.
    void clickTitle(const QString &column);
    // The column of the last title click (empty in the first order) and its direction.
    const QString &orderColumn() const { return order_.column; }
    bool descending() const { return order_.descending; }

    QString select() const;  // without ORDER BY
    QString orderBy() const; // the text after ORDER BY; empty when unordered
    QString sql() const;     // the whole statement
    fb::Params params() const;

    // For the list model: every order the list can take, and the one in use
    // (unordered queries take none).
    static std::vector<ListSortKey> sortKeys();
    int sortKeyIndex() const;

private:
    ArticleSearchField field_ = ArticleSearchField::Designation;
    QString filter_;
    CodeMatch codeMatch_ = CodeMatch::Whole;
    TitleOrder order_;
};

#pragma once
// The lookups of an article entry: by code, by extra barcode, by id, the
// quantity-band price and the promotion of the day. Statements are prepared
// once per price category and reused at every scan.

#include "global/money.h"

#include <QDate>
#include <QString>

#include <optional>

namespace fb {
class Connection;
}

struct ArticleRow {
    int idArt = 0;
    QString codeB;
    QString desig;
    QString ref;
    QString notFidel; // empty when NULL
    Money pHa;
    Money tva;
    Money price;      // the price column of the till's category, read as P_VENTE
};

class ArticleLookup {
public:
    ArticleLookup(fb::Connection &db, int priceCategory);

    int priceCategory() const { return category_; }
    std::optional<ArticleRow> byCode(const QString &code);
    std::optional<ArticleRow> byId(int idArt);
    // Article of an extra barcode (table CODE_B).
    std::optional<int> extraBarcode(const QString &code);
    // Price of the quantity band holding `quantity`; 0 means there is none.
    Money alternativePrice(int idArt, Money quantity);
    // Promotion price of the day, if any (0 is a valid promotion: a free line).
    std::optional<Money> promotion(int idArt, const QDate &day);
    // VAT rate of an article already on the ticket.
    Money vatRate(int idArt);

    static QString priceColumn(int category);
    static QString articleByCodeSql(int category);
    static QString articleByIdSql(int category);

private:
    fb::Connection &db_;
    int category_;
    QString byCodeSql_, byIdSql_;
};

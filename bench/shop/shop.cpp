/*
 * Builds a synthetic shop database of a given size and caches the file between runs. Every
 * generated value, such as a price, code, designation or date offset, is a pure function of a
 * row's id and a salt, passed through mix. So ShopLayout's static methods recompute what is
 * stored, and benchmarks can know rows without reading them. BuildShopDatabase creates the schema
 * and then fills the tables in a fixed order, tickets last, with their stock trigger turned off.
 * It then restarts the sequences and opens the file once through the data module.
 * EnsureShopDatabase names the file by size, schema hash and generator version, locks it, and
 * builds it under a temporary name before renaming it. Dates are counted from the day of the
 * build.
 */
#include "shop/shop.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/identity.h"
#include "global/text_helpers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <QTime>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace shop {

namespace {

// Bumped whenever the rows the generator writes change: old caches are then ignored.
constexpr int kGeneratorVersion = 4;
// Rows per transaction while filling.
constexpr int kRowsPerCommit = 5000;

// A deterministic 64-bit hash: a weighted sum of a and b followed by three xor-shift and multiply
// rounds, all wrapping modulo 2^64. Callers pass a different b for each purpose (1 for articles, 3
// for customers, 5 for tickets, and so on), so the same id gives unrelated values for each. They
// also take different shifts of the result for separate choices.
std::uint64_t mix(std::uint64_t a, std::uint64_t b = 0)
{
    std::uint64_t x = a * 0x9E3779B97F4A7C15ull + b * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// Indexes by h % N. Callers shift h between picks so that each choice uses other bits.
template <size_t N> const char16_t *pick(const std::array<const char16_t *, N> &list, std::uint64_t h)
{
    return list[h % N];
}

const std::array<const char16_t *, 48> kProducts = {
    u"Café moulu",
    u"Thé vert à la menthe",
    u"Lait demi-écrémé",
    u"Crème fraîche épaisse",
    u"Pâtes torsades",
    u"Œufs frais",
    u"Fromage râpé",
    u"Semoule fine",
    u"Huile d'olive vierge",
    u"Confiture d'abricot",
    u"Chocolat noir",
    u"Biscuits fourrés",
    u"Eau minérale gazeuse",
    u"Jus d'orange pressée",
    u"Pois chiches",
    u"Lentilles vertes",
    u"Riz basmati",
    u"Sucre en morceaux",
    u"Farine de blé",
    u"Levure boulangère",
    u"Yaourt à boire fraise",
    u"Beurre doux",
    u"Savon de Marseille",
    u"Lessive liquide",
    u"Dentifrice blancheur",
    u"Shampooing kératine",
    u"Céréales complètes",
    u"Madeleines pur beurre",
    u"Épices ras el hanout",
    u"Harissa piquante",
    u"Thon à l'huile",
    u"Sardines à la tomate",
    u"Concentré de tomate",
    u"Miel de jujubier",
    u"Dattes Deglet Nour",
    u"Amandes grillées",
    u"Noix de cajou",
    u"Pâte à tartiner",
    u"Café décaféiné",
    u"Crêpes sucrées",
    u"Gâteau marbré",
    u"Bâtonnets glacés",
    u"Fèves séchées",
    u"Vermicelle fin",
    u"Limonade citron",
    u"Gaufrettes à la crème",
    u"Olives dénoyautées",
    u"Pain de mie complet",
};
const std::array<const char16_t *, 16> kBrands = {
    u"Cevital", u"Soummam", u"Ifri",      u"Hamoud",  u"Amor Benamor", u"Bimo",  u"Safina", u"La Belle",
    u"Danone",  u"Nestlé",  u"Président", u"Lesieur", u"Tchin-Lait",   u"Célia", u"Rouiba", u"Mont Blanc",
};
const std::array<const char16_t *, 12> kSizes = {
    u"250 g", u"500 g", u"1 kg", u"1 L", u"1,5 L", u"33 cl", u"x6", u"x12", u"200 ml", u"750 g", u"2 kg", u"400 g",
};
const std::array<const char16_t *, 8> kVariants = {
    u"", u" bio", u" allégé", u" sans sucre ajouté", u" format économique", u" édition été", u"", u" épicé",
};
const std::array<const char16_t *, 16> kSurnames = {
    u"Benali", u"Boudiaf", u"Mérabet", u"Lefèvre", u"Haddad",   u"Zerrouki", u"Belkacem", u"Chérif",
    u"Ouali",  u"Saïdi",   u"Brahimi", u"Kaci",    u"Mansouri", u"Hamidi",   u"Benyahia", u"Aït Ahmed",
};
const std::array<const char16_t *, 16> kFirstNames = {
    u"Karim",   u"Amina", u"Hélène", u"Zoé",     u"Yacine", u"Nadia", u"Rachid", u"Inès",
    u"Sofiane", u"Leïla", u"Mehdi",  u"Djamila", u"Noël",   u"Samia", u"Anis",   u"Chloé",
};
const std::array<const char16_t *, 8> kTowns = {
    u"Alger", u"Béjaïa", u"Tizi Ouzou", u"Sétif", u"Oran", u"Constantine", u"Blida", u"Médéa",
};

// Left-pads the prefix to prefixDigits, then pads the value so the whole string is 12 digits. For
// example, prefix 613 over 3 digits and value 100035 give "613000100035". The value must fit in 12
// − prefixDigits digits, because a longer one is not cut.
QString twelveDigits(std::uint64_t prefix, int prefixDigits, std::uint64_t value)
{
    QString s = QString::number(prefix);
    while (s.size() < prefixDigits)
        s.prepend(u'0');
    QString rest = QString::number(value);
    while (s.size() + rest.size() < 12)
        rest.prepend(u'0');
    return s + rest;
}

// Rounds to whole fifty centimes, as shop prices usually are.
Money toHalfDinar(Money m)
{
    // step is half a unit of Money. Adding step/2 before the integer division rounds to the
    // nearest step, so a value of 1.3 steps becomes 1 step and 1.6 steps becomes 2. Any result
    // below one step, including zero, is raised to one step, so no generated price is zero.
    const std::int64_t step = Money::kScale / 2;
    const std::int64_t raw = (m.raw() + step / 2) / step * step;
    return Money::fromRaw(raw < step ? step : raw);
}

Money percentOf(Money m, int percent)
{
    // Multiplies by percent/100 and truncates to two decimals. For example, percent 115 multiplies
    // by 1.15.
    return Money::mulTruncate(m, Money::fromScaled(percent, 2), 2);
}

// Commits every few thousand rows so that no transaction grows without bound.
class Batch {
public:
    // Counts rows and commits at every kRowsPerCommit-th one. done() commits whatever remains
    // after the last full batch, so it must be called once the filling ends.
    explicit Batch(fb::Connection &c) : c_(c) {}
    void row()
    {
        if (++n_ % kRowsPerCommit == 0)
            c_.commit();
    }
    void done() { c_.commit(); }

private:
    fb::Connection &c_;
    int n_ = 0;
};

// A Progress that is left empty is allowed: nothing is reported.
void report(const Progress &progress, const QString &text)
{
    if (progress)
        progress(text);
}

// Article ids run from 1 to the layout's count. The family (1 to 40), the creation date (400 to
// 1899 days before today) and the loyalty exclusion (about one article in ten) all come from h =
// mix(id, 1).
void fillArticles(fb::Connection &c, const ShopLayout &lay, const QDate &today)
{
    auto ins = c.cached(QStringLiteral(
        "INSERT INTO FART (ID_ART, CODE_B, REF, ID_FAM, DESIG, UM, QT_ST, P_HA, P_VENTE, TVA, PV1, PV2, PV3, PV4, "
        "VISIBLE, DATEC, NOT_FIDEL, FAVORIS) VALUES (:ID_ART, :CODE_B, :REF, :ID_FAM, :DESIG, :UM, :QT_ST, :P_HA, "
        ":P_VENTE, :TVA, :PV1, :PV2, :PV3, :PV4, 1, :DATEC, :NOT_FIDEL, 0)"));
    Batch batch(c);
    for (int id = 1; id <= lay.size().articles; ++id) {
        const std::uint64_t h = mix(id, 1);
        ins.setInt(QStringLiteral("ID_ART"), id);
        ins.setString(QStringLiteral("CODE_B"), ShopLayout::mainCode(id));
        ins.setString(QStringLiteral("REF"), QStringLiteral("REF-%1").arg(id, 5, 10, QLatin1Char('0')));
        ins.setInt(QStringLiteral("ID_FAM"), int(h % 40) + 1);
        ins.setString(QStringLiteral("DESIG"), ShopLayout::designation(id));
        ins.setString(QStringLiteral("UM"), ShopLayout::isWeighed(id) ? QStringLiteral("KG") : QStringLiteral("U"));
        ins.setMoney(QStringLiteral("QT_ST"), Money()); // the opening lots' trigger sets it
        ins.setMoney(QStringLiteral("P_HA"), ShopLayout::purchasePrice(id));
        ins.setMoney(QStringLiteral("P_VENTE"), ShopLayout::salePrice(id));
        ins.setMoney(QStringLiteral("TVA"), ShopLayout::vatRate(id));
        for (int cat = 1; cat <= 4; ++cat) {
            const QString col = QStringLiteral("PV%1").arg(cat);
            const Money p = ShopLayout::categoryPrice(id, cat);
            // Only category 4 can be zero, for about a quarter of the articles, because
            // toHalfDinar never returns zero. Such a zero is stored as NULL.
            if (p.isZero())
                ins.setNull(col);
            else
                ins.setMoney(col, p);
        }
        ins.setDate(QStringLiteral("DATEC"), today.addDays(-int(h % 1500) - 400));
        ins.setInt(QStringLiteral("NOT_FIDEL"), (h >> 20) % 10 == 0 ? 1 : 0);
        ins.execute();
        batch.row();
    }
    batch.done();
}

void fillExtraBarcodes(fb::Connection &c, const ShopLayout &lay)
{
    auto ins = c.cached(
        QStringLiteral("INSERT INTO CODE_B (ID_CODE_B, ID_ART, CODE_B) VALUES (:ID_CODE_B, :ID_ART, :CODE_B)"));
    Batch batch(c);
    // Code ids start at 1. An article is chosen by stride from the code's index, so several codes
    // can go to the same article.
    for (int n = 0; n < lay.size().extraBarcodes; ++n) {
        ins.setInt(QStringLiteral("ID_CODE_B"), n + 1);
        ins.setInt(QStringLiteral("ID_ART"), lay.extraCodeArticle(n));
        ins.setString(QStringLiteral("CODE_B"), ShopLayout::extraCode(n));
        ins.execute();
        batch.row();
    }
    batch.done();
}

void fillBands(fb::Connection &c, const ShopLayout &lay)
{
    auto ins = c.cached(QStringLiteral("INSERT INTO T_OTHER_PRICE (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) "
                                       "VALUES (:ID_PRICE, :ID_ART, :QTE_MIN, :QTE_MAX, :PRIX)"));
    Batch batch(c);
    int idPrice = 0;
    // Articles 1, 4, 7, and so on, of the form 3k+1, each get two bands: 6 to 11.9999 and 12 to
    // 99999. The first ends below the second's start, so the two never overlap. Band ids are
    // numbered consecutively from 1, and BuildShopDatabase restarts GEN_ID_PRICE at their count.
    for (int k = 0; k < lay.bandArticles(); ++k) {
        const int id = 3 * k + 1;
        const Money mins[2] = {Money::fromUnits(6), Money::fromUnits(12)};
        const Money maxs[2] = {Money::fromScaled(119999, 4), Money::fromUnits(99999)};
        for (int b = 0; b < 2; ++b) {
            ins.setInt(QStringLiteral("ID_PRICE"), ++idPrice);
            ins.setInt(QStringLiteral("ID_ART"), id);
            ins.setMoney(QStringLiteral("QTE_MIN"), mins[b]);
            ins.setMoney(QStringLiteral("QTE_MAX"), maxs[b]);
            ins.setMoney(QStringLiteral("PRIX"), ShopLayout::bandPrice(id, b));
            ins.execute();
            batch.row();
        }
    }
    batch.done();
}

void fillPromotions(fb::Connection &c, const ShopLayout &lay, const QDate &today)
{
    auto ins = c.cached(QStringLiteral("INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) "
                                       "VALUES (:ID_PROMO, :ID_ART, :DATE_D, :DATE_F, 1, :PRIX)"));
    Batch batch(c);
    int idPromo = 0;
    // Articles of the form 3k+2 each get two promotions, and shift (0 to 59) moves both of them
    // per article. With shift 10, the first runs from 410 to 210 days ago at 80 percent, and the
    // second from 40 days ago to 310 days ahead at 85 percent.
    for (int k = 0; k < lay.promoArticles(); ++k) {
        const int id = 3 * k + 2;
        const int shift = int(mix(id, 7) % 60);
        // one long over, one running for most of a year from the build
        ins.setInt(QStringLiteral("ID_PROMO"), ++idPromo);
        ins.setInt(QStringLiteral("ID_ART"), id);
        ins.setDate(QStringLiteral("DATE_D"), today.addDays(-400 - shift));
        ins.setDate(QStringLiteral("DATE_F"), today.addDays(-200 - shift));
        ins.setMoney(QStringLiteral("PRIX"), ShopLayout::promotionPrice(id, false));
        ins.execute();
        batch.row();
        ins.setInt(QStringLiteral("ID_PROMO"), ++idPromo);
        ins.setDate(QStringLiteral("DATE_D"), today.addDays(-30 - shift));
        ins.setDate(QStringLiteral("DATE_F"), today.addDays(300 + shift));
        ins.setMoney(QStringLiteral("PRIX"), ShopLayout::promotionPrice(id, true));
        ins.execute();
        batch.row();
    }
    batch.done();
}

void fillCustomers(fb::Connection &c, const ShopLayout &lay, const QDate &today)
{
    auto ins = c.cached(
        QStringLiteral("INSERT INTO FCL (ID_CLIENT, NOM, ID_CAT, VILLE, TEL, CODE_B, NB_POINT, DATEC, BLACKLIST) "
                       "VALUES (:ID_CLIENT, :NOM, :ID_CAT, :VILLE, :TEL, :CODE_B, :NB_POINT, :DATEC, '0')"));
    Batch batch(c);
    // About seven customers in ten are in category 0 and the others in 1 to 4. Points run from 0
    // to 499.99, and the creation date falls within the last 700 days.
    for (int id = 1; id <= lay.size().customers; ++id) {
        const std::uint64_t h = mix(id, 3);
        ins.setInt(QStringLiteral("ID_CLIENT"), id);
        ins.setString(QStringLiteral("NOM"),
                      QString::fromUtf16(pick(kSurnames, h)) + u' ' + QString::fromUtf16(pick(kFirstNames, h >> 8)));
        ins.setInt(QStringLiteral("ID_CAT"), int((h >> 16) % 10 < 7 ? 0 : (h >> 20) % 4 + 1));
        ins.setString(QStringLiteral("VILLE"), QString::fromUtf16(pick(kTowns, h >> 24)));
        ins.setString(QStringLiteral("TEL"), QStringLiteral("0550 %1").arg(int(h % 1000000), 6, 10, QLatin1Char('0')));
        ins.setString(QStringLiteral("CODE_B"), ShopLayout::customerCard(id));
        ins.setMoney(QStringLiteral("NB_POINT"), Money::fromScaled(qint64((h >> 32) % 50000), 2));
        ins.setDate(QStringLiteral("DATEC"), today.addDays(-int(h % 700)));
        ins.execute();
        batch.row();
    }
    batch.done();
}

// The manager row comes first, with an empty password and id kVendors + 1. Cashiers 1 to kVendors
// follow, with till codes such as C01. The one cached statement is reused, and every parameter is
// set again for each row. There is a single commit at the end, after the one T_PARAMS row.
void fillVendorsAndParams(fb::Connection &c)
{
    auto v = c.cached(
        QStringLiteral("INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, PW, NOM, PRENOM, LOGGED_ON, IS_BLOQUED, ID_CAISSE) "
                       "VALUES (:ID_VENDOR, :USER_ID, :PW, :NOM, :PRENOM, 0, 0, :ID_CAISSE)"));
    // The manager's row is the one a new database gets at the first login.
    v.setInt(QStringLiteral("ID_VENDOR"), kVendors + 1)
        .setString(QStringLiteral("USER_ID"), QStringLiteral("MANAGER"))
        .setString(QStringLiteral("PW"), QString())
        .setString(QStringLiteral("NOM"), QStringLiteral("VENDEUR 1"))
        .setString(QStringLiteral("PRENOM"), QStringLiteral("ADMIN"))
        .setString(QStringLiteral("ID_CAISSE"), QStringLiteral("C01"));
    v.execute();
    for (int id = 1; id <= kVendors; ++id) {
        v.setInt(QStringLiteral("ID_VENDOR"), id)
            .setString(QStringLiteral("USER_ID"), QStringLiteral("CAISSE%1").arg(id))
            .setString(QStringLiteral("PW"), kVendorPassword)
            .setString(QStringLiteral("NOM"), QString::fromUtf16(pick(kSurnames, mix(id, 11))))
            .setString(QStringLiteral("PRENOM"), QString::fromUtf16(pick(kFirstNames, mix(id, 12))))
            .setString(QStringLiteral("ID_CAISSE"), QStringLiteral("C%1").arg(id, 2, 10, QLatin1Char('0')));
        v.execute();
    }
    c.execute(QStringLiteral(
        "INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, DEF_TVA, TMB_NB_DEC, NB_DECIMALS, ENTETE, NO_BON, NORD_BON, "
        "USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, PRINT_OLD_SOLDE, DISPLAY_QT_ST, "
        "MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, DEC_STK, DEC_CRD_MAX, SAISIE_RAPIDE, CA_POINT, VAL_POINT, MIN_BONUS, "
        "APPLY_REM_AUTO, REM_TILO, MODIFY_PX_IN_TILO, ENABLE_REM_TILO, TILO_PRIX) VALUES (0, 0, 19, 2, 2, 0, 0, 0, "
        "0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 2, 2, 0, 100, 1, 20, 0, 0, 0, 0, 0)"));
    c.commit();
}

// A year of tickets up to the day before `today`, about seven lines each.
void fillTickets(fb::Connection &c, const ShopLayout &lay, const QDate &today, const Progress &progress)
{
    auto head = c.cached(QStringLiteral(
        "INSERT INTO FENT_CS (ID_FACT, ID_CAISSE, ID_VENDOR, DFACT, ID_CLIENT, HFACT, NO_CHQ, MT_REM, MT_CHQ, MT_ESP, "
        "ORIGINE) VALUES (:ID_FACT, :ID_CAISSE, :ID_VENDOR, :DFACT, :ID_CLIENT, :HFACT, '', 0, 0, :MT_ESP, '0')"));
    auto line = c.cached(QStringLiteral("INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT, P_HA, PROMO) "
                                        "VALUES (:ID_FACT, :NUM, :ID_ART, :QTE, :P_UNIT, :P_HA, 0)"));
    const int total = lay.size().ticketLines;
    const int articles = lay.size().articles;
    int written = 0;
    int ticket = 0;
    int sinceCommit = 0;
    // Each ticket has 1 to 13 lines, cut to what remains, so the total comes to exactly
    // ticketLines. The day follows the share already written: with 365 000 lines, after 182 500 of
    // them the ticket falls 183 days ago. Because written stays under total, the latest day is
    // yesterday.
    while (written < total) {
        ++ticket;
        const std::uint64_t h = mix(ticket, 5);
        const int count = qMin(int(h % 13) + 1, total - written);
        // spread by the lines already written: the last ticket falls yesterday
        const QDate day = today.addDays(-365 + int(qint64(written) * 365 / total));
        const QTime time = QTime(8, 0).addSecs(int((h >> 8) % (12 * 3600)));
        Money sum;
        for (int i = 1; i <= count; ++i) {
            // The line's article starts at a per-ticket offset and steps by 7919 for each line,
            // modulo the article count, then adds 1 to keep ids in the range from 1 to articles.
            const int id = 1 + int((h % std::uint64_t(articles) + std::uint64_t(i) * 7919u) % std::uint64_t(articles));
            const std::uint64_t lh = mix(ticket, i);
            // A weighed article sells 0.250 to 1.999, with three decimals. Any other article sells
            // 1 to 3 units, at its price with VAT included.
            const Money qty = ShopLayout::isWeighed(id) ? Money::fromScaled(qint64(250 + lh % 1750), 3)
                                                        : Money::fromUnits(qint64(1 + lh % 3));
            const Money unit = PriceWithVat(ShopLayout::salePrice(id), ShopLayout::vatRate(id));
            sum += Money::mulTruncate(qty, unit, 2);
            line.setInt(QStringLiteral("ID_FACT"), ticket);
            line.setInt(QStringLiteral("NUM"), i);
            line.setInt(QStringLiteral("ID_ART"), id);
            line.setMoney(QStringLiteral("QTE"), qty);
            line.setMoney(QStringLiteral("P_UNIT"), unit);
            line.setMoney(QStringLiteral("P_HA"), ShopLayout::purchasePrice(id));
            line.execute();
        }
        head.setInt(QStringLiteral("ID_FACT"), ticket);
        head.setString(QStringLiteral("ID_CAISSE"),
                       QStringLiteral("C%1").arg(int((h >> 40) % kVendors) + 1, 2, 10, QLatin1Char('0')));
        head.setInt(QStringLiteral("ID_VENDOR"), int((h >> 40) % kVendors) + 1);
        head.setDate(QStringLiteral("DFACT"), day);
        // One ticket in five goes to a customer, and only when there are customers, so the modulo
        // never divides by zero. The others carry -1.
        const bool loyal = lay.size().customers > 0 && (h >> 48) % 5 == 0;
        head.setString(QStringLiteral("ID_CLIENT"),
                       loyal ? QString::number(1 + (h >> 52) % std::uint64_t(lay.size().customers))
                             : QStringLiteral("-1"));
        head.setTime(QStringLiteral("HFACT"), time);
        head.setMoney(QStringLiteral("MT_ESP"), sum);
        head.execute();
        written += count;
        // The head row counts toward the commit threshold together with its lines. The threshold
        // is checked only between tickets, so a ticket is never split across two transactions.
        sinceCommit += count + 1;
        if (sinceCommit >= kRowsPerCommit) {
            c.commit();
            sinceCommit = 0;
        }
        if (ticket % 20000 == 0)
            report(progress, QStringLiteral("  %1 ticket lines").arg(written));
    }
    c.commit();
    // Restarts the ticket sequence at the last ticket id that was written.
    c.execute(QStringLiteral("ALTER SEQUENCE GEN_ID_FENT_CS RESTART WITH %1").arg(ticket));
}

// The day of the n-th of `total` rows spread over the year that ends yesterday.
QDate dayOfYear(const QDate &today, qint64 n, qint64 total)
{
    // qMax keeps a total of zero from dividing by zero. n runs from 0 to total − 1, so the days
    // run from 365 days ago to yesterday.
    return today.addDays(-365 + int(n * 365 / qMax<qint64>(total, 1)));
}

void fillOpeningStock(fb::Connection &c, const ShopLayout &lay, const QDate &today)
{
    auto ins = c.cached(QStringLiteral("INSERT INTO T_STK_INIT (ID_ART, DATE_SLD, QTE, P_UNIT) VALUES (:ID_ART, "
                                       ":DATE_SLD, :QTE, :P_UNIT)"));
    Batch batch(c);
    // The opening date is 366 days back, one day before the earliest generated ticket.
    const QDate opening = today.addDays(-366);
    for (int id = 1; id <= lay.size().articles; ++id) {
        // An article with two lots gets 3/5 of kInitialStock, rounded down, in its first lot and
        // the rest in its second, so the two lots always add up to kInitialStock. A zero lot is
        // not inserted.
        const int first = ShopLayout::hasTwoLots(id) ? ShopLayout::kInitialStock * 3 / 5 : ShopLayout::kInitialStock;
        for (const int lot : {first, ShopLayout::kInitialStock - first}) {
            if (lot == 0)
                continue;
            ins.setInt(QStringLiteral("ID_ART"), id);
            ins.setDate(QStringLiteral("DATE_SLD"), opening);
            ins.setMoney(QStringLiteral("QTE"), Money::fromUnits(lot));
            ins.setMoney(QStringLiteral("P_UNIT"), ShopLayout::purchasePrice(id));
            ins.execute();
            batch.row();
        }
    }
    batch.done();
}

constexpr int kSuppliers = 60;
constexpr int kLinesPerDocument = 10;

void fillSuppliers(fb::Connection &c)
{
    auto ins = c.cached(QStringLiteral("INSERT INTO FFR (ID_FOUR, NOM, VILLE) VALUES (:ID_FOUR, :NOM, :VILLE)"));
    // Suppliers 1 to 60 are named from a brand and a surname. fillDocuments picks its purchase
    // parties in this same range.
    for (int id = 1; id <= kSuppliers; ++id) {
        const std::uint64_t h = mix(id, 11);
        ins.setInt(QStringLiteral("ID_FOUR"), id);
        ins.setString(QStringLiteral("NOM"),
                      QStringLiteral("Sarl %1 %2")
                          .arg(QString::fromUtf16(pick(kBrands, h)), QString::fromUtf16(pick(kSurnames, h >> 8))));
        ins.setString(QStringLiteral("VILLE"), QString::fromUtf16(pick(kTowns, h >> 16)));
        ins.execute();
    }
    c.commit();
    c.execute(QStringLiteral("ALTER SEQUENCE GEN_ID_FOUR RESTART WITH %1").arg(kSuppliers));
}

// Documents of ten lines spread over the year; every `returnEvery`-th one is a
// return (its lines' AVOIR -1). Purchases (FENT_H/FDET_H) or invoices (FENT/FDET).
void fillDocuments(fb::Connection &c, const ShopLayout &lay, const QDate &today, bool purchases, int lines,
                   int returnEvery)
{
    const QString head = purchases ? QStringLiteral("FENT_H") : QStringLiteral("FENT");
    const QString party = purchases ? QStringLiteral("ID_FOUR") : QStringLiteral("ID_CLIENT");
    auto h = c.cached(QStringLiteral("INSERT INTO %1 (ID_FACT, NOFACT, DFACT, HFACT, %2, MP, AVOIR, MTHT) VALUES "
                                     "(:ID_FACT, :NOFACT, :DFACT, :HFACT, :PARTY, 0, :AVOIR, :MTHT)")
                          .arg(head, party));
    auto l = c.cached(QStringLiteral("INSERT INTO %1 (ID_FACT, NUM, ID_ART, QTE, P_HA, P_UNIT, AVOIR) VALUES "
                                     "(:ID_FACT, :NUM, :ID_ART, :QTE, :P_HA, :P_UNIT, :AVOIR)")
                          .arg(purchases ? QStringLiteral("FDET_H") : QStringLiteral("FDET")));
    // The number of documents is the line count divided by ten, rounded up, so 25 lines make 3
    // documents and the last one has 5 lines.
    const int documents = (lines + kLinesPerDocument - 1) / kLinesPerDocument;
    const int articles = lay.size().articles;
    // For invoices, qMax(1, …) keeps the party modulo from dividing by zero when there are no
    // customers.
    const int parties = purchases ? kSuppliers : qMax(1, lay.size().customers);
    int written = 0;
    for (int doc = 1; doc <= documents; ++doc) {
        const std::uint64_t dh = mix(doc, purchases ? 12 : 13);
        // With returnEvery 40 the returns are documents 3, 43, 83, and so on. Their lines carry
        // AVOIR -1 and their head carries AVOIR 1.
        const bool isReturn = doc % returnEvery == 3; // the third document already: small shops have some
        Money total;
        const int count = qMin(kLinesPerDocument, lines - written);
        for (int i = 1; i <= count; ++i) {
            const int id =
                1 + int((dh % std::uint64_t(articles) + std::uint64_t(i) * 104729u) % std::uint64_t(articles));
            // Purchases take 1 to 48 units per line and invoices 1 to 6. The article steps by
            // 104729 for each line from a per-document offset.
            const Money qty = Money::fromUnits(qint64(1 + mix(doc, i) % (purchases ? 48 : 6)));
            const Money unit = purchases ? ShopLayout::purchasePrice(id) : ShopLayout::salePrice(id);
            total += Money::mulTruncate(qty, unit, 2);
            l.setInt(QStringLiteral("ID_FACT"), doc);
            l.setInt(QStringLiteral("NUM"), i);
            l.setInt(QStringLiteral("ID_ART"), id);
            l.setMoney(QStringLiteral("QTE"), qty);
            l.setMoney(QStringLiteral("P_HA"), ShopLayout::purchasePrice(id));
            l.setMoney(QStringLiteral("P_UNIT"), unit);
            l.setInt(QStringLiteral("AVOIR"), isReturn ? -1 : 1);
            l.execute();
        }
        h.setInt(QStringLiteral("ID_FACT"), doc);
        h.setString(QStringLiteral("NOFACT"), QStringLiteral("%1").arg(doc, 6, 10, QLatin1Char('0')));
        // The date follows the lines written before this document, so the documents spread over
        // the year in order.
        h.setDate(QStringLiteral("DFACT"), dayOfYear(today, written, lines));
        h.setTime(QStringLiteral("HFACT"), QTime(8, 30).addSecs(int((dh >> 8) % (10 * 3600))));
        h.setInt(QStringLiteral("PARTY"), 1 + int((dh >> 20) % std::uint64_t(parties)));
        h.setInt(QStringLiteral("AVOIR"), isReturn ? 1 : 0);
        h.setMoney(QStringLiteral("MTHT"), total);
        h.execute();
        written += count;
        // A commit every 200 documents, which is about 2200 rows, plus a final commit after the
        // loop.
        if (doc % 200 == 0)
            c.commit();
    }
    c.commit();
    c.execute(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2")
                  .arg(purchases ? QStringLiteral("GEN_ID_FENT_H") : QStringLiteral("GEN_ID_FENT"))
                  .arg(documents));
}

// Stock movements over the year; every 500th is negative, as the back office may write them.
void fillMovements(fb::Connection &c, const ShopLayout &lay, const QDate &today)
{
    auto ins = c.cached(QStringLiteral("INSERT INTO MVT_STK (ID_MVT, DATE_MVT, ID_ART, SENS, QTE, LIBELLE, USERID, "
                                       "DATEM) VALUES (:ID_MVT, :DATE_MVT, :ID_ART, 1, :QTE, :LIBELLE, 'SYSDBA', "
                                       ":DATE_MVT)"));
    static const std::array<const char16_t *, 4> kReasons = {u"Inventaire tournant", u"Régularisation après comptage",
                                                             u"Retour client en rayon", u"Colis retrouvé en réserve"};
    Batch batch(c);
    // SENS is always 1, so the sign of QTE carries the direction. Every 500th movement removes 1
    // to 3 units, and the others add 1 to 10.
    const int n = lay.size().movements;
    for (int id = 1; id <= n; ++id) {
        const std::uint64_t h = mix(id, 14);
        const bool negative = id % 500 == 0;
        ins.setInt(QStringLiteral("ID_MVT"), id);
        ins.setDate(QStringLiteral("DATE_MVT"), dayOfYear(today, id - 1, n));
        ins.setInt(QStringLiteral("ID_ART"), 1 + int(h % std::uint64_t(lay.size().articles)));
        ins.setMoney(QStringLiteral("QTE"),
                     Money::fromUnits(negative ? -qint64(1 + (h >> 16) % 3) : qint64(1 + (h >> 16) % 10)));
        ins.setString(QStringLiteral("LIBELLE"), negative ? QStringLiteral("Casse (saisie back-office)")
                                                          : QString::fromUtf16(pick(kReasons, h >> 24)));
        ins.execute();
        batch.row();
    }
    batch.done();
    // Restarts the movement sequence at n, the last id that was written.
    c.execute(QStringLiteral("ALTER SEQUENCE GEN_ID_MVT_STK RESTART WITH %1").arg(n));
}

// What the program itself adds on its first start (shop identity row,
// upgrade steps): done once here so that every measured start is a usual one.
void settleLikeTheProgram(const QString &path)
{
    // Connects through the program's data module with a vendor-less identity and the file's own
    // folder as its working directory, then closes. Whatever the module writes on that first open
    // is then already in the cached file.
    Identity nobody;
    DbConnectionValues v;
    v.path = path;
    v.workDir = QFileInfo(path).absolutePath() + u'/';
    TDM dm(v, nobody);
    if (!dm.ConnectDatabase())
        throw std::runtime_error("the data module could not open the generated shop");
    dm.CloseDatabase();
}

} // namespace

// ---- size ------------------------------------------------------------------

ShopSize ShopSize::scaled(int articles, int ticketLines)
{
    // full is the default size, and every count is scaled by the share of articles or of ticket
    // lines. The product is taken in 64 bits before dividing, and the result is truncated. If full
    // had 30 000 articles and 20 000 promotions, scaled(3000, …) would give 2000 promotions.
    ShopSize full;
    ShopSize s;
    s.articles = articles;
    const auto share = [&](int n) { return int(qint64(n) * articles / full.articles); };
    s.extraBarcodes = share(full.extraBarcodes);
    s.promotions = share(full.promotions);
    s.bands = share(full.bands);
    s.customers = share(full.customers);
    s.ticketLines = ticketLines;
    const auto byLines = [&](int n) { return int(qint64(n) * ticketLines / full.ticketLines); };
    s.purchaseLines = byLines(full.purchaseLines);
    s.invoiceLines = byLines(full.invoiceLines);
    s.movements = byLines(full.movements);
    return s;
}

QString ShopSize::key() const
{
    // Every count goes into the key, so any two sizes that differ give different cache file names.
    return QStringLiteral("a%1-x%2-p%3-b%4-c%5-l%6-h%7-v%8-m%9")
        .arg(articles)
        .arg(extraBarcodes)
        .arg(promotions)
        .arg(bands)
        .arg(customers)
        .arg(ticketLines)
        .arg(purchaseLines)
        .arg(invoiceLines)
        .arg(movements);
}

// ---- layout ----------------------------------------------------------------

QString WithEanCheckDigit(const QString &first12)
{
    // Appends the EAN-13 check digit of the twelve digits given.
    return first12 + QString::number(Ean13CheckDigit(first12));
}

ShopLayout::ShopLayout(const ShopSize &size) : size_(size)
{
    // The upper bound is the largest 16-bit signed integer.
    if (size.articles < 3 || size.articles > 32767)
        throw std::invalid_argument("a shop holds 3 to 32 767 articles");
    // Bands and promotions go two rows per article, and each kind has its own id residue modulo 3,
    // so both are capped by a third of the articles. With 30 000 articles and 20 000 bands, there
    // are min(10 000, 10 000) band articles.
    const int kindCount = size.articles / 3; // articles of each of the three kinds, at least
    bandArticles_ = qMin(size.bands / 2, kindCount);
    promoArticles_ = qMin(size.promotions / 2, kindCount);
}

QString ShopLayout::mainCode(int idArt)
{
    // Weighed articles get a four-digit code, 1000 + idArt / 100, which stays at four digits up to
    // id 32 767. Other articles get an EAN-13 code starting with 613. For example, id 5 gives
    // "613000100035" plus its check digit.
    if (isWeighed(idArt))
        return QStringLiteral("%1").arg(1000 + idArt / 100, 4, 10, QLatin1Char('0'));
    return WithEanCheckDigit(twelveDigits(613, 3, std::uint64_t(idArt) * 7 + 100000));
}

QString ShopLayout::extraCode(int n)
{
    // a bijection of 0..10^11-1: distinct codes that do not look sequential
    const std::uint64_t scrambled = (std::uint64_t(n) * 48271u + 1234567u) % 100000000000ull;
    // The one-digit prefix 3 keeps every extra code apart from the main codes, which begin with
    // 613 or are four digits long.
    return WithEanCheckDigit(twelveDigits(3, 1, scrambled));
}

int ShopLayout::extraCodeArticle(int n) const
{
    // Steps by 7919 modulo the article count, offset by 1 so the id lands between 1 and articles.
    return 1 + int((std::uint64_t(n) * 7919u) % std::uint64_t(size_.articles));
}

QString ShopLayout::quantityBarcode(int idArt, Money quantity)
{
    // The quantity is multiplied by 1000 and truncated to whole units, and the raw value divided
    // by kScale is a count of thousandths. For example, 1.25 becomes 1250, written as "01250"
    // after the prefix and the main code.
    const qint64 thousandths = Money::mulTruncate(quantity, Money::fromUnits(1000), 0).raw() / Money::kScale;
    return WithEanCheckDigit(kQuantityPrefix + mainCode(idArt) +
                             QStringLiteral("%1").arg(thousandths, 5, 10, QLatin1Char('0')));
}

QString ShopLayout::customerCard(int idClient)
{
    // The prefix 29 over two digits, with the customer id padded to the remaining ten.
    return WithEanCheckDigit(twelveDigits(29, 2, std::uint64_t(idClient)));
}

Money ShopLayout::purchasePrice(int idArt)
{
    // 20 to 4 000 dinars, most of them cheap
    const std::uint64_t h = mix(idArt, 2);
    // x = h % 1000 is squared, which crowds most prices toward the low end. x = 500 gives 2000 +
    // 250 000 × 398 / 1000 = 101 500 centimes, and x = 999 gives 399 204.
    const qint64 centimes = 2000 + qint64(h % 1000) * qint64(h % 1000) * 398 / 1000;
    return Money::fromScaled(centimes, 2);
}

Money ShopLayout::salePrice(int idArt)
{
    // A margin of 115 to 144 percent of the purchase price, rounded to half a dinar.
    const int margin = 115 + int(mix(idArt, 4) % 30);
    return toHalfDinar(percentOf(purchasePrice(idArt), margin));
}

Money ShopLayout::categoryPrice(int idArt, int category)
{
    // Indexed by category, with qBound keeping any category out of range within the table.
    // Category 0 keeps the full sale price.
    static const int cut[5] = {100, 98, 95, 92, 90};
    if (category == 4 && mix(idArt, 6) % 4 == 0)
        return Money();
    return toHalfDinar(percentOf(salePrice(idArt), cut[qBound(0, category, 4)]));
}

Money ShopLayout::vatRate(int idArt)
{
    // r runs from 0 to 9: two values give a rate of 0, three give 9 and five give 19.
    const int r = int(mix(idArt, 8) % 10);
    return Money::fromUnits(r < 2 ? 0 : r < 5 ? 9 : 19);
}

QString ShopLayout::designation(int idArt)
{
    const std::uint64_t h = mix(idArt, 9);
    // Product, variant, brand and size are each picked from different bits of one hash. Two of the
    // variants are empty, so some designations have no variant.
    return QString::fromUtf16(pick(kProducts, h)) + QString::fromUtf16(pick(kVariants, h >> 12)) + u' ' +
           QString::fromUtf16(pick(kBrands, h >> 24)) + u' ' + QString::fromUtf16(pick(kSizes, h >> 36));
}

Money ShopLayout::bandPrice(int idArt, int band)
{
    // Band 0 is at 95 percent of the sale price and any other band at 90.
    return toHalfDinar(percentOf(salePrice(idArt), band == 0 ? 95 : 90));
}

Money ShopLayout::promotionPrice(int idArt, bool running)
{
    // The running promotion is at 85 percent of the sale price and the one that has ended at 80.
    return toHalfDinar(percentOf(salePrice(idArt), running ? 85 : 80));
}

// ---- building and caching --------------------------------------------------

QString CacheFolder()
{
    const QString dir = qEnvironmentVariable("TILO_BENCH_CACHE");
    // The TILO_BENCH_CACHE environment variable chooses the folder. When it is empty, a fixed
    // folder under /tmp is used.
    return dir.isEmpty() ? QStringLiteral("/tmp/tilo-bench-cache") : dir;
}

QString CachedShopPath(const ShopSize &size)
{
    // The first 12 hex digits of the SHA-1 of the creation script, together with the generator
    // version, go into the name. A change to the schema therefore leads to a new file instead of
    // reusing an old one.
    const QByteArray hash = QCryptographicHash::hash(CreationScript().toUtf8(), QCryptographicHash::Sha1).toHex();
    return CacheFolder() + QStringLiteral("/shop-%1-s%2-g%3.fdb")
                               .arg(size.key(), QString::fromLatin1(hash.left(12)))
                               .arg(kGeneratorVersion);
}

// The filling order matters. Articles come before everything that refers to them, and the opening
// stock comes before the tickets, whose stock is subtracted at the end. The sequences are
// restarted only after all the rows exist.
void BuildShopDatabase(const QString &path, const ShopSize &size, const QDate &today, const Progress &progress)
{
    const ShopLayout lay(size);
    QElapsedTimer t;
    t.start();
    auto step = [&](const QString &what) {
        report(progress, QStringLiteral("%1 (%2 s)").arg(what).arg(t.elapsed() / 1000.0, 0, 'f', 1));
    };
    fb::ConnectParams params;
    params.database = path;
    CreateDatabaseFile(params);
    {
        fb::Connection c;
        c.attach(params);
        c.executeScript(CreationScript());
        c.commit();
        step(QStringLiteral("schema"));
        fillArticles(c, lay, today);
        step(QStringLiteral("%1 articles").arg(size.articles));
        fillExtraBarcodes(c, lay);
        step(QStringLiteral("%1 extra barcodes").arg(size.extraBarcodes));
        fillBands(c, lay);
        fillPromotions(c, lay, today);
        step(QStringLiteral("%1 quantity bands, %2 promotions")
                 .arg(2 * lay.bandArticles())
                 .arg(2 * lay.promoArticles()));
        fillCustomers(c, lay, today);
        fillVendorsAndParams(c);
        step(QStringLiteral("%1 customers").arg(size.customers));
        fillOpeningStock(c, lay, today);
        fillSuppliers(c);
        fillDocuments(c, lay, today, true, size.purchaseLines, 40);
        fillDocuments(c, lay, today, false, size.invoiceLines, 20);
        fillMovements(c, lay, today);
        step(QStringLiteral("opening stock, %1 purchase lines, %2 invoice lines, %3 movements")
                 .arg(size.purchaseLines)
                 .arg(size.invoiceLines)
                 .arg(size.movements));
        // The stock trigger of FDET_CS would cost nine tenths of the build:
        // the lines go in without it, and the stock falls by their sum after,
        // exactly as the trigger would have moved it.
        c.execute(QStringLiteral("ALTER TRIGGER FDET_CS_AI0 INACTIVE"));
        fillTickets(c, lay, today, progress);
        c.execute(QStringLiteral("ALTER TRIGGER FDET_CS_AI0 ACTIVE"));
        // Subtracts each article's total ticket quantity from its stock and adds the same total to
        // QTE_OUT, in one statement over every article. Articles without ticket lines get 0
        // through COALESCE.
        c.execute(QStringLiteral(
            "UPDATE FART A SET QT_ST = QT_ST - COALESCE((SELECT SUM(D.QTE) FROM FDET_CS D WHERE D.ID_ART = A.ID_ART), "
            "0), "
            "QTE_OUT = QTE_OUT + COALESCE((SELECT SUM(D.QTE) FROM FDET_CS D WHERE D.ID_ART = A.ID_ART), 0)"));
        c.commit();
        step(QStringLiteral("%1 ticket lines").arg(size.ticketLines));
        for (const auto &[gen, value] : {std::pair{QStringLiteral("GEN_ID_ART"), size.articles},
                                         {QStringLiteral("GEN_ID_CLIENT"), size.customers},
                                         {QStringLiteral("GEN_ID_PROMO"), 2 * lay.promoArticles()},
                                         {QStringLiteral("GEN_ID_PRICE"), 2 * lay.bandArticles()},
                                         {QStringLiteral("GEN_ID_VENDORS"), kVendors + 1}})
            c.execute(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(gen).arg(value));
        c.commit();
        // The connection is detached before the data module opens the same file in
        // settleLikeTheProgram.
        c.detach();
    }
    settleLikeTheProgram(path);
    step(QStringLiteral("done"));
}

ShopBuild EnsureShopDatabase(const ShopSize &size, bool rebuild, const Progress &progress)
{
    ShopBuild out;
    out.path = CachedShopPath(size);
    if (!QDir().mkpath(CacheFolder()))
        throw std::runtime_error("cannot create the bench cache folder " + CacheFolder().toStdString());
    // The lock is held until the function returns, so a concurrent caller waits and then finds the
    // finished file.
    QLockFile lock(out.path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a build can take minutes: only a dead owner frees the lock
    if (!lock.lock())
        throw std::runtime_error("cannot lock " + out.path.toStdString());
    // An existing file is used as it is unless a rebuild was asked for. In that case built stays
    // false and seconds is not set.
    if (!rebuild && QFileInfo::exists(out.path))
        return out;
    // Built under another name and renamed: a half-built file is never taken for the cache.
    const QString building = out.path + QStringLiteral(".building");
    // Removes a half-built file left by a failed build, and the old cached file when rebuilding.
    QFile::remove(building);
    QFile::remove(out.path);
    QElapsedTimer t;
    t.start();
    report(progress, QStringLiteral("Building %1").arg(out.path));
    // The build is dated by the current day, so a file built on another day holds other dates.
    BuildShopDatabase(building, size, QDate::currentDate(), progress);
    if (!QFile::rename(building, out.path))
        throw std::runtime_error("cannot store " + out.path.toStdString());
    out.built = true;
    out.seconds = t.elapsed() / 1000.0;
    return out;
}

} // namespace shop

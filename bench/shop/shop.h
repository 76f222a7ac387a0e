#pragma once
// A large shop in an embedded database, built once and cached: articles with
// French designations, price categories and VAT rates, extra barcodes,
// promotions, quantity bands, loyalty customers, a year of tickets, and the
// stock's own year: opening lots (T_STK_INIT, some articles in two), purchases,
// back-office invoices and stock movements. FART.QT_ST is what the triggers
// make of them.
//
// Every row follows from its number, so benchmarks and tests know which code
// meets which pricing rule without asking the database:
//   - articles whose id is a multiple of 3 are plain (no band, no promotion);
//   - ids 3k+1 carry two quantity bands (6 to 11.9999 and from 12 pieces);
//   - ids 3k+2 carry two promotions, one long expired and one running;
//   - ids ending in 50 are sold by weight: a 4-digit code read from scale labels.
// When the size asks for fewer bands or promotions, only the first articles of
// each kind get them.

#include "global/money.h"

#include <QDate>
#include <QString>

#include <functional>

namespace shop {

struct ShopSize {
    int articles = 30000; // at most 32 767: FART.ID_ART is a SMALLINT
    int extraBarcodes = 100000;
    int promotions = 20000;
    int bands = 20000;
    int customers = 5000;
    int ticketLines = 1000000;
    // The back office's year: purchase lines (some returns, AVOIR -1),
    // invoice lines (some credit notes) and stock movements (a few negative).
    int purchaseLines = 50000;
    int invoiceLines = 10000;
    int movements = 10000;

    // The full shop with fewer articles (and the tables that follow the
    // catalogue in proportion) or fewer ticket lines.
    static ShopSize scaled(int articles, int ticketLines);
    QString key() const; // part of the cache file name
};

// Prefix of scale labels and the decimals they carry (TILO.INI PREF_CODE_B, NB_DEC_QTE).
inline const QString kQuantityPrefix = QStringLiteral("200");
constexpr int kQuantityDecimals = 3;
constexpr int kVendors = 3; // T_VENDORS 1..3, plus MANAGER
inline const QString kVendorPassword = QStringLiteral("1234");

class ShopLayout {
public:
    explicit ShopLayout(const ShopSize &size);
    const ShopSize &size() const { return size_; }

    static bool isWeighed(int idArt) { return idArt % 100 == 50; }
    bool hasBands(int idArt) const { return idArt % 3 == 1 && (idArt - 1) / 3 < bandArticles_; }
    bool hasPromotion(int idArt) const { return idArt % 3 == 2 && (idArt - 2) / 3 < promoArticles_; }
    bool isPlain(int idArt) const { return !hasBands(idArt) && !hasPromotion(idArt) && !isWeighed(idArt); }

    // FART.CODE_B: an EAN-13 of prefix 613, or the 4-digit code of a weighed article.
    static QString mainCode(int idArt);
    // n-th row of CODE_B (0-based): its code (EAN-13 of prefix 3) and its article.
    static QString extraCode(int n);
    int extraCodeArticle(int n) const;
    // Scale label of a weighed article: prefix, 4-digit code, quantity, check digit.
    static QString quantityBarcode(int idArt, Money quantity);
    // FCL.CODE_B of customer id (1-based).
    static QString customerCard(int idClient);

    // Prices before VAT.
    static Money purchasePrice(int idArt);
    static Money salePrice(int idArt);
    static Money categoryPrice(int idArt, int category); // PV1..PV4; zero for a missing PV4
    static Money vatRate(int idArt);                     // 0, 9 or 19
    static QString designation(int idArt);
    static Money bandPrice(int idArt, int band); // band 0: 6..11.9999, band 1: from 12
    static Money promotionPrice(int idArt, bool running);
    static constexpr int kInitialStock = 100000; // the opening lots of an article add up to it
    static bool hasTwoLots(int idArt) { return idArt % 5 == 0; }

    int bandArticles() const { return bandArticles_; }
    int promoArticles() const { return promoArticles_; }

private:
    ShopSize size_;
    int bandArticles_;
    int promoArticles_;
};

// The folder of the cache: $TILO_BENCH_CACHE, else /tmp/tilo-bench-cache.
QString CacheFolder();
// Cache file of a size: its key, a hash of the creation script and the generator version.
QString CachedShopPath(const ShopSize &size);

using Progress = std::function<void(const QString &)>;

struct ShopBuild {
    QString path;
    bool built = false; // false when taken from the cache
    double seconds = 0;
};
// The cached database of that size, built first when missing (or when
// `rebuild`). A lock keeps two programs from building the same file; a file
// is only ever taken from the cache once it was complete.
ShopBuild EnsureShopDatabase(const ShopSize &size, bool rebuild = false, const Progress &progress = {});

// Builds a new database file at `path` (which must not exist) and fills it.
// `today` is the day the year of tickets ends and the running promotions hold.
void BuildShopDatabase(const QString &path, const ShopSize &size, const QDate &today, const Progress &progress = {});

// EAN-13 with its check digit from the first 12 digits.
QString WithEanCheckDigit(const QString &first12);

} // namespace shop

/*
 * Builds one shop per test. The constructor fills in a manager identity, loads settings, starts
 * the server clock at 14 March 2026 09:30, points the ini file into a temporary folder and plants
 * three articles through the direct connection. connect() later opens the data module on the same
 * database file and wraps it in PricingServices. Tests plant rows with promo() and band(), run the
 * code under test through dm or services, then compare promos() and bands() with the rows they
 * expect. The article-list callback answers from picks in the order pick() queued them.
 */
#pragma once
// A shop for the pricing tests: a data module on a fresh copy of the template,
// a direct connection that plants rows and reads back what was written, the
// services the windows take with a scripted article list, and the calendar
// answered by ScriptedPickers.

#include "db/dm.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_pickers.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/temp_dir.h"
#include "fixtures/template_db.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "pricing/pricing_services.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// Arguments go day first and the year defaults to 2026, so Day(14, 3) is 14 March 2026.
inline QDate Day(int day, int month, int year = 2026)
{
    return QDate(year, month, day);
}

struct PricingShop {
    // db is built from file.path(), which works only because file is declared before db and
    // members are initialised in declaration order; reordering the fields would hand db a file not
    // yet built.
    PricingShop() : db(file.path())
    {
        identity.idVendor = 3;
        identity.userId = QStringLiteral("SAMIA");
        identity.role = Role::Manager;
        settings.load(IniFile());
        clock.start(QDateTime(Day(14, 3), QTime(9, 30)));
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
        // rows planted below take small numbers: the generators start above them
        db.execAll(
            {QStringLiteral("SET GENERATOR GEN_ID_PROMO TO 100"), QStringLiteral("SET GENERATOR GEN_ID_PRICE TO 100")});
        // Article 7 at 120.00 is the one Cafe() returns; the promotion tests also use 120 as its
        // normal price. Articles 8 and 9 carry the band and overlap tests at the counter.
        InsertArticle(
            db, {.id = 7, .code = "6130001", .designation = "Café moulu 250 g", .price = M("120.00"), .vat = M("19")});
        InsertArticle(
            db, {.id = 8, .code = "6130002", .designation = "Huile d'olive 1 L", .price = M("50.00"), .vat = M("9")});
        InsertArticle(db,
                      {.id = 9, .code = "6130003", .designation = "Sucre 1 kg", .price = M("60.00"), .vat = M("0")});
    }

    void connect()
    {
        // The data module opens the same file the direct connection planted rows in. A failed
        // connection stops the test, and the failure message joins every text the responder
        // recorded so the reason shows.
        dm = std::make_unique<TDM>(LocalValues(file.path(), file.folder()), identity, QStringLiteral("TILO"));
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        // The article-list lambda captures this, so services must not outlive the shop. Each call
        // counts in pickerCalls, then hands out the front of picks, or nothing once picks is
        // empty.
        services = std::make_unique<PricingServices>(
            PricingServices{*dm, identity, settings, ini, clock, 2026, home.path(),
                            [this](QWidget *) -> std::optional<PricedArticle> {
                                pickerCalls++;
                                if (picks.empty())
                                    return std::nullopt;
                                const auto p = picks.front();
                                picks.pop_front();
                                return p;
                            },
                            [](const QDate &start, QWidget *parent) { return PickDate(start, parent); }});
    }

    // The next answer of the article list (nothing: the list is closed).
    void pick(std::optional<PricedArticle> a) { picks.push_back(a); }
    // Matches planted article 7: id, designation, code and its 120 price.
    static PricedArticle Cafe() { return {7, QStringLiteral("Café moulu 250 g"), QStringLiteral("6130001"), M("120")}; }

    // Writes straight into T_PROMO with QTE 0 and commits, skipping every save check, so tests can
    // plant rows a save would refuse, such as overlapping ones.
    void promo(int id, int idArt, QDate from, QDate to, const char *price)
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) "
                                              "VALUES (:ID, :ART, :D, :F, 0, :P)"));
        st->setInt(QStringLiteral("ID"), id).setInt(QStringLiteral("ART"), idArt);
        st->setDate(QStringLiteral("D"), from).setDate(QStringLiteral("F"), to).setMoney(QStringLiteral("P"), M(price));
        st->execute();
        db.c.commit();
    }
    // Writes straight into T_OTHER_PRICE and commits, skipping every save check, so overlapping
    // bands can be planted.
    void band(int id, int idArt, const char *min, const char *max, const char *price)
    {
        auto st = db.c.prepare(QStringLiteral("INSERT INTO T_OTHER_PRICE (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) "
                                              "VALUES (:ID, :ART, :MIN, :MAX, :P)"));
        st->setInt(QStringLiteral("ID"), id).setInt(QStringLiteral("ART"), idArt);
        st->setMoney(QStringLiteral("MIN"), M(min)).setMoney(QStringLiteral("MAX"), M(max));
        st->setMoney(QStringLiteral("P"), M(price));
        st->execute();
        db.c.commit();
    }
    // The rows as "id:from-to:price" (promotions) or "id:min-max:price"
    // (bands), by number: what a test compares with what it expects written.
    QStringList promos()
    {
        // The commit first ends any transaction the direct connection held, so the query sees what
        // the data module committed since. Each line also carries the article, as
        // 1/7:01.03-10.03:90.00, with the year dropped from both dates.
        db.c.commit();
        QStringList out;
        auto q =
            db.query(QStringLiteral("SELECT ID_PROMO, ID_ART, DATE_D, DATE_F, PRIX FROM T_PROMO ORDER BY ID_PROMO"));
        while (q->next())
            out << QStringLiteral("%1/%2:%3-%4:%5")
                       .arg(q->getInt(0))
                       .arg(q->getInt(1))
                       .arg(q->getDate(2).toString(QStringLiteral("dd.MM")),
                            q->getDate(3).toString(QStringLiteral("dd.MM")), q->getMoney(4).formatPlain(2));
        db.c.commit();
        return out;
    }
    QStringList bands()
    {
        // Bounds keep four decimals and the price two, so a band 1 to 9 at 50 reads
        // 1/7:1.0000-9.0000:50.00.
        db.c.commit();
        QStringList out;
        auto q = db.query(
            QStringLiteral("SELECT ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX FROM T_OTHER_PRICE ORDER BY ID_PRICE"));
        while (q->next())
            out << QStringLiteral("%1/%2:%3-%4:%5")
                       .arg(q->getInt(0))
                       .arg(q->getInt(1))
                       .arg(q->getMoney(2).formatPlain(4), q->getMoney(3).formatPlain(4),
                            q->getMoney(4).formatPlain(2));
        db.c.commit();
        return out;
    }
    // The vendor's access to a menu entry (0 none, 1 read, 2 write).
    void access(const QString &entry, int level)
    {
        // The identity becomes a vendor, and the tests then expect this row's level to decide
        // writes. The entry name is stored upper-cased, and every call writes ID_SECUR 0, so two
        // calls give two rows with that value.
        identity.role = Role::Vendor;
        db.exec(QStringLiteral("INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, "
                               "TV_LEVEL, NB_CHILD) VALUES (0, %1, '%2', 0, %3, 0, 0)")
                    .arg(identity.idVendor)
                    .arg(entry.toUpper())
                    .arg(level));
    }

    // Answers scripted message boxes and records each message shown; tests read the record through
    // texts() and messages().
    ScriptedResponder responder;
    ScriptedPickers pickers;
    TestDir home;
    TestDatabase file;
    DirectDb db;
    Identity identity;
    TiloSettings settings;
    IniFile ini;
    ServerClock clock;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<PricingServices> services;
    // Queued answers of the article list, taken front first; an empty optional stands for a closed
    // list.
    std::deque<std::optional<PricedArticle>> picks;
    // Counts every call of the article list, including the ones made after picks ran out.
    int pickerCalls = 0;
};

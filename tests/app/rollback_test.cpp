// A handler that fails after its first write leaves nothing behind, whichever
// handler it is. The failure is the database's own: triggers of the test
// database, once armed, make a chosen row write of a transaction fail (the
// first row of the handler's second statement), or its commit when the
// handler writes with one statement.
#include "checkout/loyalty.h"
#include "checkout/payment_flow.h"
#include "checkout/sale_recorder.h"
#include "counter/main_menu.h"
#include "counter/sales_session.h"
#include "counter/ticket_model.h"
#include "db/dm.h"
#include "db/guard.h"
#include "fixtures/amounts.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/template_db.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "users/login.h"
#include "users/rights.h"
#include "users/session_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// The tables the handlers write; FART follows the sales through its triggers.
const QStringList kWritten = {u"FDOS"_s, u"T_VENDORS"_s, u"T_LOGGING"_s, u"T_LOG_OFF"_s, u"T_SECUR_CS"_s,
                              u"FCL"_s,  u"FENT_CS"_s,   u"FDET_CS"_s,   u"T_BONUS"_s};

// A single TILO_FAULT row holds the switch and the write number to fail at. TILO_FAULTS_FIRED
// counts failures, so the test can tell the failure was reached. Each table in kWritten gets an
// after-write trigger at position 32000, after the table's lower-positioned triggers. It counts
// the current transaction's row writes in the TILO_WRITES context variable and raises E_TILO_FAULT
// at write FAIL_AT. Example: with FAIL_AT 2, a handler that inserts one row and then updates
// another counts 1 on the insert and fails at 2 on the update.
void InstallFaults(DirectDb &db)
{
    db.execAll({u"CREATE TABLE TILO_FAULT (ARMED SMALLINT, FAIL_AT INTEGER)"_s,
                u"INSERT INTO TILO_FAULT VALUES (0, 0)"_s, u"CREATE SEQUENCE TILO_FAULTS_FIRED"_s,
                u"CREATE EXCEPTION E_TILO_FAULT 'injected failure after the first write'"_s});
    for (const QString &table : kWritten)
        db.exec(u"CREATE TRIGGER TILO_FAULT_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS "
                "DECLARE n INTEGER; DECLARE ignored INTEGER; BEGIN "
                "  IF (EXISTS (SELECT 1 FROM TILO_FAULT WHERE ARMED = 1)) THEN BEGIN "
                "    n = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'TILO_WRITES') AS INTEGER), 0) + 1; "
                "    ignored = RDB$SET_CONTEXT('USER_TRANSACTION', 'TILO_WRITES', n); "
                "    IF (n = (SELECT FAIL_AT FROM TILO_FAULT)) THEN BEGIN "
                "      ignored = GEN_ID(TILO_FAULTS_FIRED, 1); EXCEPTION E_TILO_FAULT; "
                "    END "
                "  END "
                "END"_s.arg(table));
    // While armed, this trigger fails the commit of any transaction that wrote at least one
    // counted row. That catches handlers whose writes never reach FAIL_AT. A transaction with no
    // counted write commits normally.
    db.exec(u"CREATE TRIGGER TILO_FAULT_COMMIT ACTIVE ON TRANSACTION COMMIT AS "
            "DECLARE ignored INTEGER; BEGIN "
            "  IF (EXISTS (SELECT 1 FROM TILO_FAULT WHERE ARMED = 1) AND "
            "      COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'TILO_WRITES') AS INTEGER), 0) > 0) THEN BEGIN "
            "    ignored = GEN_ID(TILO_FAULTS_FIRED, 1); EXCEPTION E_TILO_FAULT; "
            "  END "
            "END"_s);
}

// Every row of the written tables, and the stock of the articles.
QString Snapshot(DirectDb &db)
{
    // Each row becomes its table name followed by its cells, joined by '|'. ART_IMAGE is left out,
    // and sorting the lines makes the comparison independent of row order.
    QStringList rows;
    for (const QString &table : kWritten + QStringList{u"FART"_s}) {
        auto q = db.query(u"SELECT * FROM "_s + table);
        while (q->next()) {
            QStringList cells{table};
            for (int c = 0; c < q->columnCount(); ++c)
                if (q->columnName(c) != u"ART_IMAGE"_s)
                    cells << q->getString(c);
            rows << cells.join(u'|');
        }
    }
    // Ends the reading transaction so the next snapshot starts a new one.
    db.c.commit();
    rows.sort();
    return rows.join(u'\n');
}

// Everything one handler run needs: a test database of its own with the failure triggers, a clock
// started at a fixed server time, and the scripted responder answering the message windows. dm and
// rights exist only after connect.
struct Shop {
    ScriptedResponder responder;
    TestDatabase file;
    DirectDb db{file.path()};
    Identity identity;
    TiloSettings settings;
    ServerClock clock;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Rights> rights;
    TicketModel ticket;

    Shop()
    {
        InstallFaults(db);
        settings.load(IniFile());
        clock.start(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
        // Rows the handlers read: two vendors with password PW, two articles with stock 100, Amina
        // with 60 points, Nadia with NULL points and an earlier sale, two sessions of vendor 5
        // with no log-off date, and two log-off rows.
        db.execAll({
            u"INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, LOGGED_ON, IS_BLOQUED) "
            "VALUES (5, 'SAMIA', 'BENALI', 'Samia', 'PW', 0, 0)"_s,
            u"INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, LOGGED_ON, IS_BLOQUED) "
            "VALUES (6, 'KARIM', 'SAADI', 'Karim', 'PW', 0, 0)"_s,
            u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, TVA, P_HA, QT_ST, QTE_OUT) "
            "VALUES (1, '1111', 'Lait', 95, 0, 90, 100, 0)"_s,
            u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, TVA, P_HA, QT_ST, QTE_OUT) "
            "VALUES (2, '2222', 'Pain', 120, 0, 100, 100, 0)"_s,
            u"INSERT INTO FCL (ID_CLIENT, NOM, CODE_B, NB_POINT, ID_CAT) VALUES (7, 'Amina', 'C-0007', 60, 0)"_s,
            u"INSERT INTO FCL (ID_CLIENT, NOM, CODE_B, NB_POINT, ID_CAT) VALUES (9, 'Nadia', 'C-0009', NULL, 0)"_s,
            u"INSERT INTO FENT_CS (ID_FACT, ID_CLIENT, DFACT, MT_ESP, MT_CHQ, MT_REM, ORIGINE) "
            "VALUES (900, '9', '2026-01-10', 2000, 500, 0, '0')"_s,
            u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (5, CURRENT_DATE - 1, '08:00', 'C')"_s,
            u"INSERT INTO T_LOGGING (ID_USER, DATE_LOG_ON, TIME_LOG_ON, PGM) VALUES (5, CURRENT_DATE, '08:00', 'C')"_s,
            u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 5, 'C')"_s,
            u"INSERT INTO T_LOG_OFF (ID_USER, ID_USER_LOGGED_OFF, PGM) VALUES (1, 5, 'C')"_s,
        });
        identity.idVendor = 5;
        identity.userId = u"SAMIA"_s;
        identity.role = Role::Vendor;
        // The ticket sums to 2 × 95 + 1 × 120 = 310, which the sale handler records as 250 due
        // after a discount of 60, Amina's 60 points.
        for (const auto &[id, qty, price] : {std::tuple{1, 2, 95}, std::tuple{2, 1, 120}}) {
            TicketLine l;
            l.idArt = id;
            l.quantity = Money::fromUnits(qty);
            l.unitPrice = Money::fromUnits(price);
            l.recomputeTotal();
            ticket.modify([&](Ticket &t) { t.addOnTop(l); });
        }
    }
    void connect()
    {
        DbConnectionValues v;
        v.path = file.path();
        dm = std::make_unique<TDM>(v, identity, u"TILO"_s, u"10.0.0.7"_s);
        ASSERT_TRUE(dm->ConnectDatabase()) << responder.texts().join(u'|').toStdString();
        rights = std::make_unique<Rights>(*dm, identity, MainMenuHasEntry);
        // Cleared so later texts are only those of the handler.
        responder.clear();
    }
    // The row write `failAt` of a transaction fails, or its commit once it wrote.
    void arm(int failAt) { db.exec(u"UPDATE TILO_FAULT SET ARMED = 1, FAIL_AT = %1"_s.arg(failAt)); }
    void disarm() { db.exec(u"UPDATE TILO_FAULT SET ARMED = 0"_s); }
    // GEN_ID with a step of 0 reads the sequence without moving it.
    qint64 faultsFired() { return db.integer(u"SELECT GEN_ID(TILO_FAULTS_FIRED, 0) FROM RDB$DATABASE"_s); }
    // A handler as the windows run it: behind the guard of event handlers.
    void guarded(const std::function<void()> &handler) { GuardDb(dm->connection(), handler); }
};

// The payment window's display, without a window.
struct NoDisplay : PaymentDisplay {
    void showDue() override {}
    void proposeEspeces(Money) override {}
    void showBonus() override {}
    void recording(bool) override {}
};

const LoyaltyRules kRules{Money::fromUnits(100), Money::fromUnits(1), Money(), false};

// One writing handler. before runs unarmed and is not part of the compared change; run is the code
// that must leave nothing when it fails.
struct Handler {
    const char *name;
    // the first row of its second statement; past its rows, its commit fails
    int failAt;
    std::function<void(Shop &)> before; // what the shop holds first (unarmed); may be empty
    std::function<void(Shop &)> run;
};

// A failAt of 3 means, by the rule above, that the handler's first statement writes two rows.
// "forced log-off" calls the event handler directly rather than through GuardDb. "shop identity"
// first closes the connection and empties FDOS, then reconnects as its run.
const Handler kHandlers[] = {
    {"login of a vendor", 2, nullptr,
     [](Shop &s) {
         LoginService login(*s.dm, s.identity);
         s.guarded([&] { login.ok(u"KARIM"_s, u"PW"_s); });
     }},
    {"first vendor of an empty table", 2, [](Shop &s) { s.db.exec(u"DELETE FROM T_VENDORS"_s); },
     [](Shop &s) {
         LoginService login(*s.dm, s.identity);
         s.guarded([&] { login.prepare(); });
     }},
    {"change of password", 2, nullptr,
     [](Shop &s) {
         ChangePasswordService change(*s.dm, s.identity);
         s.guarded([&] { change.ok(u"PW"_s, u"SECRET"_s); });
     }},
    {"rights of a first login", 2, nullptr,
     [](Shop &s) { s.guarded([&] { ComputeMenuRights(*s.rights, MainMenuDefinition(), false); }); }},
    {"session opened", 3, nullptr, [](Shop &s) { s.guarded([&] { SessionLog(*s.dm).LogOn(5); }); }},
    {"sessions closed", 3, nullptr, [](Shop &s) { s.guarded([&] { SessionLog(*s.dm).LogOff(5); }); }},
    {"forced log-off", 3, nullptr, [](Shop &s) { s.dm->OnDisconnectEvent(u"DISCONNECT"_s); }},
    {"card whose points were never counted", 2, nullptr,
     [](Shop &s) {
         CustomerCards cards(*s.dm, kRules);
         s.guarded([&] { cards.LookUpCustomerCard(u"C-0009"_s); });
     }},
    {"sale with a bonus", 2, nullptr,
     [](Shop &s) {
         SaleRecorder recorder(*s.dm, s.identity, s.clock, u"C01"_s, kRules);
         SalePayment p;
         p.due = Money::fromUnits(250);
         p.discount = Money::fromUnits(60);
         p.customerId = 7;
         p.bonusPoints = Money::fromUnits(60);
         s.guarded([&] { recorder.RecordSale(SaleLinesOf(s.ticket.ticket()), p); });
     }},
    {"validation of a payment", 2, nullptr,
     [](Shop &s) {
         NoDisplay display;
         PaymentFlow flow(*s.dm, s.ticket, kRules, Money(),
                          std::make_unique<SaleRecorder>(*s.dm, s.identity, s.clock, u"C01"_s, kRules), display);
         s.guarded([&] {
             flow.lookUpCard(u"C-0007"_s);
             flow.applyBonus();
             flow.validate(PaymentFlow::Tendered{Money::fromUnits(250), Money(), QString(), false});
         });
     }},
    {"change of vendor", 3, [](Shop &s) { s.identity.idVendor = 5; },
     [](Shop &s) {
         TestDir home;
         AppFolders folders;
         folders.picture = home.file(u"Image/"_s);
         folders.held = home.file(u"Att/"_s);
         SalesSession session(*s.dm, s.identity, *s.rights, s.settings, folders, [&s](QString *) {
             LoginService login(*s.dm, s.identity);
             return login.ok(u"KARIM"_s, u"PW"_s) == LoginService::Outcome::Accepted;
         });
         s.responder.answer(mrYes); // "Changer d'utilisateur ?"
         s.guarded([&] { session.changeVendor(OpenTickets{}); });
     }},
    {"shop identity of a connection", 2,
     [](Shop &s) {
         s.dm->CloseDatabase();
         s.db.exec(u"DELETE FROM FDOS"_s);
     },
     [](Shop &s) { s.dm->ConnectDatabase(); }},
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const Handler &h, std::ostream *os)
{
    *os << h.name;
}

class HandlerRollback : public ::testing::TestWithParam<Handler> {};

} // namespace

// Runs each handler twice on fresh shops. The unarmed run proves the handler writes something,
// without which the armed run would prove nothing. The armed run proves that a failure after the
// first write leaves the tables as they were.
TEST_P(HandlerRollback, LeavesNothingBehindWhenItFailsAfterItsFirstWrite)
{
    const Handler &h = GetParam();
    // Reset so that failed logins counted by an earlier parameter cannot change how this one's
    // login behaves.
    LoginService::resetFailedLoginsForTest();
    // the handler writes when nothing fails
    {
        Shop s;
        s.connect();
        if (h.before)
            h.before(s);
        const QString before = Snapshot(s.db);
        h.run(s);
        // Commits whatever the handler left open, so its writes reach the snapshot.
        s.dm->CommitOrRestore();
        EXPECT_NE(Snapshot(s.db), before)
            << "the handler wrote nothing: " << s.responder.texts().join(u'|').toStdString();
    }
    // ... and leaves nothing when its second write or its commit fails
    Shop s;
    s.connect();
    if (h.before)
        h.before(s);
    const QString before = Snapshot(s.db);
    // Armed only around run, so connecting, before and the snapshots never fail.
    s.arm(h.failAt);
    h.run(s);
    // Disarmed before the next commit so only the handler's own transaction can fail. That commit
    // must succeed and the tables must still equal the snapshot, so nothing of the failed
    // transaction survives into later commits.
    s.disarm();
    EXPECT_GT(s.faultsFired(), 0) << "the injected failure never came";
    EXPECT_TRUE(s.dm->CommitOrRestore()) << "whatever the program commits next";
    EXPECT_EQ(Snapshot(s.db), before);
}

INSTANTIATE_TEST_SUITE_P(EveryWritingHandler, HandlerRollback, ::testing::ValuesIn(kHandlers),
                         [](const ::testing::TestParamInfo<Handler> &param) {
                             // gtest parameter names take only letters, digits and underscores, so
                             // spaces and hyphens become underscores: "forced log-off" gives
                             // forced_log_off.
                             QString name = QString::fromUtf8(param.param.name);
                             name.replace(u' ', u'_').replace(u'-', u'_');
                             return name.toStdString();
                         });

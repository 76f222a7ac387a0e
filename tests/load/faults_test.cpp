// Faults in the middle of a sale: the recording process killed at every
// statement and at random moments, and the database server stopped while a
// sale is being recorded and started again.

#include "load_support.h"

#include "checkout/checkout_fixture.h"
#include "checkout/reglement.h"
#include "checkout/sale_recorder.h"
#include "counter/counter_params.h"
#include "global/ini_file.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>

#include <csignal>
#include <random>
#include <set>

namespace {

// ---- the recording process killed ---------------------------------------------

class KilledTill : public load::SharedServerTest {};

} // namespace

// A driver process is killed at each counted call of one sale in turn, once just before the call
// and once just after it returns.
TEST_F(KilledTill, AtEveryCallOfASaleLeavesOnlyWholeTickets)
{
    load::ServerDatabase file(server_.folder, server_.host);
    DirectDb db(file.remote(), load::Password());
    load::AddArticles(db, 3);
    const auto before = load::Stock(db);
    load::SaleLog log;

    // The first run tells how many calls a sale makes: generator, header, one
    // insert per line, the commit.
    int calls = 0;
    {
        // The probe runs without a kill under the tag P. Its sale appears in the log as P-1.
        load::Driver probe(file.remote(), QStringLiteral("P"), 1, QStringLiteral("1,2,3"), 5);
        ASSERT_TRUE(probe.finish(30000)) << probe.err().toStdString();
        load::ParseDriverOutput(probe.out(), log);
        ASSERT_TRUE(log[QStringLiteral("P-1")].done);
        // A sale makes one call per line plus three more (generator, header, commit). With three
        // lines that gives 6 calls.
        calls = log[QStringLiteral("P-1")].lines + 3;
    }
    struct Point {
        int call;
        bool after;
    };
    std::vector<Point> points;
    // Each call is tried twice, before and after, so 6 calls give 12 runs.
    for (int k = 1; k <= calls; ++k)
        for (bool after : {false, true})
            points.push_back({k, after});
    for (const Point &p : points) {
        const QString tag =
            QStringLiteral("K%1%2").arg(p.call).arg(p.after ? QStringLiteral("a") : QStringLiteral("b"));
        SCOPED_TRACE(tag.toStdString());
        // The driver receives the call number to be killed at, plus --after when the kill comes
        // once the call has returned.
        QStringList kill{QStringLiteral("--kill-at"), QString::number(p.call)};
        if (p.after)
            kill << QStringLiteral("--after");
        load::Driver d(file.remote(), tag, 1, QStringLiteral("1,2,3"), 5, kill, true);
        // killed() waits up to 30 seconds for the process to end by a kill. A driver that finishes
        // its sale normally fails here.
        ASSERT_TRUE(d.killed(30000)) << "the driver was not killed: " << d.out().toStdString() << d.err().toStdString();
        load::ParseDriverOutput(d.out(), log);
        // only a sale whose commit returned is there
        ASSERT_TRUE(load::WaitForOtherAttachmentsToEnd(db));
        // Only a kill after the last call, the commit, has returned may leave a ticket. A kill
        // just before that same call must leave none.
        const bool committed = p.call == calls && p.after;
        // This run's ticket is found by NO_CHQ, which is the run's tag followed by -1.
        const qint64 rows = db.integer(QStringLiteral("SELECT COUNT(*) FROM FENT_CS WHERE NO_CHQ = '%1-1'").arg(tag));
        EXPECT_EQ(rows, committed ? 1 : 0);
    }
    // The whole log of every run is checked against the database and against the stock read before
    // any run.
    load::ExpectWholeTickets(db, log, before);
}

TEST_F(KilledTill, AtRandomMomentsLeavesOnlyWholeTickets)
{
    load::ServerDatabase file(server_.folder, server_.host);
    DirectDb db(file.remote(), load::Password());
    load::AddArticles(db, 5);
    const auto before = load::Stock(db);
    load::SaleLog log;
    // The fixed seed makes the sequence of sleep times the same from one run to the next.
    std::mt19937 rng(2024);
    // TILO_LOAD_KILLS sets the number of rounds when it is positive; otherwise there are 6.
    const int rounds =
        qEnvironmentVariableIntValue("TILO_LOAD_KILLS") > 0 ? qEnvironmentVariableIntValue("TILO_LOAD_KILLS") : 6;
    int recorded = 0;
    for (int r = 0; r < rounds; ++r) {
        const QString tag = QStringLiteral("R%1").arg(r);
        // The driver is asked for 100000 sales, so it is still recording when the kill comes.
        load::Driver d(file.remote(), tag, 100000, QStringLiteral("1,2,3,4,5"), 100 + r);
        QProcess &p = d.process();
        // The first output is taken as the sign the driver has started. On a timeout the driver is
        // finished and the test fails.
        if (!p.waitForReadyRead(30000)) {
            d.finish(1000);
            FAIL() << "the driver did not start: " << d.err().toStdString();
        }
        QThread::msleep(20 + rng() % 300); // the moment of the kill is what varies from round to round
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(d.killed(10000));
        load::ParseDriverOutput(d.out(), log);
        // Only sales of this round marked done are counted. The tag prefix tells the rounds apart
        // in the shared log.
        for (const auto &[ref, sale] : log)
            recorded += ref.startsWith(tag + u'-') && sale.done;
    }
    // At least one sale must be done across all rounds, otherwise the whole-ticket check below
    // would have nothing to check.
    EXPECT_GT(recorded, 0) << "the tills recorded nothing before they were killed";
    load::ExpectWholeTickets(db, log, before);
}

// ---- the server stopped in the middle of a sale ---------------------------------

namespace {

// The suite runs its own server on port 31000, which each test may stop and start again.
class ServerStopped : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<load::OwnServer>(31000); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server_->ready()) << server_->error();
        ASSERT_TRUE(start()); // a previous test may have left it stopped
        file_ = std::make_unique<load::ServerDatabase>(server_->folder(), server_->host());
        {
            DirectDb db(file_->remote(), load::Password());
            // The articles are added on a connection scoped to this block, so it is closed before
            // the data module connects.
            load::AddArticles(db, 3);
        }
        identity_.idVendor = 1;
        identity_.role = Role::Vendor;
        dm_ = std::make_unique<TDM>(server_->values(file_->remote()), identity_);
        ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
        clock_.start(QDateTime::currentDateTime());
        responder_.clear();
    }
    void TearDown() override
    {
        // The data module is destroyed first. The server is then started again, so the next test
        // finds it running, and only then is the database file released.
        dm_.reset();
        start();
        file_.reset();
    }

    static bool start() { return server_->start(); }
    static bool crash() { return server_->kill(); }

    // What is in the database, read on a connection of its own.
    qint64 tickets(const QString &where = QStringLiteral("1=1"))
    {
        // Each count opens a new connection of its own, so it sees only committed data, whatever
        // the data module's transaction holds.
        DirectDb db(file_->remote(), load::Password());
        return db.integer(QStringLiteral("SELECT COUNT(*) FROM FENT_CS WHERE ") + where);
    }
    Money stockOf(int idArt)
    {
        DirectDb db(file_->remote(), load::Password());
        return db.money(QStringLiteral("SELECT QT_ST FROM FART WHERE ID_ART = %1").arg(idArt));
    }

    static std::vector<SaleLine> threeLines()
    {
        // Quantities 2, 1 and 1.5 (1500 at scale 3) at 100 each give 200 + 100 + 150 = 450. That
        // equals the amount due in payment().
        return {{1, Money::fromUnits(2), Money::fromUnits(100), Money::fromUnits(80), false},
                {2, Money::fromUnits(1), Money::fromUnits(100), Money::fromUnits(80), false},
                {3, Money::fromScaled(1500, 3), Money::fromUnits(100), Money::fromUnits(80), false}};
    }
    static SalePayment payment()
    {
        SalePayment p;
        p.due = Money::fromUnits(450);
        return p;
    }

    static std::unique_ptr<load::OwnServer> server_;
    ScriptedResponder responder_;
    Identity identity_;
    ServerClock clock_;
    std::unique_ptr<load::ServerDatabase> file_;
    std::unique_ptr<TDM> dm_;
};
std::unique_ptr<load::OwnServer> ServerStopped::server_;

// The server dies at one chosen moment of the sale.
class CrashingRecorder : public SaleRecorder {
public:
    using SaleRecorder::SaleRecorder;
    // Chooses when the server is killed: never, just before the real commit, or just after it.
    enum class When { Never, BeforeCommit, AfterCommit };
    When when = When::Never;
    std::function<bool()> crash;

protected:
    void commitSale(fb::UnitOfWork &sale) override
    {
        // std::exchange puts the choice back to Never, so only the first commit after it is set
        // crashes and any retry commits normally.
        const When w = std::exchange(when, When::Never);
        if (w == When::BeforeCommit) {
            // The server is killed first, so the real commit that follows runs against a server
            // that is gone.
            ASSERT_TRUE(crash());
        }
        SaleRecorder::commitSale(sale);
        // Here the real commit has succeeded. The server is then killed and CommitInDoubt is
        // thrown, as if the commit's answer had been lost.
        if (w == When::AfterCommit) {
            // the commit reached the server, its answer never reached the till
            ASSERT_TRUE(crash());
            throw fb::CommitInDoubt(QStringLiteral("Error writing data to the connection."), -902, 335544727);
        }
    }
};

} // namespace

TEST_F(ServerStopped, MidSaleTheSaleFailsClearlyAndRecordsOnceWhenTheServerIsBack)
{
    struct Case {
        const char *name;
        CrashingRecorder::When when;
    };
    for (const Case &c : {Case{"server gone before the commit", CrashingRecorder::When::BeforeCommit},
                          Case{"server gone after the commit, the answer lost", CrashingRecorder::When::AfterCommit}}) {
        SCOPED_TRACE(c.name);
        // A previous case may have left the data module disconnected, so it reconnects before the
        // next sale.
        if (!dm_->isConnected()) {
            ASSERT_TRUE(dm_->ConnectDatabase());
        }
        const qint64 before = tickets();
        const Money stock1 = stockOf(1);
        CrashingRecorder recorder(*dm_, identity_, clock_, QStringLiteral("C01"), LoyaltyRules{});
        recorder.crash = [] { return crash(); };
        recorder.when = c.when;
        const SaleOutcome failed = recorder.RecordSale(threeLines(), payment());
        EXPECT_FALSE(failed.recorded());
        EXPECT_TRUE(failed.message.contains(QStringLiteral("connexion"), Qt::CaseInsensitive))
            << failed.message.toStdString();
        // The ticket number drawn before the failure stays with the recorder, and the retry must
        // use it.
        const qint64 number = recorder.ticketNumber();
        EXPECT_GT(number, 0) << "the number drawn stays with the sale";

        // Validated again while the server is still down: refused again, clearly.
        const SaleOutcome stillDown = recorder.RecordSale(threeLines(), payment());
        EXPECT_FALSE(stillDown.recorded());
        EXPECT_TRUE(stillDown.message.contains(QStringLiteral("connexion"), Qt::CaseInsensitive))
            << stillDown.message.toStdString();

        ASSERT_TRUE(start());
        // The same recorder retries once the server is back, and must record under the number it
        // kept.
        const SaleOutcome again = recorder.RecordSale(threeLines(), payment());
        ASSERT_TRUE(again.recorded()) << again.message.toStdString();
        EXPECT_EQ(again.idFact, number);
        EXPECT_EQ(tickets(), before + 1);
        EXPECT_EQ(tickets(QStringLiteral("ID_FACT = %1").arg(number)), 1);
        // In the after-commit case the first commit did reach the server. The retry must therefore
        // find that sale instead of adding a second one: one ticket and a single stock fall of 2.
        EXPECT_EQ(stock1 - stockOf(1), Money::fromUnits(2)) << "the stock fell once";
        // and the till goes on with its next sales, each under a number of its
        // own, whatever the restarted server's generator remembered
        std::set<qint64> numbers{number};
        // Three more sales follow. std::set::insert returns false for a number that was already
        // given.
        for (int k = 0; k < 3; ++k) {
            const SaleOutcome next = recorder.RecordSale(threeLines(), payment());
            ASSERT_TRUE(next.recorded()) << next.message.toStdString();
            EXPECT_TRUE(numbers.insert(next.idFact).second) << "number given twice: " << next.idFact;
        }
        // One retried sale plus three new ones makes four.
        EXPECT_EQ(tickets(), before + 4);
    }
}

TEST_F(ServerStopped, ThePaymentWindowKeepsTheTicketPrintsNothingAndRecordsOnceAfterwards)
{
    TicketModel ticket;
    ticket.modify([](Ticket &t) {
        for (const SaleLine &s : threeLines()) {
            TicketLine l;
            l.idArt = s.idArt;
            l.designation = QStringLiteral("Article n° %1").arg(s.idArt);
            l.quantity = s.quantity;
            l.unitPrice = s.unitPrice;
            l.purchasePrice = s.purchasePrice;
            l.recomputeTotal();
            t.addOnTop(l);
        }
    });
    TiloSettings settings;
    // The settings come from an empty IniFile, so every field is at its default, except duree,
    // which is set to 0 instead of 2.
    settings.load(IniFile());
    settings.duree = 0;
    IniFile ini;
    CounterParams params;
    ShopIdentity shop;
    RecordingOutput output;
    PaymentServices ps{*dm_, settings, ini, identity_, clock_, params, shop, QString(), output, {}, {}, {}};
    TfrmReglement w(ps, ticket);
    int result = -1;
    QObject::connect(&w, &QDialog::finished, [&](int r) { result = r; });
    w.show();
    QApplication::setActiveWindow(&w);

    // The server is killed before Valider is clicked, so the sale fails at its first statement.
    ASSERT_TRUE(crash());
    auto *valider = w.findChild<QPushButton *>(QStringLiteral("btnValider"));
    ASSERT_NE(valider, nullptr);
    valider->click();
    // the vendor is told, the window stays with the ticket, nothing printed
    ASSERT_EQ(responder_.messages().size(), 1u) << responder_.texts().join(u'|').toStdString();
    EXPECT_TRUE(responder_.texts().front().contains(QStringLiteral("connexion"), Qt::CaseInsensitive))
        << responder_.texts().front().toStdString();
    EXPECT_FALSE(w.saleRecorded());
    // finished() has not been emitted, so result is still -1 and the window stays open.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output.count(), 0);
    EXPECT_EQ(ticket.ticket().lineCount(), 3);
    EXPECT_TRUE(valider->isEnabled()) << "the vendor can validate again";

    ASSERT_TRUE(start());
    responder_.clear();
    // The second click is made with the server back. The dialog's result arrives through the event
    // loop, so it is waited for with QTRY_EXPECT.
    valider->click();
    EXPECT_TRUE(w.saleRecorded()) << responder_.texts().join(u'|').toStdString();
    QTRY_EXPECT(result != -1);
    EXPECT_EQ(result, int(mrOk));
    EXPECT_EQ(output.count(), 1) << "one receipt";
    // Only one ticket exists: the failed click left nothing in the database.
    EXPECT_EQ(tickets(), 1);
    EXPECT_EQ(tickets(QStringLiteral("ID_FACT = %1").arg(w.ticketNumber())), 1);
}

TEST_F(ServerStopped, ASaleInDoubtWaitsWithItsTicketUntilTheServerIsBack)
{
    TicketModel ticket;
    ticket.modify([](Ticket &t) {
        for (const SaleLine &s : threeLines()) {
            TicketLine l;
            l.idArt = s.idArt;
            l.designation = QStringLiteral("Article n° %1").arg(s.idArt);
            l.quantity = s.quantity;
            l.unitPrice = s.unitPrice;
            l.purchasePrice = s.purchasePrice;
            l.recomputeTotal();
            t.addOnTop(l);
        }
    });
    TiloSettings settings;
    settings.load(IniFile());
    settings.duree = 0;
    IniFile ini;
    CounterParams params;
    ShopIdentity shop;
    RecordingOutput output;
    // the server dies once the commit reached it: its answer never comes back
    auto crashing = [this] {
        auto r = std::make_unique<CrashingRecorder>(*dm_, identity_, clock_, QStringLiteral("C01"), LoyaltyRules{});
        r->crash = [] { return crash(); };
        r->when = CrashingRecorder::When::AfterCommit;
        return r;
    };
    PaymentServices ps{*dm_, settings, ini, identity_, clock_, params, shop, QString(), output, {}, {}, crashing};
    {
        TfrmReglement w(ps, ticket);
        w.show();
        QApplication::setActiveWindow(&w);
        w.findChild<QPushButton *>(QStringLiteral("btnValider"))->click();
        ASSERT_EQ(responder_.messages().size(), 1u) << responder_.texts().join(u'|').toStdString();
        EXPECT_FALSE(w.saleRecorded());
        // The vendor closes the window. The sale in doubt must stay attached to the ticket model.
        w.reject(); // the vendor gives the window up
    }
    const std::optional<PendingSale> pending = ticket.ticket().pendingSale();
    ASSERT_TRUE(pending);
    EXPECT_EQ(output.count(), 0);

    // paid again while the server is still down: nothing recorded, the vendor told so
    ps.makeRecorder = nullptr;
    responder_.clear();
    qint64 number = -1;
    // With the server still down, settling reports StillInDoubt and leaves the pending sale in
    // place.
    EXPECT_EQ(SettlePendingSale(ps, ticket, nullptr, &number), PendingSettlement::StillInDoubt);
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_TRUE(responder_.texts().front().contains(QStringLiteral("toujours perdue")))
        << responder_.texts().front().toStdString();
    EXPECT_TRUE(ticket.ticket().pendingSale());

    // the server back: the sale is found, done once, its receipt printed
    ASSERT_TRUE(start());
    responder_.clear();
    // Once the server is back, the sale already committed is found and reported as Recorded under
    // its pending number. There is one ticket and one receipt printed.
    EXPECT_EQ(SettlePendingSale(ps, ticket, nullptr, &number), PendingSettlement::Recorded)
        << responder_.texts().join(u'|').toStdString();
    EXPECT_EQ(number, pending->idFact);
    EXPECT_EQ(tickets(), 1);
    EXPECT_EQ(tickets(QStringLiteral("ID_FACT = %1").arg(number)), 1);
    EXPECT_EQ(output.count(), 1);
}

// After three sales, the ticket generator is reset to 0, behind the numbers already used. The next
// two sales must still get numbers not given before.
TEST_F(ServerStopped, AGeneratorBehindTheRecordedTicketsNeverGivesANumberTwice)
{
    // as after restoring an older backup of the generators, or a crash that
    // lost their last page
    SaleRecorder recorder(*dm_, identity_, clock_, QStringLiteral("C01"), LoyaltyRules{});
    std::set<qint64> numbers;
    for (int k = 0; k < 3; ++k) {
        const SaleOutcome out = recorder.RecordSale(threeLines(), payment());
        ASSERT_TRUE(out.recorded()) << out.message.toStdString();
        numbers.insert(out.idFact);
    }
    {
        DirectDb db(file_->remote(), load::Password());
        db.exec(QStringLiteral("ALTER SEQUENCE GEN_ID_FENT_CS RESTART WITH 0"));
    }
    for (int k = 0; k < 2; ++k) {
        const SaleOutcome out = recorder.RecordSale(threeLines(), payment());
        ASSERT_TRUE(out.recorded()) << out.message.toStdString();
        EXPECT_TRUE(numbers.insert(out.idFact).second) << "number given twice: " << out.idFact;
    }
    // Three sales before the reset plus two after it makes five.
    EXPECT_EQ(tickets(), 5);
}

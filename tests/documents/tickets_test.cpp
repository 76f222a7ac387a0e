// The ticket editor's rules: its saves and their checks, the changes of a
// recorded ticket with the notes amount, the stock and the customer's points
// in one commit, the write right of every writing command, the turnover.

#include "checkout/receipts.h"
#include "documents/document_lines.h"
#include "documents/tickets.h"
#include "documents_fixture.h"

#include <QThread>

#include <atomic>

namespace {

using namespace Qt::StringLiterals;

// Each test starts with articles 1 and 2, customers 7 and 8, and tickets 4 and 5. Ticket 5 belongs
// to customer 7 and holds two lines.
class TicketBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.connect();
        shop.article(1, "6130000000017", "Café moulu 250 g", "250", "100");
        shop.article(2, "6130000000024", "Thé vert", "120", "100");
        shop.customer(7, u"Amrani"_s);
        shop.customer(8, u"Belkacem"_s);
        // ticket 4, dated after ticket 5: 5's date on screen before 12/03 raises the sequence question
        shop.ticket(4, QDate(2026, 3, 12), u"0"_s, "0");
        // Ticket 5 is for customer 7, with notes 400 and cheque 100, matching its lines: 2 × 200 +
        // 1 × 100 = 500.
        shop.ticket(5, QDate(2026, 3, 10), u"7"_s, "400", "100");
        for (const auto &[num, art, qte, pu] : {std::tuple{1, 1, 2, 200}, {2, 2, 1, 100}})
            shop.db.exec(
                u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (5, %1, %2, %3, %4)"_s.arg(num)
                    .arg(art)
                    .arg(qte)
                    .arg(pu));
        // Stock is set to 100 after the line inserts, so every test starts from 100 whatever those
        // inserts did to QT_ST.
        shop.db.exec(u"UPDATE FART SET QT_ST = 100"_s);
    }
    // Inserts the one T_PARAMS row with CA_POINT set and VAL_POINT 1, and gives every customer 10
    // points. With caPoint 100, each 100 of takings counts as one point.
    void loyalty(int caPoint)
    {
        shop.db.exec(
            u"INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, TMB_NB_DEC, NB_DECIMALS, ENTETE, NO_BON, "
            "NORD_BON, USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, "
            "PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, DEC_STK, DEC_CRD_MAX, "
            "SAISIE_RAPIDE, REM_TILO, TILO_PRIX, ENABLE_REM_TILO, MODIFY_PX_IN_TILO, CA_POINT, VAL_POINT, "
            "MIN_BONUS, APPLY_REM_AUTO) VALUES (0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,%1,1,0,0)"_s.arg(
                caPoint));
        shop.db.exec(u"UPDATE FCL SET NB_POINT = 10"_s);
    }
    // A fresh TicketBook for till C01 and exercise 2026, on the shop's data module, identity and
    // clock.
    TicketBook book() { return TicketBook(*shop.dm, shop.identity, shop.clock, 2026, u"C01"_s); }
    // Each reader commits first, so its query starts in a new transaction on the fixture
    // connection.
    Money points(int client)
    {
        shop.db.c.commit();
        return shop.db.money(u"SELECT COALESCE(NB_POINT, 0) FROM FCL WHERE ID_CLIENT=%1"_s.arg(client));
    }
    Money esp(int ticket)
    {
        shop.db.c.commit();
        return shop.db.money(u"SELECT MT_ESP FROM FENT_CS WHERE ID_FACT=%1"_s.arg(ticket));
    }
    // Gives the ticket's lines as "NUM:ID_ART" joined by spaces, such as "1:1 2:2", or an empty
    // string when the ticket has none.
    QString lineNums(int ticket)
    {
        shop.db.c.commit();
        auto st = shop.db.query(u"SELECT NUM, ID_ART FROM FDET_CS WHERE ID_FACT=%1 ORDER BY NUM"_s.arg(ticket));
        QStringList out;
        while (st->next())
            out << u"%1:%2"_s.arg(st->getInt(0)).arg(st->getInt(1));
        shop.db.c.commit();
        return out.join(u' ');
    }
    // With insert true and num -1 a new line is added; with insert false the line numbered num is
    // changed.
    LineEntry entry(bool insert, int num, int idArt, const char *qte, const char *pu)
    {
        LineEntry e;
        e.insert = insert;
        e.num = num;
        e.idArt = idArt;
        e.quantity = M(qte);
        e.unitPrice = M(pu);
        return e;
    }

    DocumentsShop shop;
};

// A save attempt on the ticket book, with the first message the user must see.
struct SaveCase {
    const char *name;
    int idFact; // -1: a new ticket
    TicketInput input;
    std::vector<int> answers;
    TicketSave::Outcome outcome;
    TicketField field;
    QString message; // the first message shown
};

} // namespace

TEST_F(TicketBookTest, SavesCheckInOrderAndWriteTheHeader)
{
    const QString save = u"Enregistrer le ticket ?"_s;
    // Ticket 5 is dated before ticket 4, so saving it with its recorded date raises this sequence
    // question.
    const QString sequence = u"Incompatibilité entre le No du ticket et sa Date !\r\rTicket actuel No : 5, Datée du : "
                             "10/03/2026\rTicket existant No : 4,  Datée du : 12/03/2026\rContinuer ?"_s;
    // Totals: a new ticket has no lines, so any amount is refused. Ticket 5 totals 500, so 100 +
    // 399.99 is refused while 150 + 350 passes. A No to the sequence question gives Declined with
    // the focus on the number field.
    const SaveCase cases[] = {
        {"new ticket without lines",
         -1,
         {u"20/03/2026"_s, u"0"_s, u""_s, M("0"), M("0")},
         {mrYes},
         TicketSave::Saved,
         TicketField::None,
         save},
        {"unreadable date",
         -1,
         {u"32/03/2026"_s, u"0"_s, u""_s, M("0"), M("0")},
         {},
         TicketSave::Refused,
         TicketField::Date,
         u"La date du ticket est invalide !"_s},
        {"date of another year",
         -1,
         {u"20/03/2025"_s, u"0"_s, u""_s, M("0"), M("0")},
         {},
         TicketSave::Refused,
         TicketField::Date,
         u"La date du ticket ne correspond pas à l'exercice en cours !"_s},
        {"new ticket with an amount",
         -1,
         {u"20/03/2026"_s, u"0"_s, u""_s, M("0"), M("10")},
         {},
         TicketSave::Refused,
         TicketField::Notes,
         u"Le total (Espèces + Chèque) est différent du total ticket !"_s},
        {"total other than notes plus cheque",
         5,
         {u"14/03/2026"_s, u"7"_s, u""_s, M("100"), M("399.99")},
         {},
         TicketSave::Refused,
         TicketField::Notes,
         u"Le total (Espèces + Chèque) est différent du total ticket !"_s},
        {"sequence answered Yes",
         5,
         {u"10/03/2026"_s, u"8"_s, u" A12 "_s, M("150"), M("350")},
         {mrYes, mrYes},
         TicketSave::Saved,
         TicketField::None,
         sequence},
        {"sequence answered No",
         5,
         {u"10/03/2026"_s, u"8"_s, u"A12"_s, M("150"), M("350")},
         {mrNo},
         TicketSave::Declined,
         TicketField::Number,
         sequence},
        {"empty customer code",
         -1,
         {u"20/03/2026"_s, u"  "_s, u""_s, M("0"), M("0")},
         {},
         TicketSave::Refused,
         TicketField::Customer,
         u"Le code client est manquant !"_s},
        {"modify keeps the date",
         5,
         {u"21/03/2026"_s, u"8"_s, u"A12"_s, M("150"), M("350")},
         {mrYes},
         TicketSave::Saved,
         TicketField::None,
         save},
        {"save declined",
         5,
         {u"21/03/2026"_s, u"8"_s, u"A12"_s, M("150"), M("350")},
         {mrNo},
         TicketSave::Declined,
         TicketField::None,
         save},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        shop.responder.clear();
        for (int a : c.answers)
            shop.responder.answer(a);
        // A snapshot of the header count and of ticket 5's row proves that refused and declined
        // saves write nothing.
        const qint64 before = shop.db.count(u"FENT_CS"_s);
        const QString row5 = shop.db.text(
            u"SELECT ID_CLIENT || '|' || COALESCE(NO_CHQ, '') || '|' || MT_CHQ || '|' || MT_ESP FROM FENT_CS "
            "WHERE ID_FACT=5"_s);
        shop.db.c.commit();
        TicketBook b = book();
        const TicketSave r = b.save(c.input, c.idFact);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.field, c.field);
        // Every case shows at least one message; a Saved case shows the confirmation question
        // first.
        ASSERT_FALSE(shop.responder.texts().isEmpty());
        EXPECT_EQ(shop.responder.texts().first(), c.message);
        shop.db.c.commit();
        if (c.outcome != TicketSave::Saved) {
            EXPECT_EQ(shop.db.count(u"FENT_CS"_s), before) << "nothing written";
            EXPECT_EQ(shop.db.text(u"SELECT ID_CLIENT || '|' || COALESCE(NO_CHQ, '') || '|' || MT_CHQ || '|' || "
                                   "MT_ESP FROM FENT_CS WHERE ID_FACT=5"_s),
                      row5);
            shop.db.c.commit();
            continue;
        }
        const auto h = b.load(r.idFact);
        ASSERT_TRUE(h);
        // The customer code and the cheque number are stored trimmed, so " A12 " reads back as
        // A12.
        EXPECT_EQ(h->idClient, c.input.idClient.trimmed());
        EXPECT_EQ(h->noChq, c.input.noChq.trimmed());
        EXPECT_EQ(h->mtChq, c.input.mtChq);
        EXPECT_EQ(h->mtEsp, c.input.mtEsp);
        EXPECT_EQ(h->mtRem, Money());
        // MT_REM is written as zero rather than left NULL.
        EXPECT_FALSE(shop.db.isNull(u"SELECT MT_REM FROM FENT_CS WHERE ID_FACT=%1"_s.arg(r.idFact)))
            << "the takings sums need MT_REM";
        if (c.idFact < 0) {
            EXPECT_EQ(shop.db.count(u"FENT_CS"_s), before + 1);
            EXPECT_EQ(h->dFact, QDate(2026, 3, 20)) << "the typed date";
            // The date is the typed one, but the hour comes from the fixture clock.
            EXPECT_EQ(h->hFact.hour(), 9) << "the server clock's time";
            EXPECT_EQ(shop.db.text(u"SELECT ORIGINE FROM FENT_CS WHERE ID_FACT=%1"_s.arg(r.idFact)), u"1"_s);
            EXPECT_EQ(h->idCaisse, u"C01"_s);
            // The till comes from the book, C01, and the vendor id 3 from the identity.
            EXPECT_EQ(h->idVendor, 3);
        } else {
            EXPECT_EQ(r.idFact, 5);
            // Saving ticket 5 with another typed date leaves its recorded date untouched.
            EXPECT_EQ(h->dFact, QDate(2026, 3, 10)) << "a recorded date is never rewritten";
        }
        shop.db.c.commit();
    }
}

// Ticket 5 of customer 7: 2 x 200 + 1 x 100 = 500, cheque 100, notes 400.
// CA_POINT 100: it earned 5.00 points.
TEST_F(TicketBookTest, ChangesMoveNotesStockAndPointsTogether)
{
    struct Case {
        const char *name;
        std::function<bool(TicketBook &)> change;
        QString lines;       // NUM:ID_ART after
        const char *notes;   // MT_ESP after; nullptr: the ticket is gone
        const char *stock1;  // QT_ST of article 1 after (100 before)
        const char *points7; // customer 7, 10 before
        const char *points8; // customer 8, 10 before
    };
    const Case cases[] = {
        {"a line raising the takings by 250",
         [&](TicketBook &) {
             return DocumentLines(*shop.dm, DocumentContext::ticket(5)).write(entry(true, -1, 1, "1", "250")) ==
                    LineWrite::Saved;
         },
         u"1:1 2:2 3:1"_s, "650", "99", "12.50", "10"},
        {"a quantity lowered: notes may go below zero",
         [&](TicketBook &) {
             return DocumentLines(*shop.dm, DocumentContext::ticket(5)).write(entry(false, 1, 1, "0.5", "100")) ==
                    LineWrite::Saved;
         },
         u"1:1 2:2"_s, "50", "101.5", "6.50", "10"},
        {"line 1 deleted, the next renumbered",
         [&](TicketBook &b) {
             shop.responder.answer(mrYes);
             return b.removeLine(5, 1);
         },
         u"1:2"_s, "0", "102", "6", "10"},
        {"the ticket deleted takes its points back",
         [&](TicketBook &b) {
             shop.responder.answer(mrYes);
             shop.responder.answer(mrYes);
             return b.remove(5);
         },
         u""_s, nullptr, "102", "5", "10"},
        {"a change of customer moves the points",
         [&](TicketBook &b) {
             shop.responder.answer(mrYes);
             return b.save({u"14/03/2026"_s, u"8"_s, u""_s, M("100"), M("400")}, 5).outcome == TicketSave::Saved;
         },
         u"1:1 2:2"_s, "400", "100", "5", "15"},
        {"a customer code that is no customer earns nothing",
         [&](TicketBook &b) {
             shop.responder.answer(mrYes);
             return b.save({u"14/03/2026"_s, u"X9"_s, u""_s, M("100"), M("400")}, 5).outcome == TicketSave::Saved;
         },
         u"1:1 2:2"_s, "400", "100", "5", "10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // T_PARAMS is emptied before loyalty() inserts again, so each case runs with a single
        // settings row.
        shop.db.execAll({u"DELETE FROM T_PARAMS"_s, u"DELETE FROM FDET_CS"_s});
        shop.db.exec(u"UPDATE FENT_CS SET ID_CLIENT='7', MT_ESP=400, MT_CHQ=100 WHERE ID_FACT=5"_s);
        // The ticket is recreated when the previous case deleted it.
        if (shop.db.count(u"FENT_CS WHERE ID_FACT=5"_s) == 0)
            shop.ticket(5, QDate(2026, 3, 10), u"7"_s, "400", "100");
        shop.db.execAll({u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (5, 1, 1, 2, 200)"_s,
                         u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (5, 2, 2, 1, 100)"_s,
                         u"UPDATE FART SET QT_ST = 100"_s});
        loyalty(100);
        shop.responder.clear();
        TicketBook b = book();
        EXPECT_TRUE(c.change(b));
        EXPECT_EQ(lineNums(5), c.lines);
        if (c.notes)
            EXPECT_EQ(esp(5), M(c.notes));
        else
            EXPECT_EQ(shop.db.count(u"FENT_CS WHERE ID_FACT=5"_s), 0);
        EXPECT_EQ(shop.stock(1), M(c.stock1));
        EXPECT_EQ(points(7), M(c.points7));
        EXPECT_EQ(points(8), M(c.points8));
    }
}

TEST_F(TicketBookTest, AFailedHeaderStepLeavesLinesStockAndPoints)
{
    loyalty(100);
    DocumentContext ctx = DocumentContext::ticket(5);
    // This header step writes the notes and points through TicketPaymentStep, then throws. Every
    // write and removal must fail as a whole, so the line change, the stock and the header step
    // are committed together or not at all.
    ctx.headerStep = [](fb::Connection &db, int idFact) {
        TicketPaymentStep(db, idFact); // notes and points written, then the step fails
        throw std::runtime_error("header step failed");
    };
    DocumentLines writer(*shop.dm, ctx);
    EXPECT_THROW(writer.write(entry(true, -1, 1, "1", "250")), std::runtime_error);
    EXPECT_THROW(writer.write(entry(false, 1, 1, "1", "200")), std::runtime_error);
    EXPECT_THROW(writer.remove(1), std::runtime_error);
    EXPECT_EQ(lineNums(5), u"1:1 2:2"_s);
    EXPECT_EQ(esp(5), M("400"));
    EXPECT_EQ(shop.stock(1), M("100"));
    EXPECT_EQ(shop.stock(2), M("100"));
    EXPECT_EQ(points(7), M("10"));
}

TEST_F(TicketBookTest, EveryWritingCommandNeedsTheWriteRight)
{
    // As a vendor whose MNVENTES entry carries TYPE_ACCES 1, the book refuses to write.
    shop.identity.role = Role::Vendor;
    shop.db.exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                 "NB_CHILD) VALUES (1, 3, 'MNVENTES', 0, 1, 0, 0)"_s);
    TicketBook b = book();
    EXPECT_FALSE(b.canWrite());
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"save a new ticket",
         [&] {
             b.save({u"20/03/2026"_s, u"0"_s, u""_s, M("0"), M("0")}, -1);
         }},
        {"save a change",
         [&] {
             b.save({u"14/03/2026"_s, u"8"_s, u""_s, M("100"), M("400")}, 5);
         }},
        {"delete the ticket", [&] { b.remove(5); }},
        {"delete a line", [&] { b.removeLine(5, 1); }},
        {"new, modify, add or change a line", [&] { b.requireWrite(); }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        shop.responder.clear();
        // Three Yes answers are queued, so any question asked before the refusal would show in
        // texts(). Only the deny message appears, so the right is checked before any question.
        for (int i = 0; i < 3; ++i)
            shop.responder.answer(mrYes);
        // Each command throws SilentAbort after the message, and the checks below show nothing was
        // written.
        EXPECT_THROW(command(), SilentAbort);
        EXPECT_EQ(shop.responder.texts(), QStringList{kDenyWriteMessage});
    }
    EXPECT_EQ(shop.db.count(u"FENT_CS"_s), 2);
    EXPECT_EQ(lineNums(5), u"1:1 2:2"_s);
    EXPECT_EQ(shop.db.text(u"SELECT ID_CLIENT FROM FENT_CS WHERE ID_FACT=5"_s).trimmed(), u"7"_s);
}

TEST_F(TicketBookTest, TurnoverCountsEveryYearUpToTheDate)
{
    shop.ticket(6, QDate(2019, 1, 2), u"7"_s, "1000", "0");
    shop.ticket(7, QDate(2026, 3, 11), u"7"_s, "20", "5");
    shop.ticket(8, QDate(2026, 3, 11), u"07"_s, "99", "0"); // another text: another customer, as stored
    TicketBook b = book();
    // Turnover sums cheque and notes of every year up to and including the date: 500 + 1000 =
    // 1500. One day later ticket 7 adds 20 + 5, giving 1525.
    EXPECT_EQ(b.turnover(u"7"_s, QDate(2026, 3, 10)), M("1500"));
    EXPECT_EQ(b.turnover(u"7"_s, QDate(2026, 3, 11)), M("1525"));
    // Ticket 8's code "07" counts for no one here, and a customer without tickets gets an empty
    // Money.
    EXPECT_EQ(b.turnover(u"9"_s, QDate(2026, 3, 11)), Money());
    // The message shows the amount with a space between thousands and two decimals.
    EXPECT_EQ(TicketBook::turnoverMessage(u"11/03/2026"_s, M("1525")),
              u"Le chiffre d'affaire du client, au 11/03/2026, est de : 1 525.00"_s);
}

TEST_F(TicketBookTest, TwoConnectionsChangingOneCustomersTicketsLoseNoPoints)
{
    loyalty(100);
    shop.ticket(6, QDate(2026, 3, 11), u"7"_s, "0", "0");
    const QString path = shop.file.path(), folder = shop.file.folder();
    std::atomic<int> saved{0};
    // Each worker opens its own connection and adds lines of 1 × 100 of article 2 to one ticket. A
    // thrown clash is only swallowed, since that change is rolled back whole.
    auto worker = [&](int ticket, int rounds) {
        Identity who = shop.identity;
        TDM dm(LocalValues(path, folder), who, u"TILO"_s);
        if (!dm.ConnectDatabase())
            return;
        for (int i = 0; i < rounds; ++i) {
            try {
                if (DocumentLines(dm, DocumentContext::ticket(ticket)).write(entry(true, -1, 2, "1", "100")) ==
                    LineWrite::Saved)
                    ++saved;
            } catch (const std::exception &) {
                // a clash with the other till: this change is rolled back whole
            }
        }
    };
    // Tickets 5 and 6 both belong to customer 7, so the two threads change the same customer's
    // points at the same time.
    std::unique_ptr<QThread> a(QThread::create(worker, 5, 15)), c(QThread::create(worker, 6, 15));
    a->start();
    c->start();
    ASSERT_TRUE(a->wait(120000));
    ASSERT_TRUE(c->wait(120000));
    EXPECT_GT(saved.load(), 0);
    shop.db.c.commit();
    // every line written is 100 of takings, 1 point; nothing else moved them
    const qint64 lines = shop.db.count(u"FDET_CS WHERE ID_ART=2"_s) - 1;
    EXPECT_EQ(lines, saved.load());
    EXPECT_EQ(points(7), M("10") + Money::fromUnits(lines));
}

// Reprinted from the editor, the receipt asks what the customer paid: the
// discount recorded with the ticket comes off, whatever the notes were.
TEST_F(TicketBookTest, TheReprintedReceiptCountsTheRecordedDiscount)
{
    struct Case {
        const char *name;
        const char *rem;
        const char *toPay;
    };
    const Case cases[] = {{"no discount", "0", "500.00"}, {"a discount of 50", "50", "450.00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shop.db.exec(u"UPDATE FENT_CS SET MT_REM=%1, ID_CAISSE='C07', ID_VENDOR=9 WHERE ID_FACT=5"_s.arg(
            QString::fromUtf8(c.rem)));
        // The values take the till and vendor of the session, not the C07 and 9 stored on the
        // ticket, while the discount comes from MT_REM.
        const auto values = TicketReceiptValues(shop.dm->connection(), 5, shop.identity, u"C01"_s);
        ASSERT_TRUE(values);
        EXPECT_EQ(values->idCaisse, u"C01"_s) << "this till";
        EXPECT_EQ(values->idVendor, 3) << "the logged-in vendor";
        EXPECT_EQ(values->discount, M(c.rem));
        ReceiptContext context;
        context.appTitle = u"Tilo"_s;
        context.shop.shopName = u"SUPERETTE EL BARAKA"_s;
        context.vendorUserId = u"SAMIA"_s;
        context.now = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
        const ReportDocument doc = RenderReceipt(shop.dm->connection(), ReceiptModel::Model1, *values, context);
        ASSERT_GE(doc.pageCount(), 1);
        const TextItem *total = doc.page(doc.pageCount()).text(u"lTotal"_s);
        ASSERT_NE(total, nullptr);
        // The printed total is 500 less the discount: 500.00, then 450.00 with 50 off.
        EXPECT_TRUE(total->text.contains(QString::fromUtf8(c.toPay))) << total->text.toStdString();
    }
    // An unknown ticket gives an empty result.
    EXPECT_FALSE(TicketReceiptValues(shop.dm->connection(), 99, shop.identity, u"C01"_s));
}

// Tickets put aside and brought back, with their files.
#include "counter/held_tickets.h"
#include "fixtures/amounts.h"
#include "fixtures/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// A line that says which ticket it was entered on.
TicketLine lineOf(int ticket, int n = 1)
{
    // Tests HeldTickets, which keeps tickets put aside as one file per ticket number in a folder,
    // tracks the current number and brings held tickets back in holding order. lineOf stamps each
    // line's idArt with the ticket it was entered on. run() drives a one-letter script and, after
    // every step, checks that each line on screen belongs to the current number, so a recall of
    // the wrong file fails at once. Further tests pin the 264-byte record written per line, the
    // Windows-1252 conversion of designations, the 50-ticket limit, failed writes, truncated or
    // missing files, and invariants over a random run.
    TicketLine l;
    l.idArt = ticket;
    l.designation = QStringLiteral("Article du ticket %1 ligne %2").arg(ticket).arg(n);
    l.quantity = M("1.5");
    l.unitPrice = M("2.3456");
    l.purchasePrice = M("1.1");
    // The total is derived from quantity and unit price here, so decoded lines can be compared on
    // total too.
    l.recomputeTotal();
    return l;
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
}

QStringList filesFor(const QStringList &numbers)
{
    QStringList names;
    for (const QString &n : numbers)
        names << QStringLiteral("Ticket_%1.tlo").arg(n);
    // Sorted by name like filesIn, so both lists order numbers as text and compare equal.
    names.sort();
    return names;
}

class HeldTest : public ::testing::Test {
protected:
    QString folder() const { return dir.file(QStringLiteral("Att/")); }
    // H: a line on the current ticket, then hold; A: a line only; h: hold as it is;
    // N / P: next / previous ticket; $: paid; X: cancelled.
    void run(const char *steps)
    {
        for (const char *s = steps; *s; ++s) {
            switch (*s) {
            case 'H':
                ticket.addOnTop(lineOf(held.current(), ticket.lineCount() + 1));
                last = held.hold(ticket);
                break;
            case 'A':
                ticket.addOnTop(lineOf(held.current(), ticket.lineCount() + 1));
                break;
            case 'h':
                last = held.hold(ticket);
                break;
            case 'N':
                last = held.recallNext(ticket);
                break;
            case 'P':
                last = held.recallPrevious(ticket);
                break;
            case '$':
                ticket.clear();
                // Paying clears the ticket and takes a new number, while a cancel ('X') only
                // clears it, so a cancelled ticket keeps its number.
                held.takeNewNumber();
                break;
            case 'X':
                ticket.clear();
                break;
            default:
                FAIL() << "unknown step " << *s;
            }
            // whatever came back is the current number's own ticket
            for (const TicketLine &l : ticket.lines())
                ASSERT_EQ(l.idArt, held.current()) << "after step " << *s << " of " << steps;
        }
    }

    TestDir dir;
    HeldTickets held{dir.file(QStringLiteral("Att"))};
    Ticket ticket;
    // Starts at Done, so a script that never holds or recalls reports Done.
    HeldTickets::Outcome last = HeldTickets::Outcome::Done;
};

struct Sequence {
    const char *name;
    const char *steps;
    int current;
    QStringList list;
    int lines; // on screen
    HeldTickets::Outcome last;
};

TEST_F(HeldTest, SequencesOfHoldAndRecall)
{
    using O = HeldTickets::Outcome;
    const QStringList l234{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    // Trace of "HHHAN": tickets 1, 2 and 3 are held and 4 becomes current. A puts a line on 4,
    // then N recalls the oldest, 1, and holds 4 at the end. The result is current 1, held 2, 3, 4,
    // one line on screen. With P instead, the newest, 3, comes back, and the list becomes 1, 2, 4.
    const Sequence cases[] = {
        {"next brings the oldest back, the current goes last", "HHHAN", 1, l234, 1, O::Done},
        {"next cycles in holding order (2)",
         "HHHANN",
         2,
         {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("1")},
         1,
         O::Done},
        {"next cycles in holding order (3)",
         "HHHANNN",
         3,
         {QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("2")},
         1,
         O::Done},
        {"next cycles in holding order (4)",
         "HHHANNNN",
         4,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         1,
         O::Done},
        {"previous brings the newest back",
         "HHHAP",
         3,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")},
         1,
         O::Done},
        {"new numbers 2 then 3", "HH", 3, {QStringLiteral("1"), QStringLiteral("2")}, 0, O::Done},
        {"an empty current ticket is dropped on recall", "HHN", 1, {QStringLiteral("2")}, 1, O::Done},
        {"paying the recalled 1 gives 1 again", "HHN$", 1, {QStringLiteral("2")}, 0, O::Done},
        {"an empty ticket is not held", "h", 1, {}, 0, O::EmptyTicket},
        {"nothing held: nothing to recall", "AN", 1, {}, 1, O::NothingHeld},
        {"a cancelled ticket keeps its number", "HAX", 2, {QStringLiteral("1")}, 0, O::Done},
    };
    for (const Sequence &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and a new HeldTickets, so files from one case never reach
        // the next.
        TestDir d;
        held = HeldTickets(d.file(QStringLiteral("Att")));
        ticket.clear();
        run(c.steps);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(held.current(), c.current);
        EXPECT_EQ(held.list(), c.list);
        EXPECT_EQ(held.count(), c.list.size());
        EXPECT_EQ(ticket.lineCount(), c.lines);
        // The files on disk must match the held list exactly, one Ticket_<n>.tlo per number.
        EXPECT_EQ(filesIn(d.file(QStringLiteral("Att"))), filesFor(c.list));
    }
}

TEST_F(HeldTest, FiftyHeldRefuseAHoldButAllowARecall)
{
    // kHeldLimit holds fill the queue with 1 to 50, leaving 51 current.
    for (int i = 0; i < kHeldLimit; ++i)
        run("H");
    ASSERT_EQ(held.count(), 50);
    EXPECT_EQ(held.current(), 51);
    run("A");
    // The hold is refused as Full and the line stays on screen; the message is compared exactly,
    // double space included.
    run("h");
    EXPECT_EQ(last, HeldTickets::Outcome::Full);
    EXPECT_EQ(held.message(last), QStringLiteral("La file d'attente a atteint son maximum  !"));
    EXPECT_EQ(ticket.lineCount(), 1);
    // A recall still works when full: 1 comes back and 51 takes its place at the end, so the count
    // stays 50.
    run("N");
    EXPECT_EQ(last, HeldTickets::Outcome::Done);
    EXPECT_EQ(held.current(), 1);
    EXPECT_EQ(held.count(), 50);
    EXPECT_EQ(held.list().last(), QStringLiteral("51"));
    EXPECT_EQ(filesIn(folder()).size(), 50);
}

TEST_F(HeldTest, RecallSelectsTheLastRowAndKeepsExactValues)
{
    TicketLine a = lineOf(1, 1), b = lineOf(1, 2), c = lineOf(1, 3);
    b.unitPrice = M("0.8325");
    b.quantity = M("3.125");
    b.promo = true;
    b.notFidel = QStringLiteral("1");
    b.recomputeTotal();
    ticket.addOnTop(a);
    ticket.addOnTop(b);
    ticket.addOnTop(c);
    const std::vector<TicketLine> before = ticket.lines();
    // The three-line ticket is held as 1, a line is put on 2, and N brings 1 back while 2 is held.
    run("hAN");
    ASSERT_EQ(ticket.lineCount(), 3);
    EXPECT_EQ(ticket.selected(), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TicketLine &l = ticket.line(i);
        EXPECT_EQ(l.number, before[std::size_t(i)].number);
        EXPECT_EQ(l.designation, before[std::size_t(i)].designation);
        EXPECT_EQ(l.unitPrice, before[std::size_t(i)].unitPrice);
        EXPECT_EQ(l.quantity, before[std::size_t(i)].quantity);
        EXPECT_EQ(l.total, before[std::size_t(i)].total);
        EXPECT_EQ(l.purchasePrice, before[std::size_t(i)].purchasePrice);
        EXPECT_EQ(l.promo, before[std::size_t(i)].promo);
    }
    EXPECT_EQ(ticket.line(1).total, M("2.60")); // 0.8325 x 3.125 = 2.6015625, cut
    EXPECT_EQ(ticket.total(), before[0].total + before[1].total + before[2].total);
}

TEST(HeldRecord, MatchesAHandMadeRecord)
{
    TicketLine l;
    // idArt has four distinct bytes, so the record's head shows them low byte first, followed by
    // number 3 in two bytes.
    l.idArt = 0x01020304;
    l.number = 3;
    l.designation = QStringLiteral("Café");
    l.unitPrice = M("12.3456");
    l.quantity = M("1.234");
    l.purchasePrice = M("-9.5");
    l.promo = true;
    l.notFidel = QStringLiteral("1");
    l.recomputeTotal();

    // A record is 264 zero-filled bytes. The byte at 27 holds the designation's length, and the
    // designation follows at 28, one Windows-1252 byte per character, where é is 0xE9.
    QByteArray expected(264, '\0');
    const unsigned char head[] = {0x04, 0x03, 0x02, 0x01, 0x03, 0x00};
    for (int i = 0; i < 6; ++i)
        expected[i] = char(head[i]);
    expected[27] = 4;
    expected[28] = 'C';
    expected[29] = 'a';
    expected[30] = 'f';
    expected[31] = char(0xE9);
    // Writes a 64-bit value low byte first. Amounts are stored as whole ten-thousandths, so
    // 12.3456 becomes 123456 and -9.5 becomes -95000.
    auto le64 = [&](int at, qint64 v) {
        for (int i = 0; i < 8; ++i)
            expected[at + i] = char((quint64(v) >> (8 * i)) & 0xFF);
    };
    le64(232, 123456); // 12.3456
    le64(240, 12340);  // 1.234
    le64(248, -95000); // -9.5
    // The two set bytes carry the promo and notFidel flags.
    expected[256] = 1;
    expected[258] = 1;
    // Comparing hex strings makes a failing byte readable in the test output.
    EXPECT_EQ(EncodeHeldLine(l).toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    const auto back = DecodeHeldLine(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->designation, QStringLiteral("Café"));
    EXPECT_EQ(back->unitPrice, l.unitPrice);
    EXPECT_EQ(back->quantity, l.quantity);
    EXPECT_EQ(back->total, M("15.23")); // 12.3456 x 1.234 = 15.2344704
    EXPECT_EQ(back->notFidel, QStringLiteral("1"));
    EXPECT_TRUE(back->promo);

    QByteArray tooLong = expected;
    // A length of 201 exceeds the 200-character cap, and a record one byte short is also rejected.
    tooLong[27] = char(201);
    EXPECT_FALSE(DecodeHeldLine(tooLong));
    EXPECT_FALSE(DecodeHeldLine(expected.left(263)));
}

TEST(HeldRecord, Windows1252RoundTrip)
{
    // Mixes characters that Windows-1252 places in 0x80–0x9F with Latin-1 ones; each becomes
    // exactly one byte, € being 0x80.
    const QString text = QStringLiteral("€ Œuvre – “Noël” ™ à ÿ");
    const QByteArray bytes = ToWindows1252(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(quint8(bytes[0]), 0x80);
    EXPECT_EQ(FromWindows1252(bytes), text);
    // Characters the code page lacks become '?', one per character. The emoji, two UTF-16 units,
    // gives a single '?'.
    EXPECT_EQ(ToWindows1252(QStringLiteral("قهوة 😀")), QByteArray("???? ?"));
}

TEST_F(HeldTest, LongAndArabicDesignations)
{
    // 250 characters, over the 200 a record can hold.
    const QString longText = QString(250, u'é');
    const QString arabic = QStringLiteral("قهوة عربية محمصة 250 غ");
    TicketLine a = lineOf(1, 1), b = lineOf(1, 2);
    a.designation = longText;
    b.designation = arabic;
    ticket.addOnTop(a);
    ticket.addOnTop(b);
    run("h");
    QFile f(held.filePath(1));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 2 * 264);
    // Rows are written newest first, 264 bytes apart, so the Arabic line's length sits at byte 27
    // of row 0.
    EXPECT_EQ(quint8(bytes[27]), arabic.size());     // row 1: the newest line
    EXPECT_EQ(quint8(bytes[264 + 27]), 200);         // cut to 200
    EXPECT_EQ(bytes.mid(28, 4), QByteArray("????")); // the code page cannot carry it
    f.close();
    run("AN");
    ASSERT_EQ(ticket.lineCount(), 2);
    EXPECT_EQ(ticket.line(0).designation, arabic);
    EXPECT_EQ(ticket.line(1).designation, longText.left(200));
}

TEST_F(HeldTest, AFileThatCannotBeWrittenLeavesEverythingAsItWas)
{
    // the folder's place is taken by a plain file
    QFile blocker(dir.file(QStringLiteral("Att")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    run("A");
    run("h");
    EXPECT_EQ(last, HeldTickets::Outcome::WriteFailed);
    EXPECT_TRUE(held.message(last).startsWith(QStringLiteral("Le ticket n'a pas pu être mis en attente !\r")));
    EXPECT_FALSE(held.reason().isEmpty());
    EXPECT_EQ(ticket.lineCount(), 1);
    EXPECT_EQ(held.current(), 1);
    EXPECT_TRUE(held.list().isEmpty());
}

TEST_F(HeldTest, ATruncatedFileIsNotRecalledAndNothingChanges)
{
    run("HA");
    QFile f(held.filePath(1));
    // 100 bytes is less than one 264-byte record, so the file cannot be decoded.
    ASSERT_TRUE(f.resize(100));
    run("N");
    EXPECT_EQ(last, HeldTickets::Outcome::ReadFailed);
    EXPECT_TRUE(held.message(last).startsWith(QStringLiteral("Le ticket en attente n'a pas pu être relu !\r")));
    // The failed recall changes nothing: 2 stays current with its line, 1 stays held, and no
    // cursor is set.
    EXPECT_EQ(held.current(), 2);
    EXPECT_EQ(held.list(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(held.cursor(), -1);
    EXPECT_EQ(ticket.lineCount(), 1);
    EXPECT_EQ(filesIn(folder()), QStringList{QStringLiteral("Ticket_1.tlo")}); // ticket 2 was not written
    EXPECT_EQ(QFileInfo(held.filePath(1)).size(), 100);
}

TEST_F(HeldTest, ARemovedFileComesBackAsAnEmptyTicket)
{
    run("HA");
    ASSERT_TRUE(QFile::remove(held.filePath(1)));
    // Ticket 1's file is gone, yet 1 still becomes current with an empty ticket, while ticket 2
    // with its line is held.
    run("N");
    EXPECT_EQ(last, HeldTickets::Outcome::FileMissing);
    EXPECT_TRUE(held.message(last).contains(QStringLiteral("Ticket_1.tlo")));
    EXPECT_EQ(held.current(), 1);
    EXPECT_TRUE(ticket.isEmpty());
    EXPECT_EQ(held.list(), QStringList{QStringLiteral("2")}); // the ticket on screen was kept
    EXPECT_EQ(filesIn(folder()), QStringList{QStringLiteral("Ticket_2.tlo")});
}

TEST_F(HeldTest, ARandomRunKeepsEveryNumberInOneState)
{
    // A fixed seed makes the 600 random steps the same on every run.
    QRandomGenerator rng(20261213);
    // 'H' appears twice so holds come up more often than the other steps.
    const char ops[] = {'H', 'H', 'A', 'N', 'P', '$', 'X'};
    for (int i = 0; i < 600; ++i) {
        const char op[2] = {ops[rng.bounded(int(sizeof ops))], 0};
        if (op[0] == '$' && ticket.isEmpty())
            continue; // only a ticket with lines is paid
        run(op);
        // After every step the current number is not held, no number is held twice, the limit
        // holds, and the files match the list.
        ASSERT_FALSE(held.isHeld(held.current())) << i;
        ASSERT_EQ(QSet<QString>(held.list().begin(), held.list().end()).size(), held.list().size()) << i;
        ASSERT_LE(held.count(), kHeldLimit);
        ASSERT_EQ(filesIn(folder()), filesFor(held.list())) << i;
    }
}

TEST_F(HeldTest, TwoHundredLinesHoldAndRecallQuickly)
{
    for (int i = 0; i < 200; ++i)
        run("A");
    QElapsedTimer t;
    t.start();
    run("h");
    // restart() returns the hold's elapsed time and restarts the timer for the recall.
    const qint64 holdMs = t.restart();
    run("N");
    const qint64 recallMs = t.elapsed();
    EXPECT_EQ(ticket.lineCount(), 200);
    // generous against a loaded machine; bench_till measures the real figure
    EXPECT_LT(holdMs, 200);
    EXPECT_LT(recallMs, 200);
}

} // namespace

// The line writes of the line dialogs: each one with the document's header
// in the same commit, the stock moved by the triggers, and nothing left
// behind when a step fails.

#include "documents/document_lines.h"
#include "documents_fixture.h"

namespace {

using namespace Qt::StringLiterals;

// One detail row as lines() reads it back; the quantity is formatted with two decimals, so cases
// compare text such as "5.00".
struct Line {
    int num;
    int idArt;
    std::string qte;
    bool operator==(const Line &o) const = default;
};
// gtest calls this to print a Line in failure messages.
void PrintTo(const Line &l, std::ostream *os)
{
    *os << "{" << l.num << ", " << l.idArt << ", " << l.qte << "}";
}

enum class Op { Insert, Modify, Delete };

// Kind 'V' works on the ticket tables (FDET_CS, header MT_ESP) and any other kind on the purchase
// tables (FDET_H, header MTHT); num is -1 for inserts and idArt -1 for deletes, which leave qte
// and price unused.
struct LineCase {
    const char *name;
    QChar kind;
    Op op;
    int num;   // modify, delete
    int idArt; // insert, modify
    const char *qte;
    const char *price;
    std::vector<Line> lines; // after, in NUM order (quantities as stored, 4 decimals)
    const char *stock1;      // QT_ST of articles 1 and 2 after (both start at 100)
    const char *stock2;
    const char *header; // MTHT, or MT_ESP (the cheque of 10 stays)
};

class DocumentLineWrites : public ::testing::TestWithParam<LineCase> {
protected:
    // Every case works on header 1 of both kinds: purchase 1 with MTHT 0 and ticket 1 with 10 by
    // cheque and nothing in notes, over two articles stocked at 100.
    void SetUp() override
    {
        shop.connect();
        shop.article(1, "6130000000017", "Café moulu 250 g", "250", "100");
        shop.article(2, "6130000000024", "Thé vert", "120", "100");
        shop.purchase(1, u"00001"_s, QDate(2026, 3, 2), 1, "0");
        shop.ticket(1, QDate(2026, 3, 2), u"0"_s, "0", "10");
    }
    // Three lines written straight into the detail table, the stock moved by the triggers.
    void threeLines(const QString &table)
    {
        for (const auto &[num, art, qte] : {std::tuple{1, 1, 5}, {2, 2, 3}, {3, 1, 2}})
            shop.db.exec(u"INSERT INTO %1 (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (1, %2, %3, %4, 1.5)"_s.arg(table)
                             .arg(num)
                             .arg(art)
                             .arg(qte));
        // The inserts above moved QT_ST through the triggers; resetting it to 100 lets each case's
        // expected stock count only the write under test.
        shop.db.exec(u"UPDATE FART SET QT_ST = 100"_s);
    }
    std::vector<Line> lines(const QString &table)
    {
        auto st = shop.db.query(u"SELECT NUM, ID_ART, QTE FROM %1 WHERE ID_FACT = 1 ORDER BY NUM"_s.arg(table));
        std::vector<Line> out;
        while (st->next())
            out.push_back({int(st->getInt(0)), int(st->getInt(1)), st->getMoney(2).format(2).toStdString()});
        shop.db.c.commit();
        return out;
    }
    DocumentsShop shop;
};

TEST_P(DocumentLineWrites, LinesStockAndHeaderMoveInOneCommit)
{
    const LineCase &c = GetParam();
    const bool sale = c.kind == u'V';
    const QString table = sale ? u"FDET_CS"_s : u"FDET_H"_s;
    // A first-line insert starts on an empty table; every other case, the insert expected to add a
    // fourth line included, starts from the three lines.
    if (c.op != Op::Insert || c.lines.size() > 1)
        threeLines(table);
    DocumentLines writer(*shop.dm, sale ? DocumentContext::ticket(1) : DocumentContext::purchase(1));
    switch (c.op) {
    case Op::Insert:
    case Op::Modify: {
        LineEntry e;
        e.insert = c.op == Op::Insert;
        e.num = c.num;
        e.idArt = c.idArt;
        e.quantity = M(c.qte);
        e.unitPrice = M(c.price);
        EXPECT_EQ(writer.write(e), LineWrite::Saved);
        break;
    }
    case Op::Delete:
        EXPECT_TRUE(writer.remove(c.num));
        break;
    }
    EXPECT_EQ(lines(table), c.lines) << c.name;
    EXPECT_EQ(shop.stock(1), M(c.stock1)) << c.name;
    EXPECT_EQ(shop.stock(2), M(c.stock2)) << c.name;
    const QString header =
        sale ? u"SELECT MT_ESP FROM FENT_CS WHERE ID_FACT = 1"_s : u"SELECT MTHT FROM FENT_H WHERE ID_FACT = 1"_s;
    EXPECT_EQ(shop.db.money(header), M(c.header)) << c.name;
    // None of these writes may show a message or ask a question.
    EXPECT_TRUE(shop.responder.messages().empty()) << shop.responder.texts().join(u'|').toStdString();
}

// Lines of 5 x 1.5 (art. 1), 3 x 1.5 (art. 2), 2 x 1.5 (art. 1): 15.00 in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentLineWrites,
    ::testing::Values(
        LineCase{"first purchase line", u'H', Op::Insert, -1, 1, "4", "2.333", {{1, 1, "4.00"}}, "104", "100", "9.33"},
        LineCase{"first sales line", u'V', Op::Insert, -1, 2, "3", "2.5", {{1, 2, "3.00"}}, "100", "97", "-2.50"},
        LineCase{"purchase line after three",
                 u'H',
                 Op::Insert,
                 -1,
                 2,
                 "1",
                 "10",
                 {{1, 1, "5.00"}, {2, 2, "3.00"}, {3, 1, "2.00"}, {4, 2, "1.00"}},
                 "100",
                 "101",
                 "25.00"},
        LineCase{"sales line raised from 5 to 7",
                 u'V',
                 Op::Modify,
                 1,
                 1,
                 "7",
                 "1.5",
                 {{1, 1, "7.00"}, {2, 2, "3.00"}, {3, 1, "2.00"}},
                 "98",
                 "100",
                 "8.00"},
        LineCase{"purchase line lowered from 5 to 1",
                 u'H',
                 Op::Modify,
                 1,
                 1,
                 "1",
                 "1.5",
                 {{1, 1, "1.00"}, {2, 2, "3.00"}, {3, 1, "2.00"}},
                 "96",
                 "100",
                 "9.00"},
        LineCase{"sales line 2 deleted",
                 u'V',
                 Op::Delete,
                 2,
                 -1,
                 "0",
                 "0",
                 {{1, 1, "5.00"}, {2, 1, "2.00"}},
                 "100",
                 "103",
                 "0.50"},
        LineCase{"purchase line 1 deleted",
                 u'H',
                 Op::Delete,
                 1,
                 -1,
                 "0",
                 "0",
                 {{1, 2, "3.00"}, {2, 1, "2.00"}},
                 "95",
                 "100",
                 "7.50"}),
    [](const auto &param) {
        // gtest parameter names may hold only letters, digits and underscores, so "first purchase
        // line" becomes first_purchase_line.
        QString n = QString::fromUtf8(param.param.name);
        n.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
        return n.toStdString();
    });

TEST_F(DocumentLineWrites, AFailedHeaderStepLeavesNoLineAndNoStockChange)
{
    DocumentContext context = DocumentContext::purchase(1);
    // The header step now names a column that does not exist, so every write through this context
    // fails at that step.
    context.headerStep = [](fb::Connection &db, int) { db.execute(u"UPDATE FENT_H SET NO_SUCH_COLUMN = 1"_s); };
    DocumentLines writer(*shop.dm, context);
    LineEntry e;
    e.idArt = 1;
    e.quantity = M("12");
    e.unitPrice = M("3");
    // The failure leaves write() as an fb::Error exception, not as a LineWrite result.
    EXPECT_THROW(writer.write(e), fb::Error);
    // what a later commit of the program's connection would publish
    ASSERT_TRUE(shop.dm->CommitOrRestore());
    EXPECT_EQ(shop.db.count(u"FDET_H"_s), 0);
    EXPECT_EQ(shop.stock(1), M("100"));

    threeLines(u"FDET_H"_s);
    // remove() fails the same way and must leave all three lines unrenumbered and article 2 at
    // 100.
    EXPECT_THROW(writer.remove(2), fb::Error);
    ASSERT_TRUE(shop.dm->CommitOrRestore());
    EXPECT_EQ(lines(u"FDET_H"_s), (std::vector<Line>{{1, 1, "5.00"}, {2, 2, "3.00"}, {3, 1, "2.00"}}));
    EXPECT_EQ(shop.stock(2), M("100"));
}

TEST_F(DocumentLineWrites, AModifyOfALineGoneElsewhereIsToldAndWritesNothing)
{
    threeLines(u"FDET_CS"_s);
    DocumentLines writer(*shop.dm, DocumentContext::ticket(1));
    // another workstation deleted line 3 meanwhile
    shop.db.exec(u"DELETE FROM FDET_CS WHERE ID_FACT = 1 AND NUM = 3"_s);
    LineEntry e;
    e.insert = false;
    e.num = 3;
    e.idArt = 1;
    e.quantity = M("9");
    e.unitPrice = M("1.5");
    // The row is gone, so the modify returns Gone and shows exactly one message, kLineGoneMessage.
    EXPECT_EQ(writer.write(e), LineWrite::Gone);
    EXPECT_EQ(shop.responder.texts(), QStringList{kLineGoneMessage});
    ASSERT_TRUE(shop.dm->CommitOrRestore());
    // Ticket 1 was seeded with MT_ESP 0; a header recomputed from the two remaining lines would
    // read 2.00 (12.00 less the cheque of 10).
    EXPECT_EQ(shop.db.money(u"SELECT MT_ESP FROM FENT_CS WHERE ID_FACT = 1"_s), M("0")) << "the header unchanged";
}

TEST_F(DocumentLineWrites, LineNumbersFollowTheGreatest)
{
    DocumentLines writer(*shop.dm, DocumentContext::purchase(1));
    EXPECT_EQ(writer.nextNumber(), 1);
    threeLines(u"FDET_H"_s);
    ASSERT_TRUE(writer.remove(1));
    EXPECT_EQ(writer.nextNumber(), 3) << "after 1 to 3 with the first deleted and the rest renumbered";
}

// sale picks the stock rule; stock, oldQty and newQty are the article's stock and the line's
// quantity before and after; answer is queued for any question asked.
struct QuantityCase {
    const char *name;
    bool sale;
    const char *stock, *oldQty, *newQty;
    int answer; // to a question, if one comes
    QuantityCheck expected;
    const char *message; // the start of the message shown, empty: none
};

TEST(LineQuantityChecks, RefusalsAndTheStockQuestion)
{
    const QuantityCase cases[] = {
        {"zero", true, "10", "0", "0", mrYes, QuantityCheck::BadQuantity, "La Valeur de la quantité est incorrecte !"},
        {"negative purchase", false, "10", "0", "-1", mrYes, QuantityCheck::BadQuantity,
         "La Valeur de la quantité est incorrecte !"},
        {"sale from 5 to 7 with 1 in stock, declined", true, "1", "5", "7", mrNo, QuantityCheck::StockDeclined,
         "Café\r\rLa Quantité en stock est insuffisante !\rVoulez-vous, tout de même, facturer ?"},
        {"sale from 5 to 7 with 1 in stock, accepted", true, "1", "5", "7", mrYes, QuantityCheck::Ok,
         "Café\r\rLa Quantité en stock est insuffisante !"},
        {"sale from 7 to 5 never asks", true, "0", "7", "5", mrNo, QuantityCheck::Ok, ""},
        {"increase equal to the stock", true, "2", "5", "7", mrNo, QuantityCheck::Ok, ""},
        {"purchase never asks", false, "0", "0", "50", mrNo, QuantityCheck::Ok, ""},
    };
    // Zero or negative quantities are refused before any question. A sale asks only when the
    // increase exceeds the stock (5 to 7 is 2 more: above 1, not above 2); a decrease or a
    // purchase never asks, and the question starts with the designation and two carriage returns.
    for (const QuantityCase &c : cases) {
        // A fresh responder per case, so messages from earlier cases are not counted.
        ScriptedResponder responder;
        responder.answer(c.answer);
        EXPECT_EQ(CheckLineQuantity(c.sale, u"Café"_s, M(c.stock), M(c.oldQty), M(c.newQty)), c.expected) << c.name;
        const QString message = QString::fromUtf8(c.message);
        if (message.isEmpty())
            EXPECT_TRUE(responder.messages().empty()) << c.name;
        else
            EXPECT_TRUE(responder.messages().size() == 1 && responder.messages()[0].text.startsWith(message))
                << c.name << ": " << responder.texts().join(u'|').toStdString();
    }
}

TEST(LineQuantityChecks, TheChoosersQuestions)
{
    const struct {
        const char *name;
        bool sale;
        const char *stock;
        bool onDocument;
        std::vector<int> answers;
        bool expected;
        int questions;
    } cases[] = {
        {"half a unit in stock asks", true, "0.5", false, {mrNo}, false, 1},
        {"one in stock does not", true, "1", false, {}, true, 0},
        {"a purchase never asks about stock", false, "0", false, {}, true, 0},
        {"already on the document, declined", false, "5", true, {mrNo}, false, 1},
        {"both questions, both yes", true, "0", true, {mrYes, mrYes}, true, 2},
    };
    // Answers are queued in the order the questions come. A sale asks about stock below one unit
    // (0.5 asks, 1 does not), a line already on the document brings a question for either kind,
    // and every question starts with the number, the designation and two carriage returns.
    for (const auto &c : cases) {
        ScriptedResponder responder;
        for (int a : c.answers)
            responder.answer(a);
        EXPECT_EQ(ConfirmNewLine(c.sale, 7, u"Thé vert"_s, M(c.stock), c.onDocument), c.expected) << c.name;
        EXPECT_EQ(int(responder.messages().size()), c.questions) << c.name;
        for (const auto &m : responder.messages())
            EXPECT_TRUE(m.text.startsWith(u"7 - Thé vert\r\r"_s)) << c.name;
    }
}

} // namespace

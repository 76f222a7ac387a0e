// Values through a real embedded database: exact decimals, text, dates,
// blobs and NULL, both ways.
#include "db_fixture.h"
#include "fixtures/amounts.h"

#include <limits>
#include <optional>

namespace {

// Each case starts from one value that M turns into Money; D4 and D18 must return it unchanged,
// while D2 keeps it rounded to two decimals with halves going away from zero, so "0.125" becomes
// 0.13 and "-0.125" becomes -0.13.
struct DecimalCase {
    const char16_t *value;
    const char16_t *asDec15_2; // what a DECIMAL(15,2) column keeps (Firebird rounds)
    const char16_t *text15_2;  // getString of that column
    // getString of the four-decimal column, always padded to four decimals, so "0.01" reads
    // "0.0100".
    const char16_t *text15_4;
};

// Joins the fixture, which supplies db_, with one DecimalCase per run; every run inserts ID 1 and
// expects exactly one row back, so table T must hold no such row when a case starts.
class DecimalRoundTrip : public EmbeddedDbTest, public ::testing::WithParamInterface<DecimalCase> {};

TEST_P(DecimalRoundTrip, ExactThroughScaledColumns)
{
    const DecimalCase &c = GetParam();
    const Money v = M(c.value);
    // The name V occurs three times and each occurrence becomes its own placeholder, yet one
    // setMoney call fills all three.
    auto ins = db_.prepare(QStringLiteral("INSERT INTO T (ID, D2, D4, D18) VALUES (1, :V, :V, :V)"));
    ins->setMoney(QStringLiteral("V"), v).execute();
    auto sel = db_.prepare(QStringLiteral("SELECT D2, D4, D18 FROM T WHERE ID = 1"));
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_EQ(sel->getMoney(QStringLiteral("D2")), M(c.asDec15_2));
    // The lower-case "d4" still finds column D4, so column lookup by name ignores case.
    EXPECT_EQ(sel->getMoney(QStringLiteral("d4")), v);
    EXPECT_EQ(sel->getMoney(QStringLiteral("D18")), v);
    // text15_2 differs from asDec15_2 only for zero: Money "0" compares equal, but the text is
    // padded to the column's scale and reads "0.00".
    EXPECT_EQ(sel->getString(QStringLiteral("D2")), QString::fromUtf16(c.text15_2));
    EXPECT_EQ(sel->getString(QStringLiteral("D4")), QString::fromUtf16(c.text15_4));
    EXPECT_FALSE(sel->next());
}

// The last two cases are the Money limits, 2^63−1 and −2^63 read with four decimals; D18 holds
// them exactly and D2 keeps ...58 of them.
INSTANTIATE_TEST_SUITE_P(Values, DecimalRoundTrip,
                         ::testing::Values(DecimalCase{u"0.01", u"0.01", u"0.01", u"0.0100"},
                                           DecimalCase{u"0.8325", u"0.83", u"0.83", u"0.8325"},
                                           DecimalCase{u"0.125", u"0.13", u"0.13", u"0.1250"},
                                           DecimalCase{u"-0.125", u"-0.13", u"-0.13", u"-0.1250"},
                                           DecimalCase{u"-12345678901.2345", u"-12345678901.23", u"-12345678901.23",
                                                       u"-12345678901.2345"},
                                           DecimalCase{u"0", u"0", u"0.00", u"0.0000"},
                                           // the largest DECIMAL(18,4) is the largest Money
                                           DecimalCase{u"922337203685477.5807", u"922337203685477.58",
                                                       u"922337203685477.58", u"922337203685477.5807"},
                                           DecimalCase{u"-922337203685477.5808", u"-922337203685477.58",
                                                       u"-922337203685477.58", u"-922337203685477.5808"}));

TEST_F(EmbeddedDbTest, NumbersReadAsTextIntegerAndMoney)
{
    // Gives an expression's expected reading through each getter: as text, as an integer and as
    // Money.
    struct Case {
        const char16_t *expr;
        const char16_t *text;
        // A scaled value loses its fraction toward zero, so 12.5 gives 12, -1.5 gives -1 and -0.05
        // gives 0.
        std::optional<qint64> asInt; // none: not an integer, refused
        const char16_t *money;
    };
    const Case cases[] = {
        {u"CAST(12.5 AS DECIMAL(15,2))", u"12.50", 12, u"12.5"},
        {u"CAST(-0.05 AS NUMERIC(9,2))", u"-0.05", 0, u"-0.05"}, // 32-bit storage
        {u"CAST(-1.5 AS NUMERIC(4,1))", u"-1.5", -1, u"-1.5"},   // 16-bit storage
        {u"CAST(42 AS INTEGER)", u"42", 42, u"42"},
        {u"CAST(-7 AS SMALLINT)", u"-7", -7, u"-7"},
        {u"CAST(1.234567 AS NUMERIC(18,6))", u"1.234567", 1, u"1.2346"}, // Money keeps four decimals
        {u"CAST(0.25 AS DOUBLE PRECISION)", u"0.25", 0, u"0.25"},
        {u"'12.50'", u"12.50", std::nullopt, u"12.5"},
        {u"' 12 '", u" 12 ", 12, u"12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expr).toStdString());
        auto s = db_.prepare(QStringLiteral("SELECT %1 AS V FROM RDB$DATABASE").arg(QString::fromUtf16(c.expr)));
        ASSERT_TRUE(s->executeAndFetch());
        EXPECT_EQ(s->getString(QStringLiteral("V")), QString::fromUtf16(c.text));
        if (c.asInt)
            EXPECT_EQ(s->getInt(QStringLiteral("V")), *c.asInt);
        else
            EXPECT_THROW(s->getInt(QStringLiteral("V")), fb::UsageError);
        EXPECT_EQ(s->getMoney(QStringLiteral("V")), M(c.money));
        // Reading by column index 0 must give the same Money as reading by the name V.
        EXPECT_EQ(s->getMoney(0), M(c.money));
    }
}

TEST_F(EmbeddedDbTest, FloatingValuesThatAreNotExactAreRefusedAsMoney)
{
    // A double is accepted as Money only when it is exact at four decimals: 0.25 passes above, but
    // 1/3 has no exact form here; non-numeric text is refused by both getMoney and getInt.
    auto s = db_.prepare(QStringLiteral("SELECT CAST(1 AS DOUBLE PRECISION) / 3 AS V, 'abc' AS W FROM RDB$DATABASE"));
    ASSERT_TRUE(s->executeAndFetch());
    EXPECT_THROW(s->getMoney(QStringLiteral("V")), fb::UsageError);
    EXPECT_THROW(s->getMoney(QStringLiteral("W")), fb::UsageError);
    EXPECT_THROW(s->getInt(QStringLiteral("W")), fb::UsageError);
}

TEST_F(EmbeddedDbTest, MoneyBoundToIntegerAndTextParameters)
{
    // Firebird converts the scaled value to whatever the parameter is.
    auto s =
        db_.prepare(QStringLiteral("SELECT CAST(:A AS INTEGER) AS I, CAST(:B AS VARCHAR(30)) AS S FROM RDB$DATABASE"));
    // The setters return the statement, so bindings can be chained.
    s->setMoney(QStringLiteral("A"), M(u"2.5")).setMoney(QStringLiteral("B"), M(u"-3.1416"));
    ASSERT_TRUE(s->executeAndFetch());
    // Here Firebird performs the cast and 2.5 rounds to 3, while getInt on 12.5 above truncated to
    // 12.
    EXPECT_EQ(s->getInt(QStringLiteral("I")), 3);
    // VARCHAR receives all four decimals of the Money value.
    EXPECT_EQ(s->getString(QStringLiteral("S")), QStringLiteral("-3.1416"));
}

TEST_F(EmbeddedDbTest, Utf8TextRoundTrip)
{
    const QString cafe = QStringLiteral("Café crème");
    // Adds characters beyond Latin-1 so that UTF-8 has to carry multi-byte sequences both ways.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80 €");
    auto ins = db_.prepare(QStringLiteral("INSERT INTO T (ID, TXT, CH, MEMO) VALUES (:ID, :TXT, :CH, :MEMO)"));
    ins->setInt(QStringLiteral("ID"), 1)
        .setString(QStringLiteral("TXT"), cafe)
        .setString(QStringLiteral("CH"), QStringLiteral("é"));
    ins->setString(QStringLiteral("MEMO"), cafe + emoji).execute();
    // Row 2 reuses the same prepared statement; only the rebound values change, and CH is filled
    // with five two-byte characters.
    ins->setInt(QStringLiteral("ID"), 2)
        .setString(QStringLiteral("TXT"), emoji)
        .setString(QStringLiteral("CH"), QStringLiteral("ééééé"));
    ins->execute();
    // The lookup compares the text exactly, so each bound string finds only its own row.
    auto sel = db_.prepare(QStringLiteral("SELECT TXT, CH, MEMO FROM T WHERE TXT = :TXT"));
    sel->setString(QStringLiteral("TXT"), cafe);
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_EQ(sel->getString(QStringLiteral("TXT")), cafe);
    // CHAR(5) keeps its padding to five characters, no more
    EXPECT_EQ(sel->getString(QStringLiteral("CH")), QStringLiteral("é    "));
    EXPECT_EQ(sel->getString(QStringLiteral("MEMO")), cafe + emoji);
    // For a text blob, getBlob returns the stored UTF-8 bytes.
    EXPECT_EQ(sel->getBlob(QStringLiteral("MEMO")), (cafe + emoji).toUtf8());
    sel->setString(QStringLiteral("TXT"), emoji);
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_EQ(sel->getString(QStringLiteral("TXT")), emoji);
    EXPECT_EQ(sel->getString(QStringLiteral("CH")), QStringLiteral("ééééé"));
}

TEST_F(EmbeddedDbTest, TooLongTextIsAnErrorNotATruncation)
{
    auto ins = db_.prepare(QStringLiteral("INSERT INTO T (ID, TXT) VALUES (1, :TXT)"));
    // 21 characters are too many and 20 fit, although 20 'é' take 40 UTF-8 bytes, so the limit
    // counts characters.
    ins->setString(QStringLiteral("TXT"), QString(21, u'é'));
    try {
        ins->execute();
        // Reached only when execute did not throw.
        FAIL() << "no error";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.what();
    }
    ins->setString(QStringLiteral("TXT"), QString(20, u'é'));
    EXPECT_NO_THROW(ins->execute());
}

TEST_F(EmbeddedDbTest, DatesTimesAndTimestamps)
{
    struct Case {
        QDate date;
        QTime time;
        const char16_t *dateText;
        const char16_t *stampText;
    };
    // The first two rows sit on each side of 17 November 1858, the day Firebird counts dates from,
    // so the earlier one has a negative day number; years 1 and 9999 are the limits of the range.
    const Case cases[] = {
        {QDate(1858, 11, 17), QTime(0, 0), u"17/11/1858", u"17/11/1858 00:00:00"},
        {QDate(1858, 11, 16), QTime(23, 59, 59, 999), u"16/11/1858", u"16/11/1858 23:59:59"},
        {QDate(2000, 2, 29), QTime(12, 34, 56, 789), u"29/02/2000", u"29/02/2000 12:34:56"},
        {QDate(2024, 1, 5), QTime(7, 8, 9, 1), u"05/01/2024", u"05/01/2024 07:08:09"},
        {QDate(9999, 12, 31), QTime(23, 59, 59), u"31/12/9999", u"31/12/9999 23:59:59"},
        {QDate(1, 1, 1), QTime(0, 0, 0, 500), u"01/01/0001", u"01/01/0001 00:00:00"},
    };
    auto ins = db_.prepare(QStringLiteral("INSERT INTO T (ID, DT, TM, TS) VALUES (:ID, :DT, :TM, :TS)"));
    auto sel = db_.prepare(QStringLiteral("SELECT DT, TM, TS FROM T WHERE ID = :ID"));
    // A new ID for each case keeps every row apart for the lookup that follows.
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        ++id;
        ins->setInt(QStringLiteral("ID"), id)
            .setDate(QStringLiteral("DT"), c.date)
            .setTime(QStringLiteral("TM"), c.time);
        ins->setDateTime(QStringLiteral("TS"), QDateTime(c.date, c.time)).execute();
        sel->setInt(QStringLiteral("ID"), id);
        ASSERT_TRUE(sel->executeAndFetch());
        EXPECT_EQ(sel->getDate(QStringLiteral("DT")), c.date);
        // Firebird stores times in ten-thousandths of a second, so 789 ms come back intact, while
        // the text forms show only whole seconds.
        EXPECT_EQ(sel->getTime(QStringLiteral("TM")), c.time); // milliseconds kept
        EXPECT_EQ(sel->getDateTime(QStringLiteral("TS")), QDateTime(c.date, c.time));
        EXPECT_EQ(sel->getDate(QStringLiteral("TS")), c.date);
        EXPECT_EQ(sel->getTime(QStringLiteral("TS")), c.time);
        EXPECT_EQ(sel->getString(QStringLiteral("DT")), QString::fromUtf16(c.dateText));
        // Takes "hh:mm:ss" from after "dd/MM/yyyy " in the stamp text.
        EXPECT_EQ(sel->getString(QStringLiteral("TM")), QString::fromUtf16(c.stampText).mid(11));
        EXPECT_EQ(sel->getString(QStringLiteral("TS")), QString::fromUtf16(c.stampText));
    }
}

TEST_F(EmbeddedDbTest, ServerClockTextCutsIntoDateAndTime)
{
    // CAST('NOW' AS TIMESTAMP) reads the server clock while the statement runs.
    auto s = db_.prepare(QStringLiteral("SELECT (CAST('NOW' AS TIMESTAMP)) AS FB_DATE FROM RDB$DATABASE "));
    // The window is widened by a second on each side because the text shows only whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(s->executeAndFetch());
    const QString text = s->getString(QStringLiteral("FB_DATE"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // 19 characters are "dd/MM/yyyy hh:mm:ss".
    ASSERT_EQ(text.size(), 19) << text.toStdString();
    const QDate d = QDate::fromString(text.mid(0, 10), QStringLiteral("dd/MM/yyyy"));
    const QTime t = QTime::fromString(text.mid(11, 8), QStringLiteral("hh:mm:ss"));
    ASSERT_TRUE(d.isValid() && t.isValid()) << text.toStdString();
    const QDateTime now(d, t);
    // Drops before's milliseconds so that a time cut to whole seconds can still compare as not
    // earlier.
    EXPECT_GE(now, before.addMSecs(-before.time().msec()));
    EXPECT_LE(now, after);
}

TEST_F(EmbeddedDbTest, BlobsOfBytesAndText)
{
    QByteArray bytes;
    // 7 is odd, so i*7 mod 256 cycles through all 256 byte values.
    for (int i = 0; i < 200000; ++i) // several segments, every byte value
        bytes += char(i * 7 % 256);
    auto ins = db_.prepare(QStringLiteral("INSERT INTO T (ID, BIN, MEMO) VALUES (:ID, :BIN, :MEMO)"));
    ins->setInt(QStringLiteral("ID"), 1)
        .setBlob(QStringLiteral("BIN"), bytes)
        .setString(QStringLiteral("MEMO"), QStringLiteral("Café"));
    ins->execute();
    // An empty QByteArray binds an empty blob and not NULL, which the checks on the second row
    // confirm.
    ins->setInt(QStringLiteral("ID"), 2).setBlob(QStringLiteral("BIN"), QByteArray()).setNull(QStringLiteral("MEMO"));
    ins->execute();
    auto sel = db_.prepare(QStringLiteral("SELECT ID, BIN, MEMO FROM T ORDER BY ID"));
    sel->execute();
    ASSERT_TRUE(sel->next());
    EXPECT_EQ(sel->getBlob(QStringLiteral("BIN")), bytes);
    EXPECT_EQ(sel->getString(QStringLiteral("MEMO")), QStringLiteral("Café"));
    ASSERT_TRUE(sel->next());
    EXPECT_FALSE(sel->isNull(QStringLiteral("BIN")));
    EXPECT_TRUE(sel->getBlob(QStringLiteral("BIN")).isEmpty());
    EXPECT_TRUE(sel->isNull(QStringLiteral("MEMO")));
    EXPECT_FALSE(sel->next());
}

TEST_F(EmbeddedDbTest, NullsBothWays)
{
    auto ins = db_.prepare(QStringLiteral("INSERT INTO T (ID, D2, TXT, DT, TM, TS, BIN, SMALL) "
                                          "VALUES (1, :D2, :TXT, :DT, :TM, :TS, :BIN, :SMALL)"));
    ins->setMoney(QStringLiteral("D2"), M(u"1")).setString(QStringLiteral("TXT"), QStringLiteral("x"));
    // A setNull after a value overrides it.
    ins->setNull(QStringLiteral("D2")).setNull(QStringLiteral("TXT")); // a value then NULL: NULL wins
    // Invalid QDate, QTime and QDateTime bind as NULL, as the loop below checks.
    ins->setDate(QStringLiteral("DT"), QDate())
        .setTime(QStringLiteral("TM"), QTime())
        .setDateTime(QStringLiteral("TS"), QDateTime());
    ins->execute(); // BIN and SMALL never bound: NULL
    auto sel = db_.prepare(QStringLiteral("SELECT * FROM T"));
    ASSERT_TRUE(sel->executeAndFetch());
    // MEMO is missing from the INSERT, so it is NULL as well.
    for (const char16_t *col : {u"D2", u"TXT", u"DT", u"TM", u"TS", u"BIN", u"SMALL", u"MEMO"})
        EXPECT_TRUE(sel->isNull(QString::fromUtf16(col))) << QString::fromUtf16(col).toStdString();
    // With a second argument, getMoney and getInt return that default for NULL.
    EXPECT_EQ(sel->getMoney(QStringLiteral("D2"), M(u"-1")), M(u"-1"));
    EXPECT_EQ(sel->getInt(QStringLiteral("SMALL"), 99), 99);
    // NULL text reads as a null QString.
    EXPECT_EQ(sel->getString(QStringLiteral("TXT")), QString());
    EXPECT_FALSE(sel->getDate(QStringLiteral("DT")).isValid());
    EXPECT_FALSE(sel->getTime(QStringLiteral("TM")).isValid());
    EXPECT_FALSE(sel->getDateTime(QStringLiteral("TS")).isValid());
    EXPECT_FALSE(sel->isNull(QStringLiteral("ID")));

    // clearBindings puts every parameter back to NULL
    auto upd = db_.prepare(QStringLiteral("UPDATE T SET SMALL = :S WHERE ID = 1"));
    upd->setInt(QStringLiteral("S"), 5).execute();
    // After a value was written, clearBindings followed by execute writes NULL over it.
    upd->clearBindings();
    upd->execute();
    // The earlier SELECT is executed again and sees the update.
    ASSERT_TRUE(sel->executeAndFetch());
    EXPECT_TRUE(sel->isNull(QStringLiteral("SMALL")));
}

} // namespace

// The four recap printouts on the recap shop, read off their rendered pages:
// titles, page headers, lines, totals, the takings summary and the bars and
// labels of the chart.
#include "takings/recap_reports.h"

#include "takings_fixture.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Renders the recap, recap ticket, takings summary and hourly histogram printouts from the recap
// shop's tickets and checks the text and shape items on their pages. Small helpers build a
// RecapPeriod from text, read one control's text, read a control's repeated texts as a list, and
// find a shape by control name. The fixture's render goes through RenderRecapPrintout, commits the
// connection, and writes a PDF when an environment variable names a folder. The last histogram
// test builds the form straight from HourlyTakings, without the database, to check bar scaling and
// label placement.
RecapPeriod period(const char *dateD, const char *timeD, const char *dateF, const char *timeF, int vendor)
{
    RecapPeriod p;
    p.dateD = Day(dateD);
    p.dateF = Day(dateF);
    p.timeD = ParseTime(QString::fromUtf8(timeD));
    p.timeF = ParseTime(QString::fromUtf8(timeF));
    p.idVendor = vendor;
    return p;
}

// A missing control reads as the literal "<absent>", not as an empty string, so a label that is
// absent and a label that is printed empty fail in different ways.
QString text(const ReportPage &p, const char *control)
{
    const TextItem *t = p.text(QString::fromUtf8(control));
    return t ? t->text : QStringLiteral("<absent>");
}
// Gathers every text item of one control in the order textsOf gives them, which is how repeated
// detail lines come out as a list.
QStringList column(const ReportPage &p, const char *control)
{
    QStringList out;
    for (const TextItem *t : p.textsOf(QString::fromUtf8(control)))
        out << t->text;
    return out;
}
// Returns the first ShapeItem among the page's items whose control matches, or null when there is
// none, so callers assert it is there before dereferencing it.
const ShapeItem *shape(const ReportPage &p, const QString &control)
{
    for (const PageItem &i : p.items)
        if (const auto *s = std::get_if<ShapeItem>(&i); s && s->control == control)
            return s;
    return nullptr;
}

// Fixture over RecapShop that renders one printout on the fixture's connection, passing the
// period, an optional vendor name and the shop identity.
class RecapPrintouts : public RecapShop {
protected:
    // TILO_RECAP_PDF_DIR keeps a PDF of every printout rendered, to look at.
    ReportDocument render(RecapPrintout which, const RecapPeriod &p, const QString &vendorName = {})
    {
        ReportDocument doc = RenderRecapPrintout(db.c, which, RecapPrintValues{p, vendorName, shop});
        // Every read through db.c is followed by a commit, both here and after LoadHourlyTakings
        // further down.
        db.c.commit();
        if (const QString dir = qEnvironmentVariable("TILO_RECAP_PDF_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            // The file name is the test name followed by the printout's enum value, so two renders
            // of the same printout in one test overwrite each other's PDF.
            const QString name =
                QStringLiteral("%1/%2-%3.pdf")
                    .arg(dir, QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .arg(int(which));
            WritePdf(doc, name);
        }
        return doc;
    }
};

} // namespace

TEST_F(RecapPrintouts, BothRecapsListTheTicketsWithTheirTakings)
{
    // The A4 recap for one whole day and vendor 1. The header takes the shop name and the vendor
    // and till of the first ticket.
    const ReportDocument a4 = render(RecapPrintout::Recap, period("01/03/2026", "00:00", "01/03/2026", "23:59", 1));
    ASSERT_EQ(a4.pageCount(), 1);
    const ReportPage &p = a4.page(1);
    EXPECT_EQ(a4.title, QStringLiteral("Récap. Caisse"));
    EXPECT_DOUBLE_EQ(p.widthMm, 210);
    EXPECT_DOUBLE_EQ(p.heightMm, 297);
    EXPECT_EQ(text(p, "lblStatut"), QStringLiteral("SUPERETTE EL BARAKA"));
    EXPECT_EQ(text(p, "QRLabel9"), QStringLiteral("Récap. des ventes"));
    EXPECT_EQ(text(p, "lPeriode"), QStringLiteral("Journée du 01/03/2026"));
    EXPECT_EQ(text(p, "lVendor"), QStringLiteral("Benali  Samia"));
    EXPECT_EQ(text(p, "lCaisse"), QStringLiteral("C01"));
    EXPECT_EQ(column(p, "QRDBText2"), (QStringList{u"101"_s, u"102"_s, u"103"_s, u"104"_s}));
    EXPECT_EQ(column(p, "lDate"), (QStringList{u"01/03/2026  00:00:00"_s, u"01/03/2026  05:59:59"_s,
                                               u"01/03/2026  22:30:00"_s, u"01/03/2026  23:59:30"_s}));
    // amounts left NULL by another program print as 0.00 and count as 0
    EXPECT_EQ(column(p, "lMtEsp"), (QStringList{u"100.00"_s, u"200.00"_s, u"0.00"_s, u"40.00"_s}));
    EXPECT_EQ(column(p, "lMtChq"), (QStringList{u"0.00"_s, u"0.00"_s, u"300.00"_s, u"0.00"_s}));
    EXPECT_EQ(column(p, "lMtRem"), (QStringList{u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}));
    EXPECT_EQ(column(p, "lblMt"), (QStringList{u"100.00"_s, u"200.00"_s, u"300.00"_s, u"40.00"_s}));
    // 640.00 is the sum of the lblMt column: 100 + 200 + 300 + 40.
    EXPECT_EQ(text(p, "lblTotal"), QStringLiteral("TOTAL :  640.00"));
    EXPECT_EQ(text(p, "QRSysData2"), QStringLiteral("Page : 1"));
    // the lines one under the other, 20 pixels apart, below the 129 of the header
    const auto ids = p.textsOf(QStringLiteral("QRDBText2"));
    EXPECT_NEAR(ids[1]->rect.top() - ids[0]->rect.top(), 20, 1e-9);

    const ReportDocument ticket =
        render(RecapPrintout::RecapTicket, period("01/03/2026", "22:00", "02/03/2026", "06:00", 1));
    ASSERT_EQ(ticket.pageCount(), 1);
    const ReportPage &t = ticket.page(1);
    EXPECT_DOUBLE_EQ(t.widthMm, 79.90);
    // When the start and end days differ, the period line reads "Période du … au …" instead of
    // "Journée du".
    EXPECT_EQ(text(t, "lPeriode"), QStringLiteral("Période du 01/03/2026 au 02/03/2026"));
    EXPECT_EQ(column(t, "lNum"), (QStringList{u"103"_s, u"104"_s, u"105"_s}));
    EXPECT_EQ(column(t, "lblMt"), (QStringList{u"300.00"_s, u"40.00"_s, u"60.00"_s}));
    // 300 + 40 + 60 = 400.00.
    EXPECT_EQ(text(t, "lblTotal"), QStringLiteral("TOTAL :  400.00"));
    EXPECT_EQ(text(t, "QRSysData1"), QStringLiteral("Page : 1"));
    // The ticket layout has no cash column at all, so lMtEsp is not on the page.
    EXPECT_EQ(text(t, "lMtEsp"), QStringLiteral("<absent>"));
}

TEST_F(RecapPrintouts, TheThousandWithFiftyOffIs950OnPaperAnd1000InTheChart)
{
    const RecapPeriod day = period("05/03/2026", "00:00", "05/03/2026", "23:59", 1);
    for (RecapPrintout which : {RecapPrintout::Recap, RecapPrintout::RecapTicket}) {
        const ReportDocument doc = render(which, day);
        // Both recaps print the ticket after its discount: 1000 − 50 = 950.
        EXPECT_EQ(text(doc.page(1), "lblTotal"), QStringLiteral("TOTAL :  950.00"));
        EXPECT_EQ(column(doc.page(1), "lblMt"), QStringList{u"950.00"_s});
    }
    // Only the A4 recap shows the 50 that was taken off, in lMtRem.
    EXPECT_EQ(column(render(RecapPrintout::Recap, day).page(1), "lMtRem"), QStringList{u"50.00"_s});
    EXPECT_EQ(text(render(RecapPrintout::Takings, day, QStringLiteral("Benali, Samia")).page(1), "lblTotal"),
              QStringLiteral("950.00"));
    // The histogram is rendered with daysOnly set. It sums the amount before the discount, so hour
    // 10 shows 1 000, with a space between the thousands.
    RecapPeriod days = day;
    days.daysOnly = true;
    const ReportPage chart = render(RecapPrintout::Histogram, days, QStringLiteral("Benali, Samia")).page(1);
    EXPECT_EQ(text(chart, "lTot_10"), QStringLiteral("1 000"));
    EXPECT_EQ(text(chart, "lNb_10"), QStringLiteral("1"));
    // The only ticket of the day takes the whole share, 100.00%.
    EXPECT_EQ(text(chart, "lTaux_10"), QStringLiteral("100.00%"));
    EXPECT_EQ(text(chart, "lTotCA"), QStringLiteral("1 000"));
    EXPECT_EQ(text(chart, "lTotTicket"), QStringLiteral("1"));
    // On the histogram, the vendor line puts the vendor id and a colon before the name.
    EXPECT_EQ(text(chart, "lVendor"), QStringLiteral("1 : Benali, Samia"));
    EXPECT_EQ(text(chart, "lPeriode"), QStringLiteral("Journée du 05/03/2026"));
}

TEST_F(RecapPrintouts, TakingsSummaryLines)
{
    const ReportDocument doc = render(RecapPrintout::Takings, period("01/03/2026", "00:00", "02/03/2026", "23:59", 1),
                                      QStringLiteral("Benali, Samia"));
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    EXPECT_DOUBLE_EQ(p.widthMm, 58);
    EXPECT_DOUBLE_EQ(p.heightMm, 85);
    // readingOrder gives every text on the 58 × 85 mm page: the shop identity, the title, the
    // start and end of the period, the vendor label and name, and then the total.
    EXPECT_EQ(p.readingOrder(),
              (QStringList{u"SUPERETTE EL BARAKA"_s, u"12, rue des Oliviers - Blida"_s, u"Tél.: 025 41 22 10"_s,
                           u"Chiffre d'affaire"_s, u"Du 01/03/2026 à 00:00:00"_s, u"Au 02/03/2026 à 23:59:59"_s,
                           u"Vendeur : "_s, u"Benali, Samia"_s, u"700.00"_s}));
    // every vendor: no name, every ticket
    const ReportPage all =
        render(RecapPrintout::Takings, period("01/03/2026", "06:30", "02/03/2026", "23:00", -1)).page(1);
    EXPECT_EQ(text(all, "lVendor"), QString());
    EXPECT_EQ(text(all, "lPeriodeD"), QStringLiteral("Du 01/03/2026 à 06:30:00"));
    // An end time of 23:00 prints as 23:00:59. The end reaches the last second of its minute, just
    // as 23:59 printed 23:59:59 above.
    EXPECT_EQ(text(all, "lPeriodeF"), QStringLiteral("Au 02/03/2026 à 23:00:59"));
    EXPECT_EQ(text(all, "lblTotal"), QStringLiteral("420.00")); // 103, 107, 111, 113
}

TEST_F(RecapPrintouts, AnEmptyPeriodPrintsZeros)
{
    // Vendor -1 over days that have no tickets.
    const RecapPeriod none = period("10/03/2026", "00:00", "12/03/2026", "23:59", -1);
    for (RecapPrintout which : {RecapPrintout::Recap, RecapPrintout::RecapTicket}) {
        const ReportDocument doc = render(which, none);
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(text(doc.page(1), "lblTotal"), QStringLiteral("TOTAL :  0.00"));
        // With no ticket, there is no first ticket to take a vendor from, so lVendor stays empty.
        EXPECT_EQ(text(doc.page(1), "lVendor"), QString());
        EXPECT_EQ(column(doc.page(1), "lblMt"), QStringList());
    }
    EXPECT_EQ(text(render(RecapPrintout::Takings, none).page(1), "lblTotal"), QStringLiteral("0.00"));
    RecapPeriod days = none;
    days.daysOnly = true;
    // The chart still draws all 24 bars, each 0 high, but it prints no count, share or amount
    // label above any of them.
    const ReportPage chart = render(RecapPrintout::Histogram, days).page(1);
    EXPECT_EQ(text(chart, "lTotTicket"), QStringLiteral("0"));
    EXPECT_EQ(text(chart, "lTotCA"), QStringLiteral("0"));
    for (int h = 0; h < 24; ++h) {
        const ShapeItem *bar = shape(chart, QStringLiteral("Rect_%1").arg(h));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->rect.height(), 0);
        EXPECT_EQ(chart.text(QStringLiteral("lNb_%1").arg(h)), nullptr);
        EXPECT_EQ(chart.text(QStringLiteral("lTaux_%1").arg(h)), nullptr);
        EXPECT_EQ(chart.text(QStringLiteral("lTot_%1").arg(h)), nullptr);
    }
}

TEST_F(RecapPrintouts, EachPageHeaderShowsItsFirstTicketsVendorAndTill)
{
    // 60 tickets of 20/03, a minute apart, the vendors taking turns: 2, 3, 1, 2...
    const char *tills[] = {"", "C01", "C02", "C03"};
    // Maps id 1000 to vendor 2, 1001 to 3 and 1002 to 1, because (id − 999) % 3 + 1 cycles 2, 3,
    // 1.
    auto vendorOf = [](qint64 id) { return int((id - 1000 + 1) % 3) + 1; };
    for (int i = 0; i < 60; ++i) {
        const int v = vendorOf(1000 + i);
        // The tickets run from 08:00:00 to 08:59:00, each 10.00 in cash. The till is the vendor's
        // entry in tills.
        AddTicket(db, 1000 + i, "20/03/2026", qPrintable(QTime(8, 0).addSecs(60 * i).toString(u"hh:mm:ss")), v,
                  tills[v], "10.00", "0", "0");
    }
    // Vendor names as the recaps print them, with two spaces between the two parts. Vendor 3 has
    // nothing after the spaces.
    const QString names[] = {{}, u"Benali  Samia"_s, u"Haddad  Karim"_s, u"Mansouri  "_s};
    for (RecapPrintout which : {RecapPrintout::Recap, RecapPrintout::RecapTicket}) {
        SCOPED_TRACE(int(which));
        const ReportDocument doc = render(which, period("20/03/2026", "00:00", "20/03/2026", "23:59", -1));
        // Sixty lines do not fit on one page of either layout, so both come out as two pages.
        ASSERT_EQ(doc.pageCount(), 2);
        const char *number = which == RecapPrintout::Recap ? "QRDBText2" : "lNum";
        for (const ReportPage &p : doc.pages) {
            const QStringList ids = column(p, number);
            ASSERT_FALSE(ids.isEmpty());
            // With vendor -1, each page header must carry the vendor and till of the first ticket
            // listed on that page.
            const int v = vendorOf(ids.first().toLongLong());
            EXPECT_EQ(text(p, "lVendor"), names[v])
                << "page " << p.number << " starts with " << ids.first().toStdString();
            EXPECT_EQ(text(p, "lCaisse"), QString::fromUtf8(tills[v]));
            EXPECT_EQ(text(p, "lPeriode"), QStringLiteral("Journée du 20/03/2026"));
        }
        EXPECT_EQ(text(doc.page(1), "lVendor"), names[2]); // the first ticket's, before any line printed
        EXPECT_NE(text(doc.page(2), "lVendor"), names[2]);
        EXPECT_EQ(column(doc.page(1), number).size() + column(doc.page(2), number).size(), 60);
        // 60 tickets × 10.00 = 600.00, the total found on the second page.
        EXPECT_EQ(text(doc.page(2), "lblTotal"), QStringLiteral("TOTAL :  600.00"));
        // The page number control is QRSysData2 on the A4 recap and QRSysData1 on the ticket
        // layout.
        EXPECT_EQ(text(doc.page(2), which == RecapPrintout::Recap ? "QRSysData2" : "QRSysData1"),
                  QStringLiteral("Page : 2"));
    }
}

TEST(RecapHistogram, BarsScaleToTheLargestAndSharesNeverDivideByZero)
{
    HourlyTakings t;
    // Hour 10 has 3 tickets for 1020 and hour 11 has 2 for 255. Hour 15 has one ticket with an
    // amount of 0.
    t.count[10] = 3;
    t.amount[10] = 1020;
    t.count[11] = 2;
    t.amount[11] = 255;
    t.count[15] = 1; // a ticket of 0.40: no whole Dinar
    // The form is built with an empty period, no vendor name and a default shop identity. setHours
    // gives it the data before run renders it.
    TfrmRptHisto_Vente form(RecapPrintValues{RecapPeriod{}, QString(), ShopIdentity{}});
    form.setHours(t);
    const ReportDocument doc = form.run();
    ASSERT_EQ(doc.pageCount(), 1);
    const ReportPage &p = doc.page(1);
    // A landscape A4 page.
    EXPECT_DOUBLE_EQ(p.widthMm, 297);
    EXPECT_DOUBLE_EQ(p.heightMm, 210);
    const ShapeItem *axis = shape(p, QStringLiteral("QRShape3"));
    ASSERT_NE(axis, nullptr);
    // The tallest bar is 510 high. Hour 11 scales to 255 × 510 / 1020 = 127.5, which is kept as
    // 127. The shares are 1020/1275 = 80.00% and 255/1275 = 20.00%. An amount of 0 prints no
    // amount label, and a count of 0 prints no labels at all.
    const struct {
        int hour;
        double height;
        const char *count, *share, *amount; // nullptr: not printed
    } cases[] = {
        {10, 510, "3", "80.00%", "1 020"},
        {11, 127, "2", "20.00%", "255"},
        {15, 0, "1", "0.00%", nullptr},
        {0, 0, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hour);
        const ShapeItem *bar = shape(p, QStringLiteral("Rect_%1").arg(c.hour));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->rect.height(), c.height);
        // Each bar's bottom edge meets the top of the axis shape, so bars of any height share one
        // baseline.
        EXPECT_EQ(bar->rect.bottom(), axis->rect.top()); // standing on the axis
        EXPECT_EQ(bar->rect.width(), 35);
        EXPECT_EQ(bar->penWidth, 0);
        const double top = bar->rect.top();
        // The labels stack above each bar's top: the count 45 units above it, the share 30 and the
        // amount 15.
        const struct {
            const char *prefix;
            const char *expected;
            int above;
        } labels[] = {{"lNb_", c.count, 45}, {"lTaux_", c.share, 30}, {"lTot_", c.amount, 15}};
        for (const auto &l : labels) {
            const TextItem *item = p.text(QString::fromUtf8(l.prefix) + QString::number(c.hour));
            if (!l.expected) {
                EXPECT_EQ(item, nullptr) << l.prefix;
                continue;
            }
            ASSERT_NE(item, nullptr) << l.prefix;
            EXPECT_EQ(item->text, QString::fromUtf8(l.expected));
            EXPECT_DOUBLE_EQ(item->rect.top(), top - l.above);
        }
    }
    // The hour-10 bar starts 412 units to the right of the hour-0 bar (463 against 51).
    EXPECT_EQ(shape(p, QStringLiteral("Rect_10"))->rect.left() - shape(p, QStringLiteral("Rect_0"))->rect.left(),
              463 - 51);
    EXPECT_EQ(text(p, "lH_0"), QStringLiteral("00-01"));
    // The last hour's label wraps round to 00.
    EXPECT_EQ(text(p, "lH_23"), QStringLiteral("23-00"));
    EXPECT_EQ(text(p, "lTotTicket"), QStringLiteral("6"));
    // 1020 + 255 = 1275.
    EXPECT_EQ(text(p, "lTotCA"), QStringLiteral("1 275"));
    EXPECT_EQ(text(p, "lTotPercent"), QStringLiteral("100 %"));
    EXPECT_TRUE(p.text(QStringLiteral("lTaux_10"))->font.bold);
    EXPECT_TRUE(p.text(QStringLiteral("lTaux_10"))->font.underline);

    // a total of 0: shares of 0.00%, no division
    HourlyTakings small;
    small.count[15] = 1;
    // A count with no amount gives a total of 0. The share is still 0.00% and the bar is 0 high.
    EXPECT_EQ(HistogramBar(small, 15).share, QStringLiteral("0.00%"));
    EXPECT_EQ(HistogramBar(small, 15).height, 0);
    // an amount too small for a pixel still gets one
    HourlyTakings tall;
    // Hour 8 has 100000 and takes the full 510. Hour 9's 1 would scale to 510 / 100000 = 0.0051,
    // yet it is drawn 1 high.
    tall.count[8] = tall.count[9] = 1;
    tall.amount[8] = 100000;
    tall.amount[9] = 1;
    EXPECT_EQ(HistogramBar(tall, 8).height, 510);
    EXPECT_EQ(HistogramBar(tall, 9).height, 1);
    EXPECT_EQ(HistogramBar(tall, 9).share, QStringLiteral("0.00%")); // 0.000999...% truncated
    // 100000 / 100001 is 99.999…%, cut to 99.99% rather than rounded to 100.00%.
    EXPECT_EQ(HistogramBar(tall, 8).share, QStringLiteral("99.99%"));
}

TEST_F(RecapPrintouts, HourlyTakingsComeFromOneQueryOverTheDays)
{
    // three tickets under a Dinar each: each truncated, 0 together
    AddTicket(db, 120, "06/03/2026", "15:20:00", 2, "C02", "0.40", nullptr, nullptr);
    AddTicket(db, 121, "06/03/2026", "15:40:00", 2, "C02", "0.70", "0", "0");
    AddTicket(db, 122, "06/03/2026", "15:50:00", 2, "C02", nullptr, "0.60", "0");
    // With daysOnly, the end day counts whole, so its 15:xx tickets are in even though the end
    // time is 00:00.
    RecapPeriod days = period("01/03/2026", "00:00", "06/03/2026", "00:00", -1);
    days.daysOnly = true; // times play no part
    const HourlyTakings t = LoadHourlyTakings(db.c, days);
    db.c.commit();
    // The expected per-hour arrays. Every hour not set here stays 0.
    std::array<qint64, 24> count{}, amount{};
    count[0] = 1, amount[0] = 100;    // 101
    count[5] = 2, amount[5] = 260;    // 102, 105
    count[6] = 1, amount[6] = 80;     // 108
    count[10] = 3, amount[10] = 1050; // 111, 113 and 106 before its discount
    count[15] = 3, amount[15] = 0;    // 120, 121, 122
    count[22] = 2, amount[22] = 370;  // 103, 107
    count[23] = 2, amount[23] = 52;   // 104, 112; 110 has no time and counts nowhere
    EXPECT_EQ(t.count, count);
    EXPECT_EQ(t.amount, amount);

    // Only vendor 2 on the end day, which leaves just the three small tickets.
    RecapPeriod sixth = period("06/03/2026", "00:00", "06/03/2026", "00:00", 2);
    sixth.daysOnly = true;
    const ReportPage p = render(RecapPrintout::Histogram, sixth, QStringLiteral("Haddad, Karim")).page(1);
    EXPECT_EQ(text(p, "lNb_15"), QStringLiteral("3"));
    // The period's total is 0, so the share is 0.00% without a division, and there is no amount
    // label and no bar height.
    EXPECT_EQ(text(p, "lTaux_15"), QStringLiteral("0.00%"));
    EXPECT_EQ(p.text(QStringLiteral("lTot_15")), nullptr);
    EXPECT_EQ(shape(p, QStringLiteral("Rect_15"))->rect.height(), 0);
    EXPECT_EQ(text(p, "lTotTicket"), QStringLiteral("3"));
}

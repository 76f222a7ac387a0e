// The recap period: its checks in order with their messages and focus, the
// vendor it covers with and without the right, and the tickets it selects on
// the recap shop, read off the recap window's list and total.
#include "db/list_model.h"
#include "platform/server_clock.h"
#include "takings/recap_caisse.h"
#include "takings/recap_period.h"
#include "takings/takings_output.h"

#include "fixtures/temp_dir.h"
#include "takings_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds the four period fields as typed and the chosen vendor, 1 unless given.
RecapInput input(const char *dateD, const char *timeD, const char *dateF, const char *timeF, int vendor = 1)
{
    return RecapInput{QString::fromUtf8(dateD), QString::fromUtf8(timeD), QString::fromUtf8(dateF),
                      QString::fromUtf8(timeF), vendor};
}

// An empty message marks a case expected to pass.
const QString kOk; // no refusal

} // namespace

// Each case runs through both the screen check and the recap printout check, which must agree on
// the outcome, the message and, when refused, the field to focus.
TEST(RecapChecks, InOrderWithTheirMessagesAndFocus)
{
    using F = RecapField;
    const struct {
        RecapInput in;
        bool right;
        QString message;
        F focus;
    } cases[] = {
        {input("32/01/2026", "00:00", "01/03/2026", "23:59"), true, kBadStartDate, F::DateD},
        {input("01/03/2026", "25:00", "01/03/2026", "23:59"), true, kBadStartTime, F::TimeD},
        {input("01/03/2026", "00:00", " ", "23:59"), true, kBadEndDate, F::DateF},
        {input("01/03/2026", "00:00", "01/03/2026", "  :  "), true, kBadEndTime, F::TimeF},
        {input("05/03/2026", "00:00", "01/03/2026", "23:59"), true, kStartAfterEnd, F::DateD},
        // over one day a start after the end is refused; over two it is a night
        {input("01/03/2026", "22:00", "01/03/2026", "06:00"), true, kStartTimeAfterEnd, F::TimeD},
        {input("01/03/2026", "22:00", "02/03/2026", "06:00"), false, kOk, F::DateD},
        // a week at most without the right
        {input("01/03/2026", "00:00", "08/03/2026", "23:59"), false, kOk, F::DateD},
        {input("01/03/2026", "00:00", "09/03/2026", "23:59"), false, kPeriodTooLong, F::DateD},
        {input("01/03/2026", "00:00", "31/12/2026", "23:59"), true, kOk, F::DateD},
        {input(" 01/03/2026 ", "00:00", "01/03/2026 ", "23:59"), false, kOk, F::DateD}, // blanks trimmed
        // the first fault in order wins
        {input("x", "25:00", "y", "99:99"), true, kBadStartDate, F::DateD},
        {input("01/03/2026", "25:00", "y", "99:99"), true, kBadStartTime, F::TimeD},
        {input("01/03/2026", "00:00", "y", "99:99"), true, kBadEndDate, F::DateF},
        {input("20/03/2026", "00:00", "01/03/2026", "23:59"), false, kStartAfterEnd, F::DateD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.in.dateD + u' ' + c.in.timeD + u' ' + c.in.dateF + u' ' + c.in.timeF).toStdString());
        // The second argument is the logged-in vendor, 1 here.
        const RecapRules rules(c.right, 1);
        for (const RecapCheck &check : {rules.checkScreen(c.in), rules.checkPrint(c.in, RecapPrintout::Recap)}) {
            EXPECT_EQ(check.ok(), c.message.isEmpty());
            EXPECT_EQ(check.message, c.message);
            if (!check.ok()) {
                EXPECT_EQ(check.focus, c.focus);
            }
        }
    }
}

// The histogram reads the dates only: invalid times pass, the period is marked days-only and its
// filter never mentions HFACT, yet start after end and the week limit still apply.
TEST(RecapChecks, TheHistogramReadsTheDatesOnly)
{
    const RecapRules rules(false, 1);
    RecapCheck c = rules.checkPrint(input("01/03/2026", "25:00", "03/03/2026", "xx"), RecapPrintout::Histogram);
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c.period->daysOnly);
    EXPECT_FALSE(c.period->where().contains(u"HFACT"));
    // The same 22:00 to 06:00 on one day refused by the recap passes here, since the times are not
    // read.
    c = rules.checkPrint(input("01/03/2026", "22:00", "01/03/2026", "06:00"), RecapPrintout::Histogram);
    EXPECT_TRUE(c.ok());
    EXPECT_EQ(rules.checkPrint(input("03/03/2026", "", "01/03/2026", ""), RecapPrintout::Histogram).message,
              kStartAfterEnd);
    EXPECT_EQ(rules.checkPrint(input("01/03/2026", "", "10/03/2026", ""), RecapPrintout::Histogram).message,
              kPeriodTooLong);
}

// A manager covers the vendor chosen, or 0 and so no ticket when nobody is chosen; a vendor
// without the right always covers himself, whatever is chosen.
TEST(RecapChecks, TheVendorCovered)
{
    ScriptedResponder responder;
    const RecapInput chosen2 = input("01/03/2026", "00:00", "01/03/2026", "23:59", 2);
    const RecapInput none = input("01/03/2026", "00:00", "01/03/2026", "23:59", -1);
    const RecapRules manager(true, 4), vendor(false, 1);

    EXPECT_EQ(manager.checkScreen(chosen2).period->idVendor, 2);
    EXPECT_EQ(manager.checkScreen(none).period->idVendor, 0);   // nobody chosen: no ticket
    EXPECT_EQ(vendor.checkScreen(chosen2).period->idVendor, 1); // always his own
    EXPECT_EQ(vendor.checkPrint(none, RecapPrintout::Takings).period->idVendor, 1);
    EXPECT_EQ(manager.checkPrint(chosen2, RecapPrintout::Recap).period->idVendor, 2);
    EXPECT_TRUE(responder.messages().empty());

    responder.answer(mrNo);
    // A recap printout with nobody chosen asks a Yes/No confirmation; No refuses with an empty
    // message and focus on the vendor list.
    const RecapCheck no = manager.checkPrint(none, RecapPrintout::Recap);
    EXPECT_FALSE(no.ok());
    EXPECT_TRUE(no.message.isEmpty());
    EXPECT_EQ(no.focus, RecapField::Vendor);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Vous n'avez pas sélectionné un vendeur !\rContinuer ?"));
    EXPECT_EQ(responder.messages()[0].kind, mkConfirmation);
    EXPECT_EQ(responder.messages()[0].buttons, mbYesNo);

    responder.answer(mrYes);
    // Yes lets the printout run over every vendor: the period holds -1 and its filter has no
    // ID_VENDOR condition.
    const RecapCheck yes = manager.checkPrint(none, RecapPrintout::Histogram);
    ASSERT_TRUE(yes.ok());
    EXPECT_EQ(yes.period->idVendor, -1);
    EXPECT_FALSE(yes.period->where().contains(u"ID_VENDOR"));
}

TEST(RecapChecks, PeriodTexts)
{
    // One day gives a day text, two different days a period text, and the last time covers the
    // whole last minute by adding 59 seconds.
    RecapPeriod p;
    p.dateD = p.dateF = Day("01/03/2026");
    EXPECT_EQ(p.periodText(), QStringLiteral("Journée du 01/03/2026"));
    p.dateF = Day("08/03/2026");
    EXPECT_EQ(p.periodText(), QStringLiteral("Période du 01/03/2026 au 08/03/2026"));
    p.timeF = QTime(23, 59);
    EXPECT_EQ(p.lastTime(), QTime(23, 59, 59));
}

// ---- the tickets selected, as the recap window lists and sums them -----------------------

namespace {

// Instead of previewing, it builds each document at once and keeps it, so tests can see whether a
// printout ran.
class KeptOutput : public TakingsOutput {
public:
    std::vector<ReportDocument> docs;
    void preview(const std::function<ReportDocument()> &generate, IniFile &, QWidget *) override
    {
        docs.push_back(generate());
    }
};

class RecapSelection : public RecapShop {
protected:
    // Logs the given vendor in, starts the clock at 14/03 9:00 so that the window's default dates
    // are that day, and builds the recap window with the kept output.
    std::unique_ptr<TfrmRecap_Caisse> open(int vendor, bool right)
    {
        login(vendor, right);
        clock.start(QDateTime(Day("14/03/2026"), QTime(9, 0)));
        return std::make_unique<TfrmRecap_Caisse>(
            RecapServices{*dm, ini, identity, clock, shop, false, QString(), QString(), output});
    }
    static void fill(TfrmRecap_Caisse &w, const RecapInput &in)
    {
        w.findChild<QLineEdit *>(QStringLiteral("edDateD"))->setText(in.dateD);
        w.findChild<QLineEdit *>(QStringLiteral("edTimeD"))->setText(in.timeD);
        w.findChild<QLineEdit *>(QStringLiteral("edDateF"))->setText(in.dateF);
        w.findChild<QLineEdit *>(QStringLiteral("edTimeF"))->setText(in.timeF);
        auto *vendors = w.findChild<QComboBox *>(QStringLiteral("cmbVendor"));
        // A disabled vendor list is left as it is, so without the right the vendor in the input is
        // ignored and the logged-in vendor stays.
        if (vendors->isEnabled())
            vendors->setCurrentIndex(vendors->findData(in.vendor));
    }
    // The ticket numbers of the whole list, fetched as a view would.
    static std::vector<qint64> listed(TfrmRecap_Caisse &w)
    {
        std::vector<qint64> ids;
        ListModel *m = w.model();
        if (!m)
            return ids;
        while (m->canFetchMore({}))
            m->fetchMore({});
        for (int r = 0; r < m->rowCount(); ++r)
            ids.push_back(m->data(m->index(r, 0)).toLongLong());
        return ids;
    }

    ServerClock clock;
    IniFile ini;
    KeptOutput output;
};

} // namespace

// Each case opens a new window as the given login and right, runs the period and compares the
// listed ticket numbers, in list order, and the total shown.
TEST_F(RecapSelection, TicketsAndTotalPerPeriodTimesVendorAndRight)
{
    const struct {
        RecapInput in;
        int login;
        bool right;
        std::vector<qint64> ids;
        const char *total;
    } cases[] = {
        // a whole day: 00:00 to 23:59 takes 23:59:30; a ticket without time counts nowhere
        {input("01/03/2026", "00:00", "01/03/2026", "23:59", 1), 4, true, {101, 102, 103, 104}, "640.00"},
        {input("01/03/2026", "00:00", "01/03/2026", "23:58", 1), 4, true, {101, 102, 103}, "600.00"},
        {input("01/03/2026", "00:00", "01/03/2026", "05:59", 1), 4, true, {101, 102}, "300.00"},
        {input("01/03/2026", "00:00", "02/03/2026", "23:59", 1), 4, true, {101, 102, 103, 104, 105}, "700.00"},
        // days x hours
        {input("01/03/2026", "06:00", "09/03/2026", "22:00", 1), 4, true, {108, 106, 109}, "1 120.00"},
        // across midnight: 01/03 from 22:00, 02/03 up to 06:00 (and the next night)
        {input("01/03/2026", "22:00", "02/03/2026", "06:00", 1), 4, true, {103, 104, 105}, "400.00"},
        {input("01/03/2026", "22:00", "03/03/2026", "06:00", 1), 4, true, {103, 104, 105, 108}, "480.00"},
        {input("01/03/2026", "22:00", "03/03/2026", "06:00", 2), 4, true, {107}, "70.00"},
        // another vendor; the last ten-thousandth of 23:59
        {input("02/03/2026", "00:00", "04/03/2026", "23:59", 2), 4, true, {107, 112}, "82.00"},
        // same day and time: by ticket number; a vendor without a first name
        {input("01/03/2026", "00:00", "01/03/2026", "23:59", 3), 4, true, {111, 113}, "50.00"},
        // the ticket of 1 000.00 with a discount of 50.00
        {input("05/03/2026", "00:00", "05/03/2026", "23:59", 1), 4, true, {106}, "950.00"},
        // nobody chosen: nothing
        {input("01/03/2026", "00:00", "09/03/2026", "23:59", -1), 4, true, {}, "0.00"},
        // without the right: one's own tickets, a week at most
        {input("01/03/2026", "00:00", "08/03/2026", "23:59", 1), 2, false, {107, 112}, "82.00"},
        {input("01/03/2026", "00:00", "08/03/2026", "23:59", 1),
         1,
         false,
         {101, 102, 103, 104, 105, 108, 106},
         "1 730.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.in.dateD + u' ' + c.in.timeD + u' ' + c.in.dateF + u' ' + c.in.timeF).toStdString() +
                     " vendor " + std::to_string(c.in.vendor) + " login " + std::to_string(c.login));
        auto w = open(c.login, c.right);
        fill(*w, c.in);
        w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        // A valid period must bring no message at all; the responder is cleared after each case so
        // messages never carry over.
        EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
        EXPECT_EQ(listed(*w), c.ids);
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lTotal"))->text(), QString::fromUtf8(c.total));
        responder.clear();
    }
}

// Each refused period must show its single message, read nothing, focus its field and refuse the
// takings printout the same way.
TEST_F(RecapSelection, RefusalsShowTheirMessageAndFocusTheirField)
{
    const struct {
        RecapInput in;
        bool right;
        QString message;
        const char *focus;
    } cases[] = {
        {input("1/13/2026", "00:00", "01/03/2026", "23:59"), true, kBadStartDate, "edDateD"},
        {input("01/03/2026", "24:00", "01/03/2026", "23:59"), true, kBadStartTime, "edTimeD"},
        {input("01/03/2026", "00:00", "31/02/2026", "23:59"), true, kBadEndDate, "edDateF"},
        {input("01/03/2026", "00:00", "01/03/2026", "23:60"), true, kBadEndTime, "edTimeF"},
        {input("02/03/2026", "00:00", "01/03/2026", "23:59"), true, kStartAfterEnd, "edDateD"},
        {input("01/03/2026", "22:00", "01/03/2026", "06:00"), true, kStartTimeAfterEnd, "edTimeD"},
        {input("01/03/2026", "00:00", "09/03/2026", "23:59"), false, kPeriodTooLong, "edDateD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto w = open(1, c.right);
        w->show();
        fill(*w, c.in);
        // Focus is put on the print button first, so a focus on the field at fault can only come
        // from the check.
        w->findChild<QPushButton *>(QStringLiteral("btnPrint"))->setFocus();
        w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        ASSERT_EQ(responder.messages().size(), 1u);
        EXPECT_EQ(responder.messages()[0].text, c.message);
        // No model means no query was run for the refused period.
        EXPECT_EQ(w->model(), nullptr); // nothing read
        ASSERT_NE(w->focusWidget(), nullptr);
        EXPECT_EQ(w->focusWidget()->objectName(), QString::fromUtf8(c.focus));
        // the printouts make the same checks
        w->print(RecapPrintout::Takings);
        ASSERT_EQ(responder.messages().size(), 2u);
        EXPECT_EQ(responder.messages()[1].text, c.message);
        // The printout is refused before its document is generated, so nothing reaches the kept
        // output.
        EXPECT_TRUE(output.docs.empty());
        responder.clear();
    }
}

// A manager's list starts on the nobody entry, then lists the vendors by name, the one without a
// first name shown without a comma; the period defaults to today from 00:00 to 23:59.
TEST_F(RecapSelection, VendorListShowsNameAndFirstNameEvenWithoutFirstName)
{
    auto w = open(4, true);
    auto *vendors = w->findChild<QComboBox *>(QStringLiteral("cmbVendor"));
    EXPECT_TRUE(vendors->isEnabled());
    EXPECT_EQ(vendors->currentIndex(), 0); // nobody chosen yet
    QStringList texts;
    for (int i = 1; i < vendors->count(); ++i)
        texts << vendors->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Benali, Samia"), QStringLiteral("Haddad, Karim"),
                                  QStringLiteral("Mansouri")}));
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edDateD"))->text(), QStringLiteral("14/03/2026")); // today
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edTimeD"))->text(), QStringLiteral("00:00"));
    EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("edTimeF"))->text(), QStringLiteral("23:59"));

    // without the right: himself, and nothing else to choose
    auto own = open(2, false);
    vendors = own->findChild<QComboBox *>(QStringLiteral("cmbVendor"));
    EXPECT_FALSE(vendors->isEnabled());
    EXPECT_FALSE(own->findChild<QLabel *>(QStringLiteral("lVendor"))->isEnabled());
    EXPECT_EQ(vendors->count(), 1);
    EXPECT_EQ(vendors->currentText(), QStringLiteral("Haddad, Karim"));
}

// Closing the window saves its size and position in the ini under FRMRECAP_CAISSE, and the next
// window opened reads them back.
TEST_F(RecapSelection, PlacementKeptFromOneOpeningToTheNext)
{
    TestDir home;
    // The ini points at a file in a temporary directory, so the saved placement does not outlive
    // the test.
    ini.setPath(home.file(QStringLiteral("TILO.INI")));
    {
        auto w = open(4, true);
        w->show();
        EXPECT_EQ(w->size(), QSize(780, 540)); // nothing saved yet: the built-in size
        w->resize(900, 600);
        w->move(120, 100);
        // The window is rejected and destroyed at the end of this scope, saving its placement
        // before the second one opens.
        w->reject();
    }
    EXPECT_EQ(ini.readInteger(QStringLiteral("FRMRECAP_CAISSE"), QStringLiteral("SF_WIDTH"), 0), 900);
    auto again = open(4, true);
    again->show();
    EXPECT_EQ(again->size(), QSize(900, 600));
    EXPECT_EQ(again->pos(), QPoint(120, 100));
}

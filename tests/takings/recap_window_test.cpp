// The till recap from the sales screen's menu, as a vendor uses it: the
// pickers through their keys (answered by the scripted pickers), the list and
// its total, every print entry handing its document over, the question when
// no vendor is chosen, and a vendor without the right kept to his own tickets.
#include "db/list_model.h"
#include "takings/recap_caisse.h"
#include "takings/recap_period.h"
#include "takings/takings_output.h"

#include "counter/till_fixture.h"
#include "fixtures/scripted_pickers.h"
#include "takings_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTableView>

#include <functional>

namespace {

// Drives the till recap end to end. The till fixture logs a vendor in, the menu entry opens the
// recap the way the application wires it, and a timer callback works on the window once it is the
// visible active modal widget, then closes it with Escape. KeptDocuments stands in for the output:
// each preview runs its generator at once and keeps the document in order, and printWith counts
// how many documents one action added. The scripted pickers answer the date and time pickers in
// queue order and record the value each one opened on, while the responder answers and records the
// message boxes.
class KeptDocuments : public TakingsOutput {
public:
    std::vector<ReportDocument> docs;
    void preview(const std::function<ReportDocument()> &generate, IniFile &, QWidget *) override
    {
        docs.push_back(generate());
    }
};

// A missing control reads as "<absent>", kept apart from a label printed empty.
QString text(const ReportPage &p, const char *control)
{
    const TextItem *t = p.text(QString::fromUtf8(control));
    return t ? t->text : QStringLiteral("<absent>");
}
// The repeated texts of one control, in the order textsOf gives them.
QStringList column(const ReportPage &p, const char *control)
{
    QStringList out;
    for (const TextItem *t : p.textsOf(QString::fromUtf8(control)))
        out << t->text;
    return out;
}

// The till fixture, with the recap shop's tickets loaded when it is built.
class RecapEndToEnd : public TillTest {
protected:
    RecapEndToEnd() { FillRecapShop(db); }

    // Logs in, wires the menu entry as the application does and opens the
    // recap from it; `use` runs on the recap window, which closes after it.
    void fromMenu(const QString &user, const std::function<void(TfrmRecap_Caisse &)> &use, bool takeRight = false)
    {
        // If the login fails, the texts the responder recorded are printed to show why.
        ASSERT_TRUE(start(user, QString())) << responder.texts().join(u'|').toStdString();
        // With takeRight, the logged-in vendor's recap right is set to false before the recap
        // opens. The second test checks this through rules().hasRight().
        if (takeRight)
            SetRecapRight(db, identity.idVendor, false);
        settings.tactile = touchScreen; // after the login, whose window changes with it
        responder.clear();
        // The handler passes the fixture's pieces into RecapServices, KeptDocuments among them, so
        // every print from the window ends up in output.docs.
        screen->setMenuHandler(QStringLiteral("mnRecap"), [this] {
            RunRecap(RecapServices{*dm, ini, identity, clock, screen->shopIdentity(), settings.tactile, folders.program,
                                   settings.oskProgram, output},
                     screen.get());
        });
        bool shown = false;
        // This must be armed before the trigger. The test expects the trigger to return only after
        // the window has closed, so the callback is what works on the window and closes it.
        whenShown([&](TfrmRecap_Caisse &w) {
            shown = true;
            use(w);
            // Escape goes to the focused widget if there is one, otherwise to the window itself.
            QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Escape);
        });
        QAction *entry = screen->menuAction(QStringLiteral("mnRecap"));
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        EXPECT_TRUE(shown);
        // No modal widget is left, which shows that Escape closed the recap.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // closed again
    }

    // Checks every 10 ms, up to 400 more times, for the recap to be the visible active modal
    // widget. If the tries run out, the action never runs and the shown check in fromMenu fails.
    static void whenShown(std::function<void(TfrmRecap_Caisse &)> action, int triesLeft = 400)
    {
        QTimer::singleShot(10, [=] {
            auto *w = qobject_cast<TfrmRecap_Caisse *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) {
                if (triesLeft > 0)
                    whenShown(action, triesLeft - 1);
                return;
            }
            action(*w);
        });
    }

    // Finds a child by object name. A missing one counts as a failed expectation but is still
    // returned as null.
    template <class T> static T *in(TfrmRecap_Caisse &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Fetches every row the ListModel can still load before it reads the ids in column 0.
    // Otherwise only the rows fetched so far would be counted.
    static std::vector<qint64> listed(TfrmRecap_Caisse &w)
    {
        std::vector<qint64> ids;
        auto *grid = in<QTableView>(w, "grdRecap");
        auto *m = qobject_cast<ListModel *>(grid->model());
        if (!m)
            return ids;
        while (m->canFetchMore({}))
            m->fetchMore({});
        for (int r = 0; r < m->rowCount(); ++r)
            ids.push_back(m->data(m->index(r, 0)).toLongLong());
        return ids;
    }
    // Returns 0 when the action printed nothing, as after a No to the no-vendor question.
    size_t printWith(TfrmRecap_Caisse &w, const char *entry)
    {
        const size_t before = output.docs.size();
        in<QAction>(w, entry)->trigger();
        return output.docs.size() - before;
    }

    ScriptedPickers pickers;
    KeptDocuments output;
    bool touchScreen = false;
};

} // namespace

TEST_F(RecapEndToEnd, ManagerPicksAPeriodListsItAndPrintsEveryReport)
{
    vendor(4, "MANAGER", "VENDEUR 1", "ADMIN");
    fromMenu(QStringLiteral("MANAGER"), [this](TfrmRecap_Caisse &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Récapitulation"));
        EXPECT_FALSE(in<QPushButton>(w, "btnClavier")->isVisible()); // not a touch screen
        const QString today = DateText(clock.today());
        EXPECT_EQ(in<QLineEdit>(w, "edDateD")->text(), today);
        EXPECT_EQ(in<QLineEdit>(w, "edDateF")->text(), today);

        // F5 and Shift+D: the calendar for each date; F8 and Ctrl+H: the time picker for each time
        pickers.answerDate(Day("01/03/2026"));
        pickers.answerDate(Day("02/03/2026"));
        pickers.answerTime(QTime(6, 0));
        pickers.answerTime(std::nullopt); // cancelled: the field stays
        pickers.answerTime(QTime(22, 0));
        auto *dateD = in<QLineEdit>(w, "edDateD");
        dateD->setFocus();
        QTest::keyClick(dateD, Qt::Key_F5);
        QTest::keyClick(dateD, Qt::Key_D, Qt::ShiftModifier);
        QTest::keyClick(dateD, Qt::Key_F8);
        QTest::keyClick(dateD, Qt::Key_H, Qt::ControlModifier);
        // F6 opens the start-time picker again, and its 22:00 lands in edTimeD after the Ctrl+H
        // cancel left that field unchanged.
        QTest::keyClick(dateD, Qt::Key_F6);
        EXPECT_EQ(dateD->text(), QStringLiteral("01/03/2026")); // nothing typed by the keys
        EXPECT_EQ(in<QLineEdit>(w, "edDateF")->text(), QStringLiteral("02/03/2026"));
        EXPECT_EQ(in<QLineEdit>(w, "edTimeF")->text(), QStringLiteral("06:00"));
        EXPECT_EQ(in<QLineEdit>(w, "edTimeD")->text(), QStringLiteral("22:00"));
        EXPECT_EQ(w.focusWidget(), in<QLineEdit>(w, "edTimeD")); // the time chosen, its field focused
        EXPECT_EQ(pickers.dateStarts, (std::vector<QDate>{clock.today(), clock.today()})); // opened on today
        // Each picker opens on its field's current value: 23:59 for the end time, and 00:00 twice
        // for the start time.
        EXPECT_EQ(pickers.timeStarts, (std::vector<QTime>{QTime(23, 59), QTime(0, 0), QTime(0, 0)}));

        // a double click on a field opens its picker too
        pickers.answerDate(std::nullopt);
        QTest::mouseDClick(in<QLineEdit>(w, "edDateF"), Qt::LeftButton);
        // The double click opens a third date picker. Its cancelled answer leaves edDateF as it
        // was.
        EXPECT_EQ(pickers.dateStarts.size(), 3u);

        // nobody chosen: nothing listed
        in<QPushButton>(w, "btnOk")->click();
        EXPECT_TRUE(listed(w).empty());
        EXPECT_EQ(in<QLabel>(w, "lTotal")->text(), QStringLiteral("0.00"));

        auto *vendors = in<QComboBox>(w, "cmbVendor");
        // Vendor 1 from 22:00 on the first day to 06:00 on the second: 103, 104 and 105, for 300 +
        // 40 + 60 = 400.00.
        vendors->setCurrentIndex(vendors->findData(1));
        in<QPushButton>(w, "btnOk")->click();
        EXPECT_EQ(listed(w), (std::vector<qint64>{103, 104, 105}));
        EXPECT_EQ(in<QLabel>(w, "lTotal")->text(), QStringLiteral("400.00"));
        auto *model = in<QTableView>(w, "grdRecap")->model();
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("N° Ticket"), QStringLiteral("Date"), QStringLiteral("Heure"),
                                       QStringLiteral("Espèces"), QStringLiteral("Chèque"), QStringLiteral("Remise"),
                                       QStringLiteral("Montant ")}));
        // Row 0 is ticket 103.
        EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("22:30:00"));
        EXPECT_EQ(model->index(0, 3).data().toString(), QStringLiteral("0.00")); // NULL cash
        EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("300.00"));

        // each entry of the print menu and of the window's menu hands its document over
        const struct {
            const char *entry;
            const char *title;
            const char *total; // control, text
        } entries[] = {{"mnPrintRecap", "Récap. Caisse", "TOTAL :  400.00"},
                       {"mnPrintRecapTicket", "Récap. Caisse", "TOTAL :  400.00"},
                       {"mnPrintCA", "Récap. Caisse", "400.00"},
                       {"mnPrintHisto", "Histogramme des ventes", nullptr},
                       {"mnRecapPrint", "Récap. Caisse", "TOTAL :  400.00"},
                       {"mnRecapTicketPrint", "Récap. Caisse", "TOTAL :  400.00"},
                       {"mnCAPrint", "Récap. Caisse", "400.00"},
                       {"mnHistoPrint", "Histogramme des ventes", nullptr}};
        for (const auto &e : entries) {
            SCOPED_TRACE(e.entry);
            ASSERT_EQ(printWith(w, e.entry), 1u);
            const ReportDocument &doc = output.docs.back();
            EXPECT_EQ(doc.title, QString::fromUtf8(e.title));
            if (e.total) {
                EXPECT_EQ(text(doc.page(1), "lblTotal"), QString::fromUtf8(e.total));
            }
        }
        // the histogram reads the two days whole: 01/03 and 02/03 of vendor 1
        EXPECT_EQ(text(output.docs.back().page(1), "lTotTicket"), QStringLiteral("5"));
        EXPECT_EQ(text(output.docs.back().page(1), "lVendor"), QStringLiteral("1 : Benali, Samia"));
        // docs[2] is the takings summary. It prints the name with a comma and no id in front.
        EXPECT_EQ(text(output.docs[2].page(1), "lVendor"), QStringLiteral("Benali, Samia"));
        EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

        // no vendor: the question; No stops on the vendor, Yes prints every vendor
        vendors->setCurrentIndex(0);
        // The times are set back to the whole day before the no-vendor question is asked.
        in<QLineEdit>(w, "edTimeD")->setText(QStringLiteral("00:00"));
        in<QLineEdit>(w, "edTimeF")->setText(QStringLiteral("23:59"));
        responder.answer(mrNo);
        EXPECT_EQ(printWith(w, "mnPrintRecap"), 0u);
        ASSERT_EQ(responder.messages().size(), 1u);
        EXPECT_EQ(responder.messages()[0].text,
                  QStringLiteral("Vous n'avez pas sélectionné un vendeur !\rContinuer ?"));
        // Answering No prints nothing and puts the focus back on the vendor picker.
        EXPECT_EQ(w.focusWidget(), vendors);
        responder.answer(mrYes);
        ASSERT_EQ(printWith(w, "mnPrintRecap"), 1u);
        EXPECT_EQ(
            column(output.docs.back().page(1), "QRDBText2"),
            (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("111"), QStringLiteral("113"),
                         QStringLiteral("103"), QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("107")}));
        // Yes prints the tickets of every vendor over the two days, 820.00 in all.
        EXPECT_EQ(text(output.docs.back().page(1), "lblTotal"), QStringLiteral("TOTAL :  820.00"));
        // The question comes again for this print. The summary for every vendor leaves lVendor
        // empty.
        responder.answer(mrYes);
        ASSERT_EQ(printWith(w, "mnPrintCA"), 1u);
        EXPECT_EQ(text(output.docs.back().page(1), "lVendor"), QString()); // every vendor: no name
    });
    // the placement kept for the next time
    EXPECT_TRUE(ini.contains(QStringLiteral("FRMRECAP_CAISSE"), QStringLiteral("SF_WIDTH")));
    EXPECT_EQ(screen->focusWidget(), child<QLineEdit>("edCode_B")); // back in the code field
}

TEST_F(RecapEndToEnd, AVendorWithoutTheRightReachesOnlyHisOwnTickets)
{
    // With the touch-screen setting on, btnClavier is shown.
    touchScreen = true;
    fromMenu(
        QStringLiteral("HADDAD"),
        [this](TfrmRecap_Caisse &w) {
            // The right was taken away, so the vendor picker is disabled and holds only the
            // logged-in vendor.
            EXPECT_FALSE(w.rules().hasRight());
            EXPECT_TRUE(in<QPushButton>(w, "btnClavier")->isVisible()); // touch screen
            auto *vendors = in<QComboBox>(w, "cmbVendor");
            EXPECT_FALSE(vendors->isEnabled());
            EXPECT_EQ(vendors->count(), 1);
            EXPECT_EQ(vendors->currentText(), QStringLiteral("Haddad, Karim"));

            in<QLineEdit>(w, "edDateD")->setText(QStringLiteral("01/03/2026"));
            in<QLineEdit>(w, "edDateF")->setText(QStringLiteral("09/03/2026"));
            in<QPushButton>(w, "btnOk")->click();
            // A range of nine days is refused with a message, and the histogram then prints
            // nothing. Eight days is accepted below.
            EXPECT_TRUE(responder.saw(QStringLiteral("Période trop longue !")));
            EXPECT_EQ(printWith(w, "mnPrintHisto"), 0u);
            responder.clear();

            in<QLineEdit>(w, "edDateF")->setText(QStringLiteral("08/03/2026"));
            in<QPushButton>(w, "btnOk")->click();
            // Only vendor 2's tickets: 107 and 112, for 82.00.
            EXPECT_EQ(listed(w), (std::vector<qint64>{107, 112}));
            EXPECT_EQ(in<QLabel>(w, "lTotal")->text(), QStringLiteral("82.00"));

            for (const char *entry : {"mnPrintRecap", "mnPrintRecapTicket", "mnPrintCA", "mnPrintHisto"})
                ASSERT_EQ(printWith(w, entry), 1u) << entry;
            // This vendor is not asked the no-vendor question before printing.
            EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString(); // no question
            EXPECT_EQ(column(output.docs[0].page(1), "QRDBText2"),
                      (QStringList{QStringLiteral("107"), QStringLiteral("112")}));
            // Each printout names vendor 2 in its own form: two spaces on the recap, a comma on
            // the summary, and the id in front on the histogram.
            EXPECT_EQ(text(output.docs[0].page(1), "lVendor"), QStringLiteral("Haddad  Karim"));
            EXPECT_EQ(column(output.docs[1].page(1), "lNum"),
                      (QStringList{QStringLiteral("107"), QStringLiteral("112")}));
            EXPECT_EQ(text(output.docs[2].page(1), "lblTotal"), QStringLiteral("82.00"));
            EXPECT_EQ(text(output.docs[2].page(1), "lVendor"), QStringLiteral("Haddad, Karim"));
            EXPECT_EQ(text(output.docs[3].page(1), "lVendor"), QStringLiteral("2 : Haddad, Karim"));
            EXPECT_EQ(text(output.docs[3].page(1), "lTotTicket"), QStringLiteral("2"));
        },
        true);
}

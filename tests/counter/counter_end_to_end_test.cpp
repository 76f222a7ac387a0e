// A vendor's whole ticket through the counter's commands to the payment:
// held, shortcut, favourite, price change, discount, deletion, recall, paid.
#include "till_fixture.h"

#include "app/till_wiring.h"
#include "checkout/receipt_output.h"
#include "checkout/reglement.h"
#include "counter/get_favoris.h"
#include "counter/modif_pu.h"
#include "counter/remise.h"
#include "global/money_edit.h"

#include <QTableWidget>

namespace {

// Drives one whole sale through the counter screen using only key clicks and dialog callbacks,
// then checks the ticket model, the held-ticket folder and the saved sale rows. PrintedNowhere is
// a receipt output that reports a printer, succeeds on every print and ignores previews.
// RunPayment receives it through the screen's payment handler, so paying never needs a device. The
// fixture's pay helper arms a callback for the payment window before pressing F10, then waits
// until the ticket on screen empties.
class PrintedNowhere : public ReceiptOutput {
public:
    bool hasPrinter() const override { return true; }
    bool print(const ReportDocument &, QString *) override { return true; }
    void preview(const ReportDocument &, IniFile &, QWidget *) override {}
};

// Adds a payment helper and short accessors for the code field and the current ticket on top of
// TillTest's screen, database and responder.
class CounterEndToEnd : public TillTest {
protected:
    void pay(const char *cash)
    {
        // The callback is registered before F10 is pressed on the code field, so it is in place
        // when the payment window appears during that press. Inside it, the cash amount is typed
        // and F10 in the cash field confirms.
        WhenShown<TfrmReglement>([cash](TfrmReglement &w) {
            auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
            esp->setText(QString::fromUtf8(cash));
            QTest::keyClick(esp, Qt::Key_F10);
        });
        QTest::keyClick(code(), Qt::Key_F10);
        // Retries until the paid ticket is cleared from the screen; on failure the responder's
        // texts, joined with '|', show which messages got in the way.
        QTRY_ASSERT(screen->ticketModel().ticket().isEmpty()) << responder.texts().join(u'|').toStdString();
    }
    QWidget *code() { return child<QWidget>("edCode_B"); }
    const Ticket &ticket() { return screen->ticketModel().ticket(); }
    // The payment handler set in the test captures this fixture and passes this member, so it
    // lives as long as the screen.
    PrintedNowhere output;
};

TEST_F(CounterEndToEnd, HoldShortcutFavouriteChangesRecallAndPay)
{
    article(1, "1111", "Café moulu", "10.00");
    article(2, "2222", "Thé vert", "2.00");
    article(3, "3333", "Sucre", "0.75");
    // T_CTRL 0 and T_LETTER 19 are the ShortcutKey form of Ctrl+T as the key table builds it: Ctrl
    // is 0 and letters count from A as 0, as Ctrl+Y gives 24. This is what ties Ctrl+T to the tea
    // below.
    db.exec(QStringLiteral("INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (0, 2, 0, 19)"));
    // The sugar becomes the only favourite, so Return on the favourites list picks it.
    db.exec(QStringLiteral("UPDATE FART SET FAVORIS=1 WHERE ID_ART=3"));
    // Apart from the two decimal counts of 2, CA_POINT 100 and VAL_POINT 1, only ENABLE_REM_TILO
    // and MODIFY_PX_IN_TILO are set, to 1.
    db.exec(QStringLiteral("INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, TMB_NB_DEC, NB_DECIMALS, ENTETE, NO_BON, "
                           "NORD_BON, USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, "
                           "PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, DEC_STK, "
                           "DEC_CRD_MAX, SAISIE_RAPIDE, REM_TILO, TILO_PRIX, ENABLE_REM_TILO, MODIFY_PX_IN_TILO, "
                           "CA_POINT, VAL_POINT, MIN_BONUS, APPLY_REM_AUTO) VALUES (0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                           "0,0,0,0,0,0,1,1,100,1,0,0)"));
    settings.duree = 0; // the payment window closes at once
    ASSERT_TRUE(start());
    screen->setPaymentHandler([this](TfrmVente_Caisse &s, QString *number) { return RunPayment(s, number, output); });

    // Two coffees at 10.00 go on ticket 1; F4 holds it, and the screen moves on to ticket number
    // 2.
    scan(QStringLiteral("1111"), QStringLiteral("2"));
    QTest::keyClick(code(), Qt::Key_F4);
    ASSERT_EQ(label("lCurDet"), QStringLiteral("2"));

    QTest::keyClick(code(), Qt::Key_T, Qt::ControlModifier); // the tea
    WhenShown<TfrmGetFavoris>([](TfrmGetFavoris &dlg) {
        QTest::keyClick(dlg.list(), Qt::Key_Return); // the sugar
        dlg.reject();
    });
    // F9 opens the favourites; Return there adds the sugar and reject then closes the dialog.
    QTest::keyClick(code(), Qt::Key_F9);
    ASSERT_EQ(ticket().lineCount(), 2) << responder.texts().join(u'|').toStdString();
    // New lines go on top, so the sugar, added last, is row 0 and selected.
    ASSERT_EQ(ticket().selected(), 0); // the sugar

    // The price dialog is answered first with 0.90; the discount dialog then takes 10 percent of
    // that, 0.09, giving 0.81.
    WhenShown<TfrmModif_PU>([](TfrmModif_PU &dlg) {
        dlg.edPU()->setText(QStringLiteral("0.90"));
        QTest::keyClick(dlg.edPU(), Qt::Key_Return);
    });
    QTest::keyClick(code(), Qt::Key_F5);
    WhenShown<TfrmRemise>([](TfrmRemise &dlg) {
        dlg.edRemise()->setText(QStringLiteral("10"));
        QTest::keyClick(dlg.edRemise(), Qt::Key_Return);
    });
    QTest::keyClick(code(), Qt::Key_F7);
    EXPECT_EQ(ticket().line(0).unitPrice, M("0.81")); // 0.90 - 0.09

    scan(QStringLiteral("1111")); // a coffee, deleted again
    // Delete in the empty code field deletes the selected line, after a confirmation the responder
    // answers with yes.
    responder.answer(mrYes);
    QTest::keyClick(code(), Qt::Key_Delete);
    ASSERT_EQ(ticket().lineCount(), 2);

    QTest::keyClick(code(), Qt::Key_Right); // ticket 1 comes back, ticket 2 goes on hold
    ASSERT_EQ(label("lCurDet"), QStringLiteral("1"));
    ASSERT_EQ(ticket().lineCount(), 1);
    // Ticket 1 is the two coffees, 20.00, so exactly that is paid; after payment the recalled
    // number 1 stays current.
    pay("20");
    EXPECT_EQ(label("lCurDet"), QStringLiteral("1"));
    QTest::keyClick(code(), Qt::Key_Right);
    ASSERT_EQ(label("lCurDet"), QStringLiteral("2"));
    // Ticket 2 holds the tea at 2.00 and the sugar at 0.81, 2.81 in all, paid with 10.
    pay("10");
    EXPECT_EQ(label("lAttente"), QStringLiteral("0"));
    EXPECT_TRUE(QDir(folders.held).entryList(QDir::Files).isEmpty());

    EXPECT_EQ(db.count(QStringLiteral("FENT_CS")), 2);
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=3")), M("0.81"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT QTE FROM FDET_CS WHERE ID_ART=1")), M("2"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=2")), M("2"));
    // Two tickets with two and one lines give three detail rows; the deleted coffee left none.
    EXPECT_EQ(db.count(QStringLiteral("FDET_CS")), 3);
    EXPECT_TRUE(responder.messages().size() == 1) << responder.texts().join(u'|').toStdString();
}

} // namespace

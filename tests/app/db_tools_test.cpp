// The database tools on the sales screen: a switch to another database is a
// new session there, and nothing of the old one's vendor, rights or
// parameters stays.
#include "app/db_tools.h"
#include "app/till_wiring.h"
#include "checkout/receipt_output.h"
#include "checkout/reglement.h"
#include "counter/till_fixture.h"
#include "db/connect.h"
#include "global/money_edit.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>

namespace {

// Reports a printer present and every print as succeeded while producing nothing, so a payment
// finishes without a printer or a preview window.
class PrintedNowhere : public ReceiptOutput {
public:
    bool hasPrinter() const override { return true; }
    bool print(const ReportDocument &, QString *) override { return true; }
    void preview(const ReportDocument &, IniFile &, QWidget *) override {}
};

// db is the till's first database from TillTest. second is another shop's file in its own folder,
// which the switch connects to. output receives the receipts of the payment made after the switch.
class DatabaseSwitch : public TillTest {
protected:
    // Gives a database article 1111 (price 10, pv2 12), a single FDOS row carrying rc, and a
    // T_PARAMS row with TMB_NB_DEC and NB_DECIMALS at 2, TILO_PRIX at tiloPrix and every other
    // column at 0.
    void shop(DirectDb &d, const char *rc, int tiloPrix)
    {
        InsertArticle(d, {.id = 1,
                          .code = "1111",
                          .designation = "Café moulu",
                          .price = M("10"),
                          .vat = M("0"),
                          .purchase = Money(),
                          .stock = M("100"),
                          .pv2 = M("12")});
        // Emptied first so only this shop's row remains.
        d.exec(QStringLiteral("DELETE FROM FDOS"));
        d.exec(QStringLiteral("INSERT INTO FDOS (STATUT, RC) VALUES ('TILO', '%1')").arg(QString::fromUtf8(rc)));
        d.exec(
            QStringLiteral("INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, TMB_NB_DEC, NB_DECIMALS, ENTETE, NO_BON, "
                           "NORD_BON, USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, PRINT_DESIG, "
                           "PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, DEC_STK, "
                           "DEC_CRD_MAX, SAISIE_RAPIDE, REM_TILO, TILO_PRIX, ENABLE_REM_TILO, MODIFY_PX_IN_TILO, "
                           "CA_POINT, VAL_POINT, MIN_BONUS, APPLY_REM_AUTO) VALUES (0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                           "0,0,0,0,0,%1,0,0,0,0,0,0)")
                .arg(tiloPrix));
    }
    // The vendor's rights of `from` copied into `to`, one entry turned around.
    void copyRights(DirectDb &from, DirectDb &to, int vendor, const QString &flipped)
    {
        // Columns are read by position: 0 ID_SECUR, 1 OBJECT_TYPE, 2 OBJECT_NAME, 3 OBJECT_DESC, 4
        // TYPE_ACCES, 5 TV_LEVEL, 6 NB_CHILD. These match the indexes used below.
        auto rows = from.query(QStringLiteral("SELECT ID_SECUR, OBJECT_TYPE, OBJECT_NAME, OBJECT_DESC, TYPE_ACCES, "
                                              "TV_LEVEL, NB_CHILD FROM T_SECUR_CS WHERE ID_VENDOR=%1")
                                   .arg(vendor));
        auto ins = to.c.prepare(QStringLiteral(
            "INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_TYPE, OBJECT_NAME, OBJECT_DESC, TYPE_ACCES, "
            "TV_LEVEL, NB_CHILD) VALUES (:ID_SECUR, :ID_VENDOR, :OBJECT_TYPE, :OBJECT_NAME, :OBJECT_DESC, "
            ":TYPE_ACCES, :TV_LEVEL, :NB_CHILD)"));
        int copied = 0;
        while (rows->next()) {
            const QString name = rows->getString(2).trimmed();
            int access = int(rows->getInt(4));
            // Only the entry named flipped changes: access 0 becomes 2 and any other value becomes
            // 0. The test sees this difference as the MNCLIENT menu's visibility.
            if (name == flipped)
                access = access == 0 ? 2 : 0;
            ins->setInt(QStringLiteral("ID_SECUR"), rows->getInt(0))
                .setInt(QStringLiteral("ID_VENDOR"), vendor)
                .setInt(QStringLiteral("OBJECT_TYPE"), rows->getInt(1))
                .setString(QStringLiteral("OBJECT_NAME"), name)
                .setString(QStringLiteral("OBJECT_DESC"), rows->getString(3))
                .setInt(QStringLiteral("TYPE_ACCES"), access)
                .setInt(QStringLiteral("TV_LEVEL"), rows->getInt(5))
                .setInt(QStringLiteral("NB_CHILD"), rows->getInt(6));
            ins->execute();
            ++copied;
        }
        // Committed so the till's own connection can read the rows after the switch.
        to.c.commit();
        // More than 10 rows guards against an empty copy, which would let the new shop run with no
        // rights and make the menu comparison say nothing.
        ASSERT_GT(copied, 10);
    }
    // "Connexion" from the menu, the dialog answered with `dossier` and `year` in `folder`.
    void connectTo(const QString &folder, const QString &dossier, int year)
    {
        // Runs once the connect window is shown. It removes the info pause, fills in path, dossier
        // and year, and presses OK. If the window is still open afterwards, it is rejected so the
        // modal loop ends and the test cannot hang.
        WhenShown<TfrmConnect>([=](TfrmConnect &dlg) {
            dlg.setInfoPause(0);
            dlg.findChild<QLineEdit *>(QStringLiteral("edPath"))->setText(folder);
            dlg.findChild<QLineEdit *>(QStringLiteral("edDossier"))->setText(dossier);
            dlg.findChild<QComboBox *>(QStringLiteral("cmbExer"))->setCurrentText(QString::number(year));
            dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            if (dlg.isVisible())
                dlg.reject();
        });
        screen->menuAction(QStringLiteral("mnConnection"))->trigger();
    }
    TestDatabase second{QStringLiteral("D02_MARVEK_2031.FDB")};
    PrintedNowhere output;
};

// Three phases: a switch refused while a ticket is open, a wrong year declined at the creation
// question, and a real switch. The real switch closes the old session, opens one in the new file,
// applies that file's rights and prices, and records the sale there.
TEST_F(DatabaseSwitch, ANewSessionInTheNewShopWithItsPricesAndRights)
{
    // The first shop has TILO_PRIX 0 and the second 2. The scan after the switch is expected at
    // the pv2 of 12, not the price of 10.
    shop(db, "R.C : UN", 0);
    vendor(5, "SAMIA", "BENALI", "Samia", "PW");
    settings.duree = 0;
    ASSERT_TRUE(start(QStringLiteral("SAMIA"), QStringLiteral("PW")));
    WireDatabaseTools(*screen, *services);
    screen->setPaymentHandler([this](TfrmVente_Caisse &s, QString *number) { return RunPayment(s, number, output); });
    const bool clientsBefore = screen->menuAction(QStringLiteral("mnClient"))->isVisible();
    EXPECT_EQ(screen->shopIdentity().rc, QStringLiteral("R.C : UN"));

    DirectDb other(second.path());
    shop(other, "R.C : DEUX", 2);
    // Same id and code in the new shop but password PW2, so the login asked for during the switch
    // must use the new shop's password.
    InsertVendor(other, {.id = 5, .userId = "SAMIA", .nom = "BENALI", .prenom = "Samia", .password = "PW2"});
    copyRights(db, other, 5, QStringLiteral("MNCLIENT"));

    // a ticket in progress: refused, nothing asked
    scan(QStringLiteral("1111"));
    screen->menuAction(QStringLiteral("mnConnection"))->trigger();
    // The refusal is a message only; no dialog may be left open.
    EXPECT_TRUE(responder.texts().join(u'|').contains(QStringLiteral("de changer de base de données.")))
        << responder.texts().join(u'|').toStdString();
    EXPECT_FALSE(QApplication::activeModalWidget());
    responder.clear();
    // Yes answers the deletion confirmation, which empties the ticket so the switch is no longer
    // refused.
    responder.answer(mrYes);
    screen->btnDeleteClick();
    ASSERT_TRUE(screen->ticketModel().ticket().isEmpty()) << responder.texts().join(u'|').toStdString();
    responder.clear();

    // a mistyped year: the creation question, No, the till stays where it was
    responder.answer(mrNo);
    // Year 2032 names a file that does not exist, which brings the creation question. No must
    // leave no new file, keep the connection on the first database and keep vendor 5's session
    // open there.
    connectTo(second.folder(), QStringLiteral("D02"), 2032);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Voulez-vous créer la base de données ?")});
    EXPECT_FALSE(QFileInfo::exists(second.folder() + QStringLiteral("D02_MARVEK_2032.FDB")));
    EXPECT_EQ(dm->connectionValues().path, location.path);
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 1);
    responder.clear();

    LoginWhenAsked(QStringLiteral("SAMIA"), QStringLiteral("PW2"));
    connectTo(second.folder(), QStringLiteral("D02"), 2031);
    ASSERT_EQ(dm->connectionValues().path, second.path()) << responder.texts().join(u'|').toStdString();
    // The services now hold the new path and year.
    EXPECT_EQ(services->location.path, second.path()); // the next start opens it
    EXPECT_EQ(services->workingYear, 2031);
    // the old session closed in the old shop, a new one open in the new
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 0);
    EXPECT_EQ(other.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 1);
    EXPECT_EQ(screen->shopIdentity().rc, QStringLiteral("R.C : DEUX"));
    EXPECT_EQ(screen->menuAction(QStringLiteral("mnClient"))->isVisible(), !clientsBefore);

    // a scan priced with the new shop's category, the sale recorded there
    scan(QStringLiteral("1111"));
    ASSERT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    EXPECT_EQ(screen->ticketModel().ticket().line(0).unitPrice, M("12"));
    // Pays 20 in cash for the 12 due and validates with F10 in the payment window. F10 on the code
    // field is what opens that window.
    WhenShown<TfrmReglement>([](TfrmReglement &w) {
        auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
        esp->setText(QStringLiteral("20"));
        QTest::keyClick(esp, Qt::Key_F10);
    });
    QTest::keyClick(child<QWidget>("edCode_B"), Qt::Key_F10);
    QTRY_ASSERT(screen->ticketModel().ticket().isEmpty()) << responder.texts().join(u'|').toStdString();
    // Exactly one sale lands in the new file and its lines sum to 12, while the first file gets
    // none.
    EXPECT_EQ(other.count(QStringLiteral("FENT_CS")), 1);
    EXPECT_EQ(other.money(QStringLiteral("SELECT SUM(QTE * P_UNIT) FROM FDET_CS")), M("12"));
    EXPECT_EQ(db.count(QStringLiteral("FENT_CS")), 0);
}

} // namespace

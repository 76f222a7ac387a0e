// From the sales screen through the payment: a fresh database, the first
// login of MANAGER, a few scans, F10, the payment window, the rows recorded,
// the stock lowered, the receipt rendered, and the screen ready for the next
// ticket.
#include "checkout/reglement.h"
#include "counter/vente_caisse.h"
#include "global/money_edit.h"
#include "report/report_page.h"
#include "users/login.h"
#include "users/password.h"

#include "checkout_fixture.h"
#include "fixtures/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the next modal window of type W with `action` once it is shown.
template <class W> void WhenShown(std::function<void(W &)> action, int triesLeft = 400)
{
    QTimer::singleShot(10, [=] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) {
            if (triesLeft > 0)
                WhenShown<W>(action, triesLeft - 1);
            return;
        }
        action(*w);
    });
}

class SaleEndToEnd : public ShopTest {
protected:
    SaleEndToEnd()
    {
        LoginService::resetFailedLoginsForTest();
        folders.program = home.path();
        folders.picture = home.path() + QStringLiteral("Image/");
        folders.held = home.path() + QStringLiteral("Att/");
        QDir().mkpath(folders.picture);
        QDir().mkpath(folders.held);
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
        location.protocol = QStringLiteral("firebirdd-2.5");
        location.path = file.path();
        location.workDir = file.folder() + u'/';
    }

    template <class T> T *child(const char *name) { return screen->findChild<T *>(QString::fromUtf8(name)); }
    void scan(const char *code)
    {
        auto *code_b = child<QLineEdit>("edCode_B");
        code_b->setFocus();
        code_b->setText(QString::fromUtf8(code));
        QTest::keyClick(code_b, Qt::Key_Return);
    }

    TestDir home;
    AppFolders folders;
    DatabaseLocation location;
    RecordingOutput output;
    std::unique_ptr<CounterServices> services;
    std::unique_ptr<TfrmVente_Caisse> screen;
};

} // namespace

TEST_F(SaleEndToEnd, ScanPayRecordPrint)
{
    article(1, "6130001000011", "Lait Candia 1 L", "95.00", "40");
    article(2, "6130001000028", "Café Facto 250 g", "260.50", "12", "19"); // 309.99 with VAT
    article(3, "6130001000035", "Pain de mie", "120.00", "8");
    connectModule();
    services = std::make_unique<CounterServices>(CounterServices{settings, ini, folders, location, QString(),
                                                                 QStringLiteral("SUPERETTE EL BARAKA"), *dm, identity,
                                                                 clock, RClockSettings{}});
    screen = std::make_unique<TfrmVente_Caisse>(*services);
    screen->setPaymentHandler([this](TfrmVente_Caisse &s, QString *number) { return RunPayment(s, number, output); });
    screen->resize(1024, 740);
    screen->show();
    WhenShown<TfrmPassWord>([](TfrmPassWord &dlg) {
        dlg.edUserId()->setText(QStringLiteral("MANAGER"));
        dlg.edPassword()->clear();
        dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(screen->startSession()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(identity.userId.trimmed(), QStringLiteral("MANAGER"));
    QApplication::setActiveWindow(screen.get());

    scan("6130001000011");
    scan("6130001000028");
    scan("6130001000011"); // a second milk: the same line, quantity 2
    scan("6130001000035");
    ASSERT_EQ(screen->ticketModel().ticket().lineCount(), 3) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(child<QLabel>("lTot")->text(), QStringLiteral("619.99"));
    const qint64 before = db.integer(QStringLiteral("SELECT GEN_ID(GEN_ID_FENT_CS, 0) FROM RDB$DATABASE"));

    // F10 opens the payment; the customer hands over 700.00 in notes
    bool sawWindow = false;
    WhenShown<TfrmReglement>([&](TfrmReglement &w) {
        auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
        sawWindow = esp->text() == QStringLiteral("619.99") &&
                    w.findChild<QLabel *>(QStringLiteral("lARendre"))->text() == QStringLiteral("0.00");
        esp->setText(QStringLiteral("700"));
        QTest::keyClick(esp, Qt::Key_F10);
    });
    QTest::keyClick(child<QLineEdit>("edCode_B"), Qt::Key_F10);
    ASSERT_TRUE(WaitFor([this] { return screen->ticketModel().ticket().isEmpty(); }))
        << responder.texts().join(u'|').toStdString();
    EXPECT_TRUE(sawWindow);

    // recorded as one ticket of three lines, the stock lowered by the triggers
    const qint64 number = before + 1;
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_FACT FROM FENT_CS")), number);
    EXPECT_EQ(db.money(QStringLiteral("SELECT MT_ESP FROM FENT_CS")), Q("619.99"));
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_VENDOR FROM FENT_CS")), identity.idVendor);
    EXPECT_EQ(db.text(QStringLiteral("SELECT ID_CAISSE FROM FENT_CS")), QStringLiteral("C01"));
    EXPECT_EQ(saleLines(), 3);
    EXPECT_EQ(db.money(QStringLiteral("SELECT QTE FROM FDET_CS WHERE ID_ART=1")), Q("2"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=2")), Q("309.99"));
    EXPECT_EQ(db.integer(QStringLiteral("SELECT NUM FROM FDET_CS WHERE ID_ART=3")), 1); // the newest line is row 1
    EXPECT_EQ(stock(1), Q("38"));
    EXPECT_EQ(stock(2), Q("11"));
    EXPECT_EQ(stock(3), Q("7"));

    // the receipt of what was recorded, on the default printer
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_TRUE(output.previewed.empty());
    const ReportPage &page = output.printed[0].page(1);
    EXPECT_EQ(page.text(QStringLiteral("lIdFact"))->text, QString::number(number));
    EXPECT_EQ(page.text(QStringLiteral("lIdVendor"))->text, QStringLiteral("MANAGER"));
    EXPECT_EQ(page.text(QStringLiteral("lStatut"))->text, QStringLiteral("SUPERETTE EL BARAKA"));
    EXPECT_EQ(page.text(QStringLiteral("lTotal"))->text, QStringLiteral("619.99"));
    EXPECT_EQ(page.text(QStringLiteral("dbEsp"))->text, QStringLiteral("700.00"));
    EXPECT_EQ(page.text(QStringLiteral("dbRendu"))->text, QStringLiteral("80.01"));
    EXPECT_EQ(page.text(QStringLiteral("lNbArt"))->text, QStringLiteral("3 Lignes"));
    TestDir out;
    ASSERT_TRUE(WritePdf(output.printed[0], out.file(QStringLiteral("receipt.pdf"))));
    EXPECT_GT(QFile(out.file(QStringLiteral("receipt.pdf"))).size(), 1000);

    // the screen shows the recorded number and an empty ticket
    EXPECT_EQ(child<QLabel>("lIdFact")->text(), QString::number(number));
    EXPECT_TRUE(screen->ticketModel().ticket().isEmpty());
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

TEST_F(SaleEndToEnd, ACancelledPaymentLeavesTheTicketOnTheScreen)
{
    article(1, "6130001000011", "Lait Candia 1 L", "95.00", "40");
    connectModule();
    services = std::make_unique<CounterServices>(CounterServices{settings, ini, folders, location, QString(),
                                                                 QStringLiteral("SUPERETTE EL BARAKA"), *dm, identity,
                                                                 clock, RClockSettings{}});
    screen = std::make_unique<TfrmVente_Caisse>(*services);
    screen->setPaymentHandler([this](TfrmVente_Caisse &s, QString *number) { return RunPayment(s, number, output); });
    screen->show();
    WhenShown<TfrmPassWord>([](TfrmPassWord &dlg) {
        dlg.edUserId()->setText(QStringLiteral("MANAGER"));
        dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    ASSERT_TRUE(screen->startSession());
    scan("6130001000011");
    // a short payment is refused, then the vendor cancels
    WhenShown<TfrmReglement>([](TfrmReglement &w) {
        auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
        esp->setText(QStringLiteral("90"));
        QTest::keyClick(esp, Qt::Key_F10);
        QTest::keyClick(esp, Qt::Key_Escape);
    });
    screen->btnValiderClick();
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    EXPECT_EQ(child<QLabel>("lIdFact")->text(), QStringLiteral("0"));
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(stock(1), Q("40"));
    EXPECT_EQ(output.count(), 0);
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !")});
}

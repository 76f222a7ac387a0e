// From the sales screen through the payment: a fresh database, the first
// login of MANAGER, a few scans, F10, the payment window, the rows recorded,
// the stock lowered, the receipt rendered, and the screen ready for the next
// ticket.
#include "app/till_wiring.h"
#include "checkout/reglement.h"
#include "checkout/report.h"
#include "counter/vente_caisse.h"
#include "global/money_edit.h"
#include "report/preview.h"
#include "report/report_page.h"
#include "users/login.h"
#include "users/password.h"

#include "checkout_fixture.h"
#include "fixtures/temp_dir.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>

namespace {

class SaleEndToEnd : public ShopTest {
protected:
    SaleEndToEnd()
    {
        // The failed-login count is process-wide state of LoginService, so each test resets it;
        // otherwise failures left by an earlier test could block MANAGER's login here.
        LoginService::resetFailedLoginsForTest();
        // The till's settings file goes into this test's own directory, so nothing written by the
        // screen outlives the test or reaches another one.
        ini.setPath(home.file(QStringLiteral("TILO.INI")));
        // the installation has its supervisor's password: the manager is not asked for one
        settings.supervisorHash = MakeSupervisorHash(QStringLiteral("SUPERV1"), QStringLiteral("shop"), 1000);
    }

    // The sales screen on the shop, MANAGER logged in, receipts kept in `output`.
    void startTill()
    {
        connectModule();
        services = std::make_unique<CounterServices>(CounterServices{settings, ini, folders, location, QString(),
                                                                     QStringLiteral("SUPERETTE EL BARAKA"), *dm,
                                                                     identity, clock, RClockSettings{}});
        WireLoginWindow(*services);
        screen = std::make_unique<TfrmVente_Caisse>(*services);
        // The lambda captures `this` and reads `makeRecorder` each time a payment runs, so a test
        // may set or clear it after startTill (the in-doubt test does both) and the next F10 uses
        // the new value.
        screen->setPaymentHandler(
            [this](TfrmVente_Caisse &s, QString *number) { return RunPayment(s, number, output, makeRecorder); });
        screen->resize(1024, 740);
        screen->show();
        // The handler is registered before startSession, which shows the password window. It logs
        // in as MANAGER with an empty password, which works only because the constructor set a
        // supervisor hash.
        WhenShown<TfrmPassWord>([](TfrmPassWord &dlg) {
            dlg.edUserId()->setText(QStringLiteral("MANAGER"));
            dlg.edPassword()->clear();
            dlg.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        // The responder's texts are appended so that a refused login shows why the session did not
        // start.
        ASSERT_TRUE(screen->startSession()) << responder.texts().join(u'|').toStdString();
        // Key clicks sent later through QTest go to the focused widget of the active window, so
        // the screen must be active before any scan.
        QApplication::setActiveWindow(screen.get());
    }
    // The counter parameters row, with the automatic discount of new lines.
    void counterParams(const char *remTilo)
    {
        // Only REM_TILO, the automatic discount percent, varies between calls; every other column
        // is a fixed value. The one test that uses this calls it before startTill.
        db.exec(QStringLiteral("INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, TMB_NB_DEC, NB_DECIMALS, ENTETE, "
                               "NO_BON, NORD_BON, USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, "
                               "PRINT_DESIG, PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, "
                               "DEC_STK, DEC_CRD_MAX, SAISIE_RAPIDE, REM_TILO, TILO_PRIX, ENABLE_REM_TILO, "
                               "MODIFY_PX_IN_TILO, CA_POINT, VAL_POINT, MIN_BONUS, APPLY_REM_AUTO) VALUES "
                               "(0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,%1,0,0,0,100,1,0,0)")
                    .arg(QString::fromUtf8(remTilo)));
    }
    // Searches every descendant of the screen by object name and returns null when none matches,
    // so a wrong name fails at the first dereference.
    template <class T> T *child(const char *name) { return screen->findChild<T *>(QString::fromUtf8(name)); }
    // Acts as a barcode scanner does: the code field gets focus and text, then Return, which adds
    // the article or raises the quantity of its existing line.
    void scan(const char *code)
    {
        auto *code_b = child<QLineEdit>("edCode_B");
        code_b->setFocus();
        code_b->setText(QString::fromUtf8(code));
        QTest::keyClick(code_b, Qt::Key_Return);
    }

    TestDir home;
    AppFolders folders = TillFolders(home);
    DatabaseLocation location = LocalLocation(file);
    RecordingOutput output;
    std::function<std::unique_ptr<SaleRecorder>()> makeRecorder; // unset: the till's own
    std::unique_ptr<CounterServices> services;
    std::unique_ptr<TfrmVente_Caisse> screen;
};

} // namespace

TEST_F(SaleEndToEnd, ScanPayRecordPrint)
{
    article(1, "6130001000011", "Lait Candia 1 L", "95.00", "40");
    article(2, "6130001000028", "Café Facto 250 g", "260.50", "12", "19"); // 309.99 with VAT
    article(3, "6130001000035", "Pain de mie", "120.00", "8");
    startTill();
    EXPECT_EQ(identity.userId.trimmed(), QStringLiteral("MANAGER"));

    scan("6130001000011");
    scan("6130001000028");
    scan("6130001000011"); // a second milk: the same line, quantity 2
    scan("6130001000035");
    // Four scans give three lines because the second milk scan merges into the first milk line.
    ASSERT_EQ(screen->ticketModel().ticket().lineCount(), 3) << responder.texts().join(u'|').toStdString();
    // 2 × 95.00 + 309.99 + 120.00 = 619.99.
    EXPECT_EQ(child<QLabel>("lTot")->text(), QStringLiteral("619.99"));
    // GEN_ID with an increment of 0 reads the generator without advancing it, so the ticket this
    // sale records should get the next value, before + 1.
    const qint64 before = db.integer(QStringLiteral("SELECT GEN_ID(GEN_ID_FENT_CS, 0) FROM RDB$DATABASE"));

    // F10 opens the payment; the customer hands over 700.00 in notes
    bool sawWindow = false;
    // The payment window should open with the cash field already holding the total and change of
    // 0.00. Typing 700 and pressing F10 inside it confirms the payment.
    WhenShown<TfrmReglement>([&](TfrmReglement &w) {
        auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
        sawWindow = esp->text() == QStringLiteral("619.99") &&
                    w.findChild<QLabel *>(QStringLiteral("lARendre"))->text() == QStringLiteral("0.00");
        esp->setText(QStringLiteral("700"));
        QTest::keyClick(esp, Qt::Key_F10);
    });
    // F10 in the code field opens the payment window, whose handler was registered just above.
    QTest::keyClick(child<QLineEdit>("edCode_B"), Qt::Key_F10);
    // QTRY_ASSERT keeps processing events until the ticket is emptied, which happens only after
    // the sale is recorded and printed.
    QTRY_ASSERT(screen->ticketModel().ticket().isEmpty()) << responder.texts().join(u'|').toStdString();
    EXPECT_TRUE(sawWindow);

    // recorded as one ticket of three lines, the stock lowered by the triggers
    const qint64 number = before + 1;
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_FACT FROM FENT_CS")), number);
    EXPECT_EQ(db.money(QStringLiteral("SELECT MT_ESP FROM FENT_CS")), M("619.99"));
    EXPECT_EQ(db.integer(QStringLiteral("SELECT ID_VENDOR FROM FENT_CS")), identity.idVendor);
    EXPECT_EQ(db.text(QStringLiteral("SELECT ID_CAISSE FROM FENT_CS")), QStringLiteral("C01"));
    EXPECT_EQ(saleLines(), 3);
    EXPECT_EQ(db.money(QStringLiteral("SELECT QTE FROM FDET_CS WHERE ID_ART=1")), M("2"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=2")), M("309.99"));
    EXPECT_EQ(db.integer(QStringLiteral("SELECT NUM FROM FDET_CS WHERE ID_ART=3")), 1); // the newest line is row 1
    // Stock goes down by the quantities sold: 40 − 2 = 38, 12 − 1 = 11, 8 − 1 = 7.
    EXPECT_EQ(stock(1), M("38"));
    EXPECT_EQ(stock(2), M("11"));
    EXPECT_EQ(stock(3), M("7"));

    // the receipt of what was recorded, on the default printer
    ASSERT_EQ(output.printed.size(), 1u);
    // The RecordingOutput reports a printer by default, so the receipt goes to print and no
    // preview opens.
    EXPECT_TRUE(output.previewed.empty());
    const ReportPage &page = output.printed[0].page(1);
    EXPECT_EQ(page.text(QStringLiteral("lIdFact"))->text, QString::number(number));
    EXPECT_EQ(page.text(QStringLiteral("lIdVendor"))->text, QStringLiteral("MANAGER"));
    EXPECT_EQ(page.text(QStringLiteral("lStatut"))->text, QStringLiteral("SUPERETTE EL BARAKA"));
    EXPECT_EQ(page.text(QStringLiteral("lTotal"))->text, QStringLiteral("619.99"));
    EXPECT_EQ(page.text(QStringLiteral("dbEsp"))->text, QStringLiteral("700.00"));
    // The change is 700.00 − 619.99 = 80.01.
    EXPECT_EQ(page.text(QStringLiteral("dbRendu"))->text, QStringLiteral("80.01"));
    // This counts ticket lines, not items: the two milks share a line, so 3 and not 4.
    EXPECT_EQ(page.text(QStringLiteral("lNbArt"))->text, QStringLiteral("3 Lignes"));
    TestDir out;
    // Rendering the receipt to a PDF larger than 1000 bytes shows that the recorded document can
    // actually be drawn.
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
    startTill();
    scan("6130001000011");
    // a short payment is refused, then the vendor cancels
    WhenShown<TfrmReglement>([](TfrmReglement &w) {
        auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
        // 90 is below the 95.00 total, so the F10 that follows is refused with the message checked
        // at the end. Escape then closes the window without a sale.
        esp->setText(QStringLiteral("90"));
        QTest::keyClick(esp, Qt::Key_F10);
        QTest::keyClick(esp, Qt::Key_Escape);
    });
    // btnValiderClick returns once the payment window has closed, so the checks below see the
    // final state.
    screen->btnValiderClick();
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    // No ticket number is shown, because nothing was recorded.
    EXPECT_EQ(child<QLabel>("lIdFact")->text(), QStringLiteral("0"));
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(stock(1), M("40"));
    EXPECT_EQ(output.count(), 0);
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Le montant de l'encaissement est inférieur au total du ticket !")});
}

TEST_F(SaleEndToEnd, AnAutomaticDiscountShowsChargesStoresAndPrintsOneAmount)
{
    article(1, "6130001000011", "Eau minérale 1,5 L", "1.05", "40");
    article(2, "6130001000028", "Biscuits", "19.99", "40");
    counterParams("10");
    settings.printPv = true;
    startTill();
    scan("6130001000011"); // 1.05 less 10 %: 0.945, cut to 0.94
    scan("6130001000028"); // 19.99 less 10 %: 17.991, cut to 17.99
    auto *grid = child<QAbstractItemView>("grdTilo");
    ASSERT_EQ(grid->model()->rowCount(), 2) << responder.texts().join(u'|').toStdString();
    // three bottles: 0.945 held would charge 2.83
    screen->btnLastClick();
    screen->btnPlusClick();
    screen->btnPlusClick();
    // The unit price is kept at its cut value, so the line total is 3 × 0.94 = 2.82 and not 2.83.
    EXPECT_EQ(grid->model()->index(1, colPU).data().toString(), QStringLiteral("0.94"));
    EXPECT_EQ(grid->model()->index(1, colTotal).data().toString(), QStringLiteral("2.82"));
    // 17.99 + 2.82 = 20.81.
    EXPECT_EQ(child<QLabel>("lTot")->text(), QStringLiteral("20.81"));

    WhenShown<TfrmReglement>(
        [](TfrmReglement &w) { QTest::keyClick(w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece")), Qt::Key_F10); });
    screen->btnValiderClick();
    QTRY_ASSERT(screen->ticketModel().ticket().isEmpty()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(db.money(QStringLiteral("SELECT MT_ESP FROM FENT_CS")), M("20.81"));
    EXPECT_EQ(db.money(QStringLiteral("SELECT P_UNIT FROM FDET_CS WHERE ID_ART=1")), M("0.94"));
    // The sum of quantity × unit price over the stored lines equals the stored cash amount, so the
    // lines and the header agree on one amount.
    EXPECT_EQ(db.money(QStringLiteral("SELECT SUM(QTE * P_UNIT) FROM FDET_CS")), M("20.81"));
    ASSERT_EQ(output.printed.size(), 1u);
    const ReportPage &page = output.printed[0].page(1);
    QStringList units, totals;
    for (const TextItem *t : page.textsOf(QStringLiteral("dbP_Unit")))
        units << t->text;
    for (const TextItem *t : page.textsOf(QStringLiteral("dbTotal")))
        totals << t->text;
    // The receipt lists the lines in screen order, newest first: the biscuits, then the water.
    EXPECT_EQ(units, (QStringList{QStringLiteral("17.99"), QStringLiteral("0.94")}));
    EXPECT_EQ(totals, (QStringList{QStringLiteral("17.99"), QStringLiteral("2.82")}));
    EXPECT_EQ(page.text(QStringLiteral("lTotal"))->text, QStringLiteral("20.81"));
    EXPECT_EQ(page.text(QStringLiteral("dbRendu"))->text, QStringLiteral("0.00"));
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

TEST_F(SaleEndToEnd, ASaleInDoubtIsSettledBeforeTheTicketIsPaidAgain)
{
    article(1, "6130001000011", "Lait Candia 1 L", "95.00", "40");
    article(2, "6130001000028", "Pain de mie", "120.00", "8");
    startTill();
    scan("6130001000011");
    scan("6130001000028");
    // the connection goes while the commit is on its way; the commit reached the server
    makeRecorder = [this] { return std::make_unique<CutCommitRecorder>(*dm, identity, clock, LoyaltyRules{}, true); };
    // F10 meets the in-doubt error. Escape then leaves the payment window, with the ticket kept on
    // screen and marked as pending.
    WhenShown<TfrmReglement>([](TfrmReglement &w) {
        auto *esp = w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece"));
        QTest::keyClick(esp, Qt::Key_F10);
        QTest::keyClick(esp, Qt::Key_Escape);
    });
    screen->btnValiderClick();
    const std::optional<PendingSale> pending = screen->ticketModel().ticket().pendingSale();
    ASSERT_TRUE(pending) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 2);
    EXPECT_EQ(child<QLabel>("lIdFact")->text(), QStringLiteral("0"));
    // The server holds the sale even though the till could not confirm it.
    EXPECT_EQ(sales(), 1);

    // the ticket may be recorded as it is: it can be neither changed nor cancelled
    responder.clear();
    scan("6130001000011");
    screen->btnPlusClick();
    screen->btnDeleteClick();
    // The scan, the plus and the delete are each refused with the same message naming the pending
    // ticket, which gives three identical texts.
    EXPECT_EQ(responder.texts(), QStringList(3, TicketInDoubtMessage(pending->idFact)));
    EXPECT_EQ(screen->ticketModel().ticket().line(1).quantity, M("1"));
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 2);

    // F10 looks the sale up before anything else: found, done, never recorded twice
    responder.clear();
    // Clearing the recorder means the till's own recorder is used again.
    makeRecorder = nullptr;
    // No payment-window handler is registered here: F10 first looks up the pending sale, finds it
    // on the server and closes the ticket without recording it a second time.
    screen->btnValiderClick();
    EXPECT_TRUE(screen->ticketModel().ticket().isEmpty());
    EXPECT_FALSE(screen->ticketModel().ticket().pendingSale());
    EXPECT_EQ(child<QLabel>("lIdFact")->text(), QString::number(pending->idFact));
    EXPECT_EQ(sales(), 1);
    // 40 − 1: the milk was taken from stock once, by the sale that reached the server.
    EXPECT_EQ(stock(1), M("39"));
    ASSERT_EQ(responder.messages().size(), 1u) << responder.texts().join(u'|').toStdString();
    EXPECT_TRUE(responder.texts().at(0).contains(QStringLiteral("bien été enregistrée")));
    // The found sale is printed once, as a receipt.
    EXPECT_EQ(output.printed.size(), 1u);

    // the next ticket is a sale of its own
    scan("6130001000028");
    WhenShown<TfrmReglement>(
        [](TfrmReglement &w) { QTest::keyClick(w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece")), Qt::Key_F10); });
    screen->btnValiderClick();
    EXPECT_TRUE(screen->ticketModel().ticket().isEmpty());
    // The next ticket's payment records a second, separate sale.
    EXPECT_EQ(sales(), 2);
}

namespace {

// A mouse event as a hand gives it: `buttons` held, at `pos` of the widget.
void Mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const QPointF local(pos);
    // A press or release names the left button as the one that changed, while a move names none.
    // `buttons` gives what is held during the event, as with a real mouse.
    QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the widget has handled it when Mouse returns.
    QApplication::sendEvent(w, &e);
}

// Where the element printed in the summary: from the summary's top line.
QRectF InSummary(const ReportPage &p, const QString &control)
{
    // Looks for the shape named QRShape17 among the page items and returns the control's rectangle
    // shifted up by that shape's top.
    const TextItem *t = p.text(control);
    for (const PageItem &item : p.items)
        if (const auto *s = std::get_if<ShapeItem>(&item); t && s && s->control == QStringLiteral("QRShape17"))
            return t->rect.translated(0, -s->rect.top());
    // An empty rectangle is returned when the control's text or the shape is missing, so a
    // comparison with an expected rectangle fails.
    return {};
}

} // namespace

TEST_F(SaleEndToEnd, ReceiptLayoutFromTheMenuToThePrintedTicket)
{
    article(1, "6130001000011", "Lait Candia 1 L", "95.00", "40");
    customer(7, "C-0007", "Amina Haddad", "30.00");
    // A past ticket of customer 7, numbered 901 and given one milk line, is the last ticket the
    // editor's preview can show. clearSales would keep it, since its number is above 900.
    pastTicket(901, 7, "190.00", "0", "0", QDate(2026, 3, 13));
    db.exec(QStringLiteral("INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT, P_HA, PROMO) VALUES "
                           "(901, 1, 1, 2, 95, 80, 0)"));
    startTill();
    // The layout menu entry is routed to the receipt layout editor opened on the screen.
    screen->setMenuHandler(QStringLiteral("mnMEPTicket"), [this] { RunReceiptLayoutEditor(*screen); });
    auto *entry = screen->findChild<QAction *>(QStringLiteral("mnMEPTicket"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->isEnabled());

    bool ran = false;
    ReportDocument previewed;
    // Everything inside runs while the modal editor is open. `ran` confirms afterwards that the
    // handler really ran.
    WhenShown<TfrmReport>([&](TfrmReport &w) {
        QApplication::setActiveWindow(&w);
        auto *save = w.findChild<QPushButton *>(QStringLiteral("btnSave"));
        auto *top = w.findChild<QLineEdit *>(QStringLiteral("edPTop"));
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(top->isEnabled());
        EXPECT_EQ(w.editor().isLoaded(), false); // nothing until an entry is chosen

        // the entry: its saved layout (none), the caption
        auto *list = w.findChild<QComboBox *>(QStringLiteral("cmbReport"));
        EXPECT_EQ(list->count(), 3);
        // Choosing the first entry loads its layout. With no saved rows, the default layout is
        // used.
        emit list->activated(0);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Mise en page : Ticket de Caisse"));
        QWidget *merci = w.elementImage(QStringLiteral("lMerci"));
        ASSERT_TRUE(merci);
        // The element image is its page size, 270 × 15, multiplied by the editor's zoom.
        EXPECT_EQ(merci->size(), QSize(int(270 * w.zoom()), int(15 * w.zoom())));

        // a click selects it; a drag moves it by what the mouse moved, at the page's zoom
        const QPoint c = merci->rect().center();
        Mouse(merci, QEvent::MouseButtonPress, c, Qt::LeftButton);
        Mouse(merci, QEvent::MouseButtonRelease, c, Qt::NoButton);
        EXPECT_EQ(top->text(), QStringLiteral("43.39"));
        EXPECT_TRUE(top->isEnabled());
        EXPECT_FALSE(save->isEnabled());
        // The drag distance is 10 × 4 page units converted to screen pixels at the zoom. It moves
        // the element from (7, 164) to (17, 168), as checked below.
        const QPoint by(int(10 * w.zoom()), int(4 * w.zoom()));
        Mouse(merci, QEvent::MouseButtonPress, c, Qt::LeftButton);
        // Halfway through the drag, the move outline is visible. It is hidden again once the
        // button is released.
        Mouse(merci, QEvent::MouseMove, c + by / 2, Qt::LeftButton);
        EXPECT_TRUE(w.findChild<QWidget *>(QStringLiteral("mvShape"))->isVisible());
        Mouse(merci, QEvent::MouseMove, c + by, Qt::LeftButton);
        Mouse(merci, QEvent::MouseButtonRelease, c + by, Qt::NoButton);
        EXPECT_EQ(w.editor().selected()->rect(), QRectF(17, 168, 270, 15));
        EXPECT_FALSE(w.findChild<QWidget *>(QStringLiteral("mvShape"))->isVisible());
        // Save is enabled only once the layout has changed.
        EXPECT_TRUE(save->isEnabled());

        // Ctrl+Right, then a top typed in millimetres (a wrong one first)
        QTest::keyClick(merci, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(w.editor().selected()->rect(), QRectF(19, 168, 270, 15));
        // "4S" is not a number: the field shows the element's current top again and the
        // not-numeric message is given, as checked at the end.
        top->setText(QStringLiteral("4S"));
        QTest::keyClick(top, Qt::Key_Return);
        EXPECT_EQ(top->text(), QStringLiteral("44.45"));
        // A valid top of 45 in the field moves the element to 170.
        top->setText(QStringLiteral("45"));
        QTest::keyClick(top, Qt::Key_Return);
        EXPECT_EQ(w.editor().selected()->rect(), QRectF(19, 170, 270, 15));

        // the font, then undo once: the font goes back, the place stays
        WhenShown<TfrmFontMargin>([](TfrmFontMargin &d) {
            auto *name = d.findChild<QComboBox *>(QStringLiteral("cmbFontName"));
            EXPECT_EQ(name->currentText(), QStringLiteral("Arial"));
            name->setCurrentIndex(name->findText(QStringLiteral("DejaVu Serif")));
            d.findChild<QSpinBox *>(QStringLiteral("seFontSize"))->setValue(12);
            d.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        // The font window is modal; its handler picks DejaVu Serif at size 12 and confirms.
        w.findChild<QAction *>(QStringLiteral("mnFonte"))->trigger();
        const ReportControl *sel = w.editor().selected();
        EXPECT_EQ(w.editor().layout().resolvedFont(*sel).pointSize(), 12);
        // Ctrl+Z undoes only the last step, the font change, so Arial returns and the earlier
        // moves stay.
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.editor().layout().resolvedFont(*w.editor().selected()).family, QStringLiteral("Arial"));
        EXPECT_EQ(w.editor().selected()->rect(), QRectF(19, 170, 270, 15));

        // the preview of the last ticket, laid out as edited, not saved
        QTimer poll;
        poll.setInterval(5);
        // The preview window blocks the click below, so this timer, running during that click,
        // takes a copy of its document once it is ready and then closes it to let the click
        // return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TfrmPreview *>(t); p && p->isVisible() && p->ready()) {
                    previewed = p->document();
                    p->close();
                }
        });
        poll.start();
        w.findChild<QPushButton *>(QStringLiteral("btnPreview"))->click();
        poll.stop();
        // Previewing saves nothing: the REPORT table is still empty.
        EXPECT_EQ(db.count(QStringLiteral("REPORT")), 0);

        TestDir shots;
        const QString keep = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
        w.findChild<QScrollArea *>(QStringLiteral("sbReport"))->ensureWidgetVisible(merci, 50, 120);
        // The screenshot goes to TILO_SCREENSHOT_DIR when it is set, otherwise to a temporary
        // directory removed with the test.
        w.grab().save((keep.isEmpty() ? shots.path() : keep + u'/') + QStringLiteral("report-editor.png"));

        // saved; a change after it is asked about at closing, and let go
        save->click();
        EXPECT_FALSE(save->isEnabled());
        // A change made after saving makes closing ask about saving. Answering No drops it, so the
        // stored top stays 170.
        QTest::keyClick(merci, Qt::Key_Down, Qt::ControlModifier);
        responder.answer(mrNo);
        w.findChild<QAction *>(QStringLiteral("mnClose"))->trigger();
        ran = true;
    });
    entry->trigger();
    ASSERT_TRUE(ran);
    // With the editor closed, no modal window is left.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // the preview: the last ticket, its lines, the element where it was left
    ASSERT_EQ(previewed.pageCount(), 1);
    const ReportPage &p = previewed.page(1);
    EXPECT_EQ(p.text(QStringLiteral("lIdFact"))->text, QStringLiteral("901"));
    EXPECT_EQ(p.text(QStringLiteral("dbClient"))->text, QStringLiteral("Amina Haddad"));
    EXPECT_EQ(p.text(QStringLiteral("ldbDesig"))->text, QStringLiteral("Lait Candia 1 L"));
    // The preview uses the edited place, not the saved one, which at that point did not exist yet.
    EXPECT_EQ(InSummary(p, QStringLiteral("lMerci")), QRectF(19, 170, 270, 15));
    EXPECT_EQ(p.text(QStringLiteral("lMerci"))->font.family, QStringLiteral("Arial"));

    // what was saved, and only that; the vendor was asked once, told once
    EXPECT_EQ(db.count(QStringLiteral("REPORT WHERE REPORTNAME='RPTTICKET'")),
              qint64(RptTicketLayout().controls.size()));
    EXPECT_EQ(db.count(QStringLiteral("REPORT WHERE COMPNAME='LMERCI' AND PLEFT=19 AND PTOP=170")), 1);
    // The vendor saw exactly two texts: the not-numeric warning and the save question at closing.
    EXPECT_EQ(responder.texts(), (QStringList{kNotNumericMessage, kSaveChangesQuestion}));

    // and the next receipt prints with it
    scan("6130001000011");
    WhenShown<TfrmReglement>(
        [](TfrmReglement &w) { QTest::keyClick(w.findChild<MoneyEdit *>(QStringLiteral("edMtEspece")), Qt::Key_F10); });
    screen->btnValiderClick();
    ASSERT_EQ(output.printed.size(), 1u);
    // The next printed receipt keeps the saved left of 19 and the size of 270 × 15, measured from
    // the summary's top line as in the preview.
    EXPECT_EQ(InSummary(output.printed[0].page(1), QStringLiteral("lMerci")), QRectF(19, 170 - 74, 270, 15));
}

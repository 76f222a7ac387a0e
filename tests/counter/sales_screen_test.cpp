// The sales screen driven as a vendor drives it: real windows, offscreen.
#include "till_fixture.h"

#include "counter/analog_clock.h"
#include "global/messages.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>

namespace {
// Reads the display text of a grid cell through the view's model, as the grid shows it.
QString cell(QTableView *v, int row, int col)
{
    return v->model()->index(row, col).data().toString();
}
} // namespace

TEST_F(TillTest, FirstStartLogsInTheManagerAndSellsThreeArticles)
{
    article(1, "1111", "Eau minérale 1,5 L", "1.05");
    article(2, "2222", "Café crème 250 g", "100.00", "19");
    article(3, "3333", "Pain de mie", "0.33");
    // With no vendor row yet, start() must end logged in as the manager.
    ASSERT_TRUE(start());
    EXPECT_EQ(identity.role, Role::Manager);
    EXPECT_EQ(identity.userId, QStringLiteral("MANAGER"));
    EXPECT_EQ(db.count(QStringLiteral("T_VENDORS")), 1); // created on the empty table
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING")), 0); // the manager opens no session row
    EXPECT_EQ(label("lVendeur"), QStringLiteral("VENDEUR 1 ADMIN"));
    EXPECT_EQ(label("lCaisse"), QStringLiteral("C01"));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("edCode_B"));
    // the focused entry field is framed 2 pixels outside
    auto *frame = child<QWidget>("focusFrame");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), child<QLineEdit>("edCode_B")->geometry().adjusted(-2, -2, 2, 2));

    scan(QStringLiteral("1111"));
    scan(QStringLiteral("2222"));
    scan(QStringLiteral("3333"), QStringLiteral("3"));
    // A second scan of 1111 with quantity 2 adds to the existing water line (1 + 2 = 3) instead of
    // making a fourth row.
    scan(QStringLiteral("1111"), QStringLiteral("2"));
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    auto *grid = child<QTableView>("grdTilo");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // newest first; the water line took the second scan and kept its place
    EXPECT_EQ(cell(grid, 0, colDesig), QStringLiteral("Pain de mie"));
    EXPECT_EQ(cell(grid, 0, colQte), QStringLiteral("3.0000"));
    EXPECT_EQ(cell(grid, 0, colTotal), QStringLiteral("0.99"));
    // The coffee was made with the extra value 19, and its 100.00 price shows as 119.00.
    EXPECT_EQ(cell(grid, 1, colPU), QStringLiteral("119.00"));
    EXPECT_EQ(cell(grid, 2, colNum), QStringLiteral("1"));
    EXPECT_EQ(cell(grid, 2, colQte), QStringLiteral("3.0000"));
    EXPECT_EQ(cell(grid, 2, colTotal), QStringLiteral("3.15"));
    // 3.15 + 119.00 + 0.99 = 123.14, over three lines.
    EXPECT_EQ(label("lTot"), QStringLiteral("123.14"));
    EXPECT_EQ(label("lNbArt"), QStringLiteral("3"));
    EXPECT_EQ(label("lCurDet"), QStringLiteral("1"));
    // the large labels show the line that took the last entry
    EXPECT_EQ(label("lBigDesig"), QStringLiteral("Eau minérale 1,5 L"));
    // The large quantity label shows 3 without decimals, while the grid shows 3.0000.
    EXPECT_EQ(label("lBigQte"), QStringLiteral("3"));
    EXPECT_EQ(label("lBigTot"), QStringLiteral("3.15"));
    EXPECT_TRUE(child<QLineEdit>("edCode_B")->text().isEmpty());

    // line selection commands
    screen->btnLastClick();
    // Last has selected the bottom row, the water line. First then selects the top row, and Plus
    // adds one to the bread: 3 + 1 = 4 and 123.14 + 0.33 = 123.47.
    EXPECT_EQ(label("lBigDesig"), QStringLiteral("Eau minérale 1,5 L"));
    screen->btnFirstClick();
    EXPECT_EQ(label("lBigDesig"), QStringLiteral("Pain de mie"));
    screen->btnPlusClick();
    EXPECT_EQ(label("lBigQte"), QStringLiteral("4"));
    EXPECT_EQ(label("lTot"), QStringLiteral("123.47"));
}

TEST_F(TillTest, UnknownCodeLeavesTheTicketAlone)
{
    article(1, "1111", "Eau minérale 1,5 L", "1.05");
    ASSERT_TRUE(start());
    scan(QStringLiteral("1111"));
    scan(QStringLiteral("9999"));
    scan(QStringLiteral("1111")); // a good scan after a bad one still works
    // Only the unknown code raised a message. The two good scans merged into one line, so the
    // total is 2 x 1.05 = 2.10.
    ASSERT_EQ(responder.texts(), QStringList{kArticleNotFound});
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    auto *code = child<QLineEdit>("edCode_B");
    scan(QStringLiteral("9999"));
    EXPECT_EQ(code->text(), QStringLiteral("9999")); // kept, selected for retyping
    EXPECT_EQ(code->selectedText(), QStringLiteral("9999"));
    EXPECT_EQ(label("lTot"), QStringLiteral("2.10"));
}

TEST_F(TillTest, DatabaseErrorDuringALookupLeavesTheTicketAlone)
{
    article(1, "1111", "Eau minérale 1,5 L", "1.05");
    ASSERT_TRUE(start());
    // the extra-barcode table disappears before the till first needs it
    dm->connection().commit();
    db.exec(QStringLiteral("DROP TABLE CODE_B"));
    scan(QStringLiteral("1111"));
    // 8888 is no article code, so looking it up reaches the dropped extra-barcode table and fails.
    scan(QStringLiteral("8888"));
    auto *code = child<QLineEdit>("edCode_B");
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].kind, mkError);
    // The error text names the missing table. The entry field stays enabled and focused so the
    // vendor can scan again.
    EXPECT_TRUE(responder.messages()[0].text.contains(QStringLiteral("CODE_B")));
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    EXPECT_EQ(label("lTot"), QStringLiteral("1.05"));
    EXPECT_TRUE(code->isEnabled());
    EXPECT_TRUE(code->hasFocus());
}

TEST_F(TillTest, AMissingExtraBarcodeTableIsMadeAtStartWithItsIndex)
{
    article(1, "1111", "Eau minérale 1,5 L", "1.05");
    // The table is dropped before start(), which must make it again without any message.
    db.exec(QStringLiteral("DROP TABLE CODE_B"));
    ASSERT_TRUE(start());
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    // The index is found by name in the database catalogue and must belong to CODE_B.
    EXPECT_EQ(db.text(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                     "'CODE_B_IDX1'")),
              QStringLiteral("CODE_B"));
    // A row added after start() is used by the scan: 7777 leads to article 1, so the total is
    // 1.05.
    db.exec(QStringLiteral("INSERT INTO CODE_B (ID_CODE_B, ID_ART, CODE_B) VALUES (1, 1, '7777')"));
    scan(QStringLiteral("7777"));
    EXPECT_EQ(label("lTot"), QStringLiteral("1.05"));
}

TEST_F(TillTest, CancelAndTotalFont)
{
    article(1, "1111", "Téléviseur", "600000.00");
    ASSERT_TRUE(start());
    // With nothing on the ticket, delete only warns.
    screen->btnDeleteClick();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Aucun ticket à supprimer !")});
    scan(QStringLiteral("1111"), QStringLiteral("2"));
    // 600000.00 x 2 = 1 200 000.00, shown with spaces between thousands. The total label is then
    // set in a 34-point font.
    EXPECT_EQ(label("lTot"), QStringLiteral("1 200 000.00"));
    EXPECT_EQ(child<QLabel>("lTot")->font().pointSize(), 34);
    // Answers are queued before the question is asked: No keeps the ticket, then Yes empties it.
    responder.clear();
    responder.answer(mrNo);
    screen->btnDeleteClick();
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    responder.answer(mrYes);
    screen->btnDeleteClick();
    EXPECT_EQ(responder.texts().last(), QStringLiteral("Etes-vous sûr de vouloir supprimer ce ticket ?"));
    EXPECT_TRUE(screen->ticketModel().ticket().isEmpty());
    EXPECT_EQ(label("lTot"), QStringLiteral("0.00"));
    EXPECT_EQ(label("lCurDet"), QStringLiteral("1"));         // cancelling keeps the ticket number
    EXPECT_EQ(child<QLabel>("lTot")->font().pointSize(), 34); // the large font stays
}

TEST_F(TillTest, ValidationWithoutPaymentWindowDoesNothing)
{
    article(1, "1111", "Eau", "1.05");
    ASSERT_TRUE(start());
    scan(QStringLiteral("1111"));
    scan(QString()); // empty code, no quantity: hand over to the payment
    // Without a payment handler neither the empty scan nor F10 validates, so the ticket keeps its
    // line and the invoice label stays 0.
    QTest::keyClick(screen.get(), Qt::Key_F10);
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);
    EXPECT_EQ(label("lIdFact"), QStringLiteral("0"));

    bool asked = false;
    // The handler fills in the invoice number and returns true. The screen then shows 41, empties
    // the ticket and keeps 1.05 on the total label.
    screen->setPaymentHandler([&](TfrmVente_Caisse &, QString *number) {
        asked = true;
        *number = QStringLiteral("41");
        return true;
    });
    screen->btnValiderClick();
    EXPECT_TRUE(asked);
    EXPECT_EQ(label("lIdFact"), QStringLiteral("41"));
    EXPECT_TRUE(screen->ticketModel().ticket().isEmpty());
    EXPECT_EQ(label("lTot"), QStringLiteral("1.05")); // the paid total stays on display
}

TEST_F(TillTest, CloseQuestions)
{
    article(1, "1111", "Eau", "1.05");
    ASSERT_TRUE(start());
    responder.answer(mrNo);
    // On an empty ticket the short quit question is asked, and No keeps the window open.
    EXPECT_FALSE(screen->confirmClose());
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Quitter l'application ?")});
    scan(QStringLiteral("1111"));
    responder.clear();
    responder.answer(mrNo);
    // With a line on the ticket the longer warning is asked instead, and No leaves the line in
    // place.
    EXPECT_FALSE(screen->confirmClose());
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Il y a un ticket en instance de validation !\r\rVous devez le valider ou "
                                         "l'annuler avant de quitter l'aplication.\rVoulez-vous, tout de même, "
                                         "quitter l'application ?")});
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);

    // closing for real writes the settings and empties the scratch folders
    QFile held(folders.held + QStringLiteral("Ticket_2.tlo"));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.close();
    responder.answer(mrYes);
    // Yes closes the window. The held-ticket file is gone, and the settings file holds the
    // database path, the user id and a section for the screen.
    EXPECT_TRUE(screen->close());
    EXPECT_FALSE(QFile::exists(folders.held + QStringLiteral("Ticket_2.tlo")));
    IniFile back(ini.path());
    back.load();
    EXPECT_EQ(back.readString(QStringLiteral("PARAM"), QStringLiteral("DB_PATH")), file.path());
    EXPECT_EQ(back.readString(QStringLiteral("PARAM"), QStringLiteral("USER_ID")), QStringLiteral("MANAGER"));
    EXPECT_TRUE(back.hasSection(QStringLiteral("FRMVENTE_CAISSE")));
}

TEST_F(TillTest, VendorForcedOffFromAnotherTillClosesWithoutQuestion)
{
    vendor(5, "SAMIA", "BENALI", "SAMIA", "1234");
    article(1, "1111", "Eau", "1.05");
    // A vendor with a password logs in and gets exactly one open session row.
    ASSERT_TRUE(start(QStringLiteral("SAMIA"), QStringLiteral("1234")));
    EXPECT_EQ(identity.role, Role::Vendor);
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 1);
    scan(QStringLiteral("1111"));
    QSignalSpy closed(screen.get(), &TfrmVente_Caisse::sessionClosed);

    // another till forces SAMIA off
    db.exec(QStringLiteral("INSERT INTO T_LOG_OFF (ID_USER, PGM, ID_USER_LOGGED_OFF, DATE_LOG_OFF, TIME_LOG_OFF) "
                           "VALUES (1, 'C', 5, CURRENT_DATE, CURRENT_TIME)"));
    // The till must notice the T_LOG_OFF row and show the warning within 5 s. The close itself
    // follows within 6 s more.
    QTRY_VERIFY_WITH_TIMEOUT(responder.saw(QStringLiteral("YOU WILL BE DISCONNECTED !")), 5000);
    EXPECT_EQ(closed.count(), 0); // three seconds later, not at once
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 6000);
    EXPECT_TRUE(screen->forcedClose());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(responder.messages().size(), 1u); // no close question
    // The forced close asks nothing, hides the window and closes SAMIA's open session row.
    EXPECT_EQ(db.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 0);
}

TEST_F(TillTest, MenuFollowsRightsAndMode)
{
    vendor(5, "SAMIA", "BENALI", "SAMIA");
    ASSERT_TRUE(start(QStringLiteral("SAMIA"), QString()));
    // the first login builds the vendor's rows: every right, so every built entry shows
    EXPECT_GT(db.count(QStringLiteral("T_SECUR_CS WHERE ID_VENDOR=5")), 20);
    EXPECT_EQ(db.count(QStringLiteral("T_SECUR_CS WHERE ID_VENDOR=5 AND OBJECT_NAME='MNCANCEL'")), 0); // tag 10
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnRecap"))->isVisible());
    // mnSQL stays hidden for a vendor, while the supervisor in the vendor-change test sees it.
    EXPECT_FALSE(screen->menuAction(QStringLiteral("mnSQL"))->isVisible());
    EXPECT_FALSE(screen->menuAction(QStringLiteral("mnRemise"))->isVisible()); // ENABLE_REM_TILO is not 1
    // entries whose windows are not built yet are present but disabled
    EXPECT_FALSE(screen->menuAction(QStringLiteral("mnArticles"))->isEnabled());
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnChangeUser"))->isEnabled());

    // a right taken away hides the entry at the next rights pass
    db.exec(QStringLiteral("UPDATE T_SECUR_CS SET TYPE_ACCES=0 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNRECAP'"));
    dm->connection().commit();
    // Rights are read again only when applyMenuRights runs, so the update is committed and the
    // pass is called by hand.
    screen->applyMenuRights();
    EXPECT_FALSE(screen->menuAction(QStringLiteral("mnRecap"))->isVisible());
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnClient"))->isVisible());

    // networked mode hides the shop-wide windows
    services->location.networked = true;
    // The same pass also applies the networked flag, so it must run again after the flag changes.
    // mnClient stays visible.
    screen->applyMenuRights();
    for (const char *name : {"mnArticles", "mnVendor", "mnStocks", "mnSave", "mnVentes"})
        EXPECT_FALSE(screen->menuAction(QString::fromUtf8(name))->isVisible()) << name;
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnClient"))->isVisible());
}

TEST_F(TillTest, ChangeOfVendorIsRefusedWithATicketInProgress)
{
    vendor(5, "SAMIA", "BENALI", "SAMIA");
    article(1, "1111", "Eau", "1.05");
    ASSERT_TRUE(start(QStringLiteral("MANAGER"), kTestSupervisorPassword)); // the maintenance supervisor
    EXPECT_EQ(identity.role, Role::Supervisor);
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnSQL"))->isVisible());
    scan(QStringLiteral("1111"));
    // With a ticket in progress, changeUser only warns and the manager stays logged in.
    screen->changeUser();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Il y a un ticket en instance de validation !\r\rVous "
                                                            "devez le valider ou l'annuler avant de changer "
                                                            "d'utilisateur.")});
    EXPECT_EQ(identity.userId, QStringLiteral("MANAGER"));

    responder.clear();
    // Two Yes answers are queued: one for the delete question and one for the change-of-user
    // question. LoginWhenAsked then supplies SAMIA with no password.
    responder.answer(mrYes);
    responder.answer(mrYes);
    screen->btnDeleteClick();
    LoginWhenAsked(QStringLiteral("SAMIA"), QString());
    screen->changeUser();
    EXPECT_EQ(identity.userId, QStringLiteral("SAMIA"));
    // The vendor label shows the last name, then the first name.
    EXPECT_EQ(label("lVendeur"), QStringLiteral("BENALI SAMIA"));
}

TEST_F(TillTest, MenuShortcutsActFromTheWholeWindowEvenForHiddenEntries)
{
    vendor(5, "SAMIA", "BENALI", "SAMIA");
    article(1, "1111", "Eau", "1.05");
    ASSERT_TRUE(start(QStringLiteral("SAMIA"), QString()));
    // SAMIA's rights hide "Changer utilisateur"
    db.exec(QStringLiteral("UPDATE T_SECUR_CS SET TYPE_ACCES=0 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNCHANGEUSER'"));
    dm->connection().commit();
    screen->applyMenuRights();
    ASSERT_FALSE(screen->menuAction(QStringLiteral("mnChangeUser"))->isVisible());
    const QString question = QStringLiteral("Changer d'utilisateur ?");
    // From each of the three widgets Ctrl+F2 asks the change-of-user question although the entry
    // is hidden, and No keeps the screen open.
    for (const char *focus : {"edCode_B", "edQte", "grdTilo"}) {
        SCOPED_TRACE(focus);
        responder.clear();
        responder.answer(mrNo);
        auto *w = child<QWidget>(focus);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F2, Qt::ControlModifier);
        EXPECT_EQ(responder.texts(), QStringList{question});
        EXPECT_TRUE(screen->isVisible());
    }
    // F3 opens the article search once its window is there
    int searches = 0;
    responder.clear();
    // Before a handler is joined to mnFindArt, F3 does nothing and shows nothing. After it, F3
    // from the field and from the grid counts 2.
    QTest::keyClick(child<QWidget>("edCode_B"), Qt::Key_F3);
    screen->setMenuHandler(QStringLiteral("mnFindArt"), [&] { ++searches; });
    QTest::keyClick(child<QWidget>("edCode_B"), Qt::Key_F3);
    QTest::keyClick(child<QWidget>("grdTilo"), Qt::Key_F3);
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(responder.messages().empty());

    // a ticket in progress: the change of vendor refuses, as from the menu
    scan(QStringLiteral("1111"));
    responder.clear();
    // The shortcut path refuses with the same warning as the menu, and SAMIA stays logged in.
    QTest::keyClick(child<QWidget>("edCode_B"), Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_TRUE(responder.texts().at(0).startsWith(QStringLiteral("Il y a un ticket en instance de validation")));
    EXPECT_EQ(identity.userId, QStringLiteral("SAMIA"));
}

TEST_F(TillTest, InTouchModeTheMenuShortcutNeedsTheMenu)
{
    // Touch mode is set before start() builds the screen.
    settings.tactile = true;
    article(1, "1111", "Eau", "1.05");
    ASSERT_TRUE(start());
    // the menu is on the grid only: from the code field Ctrl+F2 is the key table's F2
    responder.answer(mrNo);
    QTest::keyClick(child<QWidget>("edCode_B"), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Quitter l'application ?")});
    responder.clear();
    responder.answer(mrNo);
    child<QWidget>("grdTilo")->setFocus();
    QTest::keyClick(child<QWidget>("grdTilo"), Qt::Key_F2, Qt::ControlModifier);
    // On the grid the same keys reach the menu entry.
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Changer d'utilisateur ?")});

    // a validation attaches the menu to the screen, also in touch mode
    screen->setPaymentHandler([](TfrmVente_Caisse &, QString *number) {
        *number = QStringLiteral("7");
        return true;
    });
    scan(QStringLiteral("1111"));
    screen->btnValiderClick();
    responder.clear();
    responder.answer(mrNo);
    // After the validation, Ctrl+F2 from the code field reaches the menu too.
    QTest::keyClick(child<QWidget>("edCode_B"), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Changer d'utilisateur ?")});
}

TEST_F(TillTest, ARightClickOnTheEntryFieldsOpensTheMainMenu)
{
    struct Case {
        bool touch;
        const char *menu; // the pop-up a right click opens; empty: none
    };
    for (const Case c : {Case{false, "MainMenu"}, Case{true, ""}}) {
        SCOPED_TRACE(c.touch ? "touch mode" : "keyboard mode");
        settings.tactile = c.touch;
        // The previous mode's screen and dm are dropped so start() builds them again with the new
        // tactile setting. Delete-on-close is turned off first, so the reset alone deletes the
        // window.
        if (screen) {
            screen->setAttribute(Qt::WA_DeleteOnClose, false);
            screen.reset();
            dm.reset();
        }
        ASSERT_TRUE(start());
        for (const char *field : {"edCode_B", "edQte"}) {
            SCOPED_TRACE(field);
            auto *w = child<QWidget>(field);
            QString opened;
            // The timer polls every 20 ms for an active pop-up, records its object name and closes
            // it, so a menu running its own event loop is closed and the test can go on.
            QTimer closer;
            closer.setInterval(20);
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    opened = popup->objectName();
                    popup->close();
                }
            });
            closer.start();
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(w, &e);
            QCoreApplication::processEvents(); // a menu shown later than the click would come now
            // Keyboard mode expects the pop-up named MainMenu. Touch mode expects none, leaving
            // opened empty.
            EXPECT_EQ(opened, QString::fromUtf8(c.menu));
        }
    }
}

TEST_F(TillTest, ThreeFailedLoginsEndTheProgram)
{
    // The session is built by hand instead of through start(), so the result of startSession
    // itself can be checked.
    DbConnectionValues v;
    v.path = location.path;
    dm = std::make_unique<TDM>(v, identity);
    ASSERT_TRUE(dm->ConnectDatabase());
    services = std::make_unique<CounterServices>(CounterServices{
        settings, ini, folders, location, QString(), QStringLiteral("TILO"), *dm, identity, clock, RClockSettings{}});
    WireLogin();
    screen = std::make_unique<TfrmVente_Caisse>(*services);
    // Three wrong passwords in a row give three messages. startSession then returns false and the
    // database connection is closed.
    LoginWhenAsked(QStringLiteral("MANAGER"), QStringLiteral("WRONG"), 3);
    EXPECT_FALSE(screen->startSession());
    EXPECT_EQ(responder.messages().size(), 3u);
    EXPECT_FALSE(dm->isConnected());
}

TEST_F(TillTest, ButtonsAndMenuEntriesAreWiredByName)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(screen->unwiredCommands().isEmpty()) << screen->unwiredCommands().join(u',').toStdString();
    // every button of the screen does something, except those of windows not built yet
    // (and the held-ticket buttons, enabled while tickets are held)
    const QStringList later = {QStringLiteral("btnChercher"), QStringLiteral("btnPrior_Ticket"),
                               QStringLiteral("btnNext_Ticket"), QStringLiteral("btnAPropos")};
    const QList<QPushButton *> buttons = screen->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        EXPECT_TRUE(b->isEnabled() || later.contains(b->objectName())) << b->objectName().toStdString();
    // a window of another subsystem joins on its entry's exact name
    EXPECT_THROW(screen->setMenuHandler(QStringLiteral("mnArticle"), [] {}), std::invalid_argument);
    EXPECT_THROW(screen->setMenuHandler(QStringLiteral("mnGestion"), [] {}), std::invalid_argument); // a sub-menu
    EXPECT_FALSE(screen->menuAction(QStringLiteral("mnAPropos"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnAPropos")->isEnabled());
    int about = 0;
    // Joining a handler enables both the menu entry and the button. The click and the trigger each
    // reach it, so about ends at 2.
    screen->setMenuHandler(QStringLiteral("mnAPropos"), [&] { ++about; });
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnAPropos"))->isEnabled());
    child<QPushButton>("btnAPropos")->click();
    screen->menuAction(QStringLiteral("mnAPropos"))->trigger();
    EXPECT_EQ(about, 2);
}

TEST(AnalogClockTest, SizesAndCorruptSettings)
{
    AnalogClock c;
    EXPECT_EQ(c.width(), 129);
    EXPECT_EQ(c.numeralPointSize(), 11);
    EXPECT_EQ(c.dayPointSize(), 7);
    EXPECT_EQ(c.dayText(QDate(2026, 12, 11)), QStringLiteral(" Ven. 11 "));
    IniFile corrupt;
    // Every key of this section holds a value that cannot be used, and configure must keep the
    // default width of 129.
    corrupt.parse(QStringLiteral("[RCLOCK]\nSIZE=abc\nCOULEUR01=zz\nDATE=9\nBITMAP=/nonexistent.png\n"));
    RClockSettings s;
    s.load(corrupt);
    c.configure(s, QString());
    EXPECT_EQ(c.width(), 129);
    QImage img(c.size(), QImage::Format_ARGB32);
    c.render(&img); // draws the default face without a picture, no message for a missing PNG
    // 64,64 is the centre of the 129-pixel face, and a non-zero pixel there shows that something
    // was drawn.
    EXPECT_NE(img.pixel(64, 64), 0u);
}

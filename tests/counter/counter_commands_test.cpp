// Held tickets, line changes, the key table, shortcuts and favourites on the
// sales screen, driven as a vendor drives them: real windows, offscreen.
#include "till_fixture.h"

#include "counter/art_box.h"
#include "counter/get_favoris.h"
#include "counter/get_racc.h"
#include "counter/modif_pu.h"
#include "counter/remise.h"
#include "counter/show_racc.h"
#include "global/messages.h"
#include "global/money_edit.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace {

// These tests drive the sales screen that TillTest builds. The helpers seed T_PARAMS, shortcuts
// and favourites through the direct connection, before or after start.
class CounterTest : public TillTest {
protected:
    // Inserts the only parameter row. ENABLE_REM_TILO comes from enableRem and MODIFY_PX_IN_TILO
    // from modifyPx. All other options are 0, except CA_POINT 100 and VAL_POINT 1.
    void params(bool modifyPx, bool enableRem)
    {
        db.exec(QStringLiteral("INSERT INTO T_PARAMS (FMT_NO_FACT, FACT_BY_FACT, TMB_NB_DEC, NB_DECIMALS, ENTETE, "
                               "NO_BON, NORD_BON, USE_PACK, USE_MAJ, USE_BON_CAISSE, PRINT_PACK, PRINT_PU, "
                               "PRINT_DESIG, PRINT_OLD_SOLDE, DISPLAY_QT_ST, MODIF_DESIG, MODIF_TICKET, DEFAULT_MP, "
                               "DEC_STK, DEC_CRD_MAX, SAISIE_RAPIDE, REM_TILO, TILO_PRIX, ENABLE_REM_TILO, "
                               "MODIFY_PX_IN_TILO, CA_POINT, VAL_POINT, MIN_BONUS, APPLY_REM_AUTO) VALUES "
                               "(0,0,2,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,%1,%2,100,1,0,0)")
                    .arg(enableRem ? 1 : 0)
                    .arg(modifyPx ? 1 : 0));
    }
    // ctrl 0 means Ctrl and 1 means Shift. letter counts from 0 for A, so 1 is B and 25 is Z, as
    // ShortcutListShowsEveryShortcut checks through the labels.
    void shortcut(int idArt, int ctrl, int letter)
    {
        db.exec(QStringLiteral("INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (0, %1, %2, %3)")
                    .arg(idArt)
                    .arg(ctrl)
                    .arg(letter));
    }
    // Marks the article as a favourite with a white background and black text. The image name and
    // picture blob are bound only when they are given.
    void favourite(int idArt, const char *imageName = nullptr, const QByteArray &image = {})
    {
        auto st = db.c.prepare(QStringLiteral("UPDATE FART SET FAVORIS=1, COLOR_FOND=16777215, COLOR_TEXT=0, "
                                              "IMAGE_NAME=:N, ART_IMAGE=:I WHERE ID_ART=:ID"));
        if (imageName)
            st->setString(QStringLiteral("N"), QString::fromUtf8(imageName));
        if (!image.isEmpty())
            st->setBlob(QStringLiteral("I"), image);
        st->setInt(QStringLiteral("ID"), idArt);
        st->execute();
        db.c.commit();
    }
    const Ticket &ticket() { return screen->ticketModel().ticket(); }
    QWidget *code() { return child<QWidget>("edCode_B"); }
    MoneyEdit *qte() { return child<MoneyEdit>("edQte"); }
    // The key goes to to when it is given. Otherwise it goes to the focused widget, or to the code
    // field when nothing has focus.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, QWidget *to = nullptr)
    {
        QWidget *w = to ? to : QApplication::focusWidget();
        QTest::keyClick(w ? w : code(), Qt::Key(k), m);
    }
    // Lists the files in the held-ticket folder, sorted by name.
    QStringList heldFiles() { return QDir(folders.held).entryList(QDir::Files, QDir::Name); }
};

// Encodes a solid-colour image as PNG in memory, to serve as a favourite's picture blob.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

TEST_F(CounterTest, HoldAndRecallFromTheScreen)
{
    article(1, "1111", "Café moulu", "2.50");
    article(2, "2222", "Thé vert", "1.20");
    ASSERT_TRUE(start());
    auto *prior = child<QPushButton>("btnPrior_Ticket");
    auto *next = child<QPushButton>("btnNext_Ticket");
    EXPECT_FALSE(prior->isEnabled());
    key(Qt::Key_F4); // nothing to hold
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Le ticket ne contient aucun article !")});
    responder.clear();

    scan(QStringLiteral("1111"));
    // 2.50 + 3 × 1.20 makes 6.10, the total seen again after the recall.
    scan(QStringLiteral("2222"), QStringLiteral("3"));
    // Holding empties the screen, moves the current number on to 2, counts one held ticket and
    // writes Ticket_1.tlo.
    key(Qt::Key_F4);
    EXPECT_TRUE(ticket().isEmpty());
    EXPECT_EQ(label("lCurDet"), QStringLiteral("2"));
    EXPECT_EQ(label("lAttente"), QStringLiteral("1"));
    EXPECT_EQ(label("lTot"), QStringLiteral("0.00"));
    EXPECT_TRUE(prior->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(heldFiles(), QStringList{QStringLiteral("Ticket_1.tlo")});

    // Ticket 2 now has a line, so switching away from it has to hold it as well.
    scan(QStringLiteral("1111"));
    // Next recalls ticket 1 and holds ticket 2 in its place. One ticket is still held, but the
    // file is now Ticket_2.tlo.
    screen->menuAction(QStringLiteral("mnNext_Ticket"))->trigger();
    EXPECT_EQ(label("lCurDet"), QStringLiteral("1"));
    EXPECT_EQ(label("lAttente"), QStringLiteral("1"));
    ASSERT_EQ(ticket().lineCount(), 2);
    EXPECT_EQ(ticket().selected(), 1); // the last row
    EXPECT_EQ(label("lTot"), QStringLiteral("6.10"));
    EXPECT_EQ(heldFiles(), QStringList{QStringLiteral("Ticket_2.tlo")});
    // Left goes back to ticket 2 and its single 2.50 line.
    key(Qt::Key_Left);
    EXPECT_EQ(label("lCurDet"), QStringLiteral("2"));
    EXPECT_EQ(label("lTot"), QStringLiteral("2.50"));
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    // the close question counts the held ticket
    responder.answer(mrNo);
    // Closing asks a question, answered No. Its text counts the held ticket.
    screen->close();
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_TRUE(responder.texts()[0].contains(QStringLiteral("attente"))) << responder.texts()[0].toStdString();
}

TEST_F(CounterTest, AHoldThatCannotBeWrittenKeepsTheTicket)
{
    article(1, "1111", "Café moulu", "2.50");
    ASSERT_TRUE(start());
    // The held folder is replaced by a plain file at the same path, so writing a held ticket there
    // fails.
    ASSERT_TRUE(QDir(folders.held).removeRecursively());
    QFile blocker(QDir::cleanPath(folders.held));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    scan(QStringLiteral("1111"));
    key(Qt::Key_F4);
    // Exactly one message appears, starting with the failure. The ticket, the held count and the
    // current number are unchanged.
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_TRUE(responder.texts()[0].startsWith(QStringLiteral("Le ticket n'a pas pu être mis en attente !")));
    EXPECT_EQ(ticket().lineCount(), 1);
    EXPECT_EQ(label("lAttente"), QStringLiteral("0"));
    EXPECT_EQ(label("lCurDet"), QStringLiteral("1"));
}

TEST_F(CounterTest, PriceChangeDiscountAndDeletion)
{
    article(1, "1111", "Café moulu", "10.00", "19"); // 11.90 with VAT
    article(2, "2222", "Thé vert", "1.20");
    article(3, "3333", "Sucre", "0.90");
    // This run allows both price changes and the discount.
    params(true, true);
    ASSERT_TRUE(start());
    // With both allowed, the price button and the discount menu are visible.
    EXPECT_TRUE(child<QPushButton>("btnModifPU")->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->menuAction(QStringLiteral("mnRemise"))->isVisible());
    scan(QStringLiteral("1111"), QStringLiteral("3"));

    // a typed price stays as typed: no VAT added
    WhenShown<TfrmModif_PU>([](TfrmModif_PU &dlg) {
        dlg.edPU()->setText(QStringLiteral("0"));
        dlg.accept(); // refused
        dlg.edPU()->setText(QStringLiteral("10"));
        dlg.accept();
    });
    // F5 opens the unit price dialog on the selected line.
    key(Qt::Key_F5);
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Le Prix unitaire est incorrect !")});
    EXPECT_EQ(ticket().line(0).unitPrice, M("10"));
    EXPECT_EQ(label("lBigPU"), QStringLiteral("10.00"));

    // Two F7 discounts of 15% compound: 10.00 → 8.50 → 7.225, held as 7.23. Three units make
    // 21.69.
    for (int i = 0; i < 2; ++i) {
        WhenShown<TfrmRemise>([](TfrmRemise &dlg) {
            dlg.edRemise()->setText(QStringLiteral("15"));
            dlg.accept();
        });
        key(Qt::Key_F7);
    }
    EXPECT_EQ(ticket().line(0).unitPrice, M("7.23"));
    EXPECT_EQ(label("lTot"), QStringLiteral("21.69"));
    // The discount dialog has left its FRMREMISE section in the ini.
    EXPECT_TRUE(ini.hasSection(QStringLiteral("FRMREMISE")));

    // Delete: the row asked about is red while the question is open
    scan(QStringLiteral("2222"));
    scan(QStringLiteral("3333"));
    ASSERT_EQ(ticket().lineCount(), 3) << responder.texts().join(u'|').toStdString();
    screen->btnNextClick(); // row 2, the tea
    ASSERT_EQ(ticket().selected(), 1);
    QVariant background;
    // This handler runs while the delete question is open. It reads row 1's background and answers
    // Yes. The earlier handler is restored afterwards.
    const MessageHandler previous = SetMessageHandler([&](const QString &, MsgKind, MsgButtons) {
        const QAbstractItemModel &m = screen->ticketModel();
        background = m.data(m.index(1, colDesig), Qt::BackgroundRole);
        return int(mrYes);
    });
    // Delete in the empty code field deletes the selected line after asking.
    key(Qt::Key_Delete, Qt::NoModifier, code());
    SetMessageHandler(previous);
    EXPECT_EQ(background.value<QColor>(), QColor(Qt::red));
    // After the deletion, row 0 is Sucre and is not red.
    EXPECT_NE(screen->ticketModel().data(screen->ticketModel().index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::red));
    ASSERT_EQ(ticket().lineCount(), 2);
    EXPECT_EQ(ticket().line(0).designation, QStringLiteral("Sucre"));
    EXPECT_EQ(ticket().line(1).designation, QStringLiteral("Café moulu"));
    EXPECT_EQ(ticket().line(1).number, 2);
    // The total is 21.69 for the coffee plus 0.90 for the sugar.
    EXPECT_EQ(label("lTot"), QStringLiteral("22.59"));

    // No keeps the line
    responder.clear();
    responder.answer(mrNo);
    // The delete button asks the same question, and No keeps both lines.
    child<QPushButton>("btnDelArt")->click();
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Supprimer l'article sélectionné ?")});
    EXPECT_EQ(ticket().lineCount(), 2);
}

TEST_F(CounterTest, DiscountKeyFollowsTheRights)
{
    article(1, "1111", "Café moulu", "10.00");
    // Vendor 5 is the one who starts the screen.
    vendor(5, "SAMIA", "BENALI", "SAMIA");
    params(false, true);
    ASSERT_TRUE(start(QStringLiteral("SAMIA")));
    // The discount right is removed for vendor 5 after start. applyMenuRights reads it again and
    // hides the menu.
    db.exec(QStringLiteral("UPDATE T_SECUR_CS SET TYPE_ACCES=0 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNREMISE'"));
    // The data module's connection ends its transaction before the rights are read again.
    dm->connection().commit();
    screen->applyMenuRights();
    ASSERT_FALSE(screen->menuAction(QStringLiteral("mnRemise"))->isVisible());
    scan(QStringLiteral("1111"));
    bool shown = false;
    // If a discount dialog ever opened, this would record it and close it.
    WhenShown<TfrmRemise>(
        [&](TfrmRemise &dlg) {
            shown = true;
            dlg.reject();
        },
        300);
    key(Qt::Key_F7);
    key(Qt::Key_F5);   // no price button either
    QTest::qWait(400); // nothing may open meanwhile
    EXPECT_FALSE(shown);
    EXPECT_EQ(ticket().line(0).unitPrice, M("10"));
    // No modal window is left open.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(CounterTest, KeysByFocusAndFieldContent)
{
    article(1, "1111", "Café moulu", "1.00");
    article(2, "2222", "Thé vert", "2.00");
    ASSERT_TRUE(start());
    scan(QStringLiteral("1111"));
    scan(QStringLiteral("2222"));
    auto *codeField = child<QLineEdit>("edCode_B");
    // Each case fills both fields, focuses one, sends one key, then checks the line count, both
    // field texts and where focus went.
    struct Case {
        const char *name;
        const char *focus;
        const char *code, *qty;
        int key;
        Qt::KeyboardModifiers mods;
        int lines; // after
        const char *codeAfter, *qtyAfter;
        const char *focusAfter;
    };
    // After a Delete the quantity field reads 0.0000. In the last case both fields are empty, so
    // Delete removes the selected line once Yes is given.
    const Case cases[] = {
        {"Delete empties a filled code field", "edCode_B", "12", "", Qt::Key_Delete, Qt::NoModifier, 2, "", "",
         "edCode_B"},
        {"Delete sets a quantity to 0", "edQte", "", "5", Qt::Key_Delete, Qt::NoModifier, 2, "", "0.0000", "edQte"},
        {"keypad * goes to the quantity", "edCode_B", "", "", Qt::Key_Asterisk, Qt::KeypadModifier, 2, "", "", "edQte"},
        {"Escape comes back to the code", "edQte", "77", "", Qt::Key_Escape, Qt::NoModifier, 2, "77", "", "edCode_B"},
        {"the main * is typed", "edCode_B", "", "", Qt::Key_Asterisk, Qt::NoModifier, 2, "*", "", "edCode_B"},
        {"Delete with nothing to clear deletes the line", "edCode_B", "", "", Qt::Key_Delete, Qt::NoModifier, 1, "",
         "0.0000", "edCode_B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        responder.clear();
        // Yes is queued for every case, but only the last case's delete question uses it.
        responder.answer(mrYes);
        codeField->setText(QString::fromUtf8(c.code));
        qte()->setText(QString::fromUtf8(c.qty));
        auto *w = child<QWidget>(c.focus);
        w->setFocus();
        // The asterisk is sent as a character, so the keypad and main-keyboard cases differ only
        // by the keypad modifier.
        if (c.key == Qt::Key_Asterisk)
            QTest::keyClick(w, '*', c.mods);
        else
            QTest::keyClick(w, Qt::Key(c.key), c.mods);
        EXPECT_EQ(ticket().lineCount(), c.lines);
        EXPECT_EQ(codeField->text(), QString::fromUtf8(c.codeAfter));
        EXPECT_EQ(qte()->text(), QString::fromUtf8(c.qtyAfter));
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(c.focusAfter));
    }
    // arrows move in the grid and between held tickets
    codeField->clear();
    // Adds a line again, since the last case deleted one.
    scan(QStringLiteral("2222"));
    ASSERT_EQ(ticket().lineCount(), 2);
    // PageDown selects the last row, and Up moves back to the first.
    key(Qt::Key_PageDown, Qt::NoModifier, code());
    EXPECT_EQ(ticket().selected(), 1);
    key(Qt::Key_Up, Qt::NoModifier, code());
    EXPECT_EQ(ticket().selected(), 0);
    key(Qt::Key_Right, Qt::NoModifier, code()); // nothing held: nothing happens
    EXPECT_EQ(ticket().lineCount(), 2);
    key(Qt::Key_F4, Qt::ShiftModifier, code()); // modifiers make no difference
    EXPECT_EQ(label("lAttente"), QStringLiteral("1"));
    // Right now recalls the held two-line ticket, leaving none held.
    key(Qt::Key_Right, Qt::NoModifier, code());
    EXPECT_EQ(ticket().lineCount(), 2);
    EXPECT_EQ(label("lAttente"), QStringLiteral("0"));
    // keypad + and - change the selected line's quantity
    const Money before = ticket().line(ticket().selected()).quantity;
    key(Qt::Key_Plus, Qt::KeypadModifier, code());
    EXPECT_EQ(ticket().line(ticket().selected()).quantity, before + M("1"));
    key(Qt::Key_Minus, Qt::KeypadModifier, code());
    EXPECT_EQ(ticket().line(ticket().selected()).quantity, before);
    // F3 and F11 do nothing while their windows do not exist
    responder.clear();
    key(Qt::Key_F3, Qt::NoModifier, code());
    key(Qt::Key_F11, Qt::NoModifier, code());
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(responder.messages().empty());
}

TEST_F(CounterTest, ShortcutsOneTwoOrNoArticle)
{
    article(1, "1111", "Café moulu", "1.00");
    article(2, "2222", "Thé vert", "2.00");
    article(3, "3333", "Sucre", "0.50");
    shortcut(1, 0, 1);  // Ctrl+B
    shortcut(2, 0, 2);  // Ctrl+C and
    shortcut(3, 0, 2);  // a second article on it
    shortcut(3, 1, 24); // Shift+Y
    ASSERT_TRUE(start());
    auto *codeField = child<QLineEdit>("edCode_B");

    // A shortcut bound to a single article adds it at quantity 1 without a dialog.
    key(Qt::Key_B, Qt::ControlModifier, code());
    ASSERT_EQ(ticket().lineCount(), 1);
    EXPECT_EQ(ticket().line(0).designation, QStringLiteral("Café moulu"));
    EXPECT_EQ(ticket().line(0).quantity, M("1"));
    // Shift+Y puts Sucre on top.
    key(Qt::Key_Y, Qt::ShiftModifier, code());
    EXPECT_EQ(ticket().line(0).designation, QStringLiteral("Sucre"));

    // unbound: Shift with a letter types the capital
    QTest::keyClick(codeField, 'Q', Qt::ShiftModifier);
    // The code field keeps the Q, and the ticket stays at two lines.
    EXPECT_EQ(codeField->text(), QStringLiteral("Q"));
    EXPECT_EQ(ticket().lineCount(), 2);
    codeField->clear();

    // two articles: the choice dialog; a Delete typed there stays there
    int rows = 0;
    // In the choice dialog, the rows are counted, row 1 (Thé vert) is chosen with quantity 2, and
    // a Delete in the quantity field stays in the dialog. Return then adds the line, and reject
    // closes the dialog if it is still open.
    WhenShown<TfrmGetRacc>([&](TfrmGetRacc &dlg) {
        rows = dlg.rowCount();
        dlg.grid()->setCurrentCell(1, 1); // sorted by designation: "Sucre", then "Thé vert"
        dlg.edQte()->setFocus();
        dlg.edQte()->setText(QStringLiteral("2"));
        QTest::keyClick(dlg.edQte(), Qt::Key_Delete);
        dlg.edQte()->setText(QStringLiteral("2"));
        QTest::keyClick(dlg.edQte(), Qt::Key_Return);
        dlg.reject();
    });
    key(Qt::Key_C, Qt::ControlModifier, code());
    EXPECT_EQ(rows, 2);
    // Thé vert ×2 goes on top as a third line, and the code field is left empty.
    ASSERT_EQ(ticket().lineCount(), 3);
    EXPECT_EQ(ticket().line(0).designation, QStringLiteral("Thé vert"));
    EXPECT_EQ(ticket().line(0).quantity, M("2"));
    EXPECT_TRUE(codeField->text().isEmpty());
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    // a shortcut made at another till is known once its event came
    shortcut(2, 1, 16); // Shift+Q
    // The new row only takes effect once the screen receives its event, so the key is retried.
    // Earlier tries type a Q, which is cleared. The first try that works merges into the line and
    // takes Thé vert from 2 to 3.
    QTRY_EXPECT((QTest::keyClick(codeField, 'Q', Qt::ShiftModifier), codeField->clear(),
                 ticket().line(0).designation == QStringLiteral("Thé vert") && ticket().line(0).quantity == M("3")));
}

TEST_F(CounterTest, MissingCodeYesNoAndStoredByAnotherTill)
{
    article(1, nullptr, "Pain sans code", "0.30");
    shortcut(1, 0, 0); // Ctrl+A
    ASSERT_TRUE(start());
    const QString question =
        QStringLiteral("Le Code barre de l'article est manquant !\rVoulez-vous que Tilo le génère ?");

    // No leaves the ticket empty and the code NULL.
    responder.answer(mrNo);
    key(Qt::Key_A, Qt::ControlModifier, code());
    EXPECT_EQ(responder.texts(), QStringList{question});
    EXPECT_TRUE(ticket().isEmpty());
    EXPECT_TRUE(db.isNull(QStringLiteral("SELECT CODE_B FROM FART WHERE ID_ART=1")));

    // another till stores a code while the question is open: that one is used
    responder.clear();
    // While the question is open, the handler stores a code and answers Yes. The stored code is
    // used, not a generated one.
    const MessageHandler previous = SetMessageHandler([&](const QString &text, MsgKind, MsgButtons) {
        EXPECT_EQ(text, question);
        db.exec(QStringLiteral("UPDATE FART SET CODE_B='5550001' WHERE ID_ART=1"));
        return int(mrYes);
    });
    key(Qt::Key_A, Qt::ControlModifier, code());
    SetMessageHandler(previous);
    EXPECT_EQ(db.text(QStringLiteral("SELECT CODE_B FROM FART WHERE ID_ART=1")), QStringLiteral("5550001"));
    ASSERT_EQ(ticket().lineCount(), 1);

    // Yes: a code is generated, stored and used; the next use finds it
    db.exec(QStringLiteral("UPDATE FART SET CODE_B=NULL WHERE ID_ART=1"));
    responder.answer(mrYes);
    key(Qt::Key_A, Qt::ControlModifier, code());
    const QString generated = db.text(QStringLiteral("SELECT CODE_B FROM FART WHERE ID_ART=1"));
    // The generated code is stored with this prefix. The line merges to 2 because the article is
    // the same.
    EXPECT_TRUE(generated.startsWith(QStringLiteral("9898585"))) << generated.toStdString();
    EXPECT_EQ(ticket().line(0).quantity, M("2"));
    key(Qt::Key_A, Qt::ControlModifier, code());
    EXPECT_EQ(ticket().line(0).quantity, M("3"));
    // Only one question was recorded since the clear, so the fourth press used the stored code
    // without asking.
    EXPECT_EQ(responder.texts(), QStringList{question});
}

TEST_F(CounterTest, ShortcutListShowsEveryShortcut)
{
    article(1, "1111", "Café moulu", "1.00");
    // These two shortcuts are Shift+C and Ctrl+Z.
    shortcut(1, 1, 2);
    shortcut(1, 0, 25);
    ASSERT_TRUE(start());
    QStringList labels;
    // Collects the label column of every row, then closes the dialog with Escape.
    WhenShown<TfrmShowRacc>([&](TfrmShowRacc &dlg) {
        for (int r = 0; r < dlg.grid()->rowCount(); ++r)
            labels << dlg.grid()->item(r, 1)->text();
        QTest::keyClick(dlg.grid(), Qt::Key_Escape);
    });
    key(Qt::Key_F6, Qt::NoModifier, code());
    // The labels are sorted because the row order is not checked.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("CTRL - Z"), QStringLiteral("SHIFT - C")}));
}

class FavouriteTest : public CounterTest {
protected:
    // Touch mode and a 500 ms long press are set before each test's start. Article 2 has no code,
    // so pressing its tile asks the missing-code question.
    void SetUp() override
    {
        settings.tactile = true;
        settings.tempsAppui = 500;
        article(1, "1111", "Café moulu", "1.00");
        article(2, nullptr, "Pain sans code", "0.30");
        favourite(1);
        favourite(2);
    }
    FavouriteTileWidget *tile(int id) { return screen->artBox()->tile(id); }
};

TEST_F(FavouriteTest, LongPressAddsOncePerInterval)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(screen->artBox()->tiles().size(), 2u);
    // The long-press interval comes from the 500 set in SetUp.
    EXPECT_EQ(screen->longPressTimer()->interval(), 500);
    QTest::mousePress(tile(1)->face(), Qt::LeftButton);
    QTest::qWait(1200); // the press lasts 1.2 s: two ticks of 500 ms
    QTest::mouseRelease(tile(1)->face(), Qt::LeftButton);
    ASSERT_EQ(ticket().lineCount(), 1);
    EXPECT_EQ(ticket().line(0).quantity, M("2"));
    // Releasing the tile stops the timer.
    EXPECT_FALSE(screen->longPressTimer()->isActive());

    // a double-click adds once
    QTest::mouseDClick(tile(1)->face(), Qt::LeftButton);
    EXPECT_EQ(ticket().line(0).quantity, M("3"));
}

TEST_F(FavouriteTest, ATickUnderTheMissingCodeQuestionAddsNothing)
{
    ASSERT_TRUE(start());
    int questions = 0;
    // The handler counts questions and stays open for 1.3 s, longer than two intervals, then
    // answers No.
    const MessageHandler previous = SetMessageHandler([&](const QString &, MsgKind, MsgButtons) {
        ++questions;
        QTest::qWait(1300); // the question stays open over several intervals
        return int(mrNo);
    });
    QTest::mousePress(tile(2)->face(), Qt::LeftButton);
    QTRY_EXPECT(questions == 1);
    QTest::qWait(600); // no further tick once the question was answered
    QTest::mouseRelease(tile(2)->face(), Qt::LeftButton);
    SetMessageHandler(previous);
    // Ticks during the open question raised no second question and added no line.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(ticket().isEmpty());
}

TEST_F(FavouriteTest, ARebuildStopsAPressAndABurstRebuildsOnce)
{
    ASSERT_TRUE(start());
    // The build count is taken before the press.
    const int builds = screen->artBox()->builds();
    QTest::mousePress(tile(1)->face(), Qt::LeftButton);
    // The press has started the long-press timer.
    EXPECT_TRUE(screen->longPressTimer()->isActive());
    for (int i = 0; i < 5; ++i)
        db.exec(QStringLiteral("UPDATE FART SET P_VENTE=P_VENTE+1 WHERE ID_ART=1")); // "FART UPDATED" each
    // Waits for the rebuild, then 500 ms more in case a second one comes.
    QTRY_EXPECT(screen->artBox()->builds() > builds);
    QTest::qWait(500); // the burst gave one rebuild, and the press was dropped
    // Five updates gave one rebuild. The timer is stopped, and no line was added.
    EXPECT_EQ(screen->artBox()->builds(), builds + 1);
    EXPECT_FALSE(screen->longPressTimer()->isActive());
    EXPECT_TRUE(ticket().isEmpty());
}

TEST_F(FavouriteTest, PicturesComeFromTheDatabaseOnly)
{
    // Only articles 3 and 4 remain favourites.
    db.exec(QStringLiteral("UPDATE FART SET FAVORIS=0"));
    article(3, "3333", "Image", "1.00");
    article(4, "4444", "Image cassée", "1.00");
    // Article 3 gets a name that climbs out of the folder and a valid 300×200 PNG.
    favourite(3, "../../x.sh", pngOf(QSize(300, 200), Qt::blue));
    // Article 4 gets a blob that is not an image.
    favourite(4, "y.png", QByteArray("not a picture"));
    // This is where the name would land if it were joined to home. It must not exist afterwards.
    const QString outside = QDir::cleanPath(home.path() + QStringLiteral("../../x.sh"));
    ASSERT_TRUE(start());
    auto *t3 = tile(3);
    ASSERT_TRUE(t3);
    EXPECT_TRUE(t3->hasPicture());
    // The picture is scaled to the configured size less 4 each way, and the designation becomes
    // the tooltip.
    EXPECT_EQ(t3->face()->pixmap().size(), QSize(settings.imageWidth - 4, settings.imageHeight - 4));
    EXPECT_EQ(t3->face()->toolTip(), QStringLiteral("Image"));
    // An unreadable picture falls back to showing the designation as text.
    EXPECT_FALSE(tile(4)->hasPicture());
    EXPECT_EQ(tile(4)->face()->text(), QStringLiteral("Image cassée"));
    EXPECT_FALSE(QFile::exists(outside));
    // Nothing was written to the picture folder.
    EXPECT_TRUE(QDir(folders.picture).entryList(QDir::Files).isEmpty());
}

TEST_F(FavouriteTest, FavouritesDialogInBothModes)
{
    // Each mode starts its own screen and tears it down at the end, so the next start builds
    // everything afresh.
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        settings.tactile = touch;
        ASSERT_TRUE(start());
        // In touch mode, a double-click on the first tile adds Café moulu. In list mode, Return on
        // row 0 adds it.
        WhenShown<TfrmGetFavoris>([&](TfrmGetFavoris &dlg) {
            if (touch) {
                ASSERT_EQ(dlg.tiles().size(), 2u);
                QTest::mouseDClick(dlg.tiles()[0], Qt::LeftButton); // "Café moulu"
            } else {
                ASSERT_EQ(dlg.list()->rowCount(), 2);
                dlg.list()->setCurrentCell(0, 2);
                QTest::keyClick(dlg.list(), Qt::Key_Return);
            }
            dlg.reject();
        });
        key(Qt::Key_F9, Qt::NoModifier, code());
        ASSERT_EQ(ticket().lineCount(), 1);
        EXPECT_EQ(ticket().line(0).designation, QStringLiteral("Café moulu"));
        // The screen closes without asking, and both screen and data module are reset before the
        // next mode.
        screen->closeWithoutQuestion();
        screen.reset();
        dm.reset();
    }
}

} // namespace

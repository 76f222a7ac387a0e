// The receipt layout editor's window on the offscreen platform: the questions
// before changes are lost, saving refused or failed at closing, the original
// layout, a refused saved layout, the handles, the commands that follow the
// state, and the diagnostic that lists the page.
#include "checkout/report.h"

#include "checkout_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Sends one synthetic mouse event to w at pos, with the triggering button set to none for moves
// and to the left button otherwise, while buttons gives the held state. sendEvent delivers it
// synchronously, so the widget has already reacted when the call returns.
void Mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const QPointF local(pos);
    // The global position is mapped from the same local point, so handlers that read either
    // coordinate see one consistent place on the screen.
    QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Builds a TfrmReport from the fixture's database module, identity, ini, clock and receipt, and
// keeps every previewed document so that tests can count and inspect previews without a print
// window.
class ReportWindowTest : public ShopTest {
public:
    void SetUp() override
    {
        // The receipt title and shop name are set here, before any open() passes receipt into the
        // window's services.
        connectModule();
        receipt.appTitle = QStringLiteral("Tilo 1.2.3.4");
        receipt.shop.shopName = QStringLiteral("SUPERETTE EL BARAKA");
    }
    // A negative entry leaves the window with no report chosen, which is the empty state that
    // CommandsFollowTheState checks. Calling open() again replaces the previous window.
    TfrmReport &open(int entry = 0)
    {
        w = std::make_unique<TfrmReport>(ReportEditorServices{
            *dm, identity, ini, clock, receipt, [this](const ReportDocument &d) { previews.push_back(d); }, {}});
        w->show();
        if (entry >= 0)
            w->chooseReport(entry);
        return *w;
    }
    template <class T> T *child(const char *name) { return w->findChild<T *>(QString::fromUtf8(name)); }
    // Menu commands such as mnSave are looked up as QAction, and buttons and edits as QWidget, so
    // one helper covers both kinds of command.
    bool enabled(const char *name)
    {
        if (auto *a = child<QAction>(name))
            return a->isEnabled();
        return child<QWidget>(name)->isEnabled();
    }
    // A press followed by a release at the element's centre selects it, the same way a user click
    // does. If the element image is missing, ASSERT_TRUE returns from this helper and fails the
    // test.
    void select(const char *element)
    {
        QWidget *e = w->elementImage(QString::fromUtf8(element));
        ASSERT_TRUE(e);
        Mouse(e, QEvent::MouseButtonPress, e->rect().center(), Qt::LeftButton);
        Mouse(e, QEvent::MouseButtonRelease, e->rect().center(), Qt::NoButton);
    }
    // Reads the layout model, not the widget geometry, so values are in layout units and do not
    // depend on the zoom.
    QRectF rect(const char *element) { return w->editor().layout().control(QString::fromUtf8(element))->rect(); }
    // Counts the stored rows for RPTTICKET: 0 means nothing has been saved, and a full save gives
    // one row per control of RptTicketLayout.
    qint64 savedRows() { return db.count(QStringLiteral("REPORT WHERE REPORTNAME='RPTTICKET'")); }

    ReceiptContext receipt;
    std::vector<ReportDocument> previews;
    std::unique_ptr<TfrmReport> w;
};

} // namespace

TEST_F(ReportWindowTest, CommandsFollowTheState)
{
    // Opens with entry -1, so no report is loaded and every editing command should start disabled.
    open(-1);
    // nothing loaded: nothing to save, nothing to type into
    for (const char *off : {"btnSave", "btnCancel", "btnLoadOriginal", "btnPreview", "edPTop", "edWidth", "mnLoadOld",
                            "mnFonte", "mnBringToFront", "mnMarges", "mnSave", "mnCancel", "mnUndo"})
        EXPECT_FALSE(enabled(off)) << off;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mise en page"));
    w->chooseReport(0);
    EXPECT_TRUE(enabled("btnLoadOriginal"));
    EXPECT_TRUE(enabled("btnPreview"));
    EXPECT_FALSE(enabled("btnSave"));
    EXPECT_FALSE(enabled("edPTop"));

    select("ShpClient");
    EXPECT_TRUE(enabled("edPTop"));
    EXPECT_FALSE(enabled("mnFonte")); // a shape has no font
    EXPECT_TRUE(enabled("mnSendToBack"));
    select("lClient");
    EXPECT_TRUE(enabled("mnFonte"));
    // The edits show layout units times 25.4/96, for example top 75 gives 19.84 and width 33 gives
    // 8.73.
    EXPECT_EQ(child<QLineEdit>("edPTop")->text(), QStringLiteral("19.84"));
    EXPECT_EQ(child<QLineEdit>("edWidth")->text(), QStringLiteral("8.73"));

    // Shift with an arrow key resizes rather than moves: the top stays at 75 and the height
    // becomes 20, shown as 5.29.
    w->keyStep(Qt::Key_Down, Qt::ShiftModifier);
    w->keyStep(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(rect("lClient"), QRectF(12, 75, 33, 20));
    EXPECT_EQ(child<QLineEdit>("edHeight")->text(), QStringLiteral("5.29"));
    EXPECT_TRUE(enabled("btnSave"));
    EXPECT_TRUE(enabled("btnCancel"));
    EXPECT_TRUE(enabled("mnUndo"));
    // Even with unsaved changes the menu's save stays off while btnSave is on.
    EXPECT_FALSE(enabled("mnSave")); // the menu leaves saving to the button
    // After one undo there must be nothing left to save, while redo becomes available.
    w->undo();
    EXPECT_FALSE(enabled("btnSave"));
    EXPECT_TRUE(enabled("mnRedo"));

    // a click on the band only deselects
    QWidget *band = child<QWidget>("bdSummary");
    // A press alone on the band, with no release, is enough to clear the selection and empty the
    // position edits.
    Mouse(band, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    EXPECT_EQ(w->editor().selected(), nullptr);
    EXPECT_FALSE(enabled("edPTop"));
    EXPECT_TRUE(child<QLineEdit>("edPTop")->text().isEmpty());
}

TEST_F(ReportWindowTest, TheRightHandleResizes)
{
    open();
    select("lMerci");
    QWidget *handle = child<QWidget>("hdlRight");
    ASSERT_TRUE(handle && handle->isVisible());
    const QPoint c = handle->rect().center();
    // Ten layout units are converted to screen pixels through the zoom, so the drag widens lMerci
    // by exactly 10, from 270 to 280.
    const QPoint by(int(10 * w->zoom()), 0);
    Mouse(handle, QEvent::MouseButtonPress, c, Qt::LeftButton);
    Mouse(handle, QEvent::MouseMove, c + by, Qt::LeftButton);
    // The width edit updates during the move, before the release: 280 × 25.4 / 96 = 74.08.
    EXPECT_EQ(child<QLineEdit>("edWidth")->text(), QStringLiteral("74.08"));
    Mouse(handle, QEvent::MouseButtonRelease, c + by, Qt::NoButton);
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 280, 15));
    EXPECT_TRUE(handle->isVisible());
    EXPECT_TRUE(enabled("btnSave"));
    w->undo();
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
}

TEST_F(ReportWindowTest, QuestionsBeforeChangesAreLost)
{
    open();
    select("lMerci");
    // Ctrl with an arrow key moves the element by 2 units here: left goes from 7 to 9.
    w->keyStep(Qt::Key_Right, Qt::ControlModifier);

    // "Annuler" asks first: Cancel keeps everything, No lets the change go
    responder.answer(mrCancel);
    w->btnCancelClick();
    EXPECT_TRUE(responder.saw(kSaveChangesQuestion));
    EXPECT_EQ(responder.messages().back().buttons, mbYesNoCancel);
    EXPECT_EQ(rect("lMerci"), QRectF(9, 164, 270, 15));
    responder.answer(mrNo);
    w->btnCancelClick();
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
    EXPECT_FALSE(w->editor().modified());
    EXPECT_EQ(savedRows(), 0);

    // Yes saves: the change stays
    select("lMerci");
    w->keyStep(Qt::Key_Right, Qt::ControlModifier);
    responder.answer(mrYes);
    w->btnCancelClick();
    EXPECT_EQ(rect("lMerci"), QRectF(9, 164, 270, 15));
    EXPECT_FALSE(w->editor().modified());
    // Answering Yes saves the whole layout, one row per control, not only the control that moved.
    EXPECT_EQ(savedRows(), qint64(RptTicketLayout().controls.size()));

    // another entry, then Cancel: the layout on the screen stays, and the list says so
    select("lMerci");
    w->keyStep(Qt::Key_Right, Qt::ControlModifier);
    responder.answer(mrCancel);
    // With Cancel the switch is refused, and the combo box is set back to entry 0 so that it
    // matches the layout still on screen.
    w->chooseReport(2);
    EXPECT_EQ(child<QComboBox>("cmbReport")->currentIndex(), 0);
    EXPECT_EQ(w->editor().key(), QStringLiteral("RPTTICKET"));
    responder.answer(mrNo);
    w->chooseReport(2);
    // Answering No drops the change and loads entry 2, whose controls differ: QRLabel2 is present
    // and lMerci is not.
    EXPECT_EQ(w->editor().key(), QStringLiteral("RPTTICKET_58"));
    EXPECT_TRUE(w->elementImage(QStringLiteral("QRLabel2")));
    EXPECT_FALSE(w->elementImage(QStringLiteral("lMerci")));
}

TEST_F(ReportWindowTest, ClosingKeepsTheWindowWhenTheSaveFails)
{
    // this vendor may read the entry, not write
    db.exec(QStringLiteral("INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_TYPE, OBJECT_NAME, OBJECT_DESC, "
                           "TYPE_ACCES, TV_LEVEL, NB_CHILD) VALUES (0, 1, 0, 'MNMEPTICKET', 'Mise en page du ticket', "
                           "1, 2, 0)"));
    // The T_SECUR_CS row inserted above gives vendor 1 read access but not write access to this
    // entry, so every save attempt is refused.
    open();
    select("lMerci");
    w->keyStep(Qt::Key_Up, Qt::ControlModifier);
    responder.answer(mrCancel);
    // Cancel at closing keeps the window open. Yes tries to save, and because the save is denied
    // the window also stays open with the change kept.
    w->close();
    EXPECT_TRUE(w->isVisible());
    responder.answer(mrYes);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(responder.saw(kDenyWriteMessage));
    EXPECT_TRUE(w->editor().modified());
    EXPECT_EQ(rect("lMerci"), QRectF(7, 162, 270, 15));
    // the save button is refused the same way
    w->btnSaveClick();
    EXPECT_EQ(savedRows(), 0);
    EXPECT_TRUE(w->editor().modified());
    responder.answer(mrNo);
    // No closes the window without writing anything.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(savedRows(), 0);
}

TEST_F(ReportWindowTest, TheOriginalAndARefusedLayoutAreReadyToSave)
{
    // A stored row for LMERCI overrides the built-in position, so the window opens with 20, 170,
    // 250 wide and nothing to save.
    db.exec(QStringLiteral("INSERT INTO REPORT (REPORTNAME, COMPNAME, PLEFT, PTOP, PHEIGHT, PWIDTH) VALUES "
                           "('RPTTICKET', 'LMERCI', 20, 170, 15, 250)"));
    open();
    EXPECT_EQ(rect("lMerci"), QRectF(20, 170, 250, 15));
    EXPECT_FALSE(enabled("btnSave"));
    // Loading the original counts as a change, so Save becomes enabled and can overwrite the
    // stored row.
    w->btnLoadOriginalClick();
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
    EXPECT_TRUE(enabled("btnSave"));
    w->btnSaveClick();
    // The save replaces the stored LMERCI row rather than adding a second one, and it shows no
    // message.
    EXPECT_EQ(db.count(QStringLiteral("REPORT WHERE COMPNAME='LMERCI' AND PLEFT=7 AND PTOP=164")), 1);
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    // rows that would not print: said, the built-in layout shown, ready to be saved over them
    db.exec(QStringLiteral("UPDATE REPORT SET PWIDTH=400 WHERE COMPNAME='LMERCI'"));
    // A stored width of 400 is refused with a single message. The built-in layout is shown
    // instead, ready to be saved over the bad rows.
    w->chooseReport(0);
    EXPECT_EQ(responder.texts(), QStringList{kRefusedLayoutMessage});
    EXPECT_EQ(rect("lMerci"), QRectF(7, 164, 270, 15));
    EXPECT_TRUE(enabled("btnSave"));
}

TEST_F(ReportWindowTest, TheDiagnosticListsThePageAndRemovesNothing)
{
    open();
    select("lMerci");
    QWidget *top = child<QWidget>("pnlTop");
    // A double-click on the top panel opens the diagnostic. Its text is split on carriage returns:
    // band lines such as bdTitle and pgFooter, plus one indented line per control.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), top->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &dbl);
    ASSERT_EQ(responder.messages().size(), 1u);
    const QStringList lines = responder.texts().at(0).split(u'\r');
    EXPECT_EQ(lines.first(), QStringLiteral(" ** bdTitle pnlReport"));
    EXPECT_TRUE(lines.contains(QStringLiteral("       - lMerci")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" ** pgFooter pnlReport")));
    // The expected line count is 4 plus one line per control of RptTicketLayout.
    EXPECT_EQ(lines.size(), 4 + int(RptTicketLayout().controls.size()));
    // The diagnostic clears the selection but removes no element, as the loop below checks.
    EXPECT_EQ(w->editor().selected(), nullptr);
    // everything still there: a save writes the whole layout
    for (const ReportControl &c : RptTicketLayout().controls)
        EXPECT_TRUE(w->elementImage(c.name)) << c.name.toStdString();
    select("lMerci");
    w->keyStep(Qt::Key_Left, Qt::ControlModifier);
    w->btnSaveClick();
    EXPECT_EQ(savedRows(), qint64(RptTicketLayout().controls.size()));
}

TEST_F(ReportWindowTest, PreviewOfATypedTicketOrTheSample)
{
    // Opens entry 1. With edTicket empty, the preview uses sample data, such as the sample client
    // and three designation lines, laid out with the unsaved edit.
    open(1);
    auto *number = child<QLineEdit>("edTicket");
    // no ticket recorded: the sample, with the layout as edited
    select("lMerci");
    w->keyStep(Qt::Key_Down, Qt::ControlModifier);
    w->btnPreviewClick();
    ASSERT_EQ(previews.size(), 1u);
    const ReportPage &sample = previews[0].page(1);
    EXPECT_EQ(sample.text(QStringLiteral("lLib2"))->text, QStringLiteral("BON DE CAISSE"));
    EXPECT_EQ(sample.text(QStringLiteral("dbClient"))->text, QStringLiteral("CLIENT EXEMPLE"));
    EXPECT_EQ(sample.text(QStringLiteral("lIdVendor"))->text, QStringLiteral("SAMIA"));
    EXPECT_EQ(sample.textsOf(QStringLiteral("ldbDesig")).size(), 3u);

    // a number typed: that ticket, or a refusal
    pastTicket(42, -1, "95.00", "0", "0", QDate(2026, 3, 1));
    // An unknown number (43) and a non-numeric one ("x") each give their own message. Only 42, the
    // ticket recorded above, produces a second preview.
    number->setText(QStringLiteral("43"));
    w->btnPreviewClick();
    EXPECT_EQ(responder.texts(), QStringList{kTicketNotFound});
    number->setText(QStringLiteral("x"));
    w->btnPreviewClick();
    EXPECT_EQ(responder.texts().last(), kNotNumericMessage);
    number->setText(QStringLiteral("42"));
    w->btnPreviewClick();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[1].page(1).text(QStringLiteral("lIdFact"))->text, QStringLiteral("42"));
    EXPECT_EQ(savedRows(), 0); // previewing saves nothing
    // Previewing neither saves the layout nor clears the modified flag.
    EXPECT_TRUE(w->editor().modified());
}

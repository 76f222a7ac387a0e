// From the sales screen's menu, as the application wires it: a movement
// added, the general inventory counted and printed to PDF, the detailed
// inventory showing the movement's row. With TILO_SCREENSHOT_DIR set, each
// window is also saved there as a picture.

#include "counter/till_fixture.h"
#include "report/preview.h"
#include "report/report_page.h"
#include "stock/invent.h"
#include "stock/invent_det.h"
#include "stock/list_mvt_stk.h"
#include "stock/mvt_stk.h"
#include "stock/stock_windows.h"

#include <QAction>
#include <QFileInfo>
#include <QTableView>
#include <QTableWidget>

namespace {

using namespace Qt::StringLiterals;

// Drives the stock screens from the sales screen's menu entries and checks what each one leaves
// behind: the database row, the printed inventory and the detailed grid. Each entry opens a window
// that `trigger` waits on, so the test registers a `WhenShown` callback before firing the entry.
// That callback clicks through the window and closes it. `OnPreview` polls the top-level windows
// until the print preview has its pages, runs a step on it and closes it.
void screenshot(QWidget &w, const char *name)
{
    // An unset or empty variable turns screenshots off.
    const QString dir = qEnvironmentVariable("TILO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + u'/' + QString::fromUtf8(name) + u".png"_s);
}

// Runs `step` on the print preview once it shows its pages, then closes it.
void OnPreview(std::function<void(TfrmPreview &)> step, int triesLeft = 2000)
{
    // Polls every 5 ms. With the default 2000 tries, the preview has at least about ten seconds to
    // appear before a failure is recorded.
    QTimer::singleShot(5, [=] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmPreview *>(w); p && p->isVisible() && p->ready()) {
                step(*p);
                p->close();
                return;
            }
        // ADD_FAILURE records the failure without throwing, and returning ends the polling.
        if (triesLeft <= 0) {
            ADD_FAILURE() << "the preview never came";
            return;
        }
        // The lambda holds its own copy of step, so each retry still has it after the caller has
        // returned.
        OnPreview(step, triesLeft - 1);
    });
}

class StockEndToEnd : public TillTest {
protected:
    void wire()
    {
        // Built after the till has started, so dm, identity and settings are live. The article
        // chooser always answers article 1, and the date chooser hands back the start date it
        // receives.
        stock = std::make_unique<StockServices>(
            StockServices{*dm, identity, settings, ini, folders.program, clock,
                          [](int, QWidget *) {
                              return std::optional(ChosenArticle{1, u"Café moulu 250 g"_s});
                          },
                          [](const QDate &start, QWidget *) { return std::optional(start); }});
        // The handlers capture this and read stock only when the entry fires, so wire must run
        // before any trigger.
        screen->setMenuHandler(u"mnRegul_Stk"_s, [this] { OpenStockMovements(*stock, screen.get()); });
        screen->setMenuHandler(u"mnInvent_Gen"_s, [this] { OpenGeneralInventory(*stock, screen.get()); });
        screen->setMenuHandler(u"mnInvent_Det"_s, [this] { OpenDetailedInventory(*stock, screen.get()); });
    }
    void trigger(const char *entry)
    {
        QAction *a = screen->menuAction(QString::fromUtf8(entry));
        // An ASSERT here returns only from trigger, but the failure still counts against the test.
        ASSERT_TRUE(a && a->isEnabled()) << entry;
        a->trigger();
        // By now each window the entry opened must have been closed by its WhenShown callback.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << entry << " left a window open";
    }
    template <class T> static T *in(QWidget &w, const char *name)
    {
        // A missing child is recorded as a failure with its name, and the null pointer is still
        // returned.
        T *c = w.findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    std::unique_ptr<StockServices> stock;
    TestDir out;
};

TEST_F(StockEndToEnd, AMovementCountedAndPrintedThenFoundInTheDetail)
{
    article(1, "6130000000017", "Café moulu 250 g", "250");
    article(2, "6130000000024", "Thé vert", "120");
    // their stock from opening lots, as the triggers count it
    db.execAll({u"UPDATE FART SET QT_ST = 0"_s, u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (1, 60)"_s,
                u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (1, 40)"_s,
                u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (2, 100)"_s});
    ASSERT_TRUE(start(u"MANAGER"_s, QString())) << responder.texts().join(u'|').toStdString();
    wire();
    // Cleared so that the last check sees only messages raised by the stock screens.
    responder.clear();

    // "Régularisation des stocks": a movement of 12 added from the list
    bool added = false;
    WhenShown<TfrmListMvtStk>([&](TfrmListMvtStk &list) {
        // Registered before btnEdit is clicked, since the movement window opens from the list.
        WhenShown<TfrmMvtStk>([&](TfrmMvtStk &w) {
            in<QPushButton>(w, "btnAdd")->click();
            in<QPushButton>(w, "btnGetArt")->click();
            in<QLineEdit>(w, "edQte")->setText(u"12"_s);
            in<QLineEdit>(w, "edLibelle")->setText(u"Livraison non facturée"_s);
            screenshot(w, "mvt_stk");
            in<QPushButton>(w, "btnPost")->click();
            // Set only if posting brought the window back to Browse mode.
            added = w.mode() == TfrmMvtStk::Mode::Browse;
            w.close();
        });
        in<QPushButton>(list, "btnEdit")->click();
        screenshot(list, "list_mvt_stk");
        list.reject();
    });
    trigger("mnRegul_Stk");
    ASSERT_TRUE(added) << responder.texts().join(u'|').toStdString();
    // The opening lots give 60 + 40 = 100, and the movement of 12 makes 112.
    EXPECT_EQ(db.money(u"SELECT QT_ST FROM FART WHERE ID_ART=1"_s), M("112"));
    // This is the only row in MVT_STK, so its id is the one just added.
    const qint64 idMvt = db.integer(u"SELECT ID_MVT FROM MVT_STK"_s);

    // "Inventaire général": counted, then printed through the preview to PDF
    const QString pdf = out.file(u"inventaire.pdf"_s);
    QStringList finals;
    WhenShown<TfrmInvent>([&](TfrmInvent &w) {
        in<QPushButton>(w, "btnOk")->click();
        screenshot(w, "invent");
        // Registered before btnPrint is clicked, so the polling is already waiting when the
        // preview opens.
        OnPreview([&](TfrmPreview &p) {
            for (const TextItem *t : p.document().page(1).textsOf(u"dbFinal"_s))
                finals << t->text;
            screenshot(p, "rpt_invent");
            WritePdf(p.document(), pdf);
        });
        in<QPushButton>(w, "btnPrint")->click();
        w.reject();
    });
    trigger("mnInvent_Gen");
    // Article 1 shows 112 after the movement, and article 2 shows 100 from its single lot.
    EXPECT_EQ(finals, (QStringList{u"112"_s, u"100"_s})) << "Café moulu, then Thé vert";
    // A size above 1000 bytes is taken as a PDF with content.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    // "Inventaire détaillé": the movement's "S" row
    QString piece, entry;
    WhenShown<TfrmInventDet>([&](TfrmInventDet &w) {
        // The chooser answers article 1, so the statement lists the coffee's opening row and then
        // the movement.
        in<QPushButton>(w, "btnFindArt")->click();
        in<QPushButton>(w, "btnOk")->click();
        auto *grid = in<QTableWidget>(w, "grdInv");
        // Cells are read only when exactly two rows appear. Otherwise the strings stay empty and
        // the checks below fail.
        if (grid->rowCount() == 2) {
            // Column 1 holds the piece and column 3 holds the entry.
            piece = grid->item(1, 1)->text();
            entry = grid->item(1, 3)->text();
        }
        screenshot(w, "invent_det");
        w.reject();
    });
    trigger("mnInvent_Det");
    // A movement's piece is "S" followed by its ID_MVT.
    EXPECT_EQ(piece, u"S"_s + QString::number(idMvt));
    EXPECT_EQ(entry, u"12.00"_s);
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
}

} // namespace

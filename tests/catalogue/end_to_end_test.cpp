// From the sales screen's menu to the ticket: a family and an article with
// its picture created, the article found, sorted and picked in the list, then
// sent by the article search into the ticket as a scanned code would be.
#include "counter/till_fixture.h"

#include "app/catalogue_menu.h"
#include "catalogue/article.h"
#include "catalogue/find_art.h"
#include "catalogue/list_article.h"
#include "catalogue/list_racc.h"
#include "catalogue/raccourcis.h"
#include "db/list_table.h"
#include "db/table.h"
#include "global/money_edit.h"
#include "report/preview.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Waits for a modal window without blocking. The check runs on a 1 ms single-shot timer, so it
// also fires inside the event loop of a dialog opened after this call. It runs `fn` only when the
// active modal widget is visible and has `name` as its object name. Otherwise it re-arms itself,
// up to `tries` more times, and then records a test failure. The call that opens the dialog blocks
// until the dialog closes, so `fn` must accept, reject or close it.
void WhenModal(const QString &name, std::function<void(QWidget *)> fn, int tries = 3000)
{
    // Captures by value because the lambda outlives this call: `name`, `fn` and the remaining
    // count have to survive each re-arming.
    QTimer::singleShot(1, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == name && w->isVisible()) {
            fn(w);
            return;
        }
        // Each retry schedules a fresh timer with one try fewer, so the wait ends after about 3000
        // short rounds.
        if (tries > 0)
            WhenModal(name, fn, tries - 1);
        else
            ADD_FAILURE() << "no modal window " << name.toStdString();
    });
}

class CatalogueFromTheCounter : public TillTest {};

TEST_F(CatalogueFromTheCounter, FamilyArticlePickerSearchAndTicket)
{
    // Everything below dereferences `dm` and `screen`, so the test stops here if the till fails to
    // start.
    ASSERT_TRUE(start());
    CatalogueServices catalogue{*dm, identity, settings, ini, clock, folders.program, u"Tilo"_s};
    // The menu entries are checked only after wiring, because wiring links them to the catalogue
    // services built for this identity.
    WireCatalogue(*screen, catalogue);
    for (const char *entry : {"mnFindArt", "mnArticles", "mnFamilles"})
        EXPECT_TRUE(screen->menuAction(QString::fromUtf8(entry))->isEnabled()) << entry;
    EXPECT_TRUE(child<QPushButton>("btnChercher")->isEnabled());
    // The handler is armed before the click because `click()` does not return until the search
    // dialog is closed. The flag proves that the big button opened it, and rejecting the dialog
    // lets the click return.
    bool searchOpened = false;
    WhenModal(u"frmFindArt"_s, [&](QWidget *w) {
        searchOpened = true;
        static_cast<QDialog *>(w)->reject();
    });
    child<QPushButton>("btnChercher")->click(); // the large button opens the search too
    EXPECT_TRUE(searchOpened);

    // "Familles articles": a new family through the list and its record window
    WhenModal(u"frmListTable"_s, [](QWidget *w) {
        auto *list = static_cast<TfrmListTable *>(w);
        EXPECT_EQ(list->windowTitle(), u"Familles Articles"_s);
        // The record window is armed before `btnEdit` is clicked, for the same reason. Its handler
        // creates "Epicerie" and closes, and only then does the list's status show one record.
        WhenModal(u"frmTable"_s, [](QWidget *r) {
            auto *record = static_cast<TfrmTable *>(r);
            record->findChild<QPushButton *>(u"btnNew"_s)->click();
            QTest::keyClicks(record->edLib(), u"Epicerie"_s);
            QTest::keyClick(record->edLib(), Qt::Key_Return);
            record->close();
        });
        list->findChild<QPushButton *>(u"btnEdit"_s)->click();
        EXPECT_EQ(list->statusText(2), u"1 Enregs"_s);
        list->reject();
    });
    screen->menuAction(u"mnFamilles"_s)->trigger();
    // ASSERT, because the article form below picks this family by its text in the combo box.
    ASSERT_EQ(db.count(u"FFAM"_s), 1);

    // "Articles": a new article with its picture
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    // A real PNG file on disk, so `loadPicture` reads an actual image. Only its file name,
    // "cafe.png", is expected in `IMAGE_NAME`.
    const QString picture = home.file(u"cafe.png"_s);
    ASSERT_TRUE(img.save(picture));
    WhenModal(u"frmListArticle"_s, [&](QWidget *w) {
        auto *list = static_cast<TfrmListArticle *>(w);
        WhenModal(u"frmArticle"_s, [&](QWidget *r) {
            auto *form = static_cast<TfrmArticle *>(r);
            form->action(u"actNew"_s)->trigger();
            QTest::keyClicks(form->edCode_B(), u"6130001"_s);
            form->cbFamille()->setCurrentIndex(form->cbFamille()->findText(u"Epicerie"_s));
            form->edDesig()->setPlainText(u"Café moulu 250 g"_s);
            form->edP_Vente()->setText(u"150.50"_s);
            form->loadPicture(picture);
            form->action(u"actSave"_s)->trigger();
            // The form coming back to Browse after `actSave` is what shows the save was accepted.
            EXPECT_EQ(form->mode(), TfrmArticle::Mode::Browse);
            form->close();
        });
        list->findChild<QPushButton *>(u"btnEdit"_s)->click();
        EXPECT_EQ(list->statusText(2), u"1 Articles"_s);
        list->reject();
    });
    screen->menuAction(u"mnArticles"_s)->trigger();
    // The scripted responder collects every message shown. An empty list means no warning or error
    // appeared, and the joined texts explain a failure.
    ASSERT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    ASSERT_EQ(db.count(u"FART"_s), 1);
    const qint64 id = db.integer(u"SELECT ID_ART FROM FART"_s);
    EXPECT_EQ(db.text(u"SELECT IMAGE_NAME FROM FART"_s), u"cafe.png"_s);
    // A second article inserted directly, with an unaccented "CAFE". Both articles match "caf", so
    // the sort below compares "CAFE" with "CAFÉ".
    db.exec(u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, ID_FAM) VALUES (900, '6130900', 'CAFE VERT', 90, 1)"_s);

    // the picker: typed, sorted, picked
    WhenModal(u"frmListArticle"_s, [](QWidget *w) {
        auto *list = static_cast<TfrmListArticle *>(w);
        // Typing in the grid filters the list. "caf" matches both articles, hence "2 Articles".
        QTest::keyClicks(list->grid(), u"caf"_s);
        EXPECT_EQ(list->statusText(2), u"2 Articles"_s);
        // The first click on the designation title sorts one way, and the second click reverses
        // it.
        list->clickTitle(2); // by designation: "CAFE" before "CAFÉ"
        EXPECT_EQ(list->grid()->model()->index(0, 2).data().toString(), u"CAFE VERT"_s);
        list->clickTitle(2); // and the other way
        // The designation typed as "Café moulu 250 g" comes back in upper case.
        EXPECT_EQ(list->grid()->model()->index(0, 2).data().toString(), u"CAFÉ MOULU 250 G"_s);
        list->grid()->setCurrentIndex(list->grid()->model()->index(0, 2));
        QTest::keyClick(list->grid(), Qt::Key_Return);
    });
    // The picker blocks until the list closes. The handler above picks the current row with
    // Return, and the result carries that article's fields.
    const auto picked = MakeArticlePicker(catalogue)(screen.get());
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->idArt, id);
    EXPECT_EQ(picked->codeB, u"6130001"_s);
    EXPECT_EQ(picked->desig, u"CAFÉ MOULU 250 G"_s);
    EXPECT_EQ(picked->pVente, M(u"150.50"));

    // a running promotion: the line must be priced as a scanned code is
    const QDate today = clock.today();
    // A promotion from yesterday to tomorrow, taken from the test clock, at price 120 for quantity
    // 1, so it is running today.
    db.exec(u"INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) VALUES (1, %1, '%2', '%3', 1, 120)"_s
                .arg(id)
                .arg(today.addDays(-1).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)));

    // F3, part of the designation, Enter, quantity 2, Enter
    WhenModal(u"frmFindArt"_s, [](QWidget *w) {
        auto *search = static_cast<TfrmFindArt *>(w);
        // Makes the search the active window, so the simulated key events reach it.
        QApplication::setActiveWindow(search);
        QTest::keyClicks(search->edSearch(), u"moul"_s);
        QTest::keyClick(search->edSearch(), Qt::Key_Return);
        search->edQte()->selectAll();
        QTest::keyClicks(search->edQte(), u"2"_s);
        QTest::keyClick(search->edQte(), Qt::Key_Return);
        QTest::keyClick(search->grid(), Qt::Key_Escape);
        QTest::keyClick(search->edSearch(), Qt::Key_Escape);
    });
    // F3 in the code field opens the article search.
    QTest::keyClick(child<QLineEdit>("edCode_B"), Qt::Key_F3);
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    auto *grid = child<QTableView>("grdTilo");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, colDesig).data().toString(), u"CAFÉ MOULU 250 G"_s);
    EXPECT_EQ(grid->model()->index(0, colQte).data().toString(), u"2.0000"_s);
    // 120.00 rather than 150.50: the searched line takes the promotion price, as a scanned code
    // would. The total is 2 × 120 = 240.00.
    EXPECT_EQ(grid->model()->index(0, colPU).data().toString(), u"120.00"_s);
    EXPECT_EQ(grid->model()->index(0, colTotal).data().toString(), u"240.00"_s);
    EXPECT_EQ(label("lTot"), u"240.00"_s);
}

// The preview with its file dialog answered.
class PdfSavingPreview : public TfrmPreview {
public:
    using TfrmPreview::TfrmPreview;
    QString path;

protected:
    QString askPdfFileName(const QString &) override { return path; }
};

TEST_F(CatalogueFromTheCounter, ShortcutThroughThePickerThenBarcodeLabelAsPdf)
{
    // The article's code is the barcode expected on the label. Label width 50 and height 30 are
    // set in the settings before `start()`.
    article(1, "4006381333931", "Café moulu", "100", "19");
    settings.etiqWidth = M("50");
    settings.etiqHeight = M("30");
    ASSERT_TRUE(start());
    CatalogueServices catalogue{*dm, identity, settings, ini, clock, folders.program, u"Tilo"_s};
    WireCatalogue(*screen, catalogue);
    ASSERT_TRUE(screen->menuAction(u"mnRaccourcis"_s)->isEnabled());

    // "Raccourcis": a new Shift+B, its article chosen in the article list
    QStringList listed;
    WhenModal(u"frmListRacc"_s, [&](QWidget *w) {
        auto *list = static_cast<TfrmListRacc *>(w);
        // With no shortcut stored, Delete starts disabled. After the save below it is enabled.
        EXPECT_FALSE(list->findChild<QPushButton *>(u"btnDelete"_s)->isEnabled());
        WhenModal(u"frmRaccourcis"_s, [](QWidget *r) {
            // Armed before New, because `btnNew` opens the article list at once. Row 0 is the only
            // article, and OK picks it.
            WhenModal(u"frmListArticle"_s, [](QWidget *a) {
                auto *articles = static_cast<TfrmListArticle *>(a);
                articles->grid()->setCurrentIndex(articles->grid()->model()->index(0, 2));
                articles->findChild<QPushButton *>(u"btnOK"_s)->click();
            });
            r->findChild<QPushButton *>(u"btnNew"_s)->click(); // opens the picker at once
            // Index 1 in each combo box: the list then shows "SHIFT" and "B", and the row is
            // stored as T_CTRL=1 and T_LETTER=1.
            r->findChild<QComboBox *>(u"cbCtrl"_s)->setCurrentIndex(1);
            r->findChild<QComboBox *>(u"cbLetter"_s)->setCurrentIndex(1);
            r->findChild<QPushButton *>(u"btnSave"_s)->click();
            static_cast<QDialog *>(r)->accept();
        });
        list->findChild<QPushButton *>(u"btnEdit"_s)->click();
        QAbstractItemModel *m = list->grid()->model();
        // Reads the first row from the article column to the letter column, trimmed, into
        // `listed`.
        for (int c = kRaccArtColumn; c <= kRaccLetterColumn; ++c)
            listed << m->index(0, c).data().toString().trimmed();
        EXPECT_TRUE(list->findChild<QPushButton *>(u"btnDelete"_s)->isEnabled());
        list->reject();
    });
    screen->menuAction(u"mnRaccourcis"_s)->trigger();
    ASSERT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(listed, (QStringList{u"1"_s, u"Café moulu"_s, u"SHIFT"_s, u"B"_s}));
    EXPECT_EQ(db.count(u"T_RACCOURCIS WHERE ID_ART=1 AND T_CTRL=1 AND T_LETTER=1"_s), 1);

    // the counter takes the shortcut once the change has reached it
    auto *code = child<QLineEdit>("edCode_B");
    // `QTRY_EXPECT` repeats the lambda until it returns true or times out, because the counter
    // picks up the new shortcut only later. The field is cleared on each try so that earlier key
    // presses add no text. Only the try that succeeds adds a line, hence the count of 1 below.
    QTRY_EXPECT([&] {
        code->clear();
        QTest::keyClick(code, Qt::Key_B, Qt::ShiftModifier);
        return screen->ticketModel().ticket().lineCount() > 0;
    }());
    EXPECT_EQ(screen->ticketModel().ticket().lineCount(), 1);

    // "Articles" > "Imprimer ..." > "Etiquette Code barre", saved as PDF from the preview
    const QString pdf = home.file(u"etiquette.pdf"_s);
    QString barcode;
    WhenModal(u"frmListArticle"_s, [&](QWidget *w) {
        auto *list = static_cast<TfrmListArticle *>(w);
        // Replaces the preview with one whose file name is answered. It builds the document with
        // `generate`, keeps the encoded text of the `bcCode` barcode item on page 1, and saves the
        // PDF to `pdf`.
        list->setPreview([&](const std::function<std::unique_ptr<PagedDocument>()> &generate, QWidget *parent) {
            PdfSavingPreview preview(ini, parent);
            preview.path = pdf;
            preview.setPagedDocument(generate());
            if (const BarcodeItem *b = preview.pagedDocument()->page(1).barcode(u"bcCode"_s))
                barcode = b->encoded;
            preview.findChild<QToolButton *>(u"btnSavePdf"_s)->click();
        });
        auto *print = list->findChild<QMenu *>(u"mnPrint"_s);
        ASSERT_TRUE(print);
        EXPECT_TRUE(list->findChild<QPushButton *>(u"btnPrint"_s)->isEnabled());
        // Every entry of the print menu must be enabled. The first one is the barcode label.
        for (QAction *a : print->actions())
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        print->actions().at(0)->trigger();
        list->reject();
    });
    screen->menuAction(u"mnArticles"_s)->trigger();
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    EXPECT_EQ(barcode, u"4006381333931"_s);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess info;
    // Runs the external `pdfinfo` tool on the saved file and checks its report.
    info.start(u"pdfinfo"_s, {pdf});
    ASSERT_TRUE(info.waitForFinished());
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(u"Pages: +1\\n"_s))) << out.toStdString();
    // 50 mm = 50 / 25.4 × 72 ≈ 141.7 pt and 30 mm ≈ 85.0 pt, so the width may print as 141 or 142
    // with decimals.
    EXPECT_TRUE(out.contains(QRegularExpression(u"Page size: +14[12](\\.\\d+)? x 85(\\.\\d+)? pts"_s)))
        << out.toStdString(); // 50 x 30 mm
}

} // namespace

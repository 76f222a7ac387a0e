// From the sales screen's menu to the ticket: a family and an article with
// its picture created, the article found, sorted and picked in the list, then
// sent by the article search into the ticket as a scanned code would be.
#include "counter/till_fixture.h"

#include "app/catalogue_menu.h"
#include "catalogue/article.h"
#include "catalogue/find_art.h"
#include "catalogue/list_article.h"
#include "db/list_table.h"
#include "db/table.h"
#include "global/money_edit.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

void WhenModal(const QString &name, std::function<void(QWidget *)> fn, int tries = 3000)
{
    QTimer::singleShot(1, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == name && w->isVisible()) {
            fn(w);
            return;
        }
        if (tries > 0)
            WhenModal(name, fn, tries - 1);
        else
            ADD_FAILURE() << "no modal window " << name.toStdString();
    });
}

class CatalogueFromTheCounter : public TillTest {};

TEST_F(CatalogueFromTheCounter, FamilyArticlePickerSearchAndTicket)
{
    ASSERT_TRUE(start());
    CatalogueServices catalogue{*dm, identity, settings, ini, clock, folders.program, u"Tilo"_s};
    WireCatalogue(*screen, catalogue);
    for (const char *entry : {"mnFindArt", "mnArticles", "mnFamilles"})
        EXPECT_TRUE(screen->menuAction(QString::fromUtf8(entry))->isEnabled()) << entry;
    EXPECT_TRUE(child<QPushButton>("btnChercher")->isEnabled());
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
    ASSERT_EQ(db.count(u"FFAM"_s), 1);

    // "Articles": a new article with its picture
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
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
            EXPECT_EQ(form->mode(), TfrmArticle::Mode::Browse);
            form->close();
        });
        list->findChild<QPushButton *>(u"btnEdit"_s)->click();
        EXPECT_EQ(list->statusText(2), u"1 Articles"_s);
        list->reject();
    });
    screen->menuAction(u"mnArticles"_s)->trigger();
    ASSERT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();
    ASSERT_EQ(db.count(u"FART"_s), 1);
    const qint64 id = db.integer(u"SELECT ID_ART FROM FART"_s);
    EXPECT_EQ(db.text(u"SELECT IMAGE_NAME FROM FART"_s), u"cafe.png"_s);
    db.exec(u"INSERT INTO FART (ID_ART, CODE_B, DESIG, P_VENTE, ID_FAM) VALUES (900, '6130900', 'CAFE VERT', 90, 1)"_s);

    // the picker: typed, sorted, picked
    WhenModal(u"frmListArticle"_s, [](QWidget *w) {
        auto *list = static_cast<TfrmListArticle *>(w);
        QTest::keyClicks(list->grid(), u"caf"_s);
        EXPECT_EQ(list->statusText(2), u"2 Articles"_s);
        list->clickTitle(2); // by designation: "CAFE" before "CAFÉ"
        EXPECT_EQ(list->grid()->model()->index(0, 2).data().toString(), u"CAFE VERT"_s);
        list->clickTitle(2); // and the other way
        EXPECT_EQ(list->grid()->model()->index(0, 2).data().toString(), u"CAFÉ MOULU 250 G"_s);
        list->grid()->setCurrentIndex(list->grid()->model()->index(0, 2));
        QTest::keyClick(list->grid(), Qt::Key_Return);
    });
    const auto picked = MakeArticlePicker(catalogue)(screen.get());
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->idArt, id);
    EXPECT_EQ(picked->codeB, u"6130001"_s);
    EXPECT_EQ(picked->desig, u"CAFÉ MOULU 250 G"_s);
    EXPECT_EQ(picked->pVente, M(u"150.50"));

    // a running promotion: the line must be priced as a scanned code is
    const QDate today = clock.today();
    db.exec(u"INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) VALUES (1, %1, '%2', '%3', 1, 120)"_s
                .arg(id)
                .arg(today.addDays(-1).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)));

    // F3, part of the designation, Enter, quantity 2, Enter
    WhenModal(u"frmFindArt"_s, [](QWidget *w) {
        auto *search = static_cast<TfrmFindArt *>(w);
        QApplication::setActiveWindow(search);
        QTest::keyClicks(search->edSearch(), u"moul"_s);
        QTest::keyClick(search->edSearch(), Qt::Key_Return);
        search->edQte()->selectAll();
        QTest::keyClicks(search->edQte(), u"2"_s);
        QTest::keyClick(search->edQte(), Qt::Key_Return);
        QTest::keyClick(search->grid(), Qt::Key_Escape);
        QTest::keyClick(search->edSearch(), Qt::Key_Escape);
    });
    QTest::keyClick(child<QLineEdit>("edCode_B"), Qt::Key_F3);
    EXPECT_TRUE(responder.messages().empty()) << responder.texts().join(u'|').toStdString();

    auto *grid = child<QTableView>("grdTilo");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, colDesig).data().toString(), u"CAFÉ MOULU 250 G"_s);
    EXPECT_EQ(grid->model()->index(0, colQte).data().toString(), u"2.0000"_s);
    EXPECT_EQ(grid->model()->index(0, colPU).data().toString(), u"120.00"_s);
    EXPECT_EQ(grid->model()->index(0, colTotal).data().toString(), u"240.00"_s);
    EXPECT_EQ(label("lTot"), u"240.00"_s);
}

} // namespace

// The article record form and the article list, driven as a user would.
#include "windows_fixture.h"

#include "catalogue/article.h"
#include "catalogue/list_article.h"
#include "db/lookup_table.h"
#include "global/money_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {

class ArticleForm : public CatalogueWindowTest {
protected:
    // Finds the action by its object name and reads whether it is enabled. This is how the tests
    // see which commands the form's current mode allows.
    bool enabled(TfrmArticle &f, const char *action) { return f.action(QString::fromUtf8(action))->isEnabled(); }
    // A picture counts as shown only when the picture label holds a non-null pixmap. Bytes that do
    // not decode leave it null.
    bool hasPicture(TfrmArticle &f) { return !f.imgArticle()->pixmap().isNull(); }
};

// Takes a new article from an empty catalogue through insert mode to a saved row. It checks that a
// picture loaded before the save is kept on screen and stored with the record.
TEST_F(ArticleForm, ANewArticleKeepsItsPictureUntilItIsSaved)
{
    const qint64 fam = family(u"EPICERIE"_s);
    // With -1 and no articles in the table there is nothing to show, so only the new-article
    // command is expected to be enabled.
    TfrmArticle form(*services_, -1);
    form.show();
    EXPECT_EQ(form.windowTitle(), u"Fiche Article"_s);
    // The first two status panes carry the fixture's user and year.
    EXPECT_EQ(form.statusText(0), u"SAMIA"_s);
    EXPECT_EQ(form.statusText(1), u"2026"_s);
    // an empty catalogue: only "Nouveau"
    EXPECT_TRUE(enabled(form, "actNew"));
    // Each of these commands needs a current article or an edit in progress, so all are expected
    // disabled. The streamed name tells which one failed.
    for (const char *a : {"actEdit", "actDelete", "actSave", "actCancel", "actFind", "actLoadPicture"})
        EXPECT_FALSE(enabled(form, a)) << a;
    EXPECT_FALSE(form.edCode_B()->isEnabled());

    // Insert mode swaps the commands: save becomes available and new is refused until the edit
    // ends.
    form.newArticle();
    EXPECT_EQ(form.mode(), TfrmArticle::Mode::Insert);
    EXPECT_TRUE(enabled(form, "actSave"));
    EXPECT_FALSE(enabled(form, "actNew"));
    EXPECT_TRUE(form.edCode_B()->isEnabled());
    // Typing goes through key events, so the field's upper-casing runs: "caf-1" shows as "CAF-1".
    QTest::keyClicks(form.edCode_B(), u"caf-1"_s);
    EXPECT_EQ(form.edCode_B()->text(), u"CAF-1"_s);
    form.selectFamily(fam);
    form.edDesig()->setPlainText(u"Café moulu 250 g"_s);
    QTest::keyClicks(form.edUM(), u"pqt"_s);
    // "150.5" is read as money and stored with two decimals, 150.50, as the query below checks.
    form.edP_Vente()->setText(u"150.5"_s);
    form.chkFavoris()->setChecked(true);

    // In insert mode the picture stays in the form only. The row count below is still zero until
    // the save writes the article and its picture together.
    form.loadPicture(pictureFile(u"cafe.png"_s));
    EXPECT_TRUE(hasPicture(form));
    EXPECT_EQ(count(u"FART"_s), 0); // nothing written before the save
    // If the save is refused, the joined texts of every message shown are printed to explain why.
    ASSERT_TRUE(form.save()) << responder_.texts().join(u'|').toStdString();
    EXPECT_EQ(form.mode(), TfrmArticle::Mode::Browse);
    EXPECT_TRUE(hasPicture(form));
    // currentId is the id the save gave the new row. Each query below reads one column of that row
    // back.
    const qint64 id = form.currentId();
    EXPECT_EQ(db().text(u"SELECT CODE_B FROM FART WHERE ID_ART=%1"_s.arg(id)), u"CAF-1"_s);
    // The designation was set without key events yet is stored upper-cased, so the conversion also
    // happens when saving.
    EXPECT_EQ(db().text(u"SELECT DESIG FROM FART WHERE ID_ART=%1"_s.arg(id)), u"CAFÉ MOULU 250 G"_s);
    EXPECT_EQ(db().text(u"SELECT UM FROM FART WHERE ID_ART=%1"_s.arg(id)), u"PQT"_s);
    EXPECT_EQ(db().integer(u"SELECT ID_FAM FROM FART WHERE ID_ART=%1"_s.arg(id)), fam);
    EXPECT_EQ(db().money(u"SELECT P_VENTE FROM FART WHERE ID_ART=%1"_s.arg(id)), M(u"150.50"));
    // Only the file name is stored, not the folder it was loaded from.
    EXPECT_EQ(db().text(u"SELECT IMAGE_NAME FROM FART WHERE ID_ART=%1"_s.arg(id)), u"cafe.png"_s);
    EXPECT_TRUE(enabled(form, "actEdit"));
    EXPECT_TRUE(enabled(form, "actFind"));
    // A complete record saves without a single question or warning.
    EXPECT_TRUE(responder_.messages().empty());
}

// A blank code makes the save ask whether to generate one. Yes stores a generated code and puts it
// in the code field.
TEST_F(ArticleForm, AnEmptyCodeIsGeneratedAndShown)
{
    const qint64 fam = family(u"EPICERIE"_s);
    TfrmArticle form(*services_, -1);
    form.newArticle();
    form.selectFamily(fam);
    form.edDesig()->setPlainText(u"Sel"_s);
    // The responder hands queued answers to questions in the order they are asked; this one
    // answers the generate-code question.
    responder_.answer(mrYes);
    ASSERT_TRUE(form.save());
    // Generated codes begin with this fixed prefix, and the field shows exactly the stored value.
    EXPECT_TRUE(form.edCode_B()->text().startsWith(u"9898585"_s));
    EXPECT_EQ(db().text(u"SELECT CODE_B FROM FART"_s), form.edCode_B()->text());
}

// A form with a code but no family is refused with the family message alone. It stays in insert
// mode with focus on the family list.
TEST_F(ArticleForm, ARefusedSaveStaysInItsModeOnTheFieldAtFault)
{
    // Gives the form an article to browse, so new is allowed from browse mode.
    article(1, u"1111"_s, u"EAU"_s, u"25.00");
    TfrmArticle form(*services_, -1);
    form.show();
    form.newArticle();
    form.edCode_B()->setText(u"2222"_s);
    EXPECT_FALSE(form.save());
    EXPECT_EQ(responder_.texts(), QStringList{u"La famille article est manquante !"_s});
    EXPECT_EQ(form.mode(), TfrmArticle::Mode::Insert);
    // Focus goes to the field at fault, here the family list.
    EXPECT_EQ(form.focusWidget(), form.cbFamille());
}

// Stored rows name a relative path that leads out of the working directory. The form must decode
// the blob in memory, show the valid picture and nothing for garbage bytes, and write no file
// anywhere.
TEST_F(ArticleForm, ShowsStoredPicturesFromTheirBytesOnly)
{
    TestDir cwd;
    // The working directory is a subfolder, so "../x.png" would resolve to the test folder's root,
    // which is checked afterwards.
    QDir().mkpath(cwd.path() + u"sub"_s);
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path() + u"sub"_s);
    article(1, u"1111"_s, u"EAU"_s, u"25.00");
    article(2, u"2222"_s, u"SEL"_s, u"3.00");
    // Article 1 gets real picture bytes and article 2 bytes that are no image. Both carry the same
    // relative name.
    for (const auto &[id, bytes] : {std::pair{1, PictureBytes()}, std::pair{2, QByteArray("no picture here")}}) {
        auto st = db().c.prepare(u"UPDATE FART SET IMAGE_NAME='../x.png', ART_IMAGE=:B WHERE ID_ART=:ID"_s);
        st->setBlob(u"B"_s, bytes).setInt(u"ID"_s, id);
        st->execute();
    }
    // Committed so that the forms' own reads see the blobs.
    db().c.commit();
    {
        TfrmArticle form(*services_, 1);
        EXPECT_TRUE(hasPicture(form));
        TfrmArticle other(*services_, 2);
        // Undecodable bytes leave the picture empty and raise no message.
        EXPECT_FALSE(hasPicture(other));
        EXPECT_TRUE(responder_.messages().empty());
    }
    // None of the places the relative name, the working folder or the home picture folder could
    // point to receives a file.
    EXPECT_FALSE(QFile::exists(cwd.path() + u"x.png"_s));
    EXPECT_TRUE(QDir(cwd.path() + u"sub"_s).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(home_.path() + u"Image"_s).entryList(QDir::Files).isEmpty());
    // Puts the process working directory back, since it is shared by every later test.
    QDir::setCurrent(before);
}

// Loading and clearing a picture behave differently by mode: ignored while browsing, written
// straight to the row while a stored article is edited, and kept only in the form for a new
// article.
TEST_F(ArticleForm, PictureCommands)
{
    article(1, u"1111"_s, u"EAU"_s, u"25.00");
    TfrmArticle form(*services_, 1);
    // In browse mode loading does nothing, so the name column stays null.
    form.loadPicture(pictureFile(u"eau.png"_s)); // browse mode: nothing
    EXPECT_TRUE(db().isNull(u"SELECT IMAGE_NAME FROM FART"_s));
    form.modify();
    // 27 characters plus ".png" make 31, one more than the 30 the store accepts, so this load is
    // refused with a message.
    form.loadPicture(pictureFile(QString(27, u'n') + u".png"_s)); // 31 characters
    EXPECT_EQ(responder_.texts(), QStringList{u"Le nom du fichier image est trop long !"_s});
    form.loadPicture(pictureFile(u"eau.png"_s));
    // For a stored article the picture reaches the row at once, without waiting for a save.
    EXPECT_EQ(db().text(u"SELECT IMAGE_NAME FROM FART"_s), u"eau.png"_s); // written at once
    responder_.clear();
    // Yes answers the confirmation that clearPicture asks before removing the blob.
    responder_.answer(mrYes);
    form.clearPicture();
    EXPECT_EQ(responder_.texts(), QStringList{u"Voulez-vous, vraiment, supprimer l'image ?"_s});
    EXPECT_TRUE(db().isNull(u"SELECT ART_IMAGE FROM FART"_s));
    EXPECT_FALSE(hasPicture(form));
    // Cancelling returns to browse mode, where new is allowed again.
    form.cancel();

    // a new article: the picture only leaves the form
    form.newArticle();
    form.loadPicture(pictureFile(u"sel.png"_s));
    EXPECT_TRUE(hasPicture(form));
    responder_.answer(mrYes);
    form.clearPicture();
    EXPECT_FALSE(hasPicture(form));
    // Only the existing article is in the table, because the new one was never saved.
    EXPECT_EQ(count(u"FART"_s), 1);
}

// Closing with unsaved edits asks whether to save them. Each case pairs an answer with whether the
// window goes and the designation the row ends with.
TEST_F(ArticleForm, ClosingWithEditsAsks)
{
    article(1, u"1111"_s, u"EAU"_s, u"25.00", {}, family(u"BOISSONS"_s));
    struct Case {
        int answer;
        bool closes;
        const char16_t *stored;
    };
    // Cancel keeps the window and the row. No discards the edit and closes. Yes stores the
    // upper-cased designation and the window stays open.
    const Case cases[] = {{mrCancel, false, u"EAU"}, {mrNo, true, u"EAU"}, {mrYes, false, u"EAU GAZEUSE"}};
    for (const Case &c : cases) {
        TfrmArticle form(*services_, 1);
        form.show();
        form.modify();
        form.edDesig()->setPlainText(u"eau gazeuse"_s);
        responder_.clear();
        responder_.answer(c.answer);
        form.close();
        EXPECT_EQ(form.isVisible(), !c.closes) << c.answer;
        EXPECT_TRUE(responder_.saw(
            u"Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?"_s));
        EXPECT_EQ(db().text(u"SELECT DESIG FROM FART WHERE ID_ART=1"_s), QString::fromUtf16(c.stored));
        // Resets the designation so each case starts from the same row.
        db().exec(u"UPDATE FART SET DESIG='EAU'"_s);
    }
    // Escape drops the edits while they can be saved, then closes
    TfrmArticle form(*services_, 1);
    form.show();
    form.modify();
    form.edDesig()->setPlainText(u"autre"_s);
    // The first Escape, with edits pending, drops them and returns to browse, showing the stored
    // value again.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.mode(), TfrmArticle::Mode::Browse);
    EXPECT_EQ(form.edDesig()->toPlainText(), u"EAU"_s);
    // With nothing pending, the second Escape closes the window.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

// Covers the fallback for a missing id, exact code lookup, the family editor hook, and field
// limits and focus order.
TEST_F(ArticleForm, FindFamiliesAndBounds)
{
    const qint64 fam = family(u"BOISSONS"_s);
    article(1, u"1111"_s, u"EAU"_s, u"25.00", {}, fam);
    article(2, u"2222"_s, u"SEL"_s, u"3.00", {}, fam);
    // No row has id 99, so the form opens on the first article, id 1.
    TfrmArticle form(*services_, 99); // gone: the first article
    EXPECT_EQ(form.currentId(), 1);
    form.find(u"2222"_s);
    EXPECT_EQ(form.currentId(), 2);
    EXPECT_EQ(form.edDesig()->toPlainText(), u"SEL"_s);
    // Code lookup is exact: "222" is a prefix of "2222" yet finds nothing, leaves article 2
    // current and shows the not-found message.
    form.find(u"222"_s);
    EXPECT_EQ(responder_.texts(), QStringList{u"222 : Ce Code Article est introuvable ! "_s});
    EXPECT_EQ(form.currentId(), 2);

    // the family button opens the families; the list then holds the new one
    form.modify();
    // The hook takes the place of the families dialog. Here it inserts a second family directly,
    // so the form's reload of its list can be seen.
    form.setFamilyEditor([&] { LookupTable(*dm_, FamiliesLookup()).insert(u"EPICES"_s); });
    form.editFamilies();
    // After the editor returns, the list holds both families while the article's own family stays
    // selected.
    EXPECT_EQ(form.cbFamille()->count(), 2);
    EXPECT_EQ(form.cbFamille()->currentText(), u"BOISSONS"_s); // the choice stays
    EXPECT_EQ(form.edCode_B()->maxLength(), 20);
    EXPECT_EQ(form.edUM()->maxLength(), 20);
    // The designation is capped at 200 characters: 250 are set and 200 are kept.
    form.edDesig()->setPlainText(QString(250, u'd'));
    EXPECT_EQ(form.edDesig()->toPlainText().size(), 200);
    // Enter in the code field goes to the family list
    form.show();
    form.edCode_B()->setFocus();
    // Return in the code field moves focus on to the family list.
    QTest::keyClick(form.edCode_B(), Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.cbFamille());
}

// Deleting article 2 of ids 1, 2 and 3 leaves the form on article 3.
TEST_F(ArticleForm, DeletingShowsTheNextArticle)
{
    article(1, u"1111"_s, u"EAU"_s, u"25.00");
    article(2, u"2222"_s, u"SEL"_s, u"3.00");
    article(3, u"3333"_s, u"THE"_s, u"9.00");
    TfrmArticle form(*services_, 2);
    // The store asks two confirmations before deleting, and both are answered Yes.
    responder_.answer(mrYes);
    responder_.answer(mrYes);
    form.deleteArticle();
    EXPECT_EQ(count(u"FART"_s), 2);
    EXPECT_EQ(form.currentId(), 3);
}

// Without the write right, new, modify and delete each show the deny message and throw
// SilentAbort. The form stays in browse mode and the table is untouched.
TEST_F(ArticleForm, WithoutTheWriteRightNothingIsEdited)
{
    article(1, u"1111"_s, u"EAU"_s, u"25.00");
    identity_.role = Role::Vendor;
    db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
              u"NB_CHILD) VALUES (1, 3, 'MNARTICLES', 0, 1, 0, 0)"_s);
    TfrmArticle form(*services_, 1);
    EXPECT_THROW(form.newArticle(), SilentAbort);
    EXPECT_THROW(form.modify(), SilentAbort);
    EXPECT_THROW(form.deleteArticle(), SilentAbort);
    // One deny message per refused command, three in all.
    EXPECT_EQ(responder_.texts(), QStringList(3, kDenyWriteMessage));
    EXPECT_EQ(form.mode(), TfrmArticle::Mode::Browse);
    EXPECT_EQ(count(u"FART"_s), 1);
}

// ---- the list ----------------------------------------------------------------------------

class ArticleList : public CatalogueWindowTest {
protected:
    // The four designations sort in a different order from their codes and prices, so each
    // ordering check can tell which column sorted.
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        article(1, u"A100"_s, u"CAFE MOULU"_s, u"12.00");
        article(2, u"B200"_s, u"CAFE ARABICA"_s, u"120.00");
        article(3, u"C300"_s, u"THE VERT"_s, u"5.50");
        article(4, u"D400"_s, u"BISCUITS"_s, u"80.00");
    }
    // Reads every row of one column. It fetches all pending rows first because the model can load
    // them in batches.
    QStringList column(TfrmListArticle &l, int c)
    {
        QStringList out;
        auto *m = l.grid()->model();
        while (m->canFetchMore({}))
            m->fetchMore({});
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }
};

// Typing in the grid builds a filter on the search column. Escape first clears the filter and
// closes the list only once no filter is left.
TEST_F(ArticleList, TypingFiltersEscapeClearsThenCloses)
{
    TfrmListArticle list(*services_);
    list.show();
    EXPECT_EQ(list.windowTitle(), u"Listing des Articles"_s);
    // The default order is by designation, ascending, and column 2 holds the designation.
    EXPECT_EQ(column(list, 2), (QStringList{u"BISCUITS"_s, u"CAFE ARABICA"_s, u"CAFE MOULU"_s, u"THE VERT"_s}));
    EXPECT_EQ(column(list, 3).first(), u"80.00"_s);
    EXPECT_EQ(list.statusText(2), u"4 Articles"_s);
    // Column 0 holds the id and stays hidden.
    EXPECT_TRUE(list.grid()->isColumnHidden(0));
    EXPECT_EQ(list.grid()->model()->headerData(3, Qt::Horizontal).toString(), u"Px Vente"_s);
    // the search field's column is bold
    EXPECT_TRUE(list.grid()->model()->index(0, 2).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(list.grid()->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());

    // The space is dropped, so the filter reads "caf".
    QTest::keyClicks(list.grid(), u"ca f"_s); // a space is no filter character
    EXPECT_EQ(list.filter(), u"caf"_s);
    // The lower-case filter matches the upper-case designations, which leaves two rows.
    EXPECT_EQ(column(list, 2), (QStringList{u"CAFE ARABICA"_s, u"CAFE MOULU"_s}));
    EXPECT_EQ(list.statusText(2), u"2 Articles"_s);
    // Panes 3 and 4 show the filter label and the filter text.
    EXPECT_EQ(list.statusText(3), u"Filtre ..."_s);
    EXPECT_EQ(list.statusText(4), u"caf"_s);
    QTest::keyClick(list.grid(), Qt::Key_Backspace);
    EXPECT_EQ(list.filter(), u"ca"_s);
    // The first Escape only clears the filter, and all four rows come back.
    QTest::keyClick(list.grid(), Qt::Key_Escape);
    EXPECT_TRUE(list.filter().isEmpty());
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(column(list, 2).size(), 4);
    QTest::keyClick(list.grid(), Qt::Key_Escape);
    EXPECT_FALSE(list.isVisible());
}

TEST_F(ArticleList, SearchFieldsAndTitleClicks)
{
    TfrmListArticle list(*services_);
    list.show();
    // Price as the search field moves the bold font to column 3.
    list.setSearchField(ArticleSearchField::Price);
    EXPECT_TRUE(list.grid()->model()->index(0, 3).data(Qt::FontRole).value<QFont>().bold());
    // "12" keeps the prices 12.00 and 120.00, still listed in designation order.
    QTest::keyClicks(list.grid(), u"12"_s);
    EXPECT_EQ(column(list, 1), (QStringList{u"B200"_s, u"A100"_s}));
    // A title click sorts ascending by that column (12 before 120), and a second click reverses
    // the order.
    list.clickTitle(3);
    EXPECT_EQ(column(list, 1), (QStringList{u"A100"_s, u"B200"_s}));
    list.clickTitle(3);
    EXPECT_EQ(column(list, 1), (QStringList{u"B200"_s, u"A100"_s}));
    list.clearFilter();
    // On the code column the clicks toggle between ascending, descending and ascending again.
    list.clickTitle(1);
    EXPECT_EQ(column(list, 1), (QStringList{u"A100"_s, u"B200"_s, u"C300"_s, u"D400"_s}));
    list.clickTitle(1);
    EXPECT_EQ(column(list, 1), (QStringList{u"D400"_s, u"C300"_s, u"B200"_s, u"A100"_s}));
    list.clickTitle(1);
    EXPECT_EQ(column(list, 1), (QStringList{u"A100"_s, u"B200"_s, u"C300"_s, u"D400"_s}));
    // an exact code: one row, clicks change nothing
    list.setSearchField(ArticleSearchField::Code);
    // An exact code as the search leaves one row. A title click then adds no ORDER BY to the list
    // query.
    QTest::keyClicks(list.grid(), u"C300"_s);
    EXPECT_EQ(column(list, 2), QStringList{u"THE VERT"_s});
    list.clickTitle(2);
    EXPECT_EQ(list.listQuery().orderBy(), QString());
}

// As a picker, Return hands back the chosen row's id, code, designation and price. A rejected
// picker returns nothing, which PickedOrNone turns into id -1, an empty designation and a zero
// price.
TEST_F(ArticleList, ThePickerHandsBackTheRowOrNothing)
{
    {
        // true opens the list as a picker dialog.
        TfrmListArticle picker(*services_, true);
        picker.show();
        QTest::keyClicks(picker.grid(), u"the"_s);
        // Return with the one row matching "the" accepts the dialog with that row picked.
        QTest::keyClick(picker.grid(), Qt::Key_Return);
        ASSERT_TRUE(picker.picked());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(picker.picked()->idArt, 3);
        EXPECT_EQ(picker.picked()->codeB, u"C300"_s);
        EXPECT_EQ(picker.picked()->desig, u"THE VERT"_s);
        EXPECT_EQ(picker.picked()->pVente, M(u"5.50"));
    }
    // Arranges for the modal list to be rejected when it opens.
    WhenModal(u"frmListArticle"_s, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    const PickedArticle none = PickedOrNone(TfrmListArticle::Pick(*services_, nullptr));
    EXPECT_EQ(none.idArt, -1);
    EXPECT_TRUE(none.desig.isEmpty());
    EXPECT_TRUE(none.pVente.isZero());
}

TEST_F(ArticleList, EditingReturnsToTheArticleAndDeletingMovesOn)
{
    TfrmListArticle list(*services_);
    list.show();
    int opened = -2;
    // The opener takes the place of opening the record form. It records the id asked for and
    // returns the id the form ended on, which the list then selects.
    list.setRecordOpener([&](int id) {
        opened = id;
        return 3; // the form ended on another article
    });
    // The current row is the first in designation order, BISCUITS with id 4.
    QTest::keyClick(list.grid(), Qt::Key_Return); // browse mode: Enter opens the record
    EXPECT_EQ(opened, 4);
    // The list moves to id 3, the one the opener returned.
    EXPECT_EQ(list.currentId(), 3);
    responder_.answer(mrYes);
    responder_.answer(mrYes);
    // Two Yes answers delete id 3. The grid reloads without THE VERT and the count pane drops to
    // 3.
    list.deleteCurrent();
    EXPECT_EQ(count(u"FART"_s), 3);
    EXPECT_EQ(column(list, 2), (QStringList{u"BISCUITS"_s, u"CAFE ARABICA"_s, u"CAFE MOULU"_s}));
    EXPECT_EQ(list.statusText(2), u"3 Articles"_s);
}

} // namespace

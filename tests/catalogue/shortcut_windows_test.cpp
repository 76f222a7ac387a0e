// The shortcut windows on a test database: the list's computed columns and
// its delete button, the record form's modes, its refusal of a shortcut
// without article, and cancel bringing back the shortcut a delete removes.
#include "windows_fixture.h"

#include "catalogue/list_racc.h"
#include "catalogue/raccourcis.h"
#include "global/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

// Window fixture with three articles. Designation order is Café, Sucre, Thé.
class ShortcutWindows : public CatalogueWindowTest {
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        article(1, u"1001"_s, u"Café"_s, u"120");
        article(2, u"1002"_s, u"Thé"_s, u"80");
        article(3, u"1003"_s, u"Sucre"_s, u"60");
    }
    // Writes the row straight to the table with no rule checks. T_CTRL 0 shows as CTRL and 1 as
    // SHIFT, and T_LETTER counts from 0 for A.
    void shortcut(int id, int idArt, int ctrl, int letter)
    {
        db().exec(u"INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (%1, %2, %3, %4)"_s.arg(id)
                      .arg(idArt)
                      .arg(ctrl)
                      .arg(letter));
        db().c.commit();
    }
    // The picker as the article list would answer: the queued choices, then cancelled.
    ArticlePicker picker()
    {
        // Each call is counted in `picks_`. Queued choices are handed out first-in first-out, and
        // an empty queue answers as a cancelled pick.
        return [this](QWidget *) -> std::optional<PickedArticle> {
            ++picks_;
            if (picked_.empty())
                return std::nullopt;
            PickedArticle p = picked_.front();
            picked_.pop_front();
            return p;
        };
    }
    static QPushButton *button(QWidget &w, const QString &name) { return w.findChild<QPushButton *>(name); }
    static QComboBox *combo(QWidget &w, const QString &name) { return w.findChild<QComboBox *>(name); }
    static QString field(QWidget &w, const char16_t *name)
    {
        return w.findChild<QLineEdit *>(QString::fromUtf16(name))->text();
    }
    // One "id:article:modifier:letter" string per stored row, in id order, so the tests compare
    // table contents directly.
    QStringList rows()
    {
        QStringList out;
        auto q = db().query(u"SELECT ID_RACC, ID_ART, T_CTRL, T_LETTER FROM T_RACCOURCIS ORDER BY ID_RACC"_s);
        while (q->next())
            out << u"%1:%2:%3:%4"_s.arg(q->getInt(0)).arg(q->getInt(1)).arg(q->getInt(2)).arg(q->getInt(3));
        return out;
    }

    std::deque<PickedArticle> picked_;
    int picks_ = 0;
};

TEST_F(ShortcutWindows, ListShowsComputedColumnsAndDeletesDownToNone)
{
    shortcut(10, 2, 1, 1); // Thé: SHIFT B
    // Café: CTRL Z.
    shortcut(11, 1, 0, 25);
    TfrmListRacc list(*services_, picker());
    QAbstractItemModel *m = list.grid()->model();
    ASSERT_EQ(m->rowCount(), 2);
    // by designation: Café first
    const struct {
        int row;
        const char *art, *desig, *ctrl, *letter;
    } shown[] = {{0, "1", "Café", "CTRL", "Z"}, {1, "2", "Thé", "SHIFT", "B"}};
    for (const auto &s : shown) {
        EXPECT_EQ(m->index(s.row, kRaccArtColumn).data().toString(), QString::fromUtf8(s.art));
        EXPECT_EQ(m->index(s.row, kRaccDesigColumn).data().toString().trimmed(), QString::fromUtf8(s.desig));
        EXPECT_EQ(m->index(s.row, kRaccCtrlColumn).data().toString(), QString::fromUtf8(s.ctrl));
        EXPECT_EQ(m->index(s.row, kRaccLetterColumn).data().toString(), QString::fromUtf8(s.letter));
    }
    EXPECT_EQ(m->headerData(kRaccCtrlColumn, Qt::Horizontal).toString(), u"Ctrl"_s);
    EXPECT_EQ(m->headerData(kRaccLetterColumn, Qt::Horizontal).toString(), u"Lettre"_s);
    // `statusText(2)` carries the row count, which must follow deletions down to zero.
    EXPECT_EQ(list.statusText(2), u"2 Articles"_s);
    // a title click sorts by its column, a second one the other way
    list.clickTitle(kRaccArtColumn);
    // The second click on the article column reverses it, so article 2 comes first.
    list.clickTitle(kRaccArtColumn);
    EXPECT_EQ(m->index(0, kRaccArtColumn).data().toString(), u"2"_s);

    QPushButton *del = button(list, u"btnDelete"_s);
    ASSERT_TRUE(del->isEnabled());
    // Answers are queued before the click. A "no" leaves both rows in place.
    responder_.answer(mrNo);
    del->click();
    EXPECT_EQ(rows().size(), 2);
    // Two "yes" answers are queued for the two deletes that follow, one question each.
    responder_.answer(mrYes);
    responder_.answer(mrYes);
    del->click();
    // The delete button stays enabled while a row remains and is disabled once the list is empty.
    EXPECT_TRUE(del->isEnabled());
    del->click();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(list.statusText(2), u"0 Articles"_s);
    // Three questions in all: the refused delete and the two accepted ones.
    EXPECT_EQ(responder_.texts(), QStringList(3, kDeleteShortcutQuestion));
}

TEST_F(ShortcutWindows, RecordFormModesAndANewShortcut)
{
    shortcut(10, 1, 1, 1);
    TfrmRaccourcis form(*services_, picker(), 10);
    form.show();
    EXPECT_EQ(field(form, u"edID_ART"), u"1"_s);
    EXPECT_EQ(field(form, u"edDesig"), u"Café"_s);
    EXPECT_EQ(combo(form, kCtrlField)->currentText(), u"Shift"_s);
    EXPECT_EQ(combo(form, kLetterField)->currentText(), u"B"_s);
    EXPECT_EQ(form.statusText(2), u"14/03/2026"_s);
    const struct {
        const char16_t *name;
        bool browse;
    } controls[] = {{u"btnNew", true},     {u"btnModify", true},   {u"btnDelete", true}, {u"btnSave", false},
                    {u"btnCancel", false}, {u"btnArticle", false}, {u"cbCtrl", false},   {u"cbLetter", false}};
    for (const auto &c : controls)
        EXPECT_EQ(form.findChild<QWidget *>(QString::fromUtf16(c.name))->isEnabled(), c.browse)
            << QString::fromUtf16(c.name).toStdString();

    // "Nouveau" opens the picker at once; a cancelled pick leaves no article
    button(form, u"btnNew"_s)->click();
    // "Nouveau" calls the picker once at once; the queue is empty, so the pick is cancelled.
    EXPECT_EQ(picks_, 1);
    EXPECT_EQ(form.mode(), ShortcutMode::Insert);
    for (const auto &c : controls)
        EXPECT_EQ(form.findChild<QWidget *>(QString::fromUtf16(c.name))->isEnabled(), !c.browse)
            << QString::fromUtf16(c.name).toStdString();
    EXPECT_EQ(field(form, u"edDesig"), QString());
    // Picks Ctrl and letter index 2 (C), so only the missing article can stop the save.
    combo(form, kCtrlField)->setCurrentIndex(0);
    combo(form, kLetterField)->setCurrentIndex(2);
    button(form, u"btnSave"_s)->click();
    EXPECT_EQ(responder_.texts(), QStringList{kNoArticleMessage});
    // The refusal puts focus on the article button and keeps the form in insert mode.
    EXPECT_EQ(form.focusWidget(), button(form, kArticleButton));
    EXPECT_EQ(form.mode(), ShortcutMode::Insert);

    picked_.push_back({3, u"Sucre"_s, u"1003"_s, M("60")});
    button(form, kArticleButton)->click();
    EXPECT_EQ(field(form, u"edID_ART"), u"3"_s);
    button(form, u"btnSave"_s)->click();
    EXPECT_EQ(form.mode(), ShortcutMode::Browse);
    EXPECT_EQ(rows().size(), 2);
    // The new row has article 3, Ctrl (0) and C (2) under an id the save assigned, distinct from
    // the existing 10.
    EXPECT_TRUE(rows().contains(u"%1:3:0:2"_s.arg(form.currentId())));
    EXPECT_NE(form.currentId(), 10);
    // Still one message: the successful save adds none.
    EXPECT_EQ(responder_.messages().size(), 1u);
}

TEST_F(ShortcutWindows, CancelShowsTheStoredShortcutThatDeleteThenRemoves)
{
    shortcut(10, 1, 1, 1); // Café, Shift+B
    shortcut(11, 2, 0, 0); // Thé, Ctrl+A
    TfrmRaccourcis form(*services_, picker(), 11);
    form.show();
    // a modification abandoned
    button(form, u"btnModify"_s)->click();
    EXPECT_EQ(form.mode(), ShortcutMode::Modify);
    // The combos are moved away from the stored Ctrl+A so the cancel has something to undo.
    combo(form, kCtrlField)->setCurrentIndex(1);
    combo(form, kLetterField)->setCurrentIndex(7);
    button(form, u"btnCancel"_s)->click();
    EXPECT_EQ(combo(form, kCtrlField)->currentText(), u"Ctrl"_s);
    EXPECT_EQ(combo(form, kLetterField)->currentText(), u"A"_s);
    // a new one abandoned after its article was picked
    picked_.push_back({3, u"Sucre"_s, u"1003"_s, M("60")});
    button(form, u"btnNew"_s)->click();
    EXPECT_EQ(field(form, u"edDesig"), u"Sucre"_s);
    button(form, u"btnCancel"_s)->click();
    // Cancel reloads shortcut 11 from storage, not the picked Sucre.
    EXPECT_EQ(field(form, u"edID_ART"), u"2"_s);
    EXPECT_EQ(field(form, u"edDesig"), u"Thé"_s);
    // the delete removes the shortcut on screen
    responder_.answer(mrYes);
    button(form, u"btnDelete"_s)->click();
    // Only shortcut 10 remains. The form returns to browse mode with nothing shown, so delete is
    // disabled.
    EXPECT_EQ(rows(), QStringList{u"10:1:1:1"_s});
    EXPECT_EQ(form.mode(), ShortcutMode::Browse);
    EXPECT_FALSE(button(form, u"btnDelete"_s)->isEnabled()); // nothing shown any more
}

} // namespace

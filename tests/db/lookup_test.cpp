// The lookup tables (article families): the rules and the two windows driven
// as a user would.
#include "db/dm_support.h"
#include "db/list_table.h"
#include "db/lookup_table.h"
#include "db/table.h"
#include "global/ini_file.h"
#include "users/rights.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// Each test runs as a manager on a connected data module, and the lookup generator is set so that
// the first family inserted gets key 41. The later tests hard-code that 41.
class Lookups : public DataModuleTest {
protected:
    void SetUp() override
    {
        identity_.role = Role::Manager;
        connectModule();
        // GEN_ID_TABLE is set to 40, so the table's trigger draws 41 for the first insert and 42
        // for the next. The key 99 used below is therefore never assigned in these tests.
        db().exec(u"SET GENERATOR GEN_ID_TABLE TO 40"_s);
    }
    // Inserts through a fresh LookupTable and turns a refused insert (an empty optional, e.g. a
    // blank label) into -1, so callers always get a number.
    qint64 add(const QString &label)
    {
        LookupTable t(*dm_, FamiliesLookup());
        return t.insert(label).value_or(-1);
    }
    // Reads column 1 (the label) of the grid's model in its current row order, so the result
    // reflects both the active filter and the active sort.
    QStringList labels(TfrmListTable &list)
    {
        QStringList out;
        auto *m = list.grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toString();
        return out;
    }
    // Handed to every list window by reference and kept on the fixture, so it lives at least as
    // long as the windows built in a test.
    IniFile ini_;
};

TEST_F(Lookups, LabelsAreTrimmedCutAndRequired)
{
    LookupTable t(*dm_, FamiliesLookup());
    // Surrounding spaces are trimmed before storing, so "  Boissons  " is stored as "Boissons"
    // under key 41.
    const auto key = t.insert(u"  Boissons  "_s);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, 41); // from the shared lookup generator, through the table's trigger
    EXPECT_EQ(db().text(u"SELECT LIBELLE FROM FFAM WHERE ID_FAM=41"_s), u"Boissons"_s);
    // A 45-character label is cut to its first 40 characters rather than refused.
    const auto longer = t.insert(QString(45, u'x'));
    ASSERT_TRUE(longer);
    EXPECT_EQ(db().text(u"SELECT LIBELLE FROM FFAM WHERE ID_FAM=%1"_s.arg(*longer)), QString(40, u'x'));
    // A label that is empty after trimming is refused with exactly one message, and no row is
    // written.
    EXPECT_FALSE(t.insert(u"   "_s));
    EXPECT_EQ(responder_.texts(), QStringList{u"Le libellé est obligatoire !"_s});
    EXPECT_EQ(t.update(41, u"Boissons fraîches"_s), 41);
    EXPECT_EQ(*t.label(41), u"Boissons fraîches"_s);
    // The count of 2 below confirms that neither the blank insert nor this update of an absent key
    // added a row.
    EXPECT_FALSE(t.update(99, u"Rien"_s)); // gone meanwhile: no success
    EXPECT_EQ(db().count(u"FFAM"_s), 2);
    // The constructor throws std::invalid_argument when the table name holds more than a bare
    // name, here a semicolon and a second statement.
    EXPECT_THROW(
        LookupTable(*dm_, LookupTableDef{u"mnX"_s, u"FFAM; DROP TABLE FART"_s, u"ID"_s, u"L"_s, {}, false, {}}),
        std::invalid_argument);
}

TEST_F(Lookups, AFamilyAnArticleCarriesStays)
{
    // used gets key 41 and unused gets key 42, in insertion order.
    const qint64 used = add(u"Epicerie"_s), unused = add(u"Divers"_s);
    // Article 1 refers to the first family through ID_FAM, which is what makes remove refuse it
    // below.
    db().exec(u"INSERT INTO FART (ID_ART, CODE_B, ID_FAM) VALUES (1, '1', %1)"_s.arg(used));
    LookupTable t(*dm_, FamiliesLookup());
    // Clears the messages left over from the two inserts, so only remove's own messages are
    // compared.
    responder_.clear();
    // Only the in-use message appears, so no confirmation question is asked for a family that is
    // in use.
    EXPECT_FALSE(t.remove(used));
    EXPECT_EQ(responder_.texts(), QStringList{u"Cet élément est utilisé, suppression impossible !"_s});
    // Each answer is given to the next question. With No the row stays, and with Yes it is
    // deleted, leaving 1 row out of 2.
    responder_.answer(mrNo);
    EXPECT_FALSE(t.remove(unused));
    responder_.answer(mrYes);
    EXPECT_TRUE(t.remove(unused));
    EXPECT_EQ(db().count(u"FFAM"_s), 1);
}

TEST_F(Lookups, ListFiltersOnTheStartOfTheLabelAndSortsByTitle)
{
    for (const QString &l : {u"Boissons"_s, u"Bonbons"_s, u"Biscuits"_s, u"Epicerie"_s, u"bocaux"_s})
        add(l);
    // The arguments are the write right (true here), the settings file, and 2026, which is shown
    // in status panel 1. Panel 0 shows the identity's name.
    TfrmListTable list(*dm_, identity_, true, ini_, 2026, FamiliesLookup());
    list.show();
    EXPECT_EQ(list.windowTitle(), u"Familles Articles"_s);
    // The rows come back sorted by label with upper case first: "bocaux" follows "Epicerie"
    // because a lowercase b sorts after an uppercase E.
    EXPECT_EQ(labels(list), (QStringList{u"Biscuits"_s, u"Boissons"_s, u"Bonbons"_s, u"Epicerie"_s, u"bocaux"_s}));
    EXPECT_EQ(list.statusText(2), u"5 Enregs"_s);
    EXPECT_EQ(list.statusText(0), u"SAMIA"_s);
    EXPECT_EQ(list.statusText(1), u"2026"_s);

    // Keys typed on the grid build a filter on the start of the label that ignores case, so "Bo"
    // keeps "bocaux". Panel 3 flags that a filter is active and panel 4 shows the filter text.
    QTest::keyClicks(list.grid(), u"Bo"_s);
    EXPECT_EQ(labels(list), (QStringList{u"Boissons"_s, u"Bonbons"_s, u"bocaux"_s}));
    EXPECT_EQ(list.statusText(3), u"Filtre ..."_s);
    EXPECT_EQ(list.statusText(4), u"Bo"_s);
    EXPECT_EQ(list.statusText(2), u"3 Enregs"_s);
    // Neither "0" nor the space changes the filter, so it stays "Bo".
    QTest::keyClicks(list.grid(), u"0 "_s); // neither "0" nor a space changes the filter
    EXPECT_EQ(list.filter(), u"Bo"_s);
    // Backspace leaves the filter "B", which matches Biscuits, Boissons, Bonbons and bocaux: 4
    // rows.
    QTest::keyClick(list.grid(), Qt::Key_Backspace);
    EXPECT_EQ(labels(list).size(), 4);
    QTest::keyClicks(list.grid(), u"i"_s);
    EXPECT_EQ(labels(list), QStringList{u"Biscuits"_s});
    // Escape clears the filter first, then closes
    QTest::keyClick(list.grid(), Qt::Key_Escape);
    EXPECT_TRUE(list.filter().isEmpty());
    EXPECT_TRUE(list.statusText(3).isEmpty());
    EXPECT_EQ(labels(list).size(), 5);

    // the list is ordered by its label: a click on "Libellé" orders it descending, the next ascending again
    list.clickTitle(1);
    EXPECT_EQ(labels(list).first(), u"bocaux"_s);
    list.clickTitle(1);
    EXPECT_EQ(labels(list).first(), u"Biscuits"_s);
    // Column 0 is the key. Boissons was inserted first and got key 41, so it leads the list.
    list.clickTitle(0);
    EXPECT_EQ(labels(list).first(), u"Boissons"_s); // the first key
    // With the filter already empty, Escape closes the window.
    QTest::keyClick(list.grid(), Qt::Key_Escape);
    EXPECT_FALSE(list.isVisible());
}

TEST_F(Lookups, RecordWindowAddsAFamilyAndTheListReturnsToIt)
{
    add(u"Epicerie"_s);
    TfrmListTable list(*dm_, identity_, true, ini_, 2026, FamiliesLookup());
    LookupTable table(*dm_, FamiliesLookup());
    // editCurrent calls this opener with the current row's key (Epicerie's) and then moves the
    // list to the key the opener returns.
    list.setRecordOpener([&](std::optional<qint64> key) {
        TfrmTable record(*dm_, identity_, true, table, key, &list);
        EXPECT_EQ(record.windowTitle(), u"Fiche Familles Articles"_s);
        EXPECT_EQ(record.statusText(3), u"Affichage"_s);
        EXPECT_EQ(record.edLib()->text(), u"Epicerie"_s);
        // New switches the window to insertion: the label field becomes editable and New itself is
        // disabled until the record is saved.
        record.btnNewClick();
        EXPECT_EQ(record.statusText(3), u"Insertion"_s);
        EXPECT_TRUE(record.edLib()->isEnabled());
        EXPECT_FALSE(record.findChild<QPushButton *>(u"btnNew"_s)->isEnabled());
        QTest::keyClicks(record.edLib(), u"  Boissons  "_s);
        // Return saves the record, trims the label, and returns the window to Browse mode.
        // currentKey is then the new row's key.
        QTest::keyClick(record.edLib(), Qt::Key_Return); // Enter saves
        EXPECT_EQ(record.mode(), TfrmTable::Mode::Browse);
        EXPECT_EQ(record.edLib()->text(), u"Boissons"_s);
        return record.currentKey();
    });
    list.show();
    list.editCurrent();
    // After the opener returns, the list is reloaded with both rows and its current row is the one
    // just added.
    EXPECT_EQ(db().count(u"FFAM"_s), 2);
    EXPECT_EQ(list.grid()->model()->index(list.grid()->currentIndex().row(), 1).data().toString(), u"Boissons"_s);
    EXPECT_EQ(list.statusText(2), u"2 Enregs"_s);
}

TEST_F(Lookups, ClosingTheRecordWithEditsAsks)
{
    const qint64 key = add(u"Epicerie"_s);
    LookupTable table(*dm_, FamiliesLookup());
    struct Case {
        int answer;
        bool closes;
        const char16_t *stored;
    };
    // Each case gives the answer to the save question, whether the window then closes, and the
    // label stored afterwards. The only case that saves comes last, so every earlier case starts
    // again from "Epicerie".
    const Case cases[] = {{mrCancel, false, u"Epicerie"}, {mrNo, true, u"Epicerie"}, {mrYes, true, u"Epicerie fine"}};
    for (const Case &c : cases) {
        // A fresh record window on the same key is used for each case, so each case starts in
        // Browse mode.
        TfrmTable record(*dm_, identity_, true, table, key);
        record.show();
        record.btnEditClick();
        record.edLib()->setText(u"Epicerie fine"_s);
        // Clears the messages first, so exactly one question (the save prompt) is expected per
        // case.
        responder_.clear();
        responder_.answer(c.answer);
        record.close();
        // The answer is streamed into the failure output, so a failing case can be told apart.
        EXPECT_EQ(record.isVisible(), !c.closes) << c.answer;
        EXPECT_EQ(responder_.texts(),
                  QStringList{u"Voulez-vous enregistrer les modifications apportées à cet élément ?"_s});
        EXPECT_EQ(*table.label(key), QString::fromUtf16(c.stored));
        // Escape drops the edits while they can be dropped, then closes
        if (record.isVisible()) {
            // Only the Cancel case is still open here. The first Escape discards the edit and
            // restores the stored text; the second Escape closes the window.
            QTest::keyClick(&record, Qt::Key_Escape);
            EXPECT_EQ(record.mode(), TfrmTable::Mode::Browse);
            EXPECT_EQ(record.edLib()->text(), u"Epicerie"_s);
            QTest::keyClick(&record, Qt::Key_Escape);
            EXPECT_FALSE(record.isVisible());
        }
    }
}

TEST_F(Lookups, WithoutTheWriteRightNothingChanges)
{
    add(u"Epicerie"_s);
    // The role is switched after add, so the setup insert itself ran as a manager.
    identity_.role = Role::Vendor;
    // This security row for vendor 3 on the families menu entry is what VendorCanWrite reads, and
    // with these values it reports no write right.
    db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
              u"NB_CHILD) VALUES (1, 3, 'MNFAMILLES', 0, 1, 0, 0)"_s);
    const bool mayWrite = VendorCanWrite(*dm_, identity_, FamiliesLookup().menuEntry);
    EXPECT_FALSE(mayWrite);
    LookupTable table(*dm_, FamiliesLookup());
    // 41 is Epicerie's key, the only row.
    TfrmTable record(*dm_, identity_, mayWrite, table, 41);
    // Without the write right, New and Edit throw SilentAbort and the mode stays Browse.
    EXPECT_THROW(record.btnNewClick(), SilentAbort);
    EXPECT_THROW(record.btnEditClick(), SilentAbort);
    EXPECT_EQ(record.mode(), TfrmTable::Mode::Browse);
    TfrmListTable list(*dm_, identity_, mayWrite, ini_, 2026, FamiliesLookup());
    EXPECT_FALSE(list.canWrite());
    // Deleting from the list also aborts, so the table keeps its single row.
    EXPECT_THROW(list.deleteCurrent(), SilentAbort);
    EXPECT_EQ(db().count(u"FFAM"_s), 1);
}

} // namespace

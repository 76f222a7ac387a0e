// The shortcut rules against a real shop database: the save checks in their
// order with their messages and the field they point at, the rows of
// T_RACCOURCIS after each save, deleting after the question, the write right,
// and the counter finding a saved shortcut at once.
#include "catalogue_fixture.h"

#include "catalogue/shortcuts.h"
#include "counter/counter_shortcuts.h"
#include "global/messages.h"

using namespace Qt::StringLiterals;

namespace {

// Modifier values as stored in T_CTRL.
constexpr int kCtrl = 0, kShift = 1;
// Letter values as stored in T_LETTER: position in the alphabet less one, so A is 0 and Z is 25.
constexpr int A = 0, B = 1, C = 2, F = 5, N = 13, Q = 16, T = 19, V = 21, Z = 25;

struct Row {
    int idRacc, idArt, tCtrl, tLetter;
};

class Shortcuts : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        article(1, u"1001"_s, u"Café"_s, u"120");
        article(2, u"1002"_s, u"Thé"_s, u"80");
        article(3, u"1003"_s, u"Sucre"_s, u"60");
    }
    // Inserts without going through the rules, so cases can set up states the rules would refuse,
    // such as one combination held twice.
    void shortcut(Row r)
    {
        db().exec(
            u"INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (%1, %2, %3, %4)"_s.arg(r.idRacc)
                .arg(r.idArt)
                .arg(r.tCtrl)
                .arg(r.tLetter));
        db().c.commit();
    }
    // "article:modifier:letter" of every row, by article then combination.
    QStringList rows()
    {
        QStringList out;
        auto q = db().query(u"SELECT ID_ART, T_CTRL, T_LETTER FROM T_RACCOURCIS ORDER BY ID_ART, T_CTRL, T_LETTER"_s);
        while (q->next())
            out << u"%1:%2:%3"_s.arg(q->getInt(0)).arg(q->getInt(1)).arg(q->getInt(2));
        return out;
    }
    // Vendor access to the shortcuts (0 none, 1 read, 2 write).
    void access(int level)
    {
        identity_.role = Role::Vendor;
        db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  u"NB_CHILD) VALUES (0, %1, 'MNRACCOURCIS', 0, %2, 0, 0)"_s.arg(identity_.idVendor)
                      .arg(level));
        db().c.commit();
    }
};

struct SaveCase {
    const char *name;
    std::vector<Row> before;
    ShortcutMode mode;
    ShortcutRecord input; // idRacc, idArt, desig, tCtrl, tLetter
    ShortcutSave::Status status;
    QString message; // empty: none
    QString focus;
    // When this is empty, the table must be unchanged. This holds for every refusal and for no
    // success, since each success lists its rows.
    QStringList after; // empty: the rows as before
};

TEST_F(Shortcuts, SaveChecksInTheirOrder)
{
    const auto I = ShortcutMode::Insert, M = ShortcutMode::Modify;
    const auto ok = ShortcutSave::Saved, no = ShortcutSave::Refused;
    // Ctrl with F, N, Q, T or V is refused while the same letters with Shift, and Ctrl+Z, save.
    // The duplicate check refuses a second shortcut for one article and a combination another
    // article holds.
    const std::vector<SaveCase> cases = {
        {"Ctrl+F reserved", {}, I, {-1, 1, {}, kCtrl, F}, no, kReservedMessage, kLetterField, {}},
        {"Ctrl+N reserved", {}, I, {-1, 1, {}, kCtrl, N}, no, kReservedMessage, kLetterField, {}},
        {"Ctrl+Q reserved", {}, I, {-1, 1, {}, kCtrl, Q}, no, kReservedMessage, kLetterField, {}},
        {"Ctrl+T reserved", {}, I, {-1, 1, {}, kCtrl, T}, no, kReservedMessage, kLetterField, {}},
        {"Ctrl+V reserved", {}, I, {-1, 1, {}, kCtrl, V}, no, kReservedMessage, kLetterField, {}},
        {"Shift+F allowed", {}, I, {-1, 1, {}, kShift, F}, ok, {}, {}, {u"1:1:5"_s}},
        {"Ctrl+Z allowed", {}, I, {-1, 1, {}, kCtrl, Z}, ok, {}, {}, {u"1:0:25"_s}},
        {"no modifier", {}, I, {-1, 1, {}, -1, A}, no, kNoModifierMessage, kCtrlField, {}},
        // the reserved check comes before the letter check and needs a letter
        {"no letter", {}, I, {-1, 1, {}, kCtrl, -1}, no, kNoLetterMessage, kLetterField, {}},
        {"no article", {}, I, {-1, -1, {}, kShift, B}, no, kNoArticleMessage, kArticleButton, {}},
        {"article already has Shift+B",
         {{10, 1, kShift, B}},
         I,
         {-1, 1, {}, kCtrl, A},
         no,
         kDuplicateMessage,
         kCtrlField,
         {}},
        {"combination taken", {{10, 2, kCtrl, A}}, I, {-1, 1, {}, kCtrl, A}, no, kDuplicateMessage, kCtrlField, {}},
        {"modify keeping its own combination",
         {{10, 1, kShift, B}, {11, 2, kCtrl, A}},
         M,
         {10, 1, {}, kShift, B},
         ok,
         {},
         {},
         {u"1:1:1"_s, u"2:0:0"_s}},
        {"modify onto another article's combination",
         {{10, 1, kShift, B}, {11, 2, kCtrl, A}},
         M,
         {10, 1, {}, kCtrl, A},
         no,
         kDuplicateMessage,
         kCtrlField,
         {}},
        {"modify to another article and letter",
         {{10, 1, kShift, B}, {11, 2, kCtrl, A}},
         M,
         {10, 3, {}, kCtrl, C},
         ok,
         {},
         {},
         {u"2:0:0"_s, u"3:0:2"_s}},
        // the counter accepts two rows of one combination: the second one
        // found is another shortcut even though the first is the one modified
        {"modify onto a combination held twice",
         {{11, 2, kCtrl, C}, {12, 3, kCtrl, C}},
         M,
         {11, 2, {}, kCtrl, C},
         no,
         kDuplicateMessage,
         kCtrlField,
         {}},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied and refilled per case, so no case sees rows left by an earlier
        // save.
        db().exec(u"DELETE FROM T_RACCOURCIS"_s);
        db().c.commit();
        for (const Row &r : c.before)
            shortcut(r);
        const QStringList before = rows();
        responder_.clear();
        // The rules are built fresh per case, so nothing is carried over between saves.
        ShortcutRules rules(*dm_, identity_);
        const ShortcutSave s = rules.save(c.mode, c.input);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.focus, c.focus);
        // At most one message per save: the refusal's own, and none on success.
        EXPECT_EQ(responder_.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(rows(), c.after.isEmpty() ? before : c.after);
        // A modification keeps the id it was given rather than taking a new one.
        if (c.status == ok && c.mode == M) {
            EXPECT_EQ(s.idRacc, c.input.idRacc);
        }
    }
}

TEST_F(Shortcuts, NewShortcutsNumberFromTheGeneratorAndActAtOnceAtTheCounter)
{
    ShortcutRules rules(*dm_, identity_);
    ShortcutBook book;
    // The book is loaded before either save and is not reloaded, so the later lookup uses `codes`,
    // which reads the table at call time.
    book.reload(dm_->connection());
    EXPECT_FALSE(book.isBound({kShift, B}));
    const ShortcutSave first = rules.save(ShortcutMode::Insert, {-1, 2, {}, kShift, B});
    const ShortcutSave second = rules.save(ShortcutMode::Insert, {-1, 3, {}, kCtrl, Z});
    ASSERT_EQ(first.status, ShortcutSave::Saved);
    ASSERT_EQ(second.status, ShortcutSave::Saved);
    // Ids come from a generator and grow, so the second insert gets the larger id.
    EXPECT_GT(second.idRacc, first.idRacc);
    EXPECT_EQ(db().count(u"T_RACCOURCIS WHERE ID_RACC=%1 AND ID_ART=2"_s.arg(first.idRacc)), 1);
    // committed: the counter's own lookup of a pressed key finds it
    EXPECT_EQ(ShortcutBook::codes(dm_->connection(), {kShift, B}), QStringList{u"1002"_s});
    // `find` reads the shortcut back with its article's designation. The designation is trimmed
    // before comparing.
    const auto found = rules.find(second.idRacc);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->idArt, 3);
    EXPECT_EQ(found->desig.trimmed(), u"Sucre"_s);
    EXPECT_EQ(found->tCtrl, kCtrl);
    EXPECT_EQ(found->tLetter, Z);
    EXPECT_TRUE(responder_.messages().empty());
}

TEST_F(Shortcuts, DeleteAsksFirst)
{
    shortcut({10, 1, kShift, B});
    shortcut({11, 2, kCtrl, A});
    ShortcutRules rules(*dm_, identity_);
    responder_.answer(mrNo);
    // "No" makes `remove` return false and leaves both rows.
    EXPECT_FALSE(rules.remove(10));
    EXPECT_EQ(rows(), (QStringList{u"1:1:1"_s, u"2:0:0"_s}));
    responder_.answer(mrYes);
    EXPECT_TRUE(rules.remove(10));
    EXPECT_EQ(rows(), QStringList{u"2:0:0"_s});
    // Both deletes asked the same yes/no warning question, refused or not.
    ASSERT_EQ(responder_.messages().size(), 2u);
    for (const RecordedMessage &m : responder_.messages()) {
        EXPECT_EQ(m.text, kDeleteShortcutQuestion);
        EXPECT_EQ(m.kind, mkWarning);
        EXPECT_EQ(m.buttons, mbYesNo);
    }
}

TEST_F(Shortcuts, EveryChangeNeedsTheWriteRight)
{
    shortcut({10, 1, kShift, B});
    // Level 1 gives read access only.
    access(1);
    ShortcutRules rules(*dm_, identity_);
    EXPECT_FALSE(rules.canWrite());
    // Each change shows the deny message and then throws `SilentAbort` instead of returning a
    // refused status.
    EXPECT_THROW(rules.save(ShortcutMode::Insert, {-1, 2, {}, kCtrl, A}), SilentAbort);
    EXPECT_THROW(rules.save(ShortcutMode::Modify, {10, 1, {}, kCtrl, A}), SilentAbort);
    EXPECT_THROW(rules.remove(10), SilentAbort);
    // Three denials, one per attempted change, and the table is untouched.
    EXPECT_EQ(responder_.texts(), QStringList(3, kDenyWriteMessage));
    EXPECT_EQ(rows(), QStringList{u"1:1:1"_s});
}

TEST(ShortcutList, ComputedColumnsAndTitleOrder)
{
    EXPECT_EQ(ShortcutCtrlText(0), u"CTRL"_s);
    EXPECT_EQ(ShortcutCtrlText(1), u"SHIFT"_s);
    EXPECT_EQ(ShortcutLetterText(0), u"A"_s);
    EXPECT_EQ(ShortcutLetterText(25), u"Z"_s);
    // Letter values past Z give an empty text.
    EXPECT_EQ(ShortcutLetterText(26), QString());

    // as in the article list: a title sorts ascending, then the other way;
    // another title starts ascending again; computed columns leave the order
    ShortcutListOrder o;
    const struct {
        int click;
        int key;
    } steps[] = {{kRaccCtrlColumn, 0}, {kRaccDesigColumn, 3}, {kRaccDesigColumn, 4}, {kRaccLetterColumn, 4},
                 {kRaccArtColumn, 1},  {kRaccArtColumn, 2},   {kRaccDesigColumn, 3}, {kRaccIdColumn, 3}};
    for (const auto &s : steps) {
        o.clickTitle(s.click);
        EXPECT_EQ(o.sortKeyIndex(), s.key) << s.click;
    }
}

} // namespace

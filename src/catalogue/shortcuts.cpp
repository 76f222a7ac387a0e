/*
 * Keeps the T_RACCOURCIS table of keyboard shortcuts. It reads one row joined to its article's
 * DESIG, counts the rows, checks and saves a shortcut, deletes one after a confirmation, and
 * builds the sorted list query. Each write passes requireWrite first, then runs its statement in
 * one fb::UnitOfWork committed through CommitOrRestore. save stops at the first failing check and
 * returns the objectName of the field to focus. ShortcutListOrder and MakeShortcutListQuery both
 * read kSortColumns, so the index sortKeyIndex returns lines up with the key vector the query
 * receives.
 */
#include "catalogue/shortcuts.h"

#include "db/dm.h"
#include "global/messages.h"
#include "users/rights.h"

#include <array>

namespace {

// The right name canWrite passes to VendorCanWrite, so it governs every save and remove.
const QString kRight = QStringLiteral("mnRaccourcis");
// The LEFT JOIN still finds a shortcut whose article row is gone; DESIG then gives no value.
const QString kOneSql = QStringLiteral("SELECT ID_RACC, T_CTRL, T_LETTER, A.ID_ART, DESIG FROM T_RACCOURCIS A LEFT "
                                       "JOIN FART B ON A.ID_ART=B.ID_ART WHERE ID_RACC=:ID_RACC");
const QString kSameArticleSql = QStringLiteral("SELECT * FROM T_RACCOURCIS WHERE ID_ART=:ID_ART");
const QString kSameKeySql =
    QStringLiteral("SELECT * FROM T_RACCOURCIS WHERE T_CTRL=:T_CTRL AND       T_LETTER=:T_LETTER");
const QString kInsertSql = QStringLiteral(
    "INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (:ID_RACC, :ID_ART, :T_CTRL, :T_LETTER)");
const QString kUpdateSql =
    QStringLiteral("UPDATE T_RACCOURCIS SET ID_ART=:ID_ART, T_CTRL=:T_CTRL, T_LETTER=:T_LETTER WHERE ID_RACC=:ID_RACC");
const QString kDeleteSql = QStringLiteral("DELETE FROM T_RACCOURCIS WHERE ID_RACC=:ID_RACC");
const QString kListSql = QStringLiteral(
    "SELECT ID_RACC, T_CTRL, T_LETTER, A.ID_ART, DESIG FROM T_RACCOURCIS A LEFT JOIN FART B ON A.ID_ART=B.ID_ART");

// Columns that sort, by ShortcutListColumn, and their ORDER BY texts.
struct SortColumn {
    int column;
    const char16_t *ascending;
    const char16_t *descending;
};
// The order matters. Entry i gives the keys at 1 + 2i (ascending) and 2 + 2i (descending) in
// MakeShortcutListQuery, and sortKeyIndex counts on that. ID_RACC breaks ties, so rows of one
// article or designation keep a stable order.
constexpr std::array<SortColumn, 2> kSortColumns = {{
    {kRaccArtColumn, u"A.ID_ART, ID_RACC", u"A.ID_ART DESCENDING, ID_RACC"},
    {kRaccDesigColumn, u"DESIG, ID_RACC", u"DESIG DESCENDING, ID_RACC"},
}};

} // namespace

bool IsReservedShortcut(int tCtrl, int tLetter)
{
    if (tCtrl != kShortcutCtrl)
        return false;
    // The literal's array includes its terminating zero, which the c test skips. Each letter maps
    // to its 0-based T_LETTER, so Ctrl with letter 5 (F - A) is reserved, while Shift with letter
    // 5 is not.
    for (char16_t c : u"FNQTV")
        if (c && tLetter == c - u'A')
            return true;
    return false;
}

ShortcutRules::ShortcutRules(TDM &dm, const Identity &identity) : dm_(dm), identity_(identity)
{
}

bool ShortcutRules::canWrite()
{
    return VendorCanWrite(dm_, identity_, kRight);
}

void ShortcutRules::requireWrite()
{
    // Runs first in save and remove, so a vendor without the right sees no field message and no
    // confirmation.
    if (!canWrite())
        DenyWrite();
}

std::optional<ShortcutRecord> ShortcutRules::find(int idRacc)
{
    auto q = dm_.connection().cached(kOneSql);
    q.setInt(QStringLiteral("ID_RACC"), idRacc);
    q.execute();
    if (!q.next())
        return std::nullopt;
    ShortcutRecord r;
    r.idRacc = int(q.getInt(QStringLiteral("ID_RACC")));
    // The -1 fallbacks match the 'none chosen' defaults of ShortcutRecord.
    r.idArt = int(q.getInt(QStringLiteral("ID_ART"), -1));
    r.desig = q.getString(QStringLiteral("DESIG"));
    r.tCtrl = int(q.getInt(QStringLiteral("T_CTRL"), -1));
    r.tLetter = int(q.getInt(QStringLiteral("T_LETTER"), -1));
    return r;
}

qint64 ShortcutRules::count()
{
    // Gives 0 when the query yields no value.
    return dm_.connection().value<qint64>(QStringLiteral("SELECT COUNT(*) FROM T_RACCOURCIS")).value_or(0);
}

ShortcutSave ShortcutRules::refuse(const QString &message, const QString &focus)
{
    ShowMessageWindow(message, mkWarning, mbOKOnly);
    // A refusal carries the field to focus and no id.
    return {ShortcutSave::Refused, focus, -1};
}

bool ShortcutRules::takenByAnother(const QString &sql, const QString &name, int value, int ownId, const QString &name2,
                                   int value2)
{
    auto q = dm_.connection().cached(sql);
    q.setInt(name, value);
    // An empty name2 leaves the statement with a single parameter, as kSameArticleSql needs.
    if (!name2.isEmpty())
        q.setInt(name2, value2);
    q.execute();
    // every row counts, not only the first: a table may already hold two
    // rows of one combination
    while (q.next())
        if (int(q.getInt(QStringLiteral("ID_RACC"))) != ownId)
            return true;
    return false;
}

ShortcutSave ShortcutRules::save(ShortcutMode mode, const ShortcutRecord &r)
{
    requireWrite();
    // The checks run in this order and the first failure wins: modifier, reserved letter, letter
    // range, article, then duplicates. Because the reserved test comes before the range test, Ctrl
    // with letter 5 gets the reserved message, while Ctrl with -1 falls through to the no-letter
    // message.
    if (r.tCtrl != kShortcutCtrl && r.tCtrl != kShortcutShift)
        return refuse(kNoModifierMessage, kCtrlField);
    if (IsReservedShortcut(r.tCtrl, r.tLetter))
        return refuse(kReservedMessage, kLetterField);
    if (r.tLetter < 0 || r.tLetter > 25)
        return refuse(kNoLetterMessage, kLetterField);
    if (r.idArt < 0)
        return refuse(kNoArticleMessage, kArticleButton);
    const bool modify = mode == ShortcutMode::Modify;
    // On insert, own is -1, which no row carries, so any row holding the article or the key
    // refuses the save. On modify, the row's own ID_RACC is skipped: keeping article 12 on
    // shortcut 7 is not a duplicate.
    const int own = modify ? r.idRacc : -1;
    if (takenByAnother(kSameArticleSql, QStringLiteral("ID_ART"), r.idArt, own) ||
        takenByAnother(kSameKeySql, QStringLiteral("T_CTRL"), r.tCtrl, own, QStringLiteral("T_LETTER"), r.tLetter))
        return refuse(kDuplicateMessage, kCtrlField);

    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    // The generator is drawn only for an insert, after every check has passed, so a refused save
    // takes no number.
    const int id = modify ? r.idRacc : int(dm_.NextGeneratorValue(QStringLiteral("GEN_ID_RACCOURCIS")));
    {
        auto w = db.cached(modify ? kUpdateSql : kInsertSql);
        w.setInt(QStringLiteral("ID_RACC"), id)
            .setInt(QStringLiteral("ID_ART"), r.idArt)
            .setInt(QStringLiteral("T_CTRL"), r.tCtrl)
            .setInt(QStringLiteral("T_LETTER"), r.tLetter);
        w.execute();
        // An update that touched no row means the shortcut was deleted elsewhere. The save then
        // fails without committing.
        if (modify && w.affectedRows() == 0) {
            ShowMessageWindow(kShortcutGoneMessage, mkError, mbOKOnly);
            return {ShortcutSave::Failed, {}, -1};
        }
    }
    if (!dm_.CommitOrRestore(work))
        return {ShortcutSave::Failed, {}, -1};
    // Saved carries the id that was written, which is the generated one for an insert.
    return {ShortcutSave::Saved, {}, id};
}

bool ShortcutRules::remove(int idRacc)
{
    requireWrite();
    // A negative id returns false before any question is asked.
    if (idRacc < 0)
        return false;
    if (ShowMessageWindow(kDeleteShortcutQuestion, mkWarning, mbYesNo) != mrYes)
        return false;
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    {
        auto d = db.cached(kDeleteSql);
        d.setInt(QStringLiteral("ID_RACC"), idRacc);
        d.execute();
    }
    // The delete does not check the affected rows, so a row already gone still yields the commit
    // result.
    return dm_.CommitOrRestore(work);
}

// ---- the list ----------------------------------------------------------------------------

QString ShortcutCtrlText(qint64 tCtrl)
{
    // Any value but 0, including -1, shows SHIFT.
    return tCtrl == 0 ? QStringLiteral("CTRL") : QStringLiteral("SHIFT");
}

QString ShortcutLetterText(qint64 tLetter)
{
    // 65 is 'A', so 2 gives "C". Values outside 0..25 give an empty text.
    return tLetter >= 0 && tLetter <= 25 ? QString(QChar(char16_t(65 + tLetter))) : QString();
}

void ShortcutListOrder::clickTitle(int column)
{
    // Only the columns in kSortColumns reach order_, keyed by their number as text. A click on the
    // id, Ctrl or letter column changes nothing.
    for (const SortColumn &s : kSortColumns)
        if (s.column == column)
            order_.click(QString::number(column));
}

int ShortcutListOrder::sortKeyIndex() const
{
    for (size_t i = 0; i < kSortColumns.size(); ++i)
        if (order_.column == QString::number(kSortColumns[i].column))
            return 1 + int(i) * 2 + (order_.descending ? 1 : 0);
    return 0;
}

std::unique_ptr<ListQuery> MakeShortcutListQuery(fb::Connection &db)
{
    // Key 0, the default order, sorts by the first 20 characters of the designation.
    std::vector<ListSortKey> keys{{QStringLiteral("first"), QStringLiteral("SUBSTRING ( DESIG FROM 1 FOR 20 )")}};
    for (const SortColumn &s : kSortColumns) {
        // Key names are the column number and that number followed by " desc", for example "2" and
        // "2 desc" for the designation.
        const QString name = QString::number(s.column);
        keys.push_back({name, QString::fromUtf16(s.ascending)});
        keys.push_back({name + QStringLiteral(" desc"), QString::fromUtf16(s.descending)});
    }
    return std::make_unique<ListQuery>(
        db, kListSql,
        std::vector<ListColumn>{{QStringLiteral("ID_RACC"), QStringLiteral("N°"), ListFormat::Integer},
                                {QStringLiteral("ID_ART"), QStringLiteral("Code"), ListFormat::Integer},
                                {QStringLiteral("DESIG"), QStringLiteral("Désignation"), ListFormat::Text},
                                {QStringLiteral("T_CTRL"), QStringLiteral("Ctrl"), ListFormat::Integer},
                                {QStringLiteral("T_LETTER"), QStringLiteral("Lettre"), ListFormat::Integer}},
        std::move(keys), QStringList{QStringLiteral("ID_RACC")});
}

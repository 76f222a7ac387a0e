/*
 * Database access for articles picked without typing their code. ShortcutBook keeps the bound
 * (modifier, letter) pairs so unbound keys skip the database, and the Load functions fill the
 * shortcut, choice and favourite-tile rows. EnsureArticleCode supplies a barcode, generating and
 * storing one inside a unit of work when the article has none and the user agrees.
 * ArticleCodeOrGenerate reads the stored code first and passes it on to EnsureArticleCode.
 */
#include "counter/counter_shortcuts.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/colors.h"

void ShortcutBook::reload(fb::Connection &db)
{
    QSet<int> bound;
    auto q = db.cached(QStringLiteral("SELECT DISTINCT T_CTRL, T_LETTER FROM T_RACCOURCIS"));
    q.execute();
    while (q.next())
        bound.insert(int(q.getInt(0)) * 100 + int(q.getInt(1)));
    bound_ = std::move(bound);
}

QStringList ShortcutBook::codes(fb::Connection &db, ShortcutKey k)
{
    QStringList out;
    auto q = db.cached(kShortcutCodesSql);
    q.setInt(QStringLiteral("T_CTRL"), k.ctrl).setInt(QStringLiteral("T_LETTER"), k.letter);
    q.execute();
    while (q.next())
        out << q.getString(0).trimmed();
    return out;
}

QString ShortcutLabel(int tCtrl, int tLetter)
{
    // 65 + tLetter counts from 'A', so letter 2 gives "CTRL - C" or "SHIFT - C"; any tCtrl other
    // than 0 reads as SHIFT.
    return (tCtrl == 0 ? QStringLiteral("CTRL - ") : QStringLiteral("SHIFT - ")) + QChar(char16_t(65 + tLetter));
}

std::vector<ShortcutRow> LoadShortcutList(fb::Connection &db)
{
    std::vector<ShortcutRow> rows;
    auto q = db.cached(kShortcutListSql);
    q.execute();
    while (q.next())
        rows.push_back({int(q.getInt(QStringLiteral("ID_RACC"))), int(q.getInt(QStringLiteral("T_CTRL"))),
                        int(q.getInt(QStringLiteral("T_LETTER"))), int(q.getInt(QStringLiteral("ID_ART"))),
                        q.getString(QStringLiteral("DESIG"))});
    return rows;
}

std::vector<ShortcutChoice> LoadShortcutChoices(fb::Connection &db, ShortcutKey k)
{
    std::vector<ShortcutChoice> rows;
    auto q = db.cached(kShortcutChoiceSql);
    q.setInt(QStringLiteral("T_CTRL"), k.ctrl).setInt(QStringLiteral("T_LETTER"), k.letter);
    q.execute();
    while (q.next())
        rows.push_back({int(q.getInt(QStringLiteral("ID_ART"))), q.getString(QStringLiteral("CODE_B")),
                        q.getString(QStringLiteral("DESIG")), q.getMoney(QStringLiteral("P_VENTE"))});
    return rows;
}

std::vector<FavouriteTile> LoadFavouriteTiles(fb::Connection &db)
{
    std::vector<FavouriteTile> rows;
    auto q = db.cached(kFavouriteTilesSql);
    q.execute();
    while (q.next()) {
        FavouriteTile t;
        t.idArt = int(q.getInt(QStringLiteral("ID_ART")));
        t.desig = q.getString(QStringLiteral("DESIG"));
        t.codeB = q.getString(QStringLiteral("CODE_B")).trimmed();
        t.imageName = q.getString(QStringLiteral("IMAGE_NAME")).trimmed();
        // The image blob is read only when the article names an image and the column is not null;
        // otherwise image stays empty.
        if (!t.imageName.isEmpty() && !q.isNull(QStringLiteral("ART_IMAGE")))
            t.image = q.getBlob(QStringLiteral("ART_IMAGE"));
        const qint64 fond = q.getInt(QStringLiteral("COLOR_FOND"));
        const qint64 text = q.getInt(QStringLiteral("COLOR_TEXT"));
        // When the two stored colours are equal, a fixed pair from FromTColor replaces them, so
        // the caption never has the same colour as its background.
        if (fond == text) {
            t.background = FromTColor(65535);
            t.text = FromTColor(255);
        } else {
            t.background = FromTColor(int(fond));
            t.text = FromTColor(int(text));
        }
        rows.push_back(std::move(t));
    }
    return rows;
}

std::optional<QString> EnsureArticleCode(TDM &dm, int idArt, const QString &code,
                                         const std::function<bool()> &askGenerate)
{
    // A code made only of blanks counts as missing; a present code comes back trimmed, with no
    // question asked.
    if (!code.trimmed().isEmpty())
        return code.trimmed();
    if (!askGenerate())
        return std::nullopt;
    fb::Connection &db = dm.connection();
    fb::UnitOfWork work(db);
    const QString generated = dm.NewArticleBarcode();
    // another till may have given the article a code meanwhile: that one stays
    auto st = db.cached(
        QStringLiteral("UPDATE FART SET CODE_B=:CODE_B WHERE ID_ART=:ID_ART AND (CODE_B IS NULL OR CODE_B = '')"));
    st.setString(QStringLiteral("CODE_B"), generated).setInt(QStringLiteral("ID_ART"), idArt);
    st.execute();
    // No row changed means the article already had a code, stored meanwhile by another till, or no
    // longer exists; the stored value then decides between returning it and returning nothing.
    if (st.affectedRows() == 0) {
        work.commit();
        const auto stored = db.value<QString>(QStringLiteral("SELECT CODE_B FROM FART WHERE ID_ART=:ID_ART"),
                                              {{QStringLiteral("ID_ART"), idArt}});
        if (!stored || stored->trimmed().isEmpty())
            return std::nullopt; // the article is gone
        return stored->trimmed();
    }
    // The generated code is committed only when the update took effect; a failed commit gives
    // nothing.
    if (!dm.CommitOrRestore(work))
        return std::nullopt;
    return generated;
}

std::optional<QString> ArticleCodeOrGenerate(TDM &dm, int idArt, const std::function<bool()> &askGenerate)
{
    const auto code = dm.connection().value<QString>(QStringLiteral("SELECT CODE_B FROM FART WHERE ID_ART=:ID_ART"),
                                                     {{QStringLiteral("ID_ART"), idArt}});
    return EnsureArticleCode(dm, idArt, code.value_or(QString()), askGenerate);
}

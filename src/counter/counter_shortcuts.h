#pragma once
// Articles chosen without their code: the keyboard shortcuts of T_RACCOURCIS,
// the favourites of FART and the code generated for an article that has none.

#include "counter/counter_keys.h"
#include "global/money.h"

#include <QByteArray>
#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TDM;
namespace fb {
class Connection;
}

inline const QString kShortcutCodesSql =
    QStringLiteral("SELECT CODE_B FROM T_RACCOURCIS A LEFT JOIN FART B ON A.ID_ART=B.ID_ART WHERE T_CTRL=:T_CTRL "
                   "AND T_LETTER=:T_LETTER");
inline const QString kShortcutChoiceSql =
    QStringLiteral("SELECT A.ID_ART, CODE_B, DESIG, P_VENTE FROM T_RACCOURCIS A LEFT JOIN FART B ON "
                   "A.ID_ART=B.ID_ART WHERE (T_CTRL=:T_CTRL) AND       (T_LETTER=:T_LETTER) ORDER BY SUBSTRING ( "
                   "DESIG FROM 1 FOR 20 )");
inline const QString kShortcutListSql =
    QStringLiteral("SELECT ID_RACC, T_CTRL, T_LETTER, A.ID_ART, DESIG FROM T_RACCOURCIS A LEFT JOIN FART B ON "
                   "A.ID_ART=B.ID_ART ORDER BY SUBSTRING ( DESIG FROM 1 FOR 20 )");
inline const QString kFavouriteTilesSql =
    QStringLiteral("SELECT ID_ART, DESIG, CODE_B,        IMAGE_NAME, ART_IMAGE,        COLOR_FOND, COLOR_TEXT FROM "
                   "FART WHERE FAVORIS=1 ORDER BY CODE_B");
inline const QString kFavouriteListSql =
    QStringLiteral("SELECT ID_ART, CODE_B, DESIG, P_VENTE FROM FART WHERE FAVORIS=1 ORDER BY DESIG");
inline const QString kMissingCodeQuestion =
    QStringLiteral("Le Code barre de l'article est manquant !\rVoulez-vous que Tilo le génère ?");

// The (modifier, letter) pairs that have an article, so that a key without
// one (Shift with a capital from a barcode reader) runs no statement.
class ShortcutBook {
public:
    // "SELECT DISTINCT T_CTRL, T_LETTER FROM T_RACCOURCIS"; run again on "RACC UPDATED".
    void reload(fb::Connection &db);
    bool isBound(ShortcutKey k) const { return bound_.contains(k.ctrl * 100 + k.letter); }
    // The codes of a key's articles; nothing, and no statement run, for a key without article.
    std::optional<QStringList> lookup(fb::Connection &db, ShortcutKey k) const
    {
        if (!isBound(k))
            return std::nullopt;
        return codes(db, k);
    }
    // The codes of the articles of a pair (an empty text for an article without code).
    static QStringList codes(fb::Connection &db, ShortcutKey k);

private:
    QSet<int> bound_;
};

// "CTRL - C" / "SHIFT - C"
QString ShortcutLabel(int tCtrl, int tLetter);

struct ShortcutRow {
    int idRacc = 0;
    int tCtrl = 0;
    int tLetter = 0;
    int idArt = 0;
    QString desig;
};
std::vector<ShortcutRow> LoadShortcutList(fb::Connection &db);

struct ShortcutChoice {
    int idArt = 0;
    QString codeB;
    QString desig;
    Money price;
};
std::vector<ShortcutChoice> LoadShortcutChoices(fb::Connection &db, ShortcutKey k);

// A favourite tile of the box under the grid.
struct FavouriteTile {
    int idArt = 0;
    QString desig;
    QString codeB;
    QString imageName;
    QByteArray image; // ART_IMAGE
    QColor background;
    QColor text;
};
std::vector<FavouriteTile> LoadFavouriteTiles(fb::Connection &db);

// The code of an article (trimmed); when it has none, `askGenerate` is asked
// and, on yes, a code is generated and stored while the article still has
// none. Another till may have stored one meanwhile: that one is used. Nothing
// when refused, when the article is gone or the commit failed (reported).
std::optional<QString> ArticleCodeOrGenerate(TDM &dm, int idArt, const std::function<bool()> &askGenerate);
// The same for a code already read (empty: generate).
std::optional<QString> EnsureArticleCode(TDM &dm, int idArt, const QString &code,
                                         const std::function<bool()> &askGenerate);

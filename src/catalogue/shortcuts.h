#pragma once
// The keyboard shortcuts of the counter (T_RACCOURCIS): one article per
// (modifier, letter) pair and one pair per article. The checks of a save in
// their order, writing and deleting, each change under the vendor's write
// right on "mnRaccourcis". No widget: TfrmListRacc and TfrmRaccourcis drive it.

#include "catalogue/article_list_query.h"
#include "db/list_query.h"

#include <QString>

#include <memory>
#include <optional>

class TDM;
struct Identity;

enum class ShortcutMode : char { Browse = 'B', Insert = 'I', Modify = 'M' };

// T_CTRL: 0 Ctrl, 1 Shift. T_LETTER: 0 = A ... 25 = Z.
inline constexpr int kShortcutCtrl = 0;
inline constexpr int kShortcutShift = 1;

struct ShortcutRecord {
    int idRacc = -1;
    int idArt = -1;
    QString desig;
    int tCtrl = -1;   // -1: none chosen
    int tLetter = -1; // -1: none chosen
};

struct ShortcutSave {
    enum Status { Saved, Refused, Failed };
    Status status = Failed;
    QString focus; // objectName of the field at fault after a refusal
    int idRacc = -1;
};

inline const QString kNoModifierMessage = QStringLiteral("Il faut choisir une touche de contrôle pour le raccourcis !");
inline const QString kReservedMessage = QStringLiteral("Cette combinaison est réservée pour Tilo !");
inline const QString kNoLetterMessage =
    QStringLiteral("Il faut choisir, au moins, une touche de combinaison pour le raccourcis !");
inline const QString kNoArticleMessage = QStringLiteral("Il faut choisir un article pour le raccourcis !");
inline const QString kDuplicateMessage = QStringLiteral("L'Article ou la combinaison existe déjà !");
inline const QString kDeleteShortcutQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer ce raccourcis ?");
inline const QString kShortcutGoneMessage =
    QStringLiteral("Ce raccourcis n'existe plus : il a été supprimé sur un autre poste !");

// Fields the refusals point at.
inline const QString kCtrlField = QStringLiteral("cbCtrl");
inline const QString kLetterField = QStringLiteral("cbLetter");
inline const QString kArticleButton = QStringLiteral("btnArticle");

// Ctrl with these letters belongs to the program itself.
bool IsReservedShortcut(int tCtrl, int tLetter);

class ShortcutRules {
public:
    ShortcutRules(TDM &dm, const Identity &identity);

    bool canWrite();
    // DenyWrite() (throws SilentAbort) without the write right.
    void requireWrite();

    // The shortcut with its article's designation; nothing when it is gone.
    std::optional<ShortcutRecord> find(int idRacc);
    // The number of shortcuts.
    qint64 count();

    // The checks in order, each refusal shown with its message; then the
    // insert (new number from GEN_ID_RACCOURCIS) or the update, committed.
    ShortcutSave save(ShortcutMode mode, const ShortcutRecord &record);
    // Asks, deletes and commits; true when the row went.
    bool remove(int idRacc);

private:
    ShortcutSave refuse(const QString &message, const QString &focus);
    // Whether `sql` finds a row other than `ownId`.
    bool takenByAnother(const QString &sql, const QString &name, int value, int ownId, const QString &name2 = {},
                        int value2 = 0);

    TDM &dm_;
    const Identity &identity_;
};

// ---- the list (TfrmListRacc) -------------------------------------------------------------

enum ShortcutListColumn { kRaccIdColumn = 0, kRaccArtColumn, kRaccDesigColumn, kRaccCtrlColumn, kRaccLetterColumn };

// "CTRL" / "SHIFT" and "A".."Z", as the list's computed columns show them.
QString ShortcutCtrlText(qint64 tCtrl);
QString ShortcutLetterText(qint64 tLetter);

// The order of the list: the designation's first twenty characters, then a
// grid title clicked sorts by its column, the other way on a second click,
// as in the article list. Computed columns do not sort.
class ShortcutListOrder {
public:
    // A column of ShortcutListColumn; the others leave the order as it is.
    void clickTitle(int column);
    // An index into the sort keys of MakeShortcutListQuery.
    int sortKeyIndex() const;
    const TitleOrder &order() const { return order_; }

private:
    TitleOrder order_;
};

std::unique_ptr<ListQuery> MakeShortcutListQuery(fb::Connection &db);

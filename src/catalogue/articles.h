#pragma once
// The rules of the article record: reading one article, saving it (checks,
// generated codes, new numbers), its picture and its deletion. The record form
// and the article list call these; they show their own messages and questions
// through ShowMessageWindow.

#include "global/money.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class ServerClock;
class TDM;
struct Identity;

inline const QString kArticlesRight = QStringLiteral("mnArticles");

// The columns of FART this program edits.
struct ArticleRecord {
    int idArt = -1;
    QString codeB;
    QString desig;
    QString um;
    qint64 idFam = -1; // -1: none chosen
    Money pVente;
    bool favoris = false;
    QString imageName;
    QByteArray image; // ART_IMAGE; empty: no picture
};

// Widths of the columns, in characters.
constexpr int kCodeBLength = 20;
constexpr int kDesigLength = 200;
constexpr int kUmLength = 20;
constexpr int kImageNameLength = 30;
// FART.ID_ART is a SMALLINT.
constexpr int kMaxArticleId = 32767;

inline const QString kTooManyArticlesMessage =
    QStringLiteral("Le nombre maximal d'articles (32 767) est atteint ! Création impossible.");
inline const QString kArticleInUseMessage =
    QStringLiteral("Cet Article est déjà facturé/acheté ou a subi un mouvement de stock, suppression impossible !");
inline const QString kArticleGoneMessage =
    QStringLiteral("Cet article a été supprimé sur un autre poste : les modifications n'ont pas été enregistrées !");
inline const QString kArticleBusyMessage =
    QStringLiteral("Cet article est en cours d'utilisation sur une autre caisse : il n'a pas été supprimé.\r"
                   "Réessayez dans un instant.");

struct Family {
    qint64 id = -1;
    QString label;
};

enum class ArticleField { None, Code, Family, Designation, Unit, Price };

struct SaveResult {
    bool saved = false;
    int idArt = -1;                          // the article saved
    QString code;                            // the code stored, a generated one included
    ArticleField focus = ArticleField::None; // the field at fault when refused
};

enum class DeleteOutcome {
    Deleted,
    InUse,        // refused: lines, movements or an opening stock carry it
    Declined,     // No to one of the two questions
    Busy,         // another till holds it (a sale being recorded): nothing deleted
    Gone,         // already deleted elsewhere
    NotCommitted, // the commit failed and was reported
};

// A picture file read for an article: its bare name and bytes.
struct PictureFile {
    QString name;
    QByteArray bytes;
};

class ArticleStore {
public:
    // `userName` goes into ID_USER; `clock` gives today's date.
    ArticleStore(TDM &dm, QString userName, const ServerClock &clock);

    // The write right on "mnArticles" of the vendor, read once by the window.
    bool readWriteRight(const Identity &identity);
    void setCanWrite(bool canWrite) { canWrite_ = canWrite; }
    bool canWrite() const { return canWrite_; }

    std::optional<ArticleRecord> load(int idArt);
    std::optional<ArticleRecord> first(); // the lowest number
    bool isCatalogueEmpty();
    std::optional<ArticleRecord> findByCode(const QString &code); // exact FART.CODE_B
    // The article to show once `idArt` is deleted: the next one, else the one before, else -1.
    int neighbourOf(int idArt);
    std::vector<Family> families(); // by label

    // Saving (command "Enregistrer"): asks for a generated code when the code
    // is empty, refuses a code another article has, a missing family, a full
    // catalogue and values too wide for their columns. A new article is
    // inserted with its picture in the same unit of work.
    SaveResult save(const ArticleRecord &record, bool inserting);

    // The picture of an article: refused when the bare name is longer than 30
    // characters or the bytes are no picture Qt reads (told to the user).
    static std::optional<PictureFile> readPictureFile(const QString &path);
    // Writes the picture of a stored article at once (and commits); false
    // when it was not written.
    bool storePicture(int idArt, const PictureFile &picture);
    bool clearPicture(int idArt);
    // The picture of ART_IMAGE, decoded in memory; null when none or not a picture.
    static QImage decodePicture(const QByteArray &bytes);

    // Deleting (record form and list alike): refused when in use; two
    // questions; the extra barcodes, promotions, alternative prices and
    // shortcuts of the article go with it.
    DeleteOutcome remove(int idArt);

private:
    bool writePicture(int idArt, const QString &name, const QByteArray *bytes);

    TDM &dm_;
    QString userName_;
    const ServerClock &clock_;
    bool canWrite_ = false;
};

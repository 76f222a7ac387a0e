/*
 * Reads FART rows into ArticleRecord through one shared column list and writes articles, pictures
 * and deletions, each inside an fb::UnitOfWork that dm_.CommitOrRestore closes. Every writing
 * method checks canWrite_ first and calls DenyWrite when it is false; canWrite_ is set by
 * readWriteRight or setCanWrite. Each refusal is shown to the user with ShowMessageWindow before
 * the method returns, so callers only act on the result: a SaveResult focus, a DeleteOutcome or a
 * bool. save and remove finish their checks and questions before they open the unit of work.
 */
#include "catalogue/articles.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/messages.h"
#include "platform/server_clock.h"
#include "users/rights.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// The trailing space lets a WHERE or ORDER BY clause be appended directly. recordOf reads these
// columns by name, so removing one here breaks recordOf.
const QString kArticleColumns =
    QStringLiteral("SELECT ID_ART, CODE_B, DESIG, ID_FAM, UM, P_VENTE, FAVORIS, IMAGE_NAME, ART_IMAGE FROM FART ");

// DEC_15_2: thirteen digits before the point.
const Money kLargestPrice = *Money::parse(u"9999999999999.99");

// Reads the current row of a statement built on kArticleColumns. A NULL ID_FAM becomes -1, the
// value save refuses as a missing family. FAVORIS counts as set only when it is exactly 1. The
// image name is trimmed of surrounding spaces.
ArticleRecord recordOf(const fb::Statement &q)
{
    ArticleRecord r;
    r.idArt = int(q.getInt(QStringLiteral("ID_ART")));
    r.codeB = q.getString(QStringLiteral("CODE_B"));
    r.desig = q.getString(QStringLiteral("DESIG"));
    r.idFam = q.isNull(QStringLiteral("ID_FAM")) ? -1 : q.getInt(QStringLiteral("ID_FAM"));
    r.um = q.getString(QStringLiteral("UM"));
    r.pVente = q.getMoney(QStringLiteral("P_VENTE"));
    r.favoris = q.getInt(QStringLiteral("FAVORIS")) == 1;
    r.imageName = q.getString(QStringLiteral("IMAGE_NAME")).trimmed();
    r.image = q.getBlob(QStringLiteral("ART_IMAGE"));
    return r;
}

// Shows the message, then returns an unsaved result whose focus names the field the form should
// return to.
SaveResult refused(ArticleField focus, const QString &message, MsgKind kind = mkWarning)
{
    ShowMessageWindow(message, kind, mbOKOnly);
    SaveResult r;
    r.focus = focus;
    return r;
}

// Tells fb::RetryableError apart from other fb::Error by its dynamic type. remove uses this to
// report a busy article instead of rethrowing.
bool isRetryable(const fb::Error &e)
{
    return dynamic_cast<const fb::RetryableError *>(&e) != nullptr;
}

} // namespace

ArticleStore::ArticleStore(TDM &dm, QString userName, const ServerClock &clock)
    : dm_(dm), userName_(std::move(userName)), clock_(clock)
{
}

// Caches the right in canWrite_, which save, writePicture and remove check before writing.
bool ArticleStore::readWriteRight(const Identity &identity)
{
    canWrite_ = VendorCanWrite(dm_, identity, kArticlesRight);
    return canWrite_;
}

std::optional<ArticleRecord> ArticleStore::load(int idArt)
{
    auto q = dm_.connection().cached(kArticleColumns + QStringLiteral("WHERE ID_ART=:ID_ART"));
    q.setInt(QStringLiteral("ID_ART"), idArt);
    if (!q.executeAndFetch())
        return std::nullopt;
    return recordOf(q);
}

std::optional<ArticleRecord> ArticleStore::first()
{
    auto q = dm_.connection().cached(kArticleColumns + QStringLiteral("ORDER BY ID_ART ROWS 1"));
    if (!q.executeAndFetch())
        return std::nullopt;
    return recordOf(q);
}

bool ArticleStore::isCatalogueEmpty()
{
    return !dm_.connection().value<qint64>(QStringLiteral("SELECT FIRST 1 ID_ART FROM FART")).has_value();
}

std::optional<ArticleRecord> ArticleStore::findByCode(const QString &code)
{
    auto q = dm_.connection().cached(kArticleColumns + QStringLiteral("WHERE CODE_B=:CODE_B ORDER BY ID_ART ROWS 1"));
    q.setString(QStringLiteral("CODE_B"), code);
    if (!q.executeAndFetch())
        return std::nullopt;
    return recordOf(q);
}

// Higher ids are tried first. With ids 3, 5 and 9, deleting 5 gives 9, deleting 9 gives 5, and
// deleting a lone article gives -1.
int ArticleStore::neighbourOf(int idArt)
{
    fb::Connection &db = dm_.connection();
    const fb::Params id{{QStringLiteral("ID_ART"), idArt}};
    if (auto next = db.value<int>(QStringLiteral("SELECT MIN(ID_ART) FROM FART WHERE ID_ART > :ID_ART"), id))
        return *next;
    return db.value<int>(QStringLiteral("SELECT MAX(ID_ART) FROM FART WHERE ID_ART < :ID_ART"), id).value_or(-1);
}

std::vector<Family> ArticleStore::families()
{
    std::vector<Family> out;
    auto q = dm_.connection().prepare(QStringLiteral("SELECT ID_FAM, LIBELLE FROM FFAM ORDER BY LIBELLE"));
    q->execute();
    while (q->next())
        out.push_back({q->getInt(0), q->getString(1)});
    return out;
}

SaveResult ArticleStore::save(const ArticleRecord &record, bool inserting)
{
    if (!canWrite_)
        DenyWrite();
    // Works on a normalised copy: the code trimmed, the designation and unit in capitals. The
    // checks and the stored values both use this copy.
    ArticleRecord r = record;
    r.codeB = r.codeB.trimmed();
    r.desig = r.desig.toUpper();
    r.um = r.um.toUpper();
    // A new article has no id yet, so -1 makes the duplicate check below compare against every
    // stored article.
    const int current = inserting ? -1 : r.idArt;

    bool generate = false;
    // Answering No returns focus on the code without a further message; nothing has been read or
    // written yet.
    if (r.codeB.isEmpty()) {
        if (ShowMessageWindow(QStringLiteral("Le Code Article est manquant !\rVoulez-vous que Tilo le génère ?"),
                              mkConfirmation, mbYesNo) != mrYes) {
            SaveResult no;
            no.focus = ArticleField::Code;
            return no;
        }
        generate = true;
    }
    fb::Connection &db = dm_.connection();
    // A generated code is only produced after every check (see below), so it cannot be checked
    // here.
    if (!generate) {
        auto other = db.cached(QStringLiteral("SELECT CODE_B, DESIG FROM FART WHERE CODE_B=:CODE_B AND "
                                              "ID_ART<>:ID_ART"));
        other.setString(QStringLiteral("CODE_B"), r.codeB).setInt(QStringLiteral("ID_ART"), current);
        // The message names the article that already holds the code, by its code and designation.
        if (other.executeAndFetch())
            return refused(ArticleField::Code, QStringLiteral("Le code article existe déjà !\r\rArticle : ") +
                                                   other.getString(0) + QStringLiteral(" - ") + other.getString(1));
    }
    if (r.idFam < 0)
        return refused(ArticleField::Family, QStringLiteral("La famille article est manquante !"));
    // The fields hold these bounds; values from elsewhere are refused the same way.
    if (r.codeB.size() > kCodeBLength)
        return refused(ArticleField::Code, QStringLiteral("Le code article ne peut dépasser 20 caractères !"));
    if (r.desig.size() > kDesigLength)
        return refused(ArticleField::Designation, QStringLiteral("La désignation ne peut dépasser 200 caractères !"));
    if (r.um.size() > kUmLength)
        return refused(ArticleField::Unit, QStringLiteral("L'unité de mesure ne peut dépasser 20 caractères !"));
    // The price must lie between 0 and kLargestPrice inclusive; 10000000000000.00 is refused.
    if (r.pVente > kLargestPrice || r.pVente.isNegative())
        return refused(ArticleField::Price, QStringLiteral("Le prix de vente est incorrect !"));
    if (r.imageName.size() > kImageNameLength)
        return refused(ArticleField::None, QStringLiteral("Le nom du fichier image est trop long !"));

    const QDate today = clock_.today();
    // From here every write belongs to this unit of work. An early return below leaves it
    // uncommitted.
    fb::UnitOfWork work(db);
    if (inserting) {
        // The number must fit the SMALLINT column: 1 to 32767. A generator value of 32768 is
        // refused as a full catalogue.
        const qint64 next = dm_.NextGeneratorValue(QStringLiteral("GEN_ID_ART"));
        if (next > kMaxArticleId || next < 1)
            return refused(ArticleField::None, kTooManyArticlesMessage, mkError);
        r.idArt = int(next);
    }
    // The code is generated only once every check has passed and the number is known.
    if (generate)
        r.codeB = dm_.NewArticleBarcode();

    if (inserting) {
        auto ins = db.cached(QStringLiteral(
            "INSERT INTO FART (ID_ART, CODE_B, DESIG, ID_FAM, P_VENTE, FAVORIS, UM, ID_USER, DATEC, DATEM, "
            "IMAGE_NAME, ART_IMAGE) VALUES (:ID_ART, :CODE_B, :DESIG, :ID_FAM, :P_VENTE, :FAVORIS, :UM, :ID_USER, "
            ":DATEC, :DATEM, :IMAGE_NAME, :ART_IMAGE)"));
        ins.setInt(QStringLiteral("ID_ART"), r.idArt).setDate(QStringLiteral("DATEC"), today);
        // The picture name and bytes are both stored or both NULL. The UPDATE branch leaves both
        // columns alone, because pictures of stored articles go through storePicture and
        // clearPicture.
        if (r.image.isEmpty())
            ins.setNull(QStringLiteral("IMAGE_NAME")).setNull(QStringLiteral("ART_IMAGE"));
        else
            ins.setString(QStringLiteral("IMAGE_NAME"), r.imageName).setBlob(QStringLiteral("ART_IMAGE"), r.image);
        ins.setString(QStringLiteral("CODE_B"), r.codeB)
            .setString(QStringLiteral("DESIG"), r.desig)
            .setInt(QStringLiteral("ID_FAM"), r.idFam)
            .setMoney(QStringLiteral("P_VENTE"), r.pVente)
            .setInt(QStringLiteral("FAVORIS"), r.favoris ? 1 : 0)
            .setString(QStringLiteral("UM"), r.um)
            .setString(QStringLiteral("ID_USER"), userName_.left(20))
            .setDate(QStringLiteral("DATEM"), today);
        ins.execute();
    } else {
        auto upd = db.cached(
            QStringLiteral("UPDATE FART SET CODE_B=:CODE_B, DESIG=:DESIG, FAVORIS=:FAVORIS, ID_FAM=:ID_FAM, UM=:UM, "
                           "P_VENTE=:P_VENTE, ID_USER=:ID_USER, DATEM=:DATEM WHERE ID_ART=:ID_ART"));
        upd.setString(QStringLiteral("CODE_B"), r.codeB)
            .setString(QStringLiteral("DESIG"), r.desig)
            .setInt(QStringLiteral("FAVORIS"), r.favoris ? 1 : 0)
            .setInt(QStringLiteral("ID_FAM"), r.idFam)
            .setString(QStringLiteral("UM"), r.um)
            .setMoney(QStringLiteral("P_VENTE"), r.pVente)
            .setString(QStringLiteral("ID_USER"), userName_.left(20))
            .setDate(QStringLiteral("DATEM"), today)
            .setInt(QStringLiteral("ID_ART"), r.idArt);
        upd.execute();
        // No row updated means another till deleted the article; the change is refused and nothing
        // is committed.
        if (upd.affectedRows() == 0)
            return refused(ArticleField::None, kArticleGoneMessage, mkError);
    }
    // A failed commit returns an unsaved result with no field to focus.
    if (!dm_.CommitOrRestore(work))
        return SaveResult{};
    // The id is the new number when inserting, and the code includes a generated one, so the form
    // can show what was stored.
    SaveResult ok;
    ok.saved = true;
    ok.idArt = r.idArt;
    ok.code = r.codeB;
    return ok;
}

// The bare name is checked before the file is opened, so an over-long name is refused without
// reading. The bytes are then decoded fully to prove they form a picture.
std::optional<PictureFile> ArticleStore::readPictureFile(const QString &path)
{
    PictureFile p;
    p.name = QFileInfo(path).fileName();
    if (p.name.size() > kImageNameLength) {
        ShowMessageWindow(QStringLiteral("Le nom du fichier image est trop long !"), mkWarning, mbOKOnly);
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMessageWindow(QStringLiteral("Impossible de lire le fichier : ") + path, mkError, mbOKOnly);
        return std::nullopt;
    }
    p.bytes = f.readAll();
    if (decodePicture(p.bytes).isNull()) {
        ShowMessageWindow(QStringLiteral("Ce fichier n'est pas une image reconnue : ") + p.name, mkWarning, mbOKOnly);
        return std::nullopt;
    }
    return p;
}

// The format is decided from the bytes, not from a file extension. Empty bytes give a null image
// without trying a reader.
QImage ArticleStore::decodePicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// A null `bytes` clears ART_IMAGE. Zero rows updated reports the article as deleted elsewhere and
// returns false without committing.
bool ArticleStore::writePicture(int idArt, const QString &name, const QByteArray *bytes)
{
    if (!canWrite_)
        DenyWrite();
    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    auto upd = db.cached(QStringLiteral("UPDATE FART SET ART_IMAGE=:ART_IMAGE, IMAGE_NAME=:IMAGE_NAME WHERE "
                                        "ID_ART=:ID_ART"));
    if (bytes)
        upd.setBlob(QStringLiteral("ART_IMAGE"), *bytes);
    else
        upd.setNull(QStringLiteral("ART_IMAGE"));
    upd.setString(QStringLiteral("IMAGE_NAME"), name).setInt(QStringLiteral("ID_ART"), idArt);
    upd.execute();
    if (upd.affectedRows() == 0) {
        ShowMessageWindow(kArticleGoneMessage, mkError, mbOKOnly);
        return false;
    }
    return dm_.CommitOrRestore(work);
}

bool ArticleStore::storePicture(int idArt, const PictureFile &picture)
{
    return writePicture(idArt, picture.name, &picture.bytes);
}

bool ArticleStore::clearPicture(int idArt)
{
    return writePicture(idArt, QString(), nullptr);
}

DeleteOutcome ArticleStore::remove(int idArt)
{
    if (!canWrite_)
        DenyWrite();
    // Checked before the two questions, so the user is not asked about an article that cannot go.
    if (dm_.ArticleIsUsed(idArt)) {
        ShowMessageWindow(kArticleInUseMessage, mkWarning, mbOKOnly);
        return DeleteOutcome::InUse;
    }
    if (ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir supprimer cet Article ?"), mkWarning, mbYesNo) !=
            mrYes ||
        ShowMessageWindow(QStringLiteral("Confirmez la suppression définitive de cet article ?"), mkConfirmation,
                          mbYesNo) != mrYes)
        return DeleteOutcome::Declined;

    fb::Connection &db = dm_.connection();
    fb::UnitOfWork work(db);
    // Only the row delete is guarded. A retryable error means another till holds the row, reported
    // as Busy; any other error propagates.
    try {
        // The row first: a till recording a sale of it holds the row until its
        // commit, so the check below sees every sale that got past this point.
        auto del = db.cached(QStringLiteral("DELETE FROM FART WHERE ID_ART=:ID_ART"));
        del.setInt(QStringLiteral("ID_ART"), idArt);
        del.execute();
        if (del.affectedRows() == 0) {
            ShowMessageWindow(QStringLiteral("Cet article a déjà été supprimé sur un autre poste !"), mkInformation,
                              mbOKOnly);
            return DeleteOutcome::Gone;
        }
    } catch (const fb::Error &e) {
        if (!isRetryable(e))
            throw;
        ShowMessageWindow(kArticleBusyMessage, mkWarning, mbOKOnly);
        return DeleteOutcome::Busy;
    }
    // Checked again after the delete inside the same unit of work. A sale recorded before the
    // delete shows here and returns InUse without committing.
    if (dm_.ArticleIsUsed(idArt)) {
        ShowMessageWindow(kArticleInUseMessage, mkWarning, mbOKOnly);
        return DeleteOutcome::InUse;
    }
    // Rows of these four tables that refer to the article are deleted in the same unit of work, so
    // they are committed together with the article row.
    for (const char16_t *table : {u"CODE_B", u"T_PROMO", u"T_OTHER_PRICE", u"T_RACCOURCIS"}) {
        auto st = db.prepare(QStringLiteral("DELETE FROM ") + QString::fromUtf16(table) +
                             QStringLiteral(" WHERE ID_ART=:ID_ART"));
        st->setInt(QStringLiteral("ID_ART"), idArt);
        st->execute();
    }
    return dm_.CommitOrRestore(work) ? DeleteOutcome::Deleted : DeleteOutcome::NotCommitted;
}

// The rules of the article record: saving, pictures and deleting, each
// checked against the FART row written (or the rows left alone).
#include "catalogue_fixture.h"

#include "catalogue/articles.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// The store fixture holds one family, one article (id 1, code 1111) and a store with the write
// right granted.
class ArticleRules : public CatalogueTest {
public:
    // the cases of the tables below reach these
    using CatalogueTest::count;
    using DataModuleTest::db;

protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        fam_ = family(u"BOISSONS"_s);
        article(1, u"1111"_s, u"EAU MINERALE"_s, u"25.00", {}, fam_);
        // The store writes the given user and takes dates from the fixture's clock, so DATEC and
        // DATEM are predictable.
        store_ = std::make_unique<ArticleStore>(*dm_, u"SAMIA"_s, clock_);
        // The write right is granted here, and the denial test revokes it.
        store_->setCanWrite(true);
    }

public:
    // Builds a complete, valid record in the fixture's family for the cases to spoil one field at
    // a time. Its lower-case texts show the upper-casing on save, and favoris true is stored as 1.
    ArticleRecord fresh(const QString &code, const QString &desig = u"Café moulu"_s)
    {
        ArticleRecord r;
        r.codeB = code;
        r.desig = desig;
        r.um = u"pcs"_s;
        r.idFam = fam_;
        r.pVente = M(u"150.50");
        r.favoris = true;
        return r;
    }

protected:
    // Writes a file of that name holding `bytes`; its path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        // The path is returned while the file is still open. The QFile destructor closes and
        // flushes it when the function returns, so the file is complete before the caller reads
        // it.
        QFile f(dir_.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // -1 until SetUp sets it. The same value means no family in the save cases.
    qint64 fam_ = -1;
    std::unique_ptr<ArticleStore> store_;
    TestDir dir_;
};

// A table of save cases. Each gives a setup, the record, whether it is an insert, the queued
// answers, whether it saves, the starts of the messages, the field to focus and a check on the
// rows.
TEST_F(ArticleRules, Save)
{
    // 26 characters plus ".png" make 30, the longest picture name accepted.
    const QString picture30 = QString(26, u'p') + u".png"_s;
    struct Case {
        const char *name;
        // Runs after the per-case reset and before the save.
        std::function<void(ArticleRules &)> setup;
        std::function<ArticleRecord(ArticleRules &)> record;
        bool inserting;
        std::vector<int> answers;
        bool saved;
        QStringList messages; // starts of the messages, in order
        // The field the form should move to after a refusal, None when saved.
        ArticleField focus;
        std::function<void(ArticleRules &, const SaveResult &)> check;
    };
    const std::vector<Case> cases = {
        {"empty code, Yes: a generated code stored and returned",
         {},
         [](ArticleRules &t) { return t.fresh(u"  "_s); },
         true,
         {mrYes},
         true,
         {u"Le Code Article est manquant !\rVoulez-vous que Tilo le génère ?"_s},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &r) {
             // A generated code is 13 characters long and starts with the fixed prefix.
             EXPECT_TRUE(r.code.startsWith(u"9898585"_s)) << r.code.toStdString();
             EXPECT_EQ(r.code.size(), 13);
             EXPECT_EQ(t.db().text(u"SELECT CODE_B FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), r.code);
             EXPECT_EQ(t.db().text(u"SELECT DESIG FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), u"CAFÉ MOULU"_s);
             EXPECT_EQ(t.db().text(u"SELECT UM FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), u"PCS"_s);
             EXPECT_EQ(t.db().money(u"SELECT P_VENTE FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), M(u"150.50"));
             EXPECT_EQ(t.db().integer(u"SELECT FAVORIS FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), 1);
             EXPECT_EQ(t.db().text(u"SELECT ID_USER FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), u"SAMIA"_s);
             // A new row gets the same day in both its creation and modification dates.
             EXPECT_EQ(t.db().text(u"SELECT DATEC FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), u"14/03/2026"_s);
             EXPECT_EQ(t.db().text(u"SELECT DATEM FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), u"14/03/2026"_s);
             // No picture in the record leaves the blob null.
             EXPECT_TRUE(t.db().isNull(u"SELECT ART_IMAGE FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)));
         }},
        {"empty code, No: nothing written, focus on the code",
         {},
         [](ArticleRules &t) { return t.fresh({}); },
         true,
         {mrNo},
         false,
         {u"Le Code Article est manquant !"_s},
         ArticleField::Code,
         [](ArticleRules &t, const SaveResult &) { EXPECT_EQ(t.count(u"FART"_s), 1); }},
        {"another article's code: refused, that article named",
         {},
         [](ArticleRules &t) { return t.fresh(u" 1111 "_s); },
         true,
         {},
         false,
         {u"Le code article existe déjà !\r\rArticle : 1111 - EAU MINERALE"_s},
         ArticleField::Code,
         [](ArticleRules &t, const SaveResult &) { EXPECT_EQ(t.count(u"FART"_s), 1); }},
        {"own unchanged code: saved",
         {},
         [](ArticleRules &t) {
             // Keeps its own code with id 1 set, so the duplicate-code check skips the article
             // itself and the save updates it.
             ArticleRecord r = t.fresh(u"1111"_s, u"Eau de source"_s);
             r.idArt = 1;
             return r;
         },
         false,
         {},
         true,
         {},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &r) {
             EXPECT_EQ(r.idArt, 1);
             EXPECT_EQ(t.db().text(u"SELECT DESIG FROM FART WHERE ID_ART=1"_s), u"EAU DE SOURCE"_s);
             // An update refreshes the modification date.
             EXPECT_EQ(t.db().text(u"SELECT DATEM FROM FART WHERE ID_ART=1"_s), u"14/03/2026"_s);
             EXPECT_EQ(t.count(u"FART"_s), 1);
         }},
        {"no family: refused",
         {},
         [](ArticleRules &t) {
             ArticleRecord r = t.fresh(u"2222"_s);
             // -1 is no family, refused with focus on the family field.
             r.idFam = -1;
             return r;
         },
         true,
         {},
         false,
         {u"La famille article est manquante !"_s},
         ArticleField::Family,
         [](ArticleRules &t, const SaveResult &) { EXPECT_EQ(t.count(u"FART"_s), 1); }},
        {"GEN_ID_ART at 32 767: refused, nothing inserted",
         [](ArticleRules &t) { t.db().exec(u"SET GENERATOR GEN_ID_ART TO 32767"_s); },
         [](ArticleRules &t) { return t.fresh(u"2222"_s); },
         true,
         {},
         false,
         {kTooManyArticlesMessage},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &) { EXPECT_EQ(t.count(u"FART"_s), 1); }},
        {"GEN_ID_ART at 32 766: the last number is taken",
         [](ArticleRules &t) { t.db().exec(u"SET GENERATOR GEN_ID_ART TO 32766"_s); },
         [](ArticleRules &t) { return t.fresh(u"2222"_s); },
         true,
         {},
         true,
         {},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &r) {
             // With the generator at 32766 the next id is 32767, which is accepted. At 32767 the
             // next would be 32768, which the case above refuses.
             EXPECT_EQ(r.idArt, 32767);
             EXPECT_EQ(t.db().text(u"SELECT CODE_B FROM FART WHERE ID_ART=32767"_s), u"2222"_s);
         }},
        {"a new article with its picture: both written with the insert",
         {},
         [](ArticleRules &t) {
             ArticleRecord r = t.fresh(u"3333"_s);
             // For a new article the picture name and bytes go in with the same insert.
             r.imageName = u"cafe.png"_s;
             r.image = PictureBytes();
             return r;
         },
         true,
         {},
         true,
         {},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &r) {
             const QString where = u" FROM FART WHERE ID_ART=%1"_s.arg(r.idArt);
             EXPECT_EQ(t.db().text(u"SELECT IMAGE_NAME"_s + where), u"cafe.png"_s);
             auto q = t.db().query(u"SELECT ART_IMAGE"_s + where);
             ASSERT_TRUE(q->next());
             // The blob reads back byte for byte.
             EXPECT_EQ(q->getBlob(u"ART_IMAGE"_s), PictureBytes());
         }},
        {"a picture name of 30 characters is stored whole",
         {},
         [picture30](ArticleRules &t) {
             ArticleRecord r = t.fresh(u"4444"_s);
             r.imageName = picture30;
             r.image = PictureBytes();
             return r;
         },
         true,
         {},
         true,
         {},
         ArticleField::None,
         [picture30](ArticleRules &t, const SaveResult &r) {
             EXPECT_EQ(t.db().text(u"SELECT IMAGE_NAME FROM FART WHERE ID_ART=%1"_s.arg(r.idArt)), picture30);
         }},
        {"a picture name of 31 characters: refused, nothing written",
         {},
         [picture30](ArticleRules &t) {
             ArticleRecord r = t.fresh(u"4444"_s);
             // One more character makes 31, one over the limit.
             r.imageName = u"x"_s + picture30;
             r.image = PictureBytes();
             return r;
         },
         true,
         {},
         false,
         {u"Le nom du fichier image est trop long !"_s},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &) { EXPECT_EQ(t.count(u"FART"_s), 1); }},
        {"an article deleted elsewhere meanwhile: told, nothing written",
         [](ArticleRules &t) { t.db().exec(u"DELETE FROM FART WHERE ID_ART=1"_s); },
         [](ArticleRules &t) {
             // Row 1 was deleted in this case's setup, so the update finds nothing and the store
             // reports the article gone.
             ArticleRecord r = t.fresh(u"1111"_s);
             r.idArt = 1;
             return r;
         },
         false,
         {},
         false,
         {kArticleGoneMessage},
         ArticleField::None,
         [](ArticleRules &t, const SaveResult &) { EXPECT_EQ(t.count(u"FART"_s), 0); }},
    };
    // Each case starts from the same state: only article 1 with its original values and the
    // generator at 100. This keeps one case's rows or ids from changing another's result.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(u"DELETE FROM FART WHERE ID_ART<>1"_s);
        // UPDATE OR INSERT ... MATCHING brings row 1 back whether an earlier case changed it or
        // deleted it.
        db().exec(u"UPDATE OR INSERT INTO FART (ID_ART, CODE_B, DESIG, ID_FAM, P_VENTE) VALUES (1, '1111', "
                  u"'EAU MINERALE', %1, 25) MATCHING (ID_ART)"_s.arg(fam_));
        // Resets the generator after the cases that pushed it to the limit.
        db().exec(u"SET GENERATOR GEN_ID_ART TO 100"_s);
        if (c.setup)
            c.setup(*this);
        responder_.clear();
        for (int a : c.answers)
            responder_.answer(a);
        const SaveResult r = store_->save(c.record(*this), c.inserting);
        EXPECT_EQ(r.saved, c.saved);
        EXPECT_EQ(r.focus, c.focus);
        // The count is asserted first so that the indexed comparisons below stay in range.
        ASSERT_EQ(responder_.texts().size(), c.messages.size()) << responder_.texts().join(u'|').toStdString();
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            EXPECT_TRUE(responder_.texts()[i].startsWith(c.messages[i])) << responder_.texts()[i].toStdString();
        // nothing left pending that a later commit would publish
        dm_->connection().commit();
        c.check(*this, r);
    }
}

// Without the write right, save, remove and clearPicture each show the deny message and throw
// SilentAbort before touching the table.
TEST_F(ArticleRules, SavingWithoutTheWriteRightIsDenied)
{
    store_->setCanWrite(false);
    EXPECT_THROW(store_->save(fresh(u"2222"_s), true), SilentAbort);
    EXPECT_THROW(store_->remove(1), SilentAbort);
    EXPECT_THROW(store_->clearPicture(1), SilentAbort);
    EXPECT_EQ(responder_.texts(), QStringList(3, kDenyWriteMessage));
    EXPECT_EQ(count(u"FART"_s), 1);
}

// readPictureFile accepts PNG, BMP and JPEG content under names of up to 30 characters. It refuses
// a longer name, or content that is not a picture, with one message.
TEST_F(ArticleRules, PictureFiles)
{
    struct Case {
        QString name;
        QByteArray bytes;
        bool accepted;
        const char16_t *message;
    };
    const Case cases[] = {
        {QString(26, u'a') + u".png"_s, PictureBytes("PNG"), true, nullptr},
        {QString(27, u'b') + u".png"_s, PictureBytes("PNG"), false, u"Le nom du fichier image est trop long !"},
        {u"photo.bmp"_s, PictureBytes("BMP"), true, nullptr},
        {u"photo.jpg"_s, PictureBytes("JPG"), true, nullptr},
        {u"notes.png"_s, QByteArray("not a picture at all"), false, u"Ce fichier n'est pas une image reconnue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        responder_.clear();
        // An accepted file comes back with its bare name and exactly the bytes written.
        const auto p = ArticleStore::readPictureFile(file(c.name, c.bytes));
        EXPECT_EQ(p.has_value(), c.accepted);
        if (p) {
            EXPECT_EQ(p->name, c.name);
            EXPECT_EQ(p->bytes, c.bytes);
            EXPECT_TRUE(responder_.messages().empty());
        } else {
            // Each refusal shows exactly one message.
            ASSERT_EQ(responder_.messages().size(), 1u);
            EXPECT_TRUE(responder_.texts()[0].startsWith(QString::fromUtf16(c.message)));
        }
    }
}

// storePicture writes the name and blob to a stored row at once, and clearPicture empties both.
// Storing on a missing id fails with the gone message.
TEST_F(ArticleRules, PictureOfAStoredArticleIsWrittenAtOnceAndCleared)
{
    const auto p = ArticleStore::readPictureFile(file(u"eau.png"_s, PictureBytes()));
    ASSERT_TRUE(p);
    ASSERT_TRUE(store_->storePicture(1, *p));
    EXPECT_EQ(db().text(u"SELECT IMAGE_NAME FROM FART WHERE ID_ART=1"_s), u"eau.png"_s);
    // The stored blob survives load and decodes to an image.
    EXPECT_FALSE(ArticleStore::decodePicture(store_->load(1)->image).isNull());
    ASSERT_TRUE(store_->clearPicture(1));
    // After clearing, the name reads back empty and the blob is null.
    EXPECT_EQ(db().text(u"SELECT IMAGE_NAME FROM FART WHERE ID_ART=1"_s), QString());
    EXPECT_TRUE(db().isNull(u"SELECT ART_IMAGE FROM FART WHERE ID_ART=1"_s));
    // an article gone meanwhile: no success
    EXPECT_FALSE(store_->storePicture(99, *p));
    EXPECT_EQ(responder_.texts(), QStringList{kArticleGoneMessage});
}

// Decoding uses the bytes alone. The stored name, a relative path leading out of the working
// directory, is returned as it is and no file is written.
TEST_F(ArticleRules, StoredPicturesAreDecodedInMemoryWhateverTheirName)
{
    TestDir cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    auto st = db().c.prepare(u"UPDATE FART SET IMAGE_NAME=:N, ART_IMAGE=:B WHERE ID_ART=1"_s);
    st->setString(u"N"_s, u"../x.png"_s).setBlob(u"B"_s, PictureBytes());
    st->execute();
    db().c.commit();
    const auto r = store_->load(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->imageName, u"../x.png"_s);
    const QImage img = ArticleStore::decodePicture(r->image);
    // The fixture's picture bytes decode to an 8 by 6 image.
    EXPECT_EQ(img.size(), QSize(8, 6));
    EXPECT_FALSE(QFile::exists(cwd.path() + u"../x.png"_s));
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
    QDir::setCurrent(before);
    // Bytes that begin like a picture header but are not one, and empty bytes, both give a null
    // image.
    EXPECT_TRUE(ArticleStore::decodePicture(QByteArray("GIF89a but not really")).isNull());
    EXPECT_TRUE(ArticleStore::decodePicture({}).isNull());
}

// Exercises the store's reads with two articles, ids 1 and 7.
TEST_F(ArticleRules, ReadsTheArticleItShows)
{
    article(7, u"7777"_s, u"SEL FIN"_s, u"3.00", {}, fam_);
    EXPECT_EQ(store_->load(7)->desig, u"SEL FIN"_s);
    EXPECT_EQ(store_->load(7)->idFam, fam_);
    EXPECT_FALSE(store_->load(8));
    // first gives the lowest id present, 1.
    EXPECT_EQ(store_->first()->idArt, 1);
    EXPECT_EQ(store_->findByCode(u"7777"_s)->idArt, 7);
    // Lookup by code is exact, so the prefix "777" finds nothing.
    EXPECT_FALSE(store_->findByCode(u"777"_s));
    // With only two articles, each one's neighbour is the other.
    EXPECT_EQ(store_->neighbourOf(1), 7);
    EXPECT_EQ(store_->neighbourOf(7), 1);
    EXPECT_FALSE(store_->isCatalogueEmpty());
    db().exec(u"DELETE FROM FART"_s);
    EXPECT_TRUE(store_->isCatalogueEmpty());
    // Once the table is empty there is no neighbour, reported as -1.
    EXPECT_EQ(store_->neighbourOf(1), -1);
}

// ---- deleting ------------------------------------------------------------------------------

TEST_F(ArticleRules, Delete)
{
    // Each delete case seeds rows naming article 5, then gives the answers, the expected outcome
    // and how many questions are asked.
    struct Case {
        const char *name;
        QStringList rows; // what names article 5 (or not)
        std::vector<int> answers;
        DeleteOutcome outcome;
        int questions;
    };
    const QString inUse = kArticleInUseMessage;
    const std::vector<Case> cases = {
        {"ticket line",
         {u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 5, 1)"_s},
         {},
         DeleteOutcome::InUse,
         0},
        {"purchase line",
         {u"INSERT INTO FDET_H (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 5, 1)"_s},
         {},
         DeleteOutcome::InUse,
         0},
        {"stock movement",
         {u"INSERT INTO MVT_STK (ID_MVT, ID_ART, SENS, QTE) VALUES (1, 5, 1, 1)"_s},
         {},
         DeleteOutcome::InUse,
         0},
        {"back-office invoice line",
         {u"INSERT INTO FDET (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 5, 1)"_s},
         {},
         DeleteOutcome::InUse,
         0},
        {"back-office transfer line",
         {u"INSERT INTO FDET_TR (ID_FACT, NUM, ID_ART, QTE) VALUES (1, 1, 5, 1)"_s},
         {},
         DeleteOutcome::InUse,
         0},
        {"opening stock", {u"INSERT INTO T_STK_INIT (ID_ART, QTE) VALUES (5, 3)"_s}, {}, DeleteOutcome::InUse, 0},
        {"extra barcodes, promotions, alternative prices and a shortcut go with it",
         {u"INSERT INTO CODE_B (ID_CODE_B, ID_ART, CODE_B) VALUES (1, 5, '3000000000017')"_s,
          u"INSERT INTO CODE_B (ID_CODE_B, ID_ART, CODE_B) VALUES (2, 5, '3000000000024')"_s,
          u"INSERT INTO T_PROMO (ID_PROMO, ID_ART, DATE_D, DATE_F, QTE, PRIX) VALUES (1, 5, '2026-01-01', "
          u"'2026-12-31', 1, 9)"_s,
          u"INSERT INTO T_OTHER_PRICE (ID_PRICE, ID_ART, QTE_MIN, QTE_MAX, PRIX) VALUES (1, 5, 6, 12, 8)"_s,
          u"INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (1, 5, 0, 3)"_s},
         {mrYes, mrYes},
         DeleteOutcome::Deleted,
         2},
        {"No to the first question", {}, {mrNo}, DeleteOutcome::Declined, 1},
        {"No to the second question", {}, {mrYes, mrNo}, DeleteOutcome::Declined, 2},
    };
    // Each case clears every dependent table and restores article 5, so one case's rows cannot
    // decide another's outcome.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char16_t *t : {u"FDET_CS", u"FDET_H", u"MVT_STK", u"FDET", u"FDET_TR", u"T_STK_INIT", u"CODE_B",
                                  u"T_PROMO", u"T_OTHER_PRICE", u"T_RACCOURCIS"})
            db().exec(u"DELETE FROM "_s + QString::fromUtf16(t));
        db().exec(
            u"UPDATE OR INSERT INTO FART (ID_ART, CODE_B, DESIG) VALUES (5, '5555', 'SUCRE') MATCHING (ID_ART)"_s);
        // the rows of another article stay whatever happens
        db().execAll({u"INSERT INTO CODE_B (ID_CODE_B, ID_ART, CODE_B) VALUES (9, 1, '3000000000093')"_s,
                      u"INSERT INTO T_RACCOURCIS (ID_RACC, ID_ART, T_CTRL, T_LETTER) VALUES (9, 1, 1, 4)"_s});
        for (const QString &sql : c.rows)
            db().exec(sql);
        responder_.clear();
        for (int a : c.answers)
            responder_.answer(a);
        // Rows in tickets, purchases, stock moves, invoices, transfers or opening stock give InUse
        // with no question. Rows in barcodes, promotions, alternative prices and shortcuts are
        // deleted with the article after two Yes answers.
        EXPECT_EQ(store_->remove(5), c.outcome);
        dm_->connection().commit(); // nothing left pending
        const bool deleted = c.outcome == DeleteOutcome::Deleted;
        EXPECT_EQ(count(u"FART WHERE ID_ART=5"_s), deleted ? 0 : 1);
        EXPECT_EQ(count(u"FART WHERE ID_ART=1"_s), 1);
        // InUse shows only the in-use message. Otherwise the message count equals the questions
        // asked: two when deleted or declined at the second, one when declined at the first.
        if (c.outcome == DeleteOutcome::InUse)
            EXPECT_EQ(responder_.texts(), QStringList{inUse});
        else
            EXPECT_EQ(int(responder_.messages().size()), c.questions);
        if (deleted) {
            // After a deletion, no dependent row of article 5 remains in any of the four tables.
            for (const char16_t *t : {u"CODE_B", u"T_PROMO", u"T_OTHER_PRICE", u"T_RACCOURCIS"})
                EXPECT_EQ(count(QString::fromUtf16(t) + u" WHERE ID_ART=5"_s), 0)
                    << QString::fromUtf16(t).toStdString();
        }
        EXPECT_EQ(count(u"CODE_B WHERE ID_ART=1"_s), 1);
        EXPECT_EQ(count(u"T_RACCOURCIS WHERE ID_ART=1"_s), 1);
    }
}

// A till records a sale of the article while it is being deleted: its
// uncommitted line holds the article's row; the deletion waits for it and
// then deletes nothing.
TEST_F(ArticleRules, DeletingAnArticleATillIsSellingDeletesNothing)
{
    article(5, u"5555"_s, u"SUCRE"_s, u"2.00", {}, fam_);
    std::atomic<bool> lineWritten{false};
    // The till uses its own connection to the same database file, so its insert is a separate
    // transaction that stays uncommitted for a while.
    std::thread till([&] {
        fb::Connection other;
        fb::ConnectParams p;
        p.database = file_.path();
        other.attach(p);
        other.execute(u"INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT) VALUES (77, 1, 5, 1, 2)"_s);
        // Set only after the insert has run, so remove starts while the line is still pending.
        lineWritten = true;
        // Keeps the transaction open for 600 ms, long enough for the deletion to meet the pending
        // line.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        other.commit();
    });
    // Waits until the till's insert has run.
    while (!lineWritten)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    responder_.answer(mrYes);
    responder_.answer(mrYes);
    // Timing decides the outcome. The store may report the article busy on the lock conflict, or
    // wait, see the committed line and report it in use. Both outcomes are accepted.
    const DeleteOutcome outcome = store_->remove(5);
    till.join();
    dm_->connection().commit();
    EXPECT_TRUE(outcome == DeleteOutcome::Busy || outcome == DeleteOutcome::InUse);
    EXPECT_TRUE(responder_.saw(outcome == DeleteOutcome::Busy ? kArticleBusyMessage : kArticleInUseMessage))
        << responder_.texts().join(u'|').toStdString();
    // The article and the till's line are both still there.
    EXPECT_EQ(count(u"FART WHERE ID_ART=5"_s), 1);
    EXPECT_EQ(count(u"FDET_CS WHERE ID_ART=5"_s), 1);
}

} // namespace

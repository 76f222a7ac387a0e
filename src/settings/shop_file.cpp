/*
 * Reads and writes the shop's identity in FDOS for the shop window. ShopFields() is the table that
 * drives both directions: each entry maps a column to a ShopRecord member through a member
 * pointer, and its column length is used to cut texts on write. Writing needs readWriteRight() to
 * have been called first, since canWrite_ starts false and requireWrite() denies otherwise. save()
 * then trims the record, checks the stamp-duty formula with StampFormulaValid and runs one UPDATE
 * in a unit of work that the data module's CommitOrRestore ends.
 */
#include "settings/shop_file.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/formula.h"
#include "global/messages.h"
#include "users/rights.h"

namespace {

// The menu right checked for writing.
const QString kRight = QStringLiteral("mnInfosMagasin");
// The same length as the STATUT entry of ShopFields(); the shop name is cut to it.
constexpr int kStatutLength = 200;

} // namespace

const std::vector<ShopField> &ShopFields()
{
    // Built once on the first call and then shared; the member pointers let load() and save() loop
    // over the fields instead of naming each one.
    static const std::vector<ShopField> fields = {
        {u"STATUT", u"edStatut", u"Statut : ", 200, &ShopRecord::statut},
        {u"ACTIVITE", u"edActivite", u"Activité : ", 200, &ShopRecord::activite},
        {u"CAPITAL", u"edCapital", u"Capital : ", 60, &ShopRecord::capital},
        {u"ADR", u"edAdr", u"Adresse : ", 60, &ShopRecord::adr},
        {u"VILLE", u"edVille", u"Ville : ", 20, &ShopRecord::ville},
        {u"TEL", u"edTel", u"Tél. : ", 40, &ShopRecord::tel},
        {u"FAX", u"edFax", u"Fax : ", 20, &ShopRecord::fax},
        {u"EMAIL", u"edEmail", u"Email : ", 40, &ShopRecord::email},
        {u"WEB", u"edWeb", u"Web : ", 40, &ShopRecord::web},
        {u"RC", u"edRC", u"R.C : ", 30, &ShopRecord::rc},
        {u"MF", u"edMF", u"M.F : ", 30, &ShopRecord::mf},
        {u"RIB", u"edRIB", u"R.I.B : ", 60, &ShopRecord::rib},
        {u"AI", u"edAI", u"A.I : ", 30, &ShopRecord::ai},
        {u"NIS", u"edNIS", u"N.I.S : ", 40, &ShopRecord::nis},
        {u"TIMBRE", u"edTimbre", u"Timbre : ", 40, &ShopRecord::timbre},
        {u"LIB1", u"edLib1", u"Libellé 1 : ", 100, &ShopRecord::lib1},
        {u"LIB2", u"edLib2", u"Libellé 2 : ", 100, &ShopRecord::lib2},
        {u"LIB3", u"edLib3", u"Libellé 3 : ", 100, &ShopRecord::lib3},
    };
    return fields;
}

bool StampFormulaValid(const QString &formula)
{
    const QString f = formula.trimmed();
    if (f.isEmpty())
        return true;
    // The calculator counts any other word as 0: a misspelt name would make
    // every stamp duty 0 without a word.
    const QString upper = f.toUpper();
    // Every maximal run of letters is a word, and the digits, decimal points and operators between
    // words are skipped. For example, "TTC*0.01" passes this scan with the single word TTC, while
    // "TCC*0.01" is refused on TCC.
    for (qsizetype i = 0; i < upper.size();) {
        if (!upper[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < upper.size() && upper[end].isLetter())
            ++end;
        const QString word = upper.mid(i, end - i);
        if (word != u"TTC" && word != u"HT" && word != u"TVA")
            return false;
        i = end;
    }
    // The names can be right while the expression still fails to parse, so it is evaluated with
    // sample values and refused when the calculator answers "E".
    return EvaluateFormula(f, FormulaValues{Money::fromUnits(2500), Money::fromUnits(425)}) != u"E";
}

ShopFile::ShopFile(TDM &dm, const Identity &identity) : dm_(dm), identity_(identity)
{
}

void ShopFile::readWriteRight()
{
    // Read once; canWrite() and requireWrite() use this stored answer until the next call.
    canWrite_ = VendorCanWrite(dm_, identity_, kRight);
}

void ShopFile::requireWrite() const
{
    if (!canWrite_)
        DenyWrite();
}

std::optional<ShopRecord> ShopFile::load()
{
    fb::Connection &db = dm_.connection();
    auto q = db.cached(QStringLiteral("SELECT FIRST 1 * FROM FDOS"));
    // With no row, nothing is returned and the window has no record to show.
    if (!q.executeAndFetch())
        return std::nullopt;
    ShopRecord r;
    for (const ShopField &f : ShopFields())
        r.*f.member = q.getString(QString::fromUtf16(f.column));
    // A null wilaya becomes -1, the record's "none".
    r.idWil = q.isNull(QStringLiteral("ID_WIL")) ? -1 : int(q.getInt(QStringLiteral("ID_WIL")));
    q.close();
    return r;
}

std::vector<Wilaya> ShopFile::wilayas()
{
    std::vector<Wilaya> list;
    // Each entry shows the code and label, both trimmed, joined as "CODE - LIBELLE".
    auto q = dm_.connection().cached(QStringLiteral("SELECT ID_WIL, CODE, LIBELLE FROM FWIL ORDER BY CODE"));
    q.execute();
    while (q.next())
        list.push_back({int(q.getInt(QStringLiteral("ID_WIL"))), q.getString(QStringLiteral("CODE")).trimmed() +
                                                                     QStringLiteral(" - ") +
                                                                     q.getString(QStringLiteral("LIBELLE")).trimmed()});
    return list;
}

QString ShopFile::updateSql()
{
    // There is no WHERE clause, so every row of FDOS gets these values. The parameter names are
    // the ShopFields() columns plus ID_WIL.
    return QStringLiteral("UPDATE FDOS SET STATUT=:STATUT,        ACTIVITE=:ACTIVITE, CAPITAL=:CAPITAL,        "
                          "ADR=:ADR, VILLE=:VILLE, ID_WIL=:ID_WIL,        TEL=:TEL, FAX=:FAX, EMAIL=:EMAIL, "
                          "WEB=:WEB,        RC=:RC, MF=:MF, AI=:AI, RIB=:RIB, NIS=:NIS,       TIMBRE=:TIMBRE, "
                          "LIB1=:LIB1, LIB2=:LIB2, LIB3=:LIB3");
}

ShopFile::Outcome ShopFile::save(ShopRecord &record)
{
    // Throws before any change to the record or the database when the right is missing.
    requireWrite();
    // The caller's record is trimmed too, so the window shows the text as stored, even when the
    // formula is then refused.
    record.timbre = record.timbre.trimmed();
    if (!StampFormulaValid(record.timbre)) {
        ShowMessageWindow(kStampFormulaRefused, mkInformation, mbOKOnly);
        return Outcome::Refused;
    }
    record.lib1 = record.lib1.trimmed();
    record.lib2 = record.lib2.trimmed();
    record.lib3 = record.lib3.trimmed();

    fb::Connection &db = dm_.connection();
    try {
        fb::UnitOfWork work(db);
        {
            auto up = db.cached(updateSql());
            // the shop's name, as the data module wrote it with the row: what is typed in "Statut" is not stored
            up.setString(QStringLiteral("STATUT"), dm_.shopName().left(kStatutLength));
            for (const ShopField &f : ShopFields()) {
                if (f.member == &ShopRecord::statut)
                    continue;
                // the field holds its column's length; a longer text would only make the UPDATE fail
                up.setString(QString::fromUtf16(f.column), (record.*f.member).left(f.maxLength));
            }
            up.setInt(QStringLiteral("ID_WIL"), record.idWil);
            up.execute();
        }
        // CommitOrRestore reports a failed commit itself; only the outcome is returned here.
        return dm_.CommitOrRestore(work) ? Outcome::Saved : Outcome::Failed;
    } catch (const fb::Error &) {
        // the UPDATE itself failed: the unit of work has rolled back
        ShowMessageWindow(kCommitFailedMessage, mkError, mbOKOnly);
        return Outcome::Failed;
    }
}

/*
 * Applies the record rules of a customer or supplier kind over the data module's Firebird
 * connection, with every statement, column and message taken from the PartyKind. A PartyRecord
 * holds one text per field in the kind's field order, and value, setValue, normalise and save all
 * index it that way. save normalises and checks the record, then in one unit of work checks the
 * card code's owner, draws a number for an insert and writes. remove checks references before
 * asking, deletes, then checks again while the row is held. canWrite_ starts false, so
 * readWriteRight must run before save or remove.
 */
#include "parties/party_records.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/identity.h"
#include "global/messages.h"
#include "parties/type_ahead.h"
#include "users/rights.h"

namespace {

const QString kNotSaved = QStringLiteral("Les informations n'ont pas été enregistrées !\r");

// Characters as Firebird counts them in a UTF8 column.
qsizetype characters(const QString &s)
{
    // toUcs4 counts a character outside the basic plane once, where QString::size counts its two
    // UTF-16 units: an emoji counts 1, not 2.
    return s.toUcs4().size();
}

QString fieldLabel(const PartyField &f)
{
    QString label = f.caption;
    // Drops the trailing colon and what follows it: "Nom :" gives "Nom " and "Nom : " gives "Nom
    // ", both trimmed to "Nom".
    if (label.endsWith(u':') || label.endsWith(QStringLiteral(": ")))
        label = label.left(label.lastIndexOf(u':'));
    return label.trimmed();
}

} // namespace

QString PartyRecord::value(const PartyKind &kind, const QString &column) const
{
    const int i = kind.fieldIndex(column);
    // An unknown column, or a record shorter than the kind's fields, gives an empty text instead
    // of an error.
    return i < 0 || i >= values.size() ? QString() : values[i];
}

void PartyRecord::setValue(const PartyKind &kind, const QString &column, const QString &v)
{
    const int i = kind.fieldIndex(column);
    if (i < 0)
        return;
    // A short record is padded with empty texts up to the index; an unknown column was ignored
    // just above.
    while (values.size() <= i)
        values << QString();
    values[i] = v;
}

PartyRecord EmptyPartyRecord(const PartyKind &kind)
{
    PartyRecord r;
    for (size_t i = 0; i < kind.fields.size(); ++i)
        r.values << QString();
    return r;
}

PartyRecords::PartyRecords(TDM &dm, const Identity &identity, const PartyKind &kind)
    : dm_(dm), identity_(identity), kind_(kind)
{
}

void PartyRecords::readWriteRight()
{
    canWrite_ = VendorCanWrite(dm_, identity_, kind_.rightKey);
}

void PartyRecords::requireWrite() const
{
    if (!canWrite_)
        DenyWrite();
}

std::optional<PartyRecord> PartyRecords::find(int id)
{
    if (id < 0)
        return std::nullopt;
    auto q = dm_.connection().cached(kind_.recordSql);
    q.setInt(kind_.idColumn, id);
    if (!q.executeAndFetch())
        return std::nullopt;
    PartyRecord r;
    r.id = id;
    for (const PartyField &f : kind_.fields)
        r.values << q.getString(f.column);
    return r;
}

int PartyRecords::firstId()
{
    return dm_.connection().value<int>(kind_.firstSql).value_or(-1);
}

int PartyRecords::neighbourId(int id, const QString &name)
{
    const auto next = dm_.connection().value<int>(kind_.nextSql, {{QStringLiteral("NOM"), name}, {kind_.idColumn, id}});
    return next ? *next : firstId();
}

void PartyRecords::normalise(PartyRecord &record) const
{
    while (record.values.size() < qsizetype(kind_.fields.size()))
        record.values << QString();
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        const PartyField &f = kind_.fields[i];
        QString &v = record.values[qsizetype(i)];
        // Only the name is capitalised, and only a to z: "é" stays as it is, as in the type-ahead
        // comparison.
        if (f.column == u"NOM")
            v = UpperAToZ(v);
        if (f.trimmed)
            v = v.trimmed();
    }
}

PartySaveResult PartyRecords::refuse(const QString &message, const QString &focusColumn)
{
    ShowMessageWindow(message, mkWarning, mbOKOnly);
    return {PartySaveResult::Refused, focusColumn};
}

int PartyRecords::newNumber()
{
    // A generator set back (a restored copy, a server crash) may give numbers
    // already taken; FFR has no key to refuse a second supplier with one.
    for (int tries = 0; tries <= kLastPartyNumber; ++tries) {
        // Each try takes a fresh generator value and skips one already in the table or not above
        // zero, so at most kLastPartyNumber + 1 tries are made.
        const qint64 id = dm_.NextGeneratorValue(kind_.generator);
        if (id > kLastPartyNumber)
            return -1;
        if (id > 0 && !dm_.connection().value<int>(kind_.existsSql, {{kind_.idColumn, id}}))
            return int(id);
    }
    return -1;
}

PartySaveResult PartyRecords::save(EditMode mode, PartyRecord &record)
{
    requireWrite();
    normalise(record);
    if (record.value(kind_, QStringLiteral("NOM")).isEmpty())
        return refuse(kind_.missingName, QStringLiteral("NOM"));
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        const PartyField &f = kind_.fields[i];
        // Lengths are measured on the normalised values: with a maxLength of 30, a 31-character
        // value is refused and focus goes to that field.
        if (characters(record.values[qsizetype(i)]) > f.maxLength)
            return refuse(QStringLiteral("Le champ « %1 » ne peut pas dépasser %2 caractères !")
                              .arg(fieldLabel(f))
                              .arg(f.maxLength),
                          f.column);
    }

    fb::Connection &db = dm_.connection();
    try {
        fb::UnitOfWork work(db);
        // Only kinds whose code is a separate field check it, and an empty code may be shared by
        // any number of parties.
        if (!kind_.codeIsId && !kind_.codeField.isEmpty()) {
            const QString code = record.value(kind_, kind_.codeField);
            if (!code.isEmpty()) {
                auto owner = db.cached(kind_.codeOwnerSql);
                owner.setString(kind_.codeField, code)
                    .setInt(kind_.idColumn, mode == EditMode::Insert ? -1 : record.id);
                if (owner.executeAndFetch())
                    return refuse(kind_.codeTakenMessage + owner.getString(QStringLiteral("NOM")).trimmed(),
                                  kind_.codeField);
            }
        }
        int id = record.id;
        if (mode == EditMode::Insert) {
            // The number is drawn only after the code check, so a refused code uses up no
            // generator value.
            id = newNumber();
            if (id < 0)
                return refuse(kind_.limitMessage);
        }
        auto write = db.cached(mode == EditMode::Insert ? kind_.insertSql : kind_.updateSql);
        write.setInt(kind_.idColumn, id);
        for (size_t i = 0; i < kind_.fields.size(); ++i)
            write.setString(kind_.fields[i].column, record.values[qsizetype(i)]);
        if (mode == EditMode::Insert && kind_.isCustomer()) {
            write.setInt(QStringLiteral("NB_POINT"), 0);
            write.setInt(QStringLiteral("ID_CAT"), -1);
        }
        write.execute();
        // No row touched means the party was deleted since it was read.
        if (mode == EditMode::Modify && write.affectedRows() == 0) {
            ShowMessageWindow(kind_.goneMessage, mkError, mbOKOnly);
            return {PartySaveResult::Failed, {}};
        }
        if (!dm_.CommitOrRestore(work))
            return {PartySaveResult::Failed, {}};
        // The number is written back only after the commit, so a failed insert leaves record.id
        // unchanged.
        record.id = id;
        return {PartySaveResult::Saved, {}};
    } catch (const fb::RetryableError &) {
        ShowMessageWindow(kind_.lockedMessage, mkError, mbOKOnly);
    } catch (const fb::Error &e) {
        ShowMessageWindow(kNotSaved + (e.message().isEmpty() ? QString::fromLocal8Bit(e.what()) : e.message()), mkError,
                          mbOKOnly);
    }
    return {PartySaveResult::Failed, {}};
}

QString PartyRecords::referencedBy(int id)
{
    fb::Connection &db = dm_.connection();
    for (const PartyReference &ref : kind_.references) {
        auto q = db.cached(ref.sql());
        // Tables that store the party number as text are given it as a decimal string.
        if (ref.numberAsText)
            q.setString(ref.column, QString::number(id));
        else
            q.setInt(ref.column, id);
        // Stops at the first table that names the party, so the order of kind_.references decides
        // which name is returned.
        if (q.executeAndFetch())
            return ref.table;
    }
    return {};
}

PartyRecords::DeleteResult PartyRecords::remove(int id, From from)
{
    requireWrite();
    const QString &refusal = from == From::List ? kind_.listRefusal : kind_.formRefusal;
    // The first look comes before the confirmation, so the user is never asked about a party that
    // cannot be deleted.
    if (!referencedBy(id).isEmpty()) {
        ShowMessageWindow(refusal, mkWarning, mbOKOnly);
        return DeleteResult::Refused;
    }
    if (ShowMessageWindow(kDeleteQuestion, mkConfirmation, mbYesNo) != mrYes)
        return DeleteResult::Kept;
    fb::Connection &db = dm_.connection();
    try {
        fb::UnitOfWork work(db);
        {
            auto del = db.cached(kind_.deleteSql);
            del.setInt(kind_.idColumn, id);
            del.execute();
        }
        // The row is held from here: what another till committed before is
        // seen by the second look, what it does after waits for this one.
        if (!referencedBy(id).isEmpty()) {
            ShowMessageWindow(refusal, mkWarning, mbOKOnly);
            return DeleteResult::Refused;
        }
        return dm_.CommitOrRestore(work) ? DeleteResult::Deleted : DeleteResult::Failed;
    } catch (const fb::RetryableError &) {
        ShowMessageWindow(kind_.lockedMessage, mkError, mbOKOnly);
    }
    return DeleteResult::Failed;
}

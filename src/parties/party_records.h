#pragma once
// The rules of a customer or supplier record, for both kinds (see
// party_kind.h): reading one, saving it (name in capitals, trimmed fields,
// bounded lengths, a card code used once, a number within the SMALLINT),
// deleting one that no document names, and the write right. Each write is one
// unit of work ended by the data module's commit; refusals and failures are
// told through the message window and leave the database as it was.

#include "parties/party_kind.h"

#include <QString>
#include <QStringList>

#include <optional>

class TDM;
struct Identity;

enum class EditMode : char { Browse = 'B', Insert = 'I', Modify = 'M' };

struct PartyRecord {
    int id = -1;
    QStringList values; // one per field of the kind, in its order

    QString value(const PartyKind &kind, const QString &column) const;
    void setValue(const PartyKind &kind, const QString &column, const QString &v);
};

// An empty record of the kind.
PartyRecord EmptyPartyRecord(const PartyKind &kind);

struct PartySaveResult {
    enum Status { Saved, Refused, Failed };
    Status status = Failed;
    QString focusColumn; // the field at fault, when one is
};

class PartyRecords {
public:
    PartyRecords(TDM &dm, const Identity &identity, const PartyKind &kind);

    const PartyKind &kind() const { return kind_; }

    // The write right of the kind's menu entry, read again (each window reads
    // it when it is shown).
    void readWriteRight();
    bool canWrite() const { return canWrite_; }
    // DenyWrite (which ends the operation) without the right.
    void requireWrite() const;

    std::optional<PartyRecord> find(int id);
    // -1 when the table is empty.
    int firstId();
    // The party after `id` in name order, else the first; -1 when none is left.
    int neighbourId(int id, const QString &name);

    // Puts the record in its stored form: name with a to z in capitals and
    // trimmed, the trimmed fields trimmed.
    void normalise(PartyRecord &record) const;

    // Normalises, checks and writes the record (mode Insert or Modify). On
    // success the record carries its number. A refusal or a failure has been
    // told to the user and wrote nothing.
    PartySaveResult save(EditMode mode, PartyRecord &record);

    enum class From { List, Form }; // the two windows word a refusal differently
    enum class DeleteResult { Deleted, Refused, Kept, Failed };
    // Refuses a party that a document or a setting names; otherwise asks,
    // then deletes it, checking again once its row is held.
    DeleteResult remove(int id, From from);

    // The first table whose rows name the party; empty when none does.
    QString referencedBy(int id);

private:
    PartySaveResult refuse(const QString &message, const QString &focusColumn = {});
    // A free number from the generator; -1 past the last one a SMALLINT holds.
    int newNumber();

    TDM &dm_;
    const Identity &identity_;
    const PartyKind &kind_;
    bool canWrite_ = false;
};

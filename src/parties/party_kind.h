#pragma once
// Customers (FCL) and suppliers (FFR) are kept by the same rules and windows;
// what differs between the two is this table: SQL, texts, fields, the rights
// key and the tables that carry a party's number.

#include <QString>

#include <vector>

// A field of the record form, bound to a column of its own length.
struct PartyField {
    QString column;     // "ADR"
    QString caption;    // "Adresse : "
    QString objectName; // "edAdr"
    int maxLength = 0;  // characters of the column
    bool trimmed = false;
};

// A table whose rows carry the party's number: a party it names cannot go.
struct PartyReference {
    QString table;
    QString column;
    bool numberAsText = false; // FENT_CS.ID_CLIENT is a VARCHAR: bound as text so its index serves
    QString sql() const;       // "SELECT ID_CLIENT FROM FENT_CS WHERE ID_CLIENT=:ID_CLIENT"
};

struct PartyListingColumn {
    QString field;
    QString title;
    double left = 0; // report pixels
    double width = 0;
};

struct PartyKind {
    enum class Kind { Customer, Supplier };
    Kind kind;
    QString table;     // FCL / FFR
    QString idColumn;  // ID_CLIENT / ID_FOUR
    QString generator; // GEN_ID_CLIENT / GEN_ID_FOUR
    QString rightKey;  // mnClient / mnFour

    // List window
    QString listObjectName; // frmListClient
    QString listCaption;    // "Clients"
    QString listSelect;     // the list's query, with the type-ahead filter bound as :MOTIF
    QString countSuffix;    // " Client(s)"
    bool presetPosition;    // the picker may start on a given party
    QString listRefusal;    // deletion refused from the list

    // Record form
    QString formObjectName; // frmClient
    QString formCaption;    // "Fiche Client"
    std::vector<PartyField> fields;
    QString codeField;   // CODE_B: unique card code (empty: none); ID_FOUR: read-only number
    bool codeIsId;       // the code field shows the number (suppliers)
    bool keyboardButton; // "Clavier" in touch mode
    QString recordSql;   // one party by its number
    QString firstSql;    // the first party by name
    QString nextSql;     // the party after or before one, by name
    QString insertSql;
    QString updateSql;
    QString deleteSql;
    QString codeOwnerSql; // another party carrying a card code
    QString existsSql;    // a number in use
    QString missingName;
    QString formRefusal; // deletion refused from the record form

    // Both
    std::vector<PartyReference> references;
    QString limitMessage;  // the number column is a SMALLINT
    QString goneMessage;   // the row went while being changed
    QString lockedMessage; // the row is held by another workstation
    QString codeTakenMessage;

    // Listing
    QString listingName;  // RptListClient
    QString listingTitle; // "Listing des Clients"
    QString listingSql;
    std::vector<PartyListingColumn> listingColumns;

    bool isCustomer() const { return kind == Kind::Customer; }
    const PartyField *field(const QString &column) const;
    int fieldIndex(const QString &column) const; // -1 when absent
};

const PartyKind &Customers();
const PartyKind &Suppliers();

// FCL.ID_CLIENT and FFR.ID_FOUR are SMALLINTs.
constexpr int kLastPartyNumber = 32767;

inline const QString kDeleteQuestion = QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?");
inline const QString kUnsavedQuestion =
    QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?");

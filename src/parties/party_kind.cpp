/*
 * Builds the two PartyKind tables, customers and suppliers, and answers field lookups on them.
 * Each maker fills a value-initialized PartyKind member by member: table and key names, the list
 * and form texts, the SQL for reading, stepping by name, writing and checking, the tables that
 * carry a party's number, and the listing's columns. listSelect is the only builder the two makers
 * share, and it only substitutes the id column and the table. Customers() and Suppliers() build
 * their table once, on first call, into a function-local static, so the references they return
 * stay valid until the program exits.
 */
#include "parties/party_kind.h"

namespace {

// The type-ahead filter: NULL shows every row; otherwise a SIMILAR TO pattern
// (see TypeAheadPattern) matched against the whole name.
QString listSelect(const QString &id, const QString &table)
{
    // %1 is the id column and %2 the table. For customers this gives "SELECT ID_CLIENT, NOM, ADR
    // FROM FCL ...". The CAST gives :MOTIF a declared type for the IS NULL test. The C++ "\\"
    // reaches SQL as a single backslash, which is the escape character of the pattern.
    return QStringLiteral("SELECT %1, NOM, ADR FROM %2 WHERE (CAST(:MOTIF AS VARCHAR(1300)) IS NULL OR NOM "
                          "SIMILAR TO :MOTIF ESCAPE '\\')")
        .arg(id, table);
}

PartyKind makeCustomers()
{
    // The empty braces zero every member that has no initializer, such as kind and the bools. Any
    // member a maker leaves out therefore ends up false, zero or an empty QString.
    PartyKind k{};
    k.kind = PartyKind::Kind::Customer;
    k.table = QStringLiteral("FCL");
    k.idColumn = QStringLiteral("ID_CLIENT");
    k.generator = QStringLiteral("GEN_ID_CLIENT");
    k.rightKey = QStringLiteral("mnClient");

    k.listObjectName = QStringLiteral("frmListClient");
    k.listCaption = QStringLiteral("Clients");
    k.listSelect = listSelect(k.idColumn, k.table);
    k.countSuffix = QStringLiteral(" Client(s)");
    // Only customers honour a preset party. PartyListWindow::openList checks this flag before it
    // tries presetId_.
    k.presetPosition = true;
    k.listRefusal = QStringLiteral("Ce Client a déjà des Factures !\rSuppression impossible.");

    k.formObjectName = QStringLiteral("frmClient");
    k.formCaption = QStringLiteral("Fiche Client");
    // maxLength is the column's length in characters. The NOM length also caps the list's
    // type-ahead filter: 300 characters here, 60 for suppliers.
    k.fields = {{QStringLiteral("CODE_B"), QStringLiteral("Code : "), QStringLiteral("edCode_B"), 20, true},
                {QStringLiteral("NOM"), QStringLiteral("Nom : "), QStringLiteral("edNom"), 300, true},
                {QStringLiteral("ADR"), QStringLiteral("Adresse : "), QStringLiteral("edAdr"), 60, false},
                {QStringLiteral("TEL"), QStringLiteral("Téléphone : "), QStringLiteral("edTel"), 30, false}};
    // CODE_B is a card code kept apart from the number. For that reason codeIsId is false and
    // codeOwnerSql is set.
    k.codeField = QStringLiteral("CODE_B");
    k.codeIsId = false;
    k.keyboardButton = true;
    k.recordSql = QStringLiteral("SELECT FIRST 1 * FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
    // Stepping orders by NOM and then by the number, so parties with the same name still have a
    // strict order. After ('B', 7), nextSql returns ('B', 9) before any ('C', n).
    k.firstSql = QStringLiteral("SELECT FIRST 1 ID_CLIENT FROM FCL ORDER BY NOM, ID_CLIENT");
    k.nextSql = QStringLiteral("SELECT FIRST 1 ID_CLIENT FROM FCL WHERE NOM > :NOM OR (NOM = :NOM AND ID_CLIENT > "
                               ":ID_CLIENT) ORDER BY NOM, ID_CLIENT");
    // NB_POINT and ID_CAT are bound here but named by no PartyField of this kind.
    k.insertSql = QStringLiteral("INSERT INTO FCL     (ID_CLIENT, NOM, ADR, TEL,      NB_POINT, ID_CAT, CODE_B) "
                                 "VALUES(:ID_CLIENT, :NOM, :ADR, :TEL,        :NB_POINT, :ID_CAT, :CODE_B )");
    // Only the four form columns are written, so NB_POINT and ID_CAT keep their stored values on
    // update.
    k.updateSql = QStringLiteral("UPDATE FCL SET        CODE_B=:CODE_B,        NOM=:NOM,        ADR=:ADR,        "
                                 "TEL=:TEL WHERE ID_CLIENT=:ID_CLIENT");
    k.deleteSql = QStringLiteral("DELETE FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
    // This finds another customer holding the same CODE_B. It excludes the party being saved
    // through ID_CLIENT<>:ID_CLIENT.
    k.codeOwnerSql =
        QStringLiteral("SELECT FIRST 1 ID_CLIENT, NOM FROM FCL WHERE CODE_B=:CODE_B AND ID_CLIENT<>:ID_CLIENT");
    k.existsSql = QStringLiteral("SELECT FIRST 1 ID_CLIENT FROM FCL WHERE ID_CLIENT=:ID_CLIENT");
    k.missingName = QStringLiteral("Le nom du client est manquant !");
    k.formRefusal = QStringLiteral("Ce Client a déjà des tickets !\rSuppression impossible.");

    // The lambda defaults to column ID_CLIENT, bound as a number. Only FENT_CS passes true.
    auto ref = [](const char16_t *table, const char16_t *column = u"ID_CLIENT", bool asText = false) {
        return PartyReference{QString::fromUtf16(table), QString::fromUtf16(column), asText};
    };
    // T_PARAMS is checked through ID_CLIENT_DEF, so a customer set there counts as referenced just
    // as one with invoices does.
    k.references = {ref(u"FENT_CS", u"ID_CLIENT", true),
                    ref(u"T_BONUS"),
                    ref(u"FENT"),
                    ref(u"FENT_L"),
                    ref(u"FENT_P"),
                    ref(u"FENT_PC"),
                    ref(u"FENT_C_CLT"),
                    ref(u"FENT_AF"),
                    ref(u"FENT_EMB_CL"),
                    ref(u"FVCR"),
                    ref(u"PV_CLT"),
                    ref(u"T_CA_CLIENT"),
                    ref(u"T_PARAMS", u"ID_CLIENT_DEF")};
    // 32 767 is kLastPartyNumber, the top of the SMALLINT number column.
    k.limitMessage = QStringLiteral("Le nombre maximal de clients (32 767) est atteint ! Création impossible.");
    k.goneMessage = QStringLiteral("Ce client n'existe plus : il a été supprimé sur un autre poste.\rLes informations "
                                   "n'ont pas été enregistrées.");
    k.lockedMessage = QStringLiteral("Ce client est en cours d'utilisation sur un autre poste (une vente est en cours "
                                     "d'enregistrement) : rien n'a été modifié.\rRéessayez dans un instant.");
    k.codeTakenMessage = QStringLiteral("Ce code est déjà attribué !\r\rClient : ");

    k.listingName = QStringLiteral("RptListClient");
    k.listingTitle = QStringLiteral("Listing des Clients");
    k.listingSql = QStringLiteral("SELECT ID_CLIENT, NOM, ADR, TEL FROM FCL ORDER BY NOM");
    // Each left edge is the previous left plus its width plus 6. For example, 0 + 60 + 6 = 66,
    // then 66 + 280 + 6 = 352, then 352 + 220 + 6 = 578.
    k.listingColumns = {{QStringLiteral("ID_CLIENT"), QStringLiteral("Code"), 0, 60},
                        {QStringLiteral("NOM"), QStringLiteral("Nom/Raison sociale"), 66, 280},
                        {QStringLiteral("ADR"), QStringLiteral("Adresse"), 352, 220},
                        {QStringLiteral("TEL"), QStringLiteral("Téléphone"), 578, 140}};
    return k;
}

PartyKind makeSuppliers()
{
    // Suppliers set no codeOwnerSql and no codeTakenMessage, so both stay empty strings.
    PartyKind k{};
    k.kind = PartyKind::Kind::Supplier;
    k.table = QStringLiteral("FFR");
    k.idColumn = QStringLiteral("ID_FOUR");
    k.generator = QStringLiteral("GEN_ID_FOUR");
    k.rightKey = QStringLiteral("mnFour");

    k.listObjectName = QStringLiteral("frmListFour");
    k.listCaption = QStringLiteral("Fournisseurs");
    k.listSelect = listSelect(k.idColumn, k.table);
    k.countSuffix = QStringLiteral(" Fournisseur(s)");
    k.presetPosition = false;
    k.listRefusal = QStringLiteral("Ce fournisseur a déjà des Factures !\rSuppression impossible.");

    k.formObjectName = QStringLiteral("frmFour");
    k.formCaption = QStringLiteral("Fiche Fournisseur");
    k.fields = {{QStringLiteral("NOM"), QStringLiteral("Nom/R.Soc.: "), QStringLiteral("edNom"), 60, true},
                {QStringLiteral("ADR"), QStringLiteral("Adresse : "), QStringLiteral("edAdr"), 60, true},
                {QStringLiteral("TEL"), QStringLiteral("Téléphone : "), QStringLiteral("edTel"), 30, false},
                {QStringLiteral("FAX"), QStringLiteral("Fax : "), QStringLiteral("edFax"), 30, false},
                {QStringLiteral("EMAIL"), QStringLiteral("Email : "), QStringLiteral("edEmail"), 40, false},
                {QStringLiteral("SITE"), QStringLiteral("Site Web : "), QStringLiteral("edSite"), 30, false}};
    // The supplier's code field is its number, shown read-only, so there is no separate card code
    // to check for duplicates.
    k.codeField = QStringLiteral("ID_FOUR");
    k.codeIsId = true;
    k.keyboardButton = false;
    // FFR has no key: a number taken twice by an old generator shows its first row
    k.recordSql = QStringLiteral("SELECT FIRST 1 * FROM FFR WHERE ID_FOUR=:ID_FOUR");
    k.firstSql = QStringLiteral("SELECT FIRST 1 ID_FOUR FROM FFR ORDER BY NOM, ID_FOUR");
    k.nextSql = QStringLiteral("SELECT FIRST 1 ID_FOUR FROM FFR WHERE NOM > :NOM OR (NOM = :NOM AND ID_FOUR > "
                               ":ID_FOUR) ORDER BY NOM, ID_FOUR");
    k.insertSql = QStringLiteral("INSERT INTO FFR       (ID_FOUR, NOM, ADR, TEL, FAX, EMAIL, SITE) VALUES(:ID_FOUR, "
                                 ":NOM, :ADR, :TEL, :FAX, :EMAIL, :SITE)");
    k.updateSql = QStringLiteral(
        "UPDATE FFR SET NOM=:NOM, ADR=:ADR, TEL=:TEL, FAX=:FAX, EMAIL=:EMAIL, SITE=:SITE WHERE ID_FOUR=:ID_FOUR");
    k.deleteSql = QStringLiteral("DELETE FROM FFR WHERE ID_FOUR=:ID_FOUR");
    k.existsSql = QStringLiteral("SELECT FIRST 1 ID_FOUR FROM FFR WHERE ID_FOUR=:ID_FOUR");
    k.missingName = QStringLiteral("Le nom du fournisseur est manquant !");
    // Suppliers get the same refusal text from the form and from the list. Customers use different
    // texts for each.
    k.formRefusal = k.listRefusal;

    // This lambda has no text option, so every supplier reference binds the number as a number.
    auto ref = [](const char16_t *table, const char16_t *column = u"ID_FOUR") {
        return PartyReference{QString::fromUtf16(table), QString::fromUtf16(column), false};
    };
    k.references = {ref(u"FENT_H"),
                    ref(u"FENT_C"),
                    ref(u"FENT_DP"),
                    ref(u"FENT_AF_FR"),
                    ref(u"FENT_EMB_FR"),
                    ref(u"FVFR"),
                    ref(u"T_PARAMS", u"ID_FOUR_DEF")};
    k.limitMessage = QStringLiteral("Le nombre maximal de fournisseurs (32 767) est atteint ! Création impossible.");
    k.goneMessage = QStringLiteral("Ce fournisseur n'existe plus : il a été supprimé sur un autre poste.\rLes "
                                   "informations n'ont pas été enregistrées.");
    k.lockedMessage = QStringLiteral("Ce fournisseur est en cours d'utilisation sur un autre poste : rien n'a été "
                                     "modifié.\rRéessayez dans un instant.");

    k.listingName = QStringLiteral("RptListFour");
    k.listingTitle = QStringLiteral("Listing des Fournisseurs");
    // The supplier listing has no TEL column. The edges follow the same rule: 0 + 60 + 6 = 66,
    // then 66 + 320 + 6 = 392.
    k.listingSql = QStringLiteral("SELECT ID_FOUR, NOM, ADR FROM FFR ORDER BY NOM");
    k.listingColumns = {{QStringLiteral("ID_FOUR"), QStringLiteral("Code"), 0, 60},
                        {QStringLiteral("NOM"), QStringLiteral("Nom/Raison sociale"), 66, 320},
                        {QStringLiteral("ADR"), QStringLiteral("Adresse"), 392, 326}};
    return k;
}

} // namespace

QString PartyReference::sql() const
{
    // %1 fills three places. For example, FENT with ID_CLIENT gives "SELECT ID_CLIENT FROM FENT
    // WHERE ID_CLIENT=:ID_CLIENT". For T_PARAMS the parameter is :ID_CLIENT_DEF, not the kind's
    // idColumn.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1=:%1").arg(column, table);
}

const PartyField *PartyKind::field(const QString &column) const
{
    // The pointer aims into fields. Since both kinds are static const tables, it stays valid for
    // the program's life.
    const int i = fieldIndex(column);
    return i < 0 ? nullptr : &fields[size_t(i)];
}

int PartyKind::fieldIndex(const QString &column) const
{
    // The search is linear and ignores case, so "nom" finds NOM. The first match wins.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const PartyKind &Customers()
{
    // A function-local static is built on first call, and its initialization is thread-safe in
    // C++11 and later.
    static const PartyKind k = makeCustomers();
    return k;
}

const PartyKind &Suppliers()
{
    static const PartyKind k = makeSuppliers();
    return k;
}

#include "db/dm.h"

#include "db/firebird/database_files.h"
#include "db/guard.h"
#include "db/new_database.h"
#include "global/busy_cursor.h"
#include "global/messages.h"
#include "global/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <stdexcept>

// Outside any namespace: the resource of a static library is registered by name.
static void InitDbResources()
{
    Q_INIT_RESOURCE(db);
}

using namespace Qt::StringLiterals;

namespace {

const QString kDisconnectEvent = QStringLiteral("DISCONNECT");

// Generator and table names are pasted into SQL text: only plain identifiers.
void requireIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw std::invalid_argument("not a database object name: " + name.toStdString());
}

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

fb::ConnectParams paramsOf(const DbConnectionValues &v)
{
    fb::ConnectParams p;
    p.database = v.path;
    p.user = v.user;
    p.password = v.password;
    return p;
}

} // namespace

QString CreationScript()
{
    InitDbResources();
    QFile f(QStringLiteral(":/db/sql/create_database.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the creation script is missing from the resources");
    return QString::fromUtf8(f.readAll());
}

void CreateDatabaseFile(const fb::ConnectParams &params)
{
    fb::Connection::createDatabase(params, 4096, QStringLiteral("UTF8"));
}

QString ArticleBarcodeCandidate(const QString &counter)
{
    const QString code = QStringLiteral("9898585") + counter;
    return code + QString::number(Ean13CheckDigit(code));
}

DbConnectionValues DbConnectionValues::fromLocation(const DatabaseLocation &loc, const TiloSettings &settings)
{
    DbConnectionValues v;
    v.protocol = loc.protocol;
    v.path = loc.path;
    v.workDir = loc.workDir;
    v.serverAddress = loc.networked ? loc.serverAddress : QString();
    v.user = settings.dbUser;
    v.password = settings.dbPassword;
    return v;
}

TDM::TDM(DbConnectionValues values, const Identity &identity, QString shopName, QString workstationAddress,
         QObject *parent)
    : QObject(parent), values_(std::move(values)), identity_(identity), shopName_(std::move(shopName)),
      workstationAddress_(std::move(workstationAddress))
{
    events_.insert(kDisconnectEvent);
    connect(&MARVEK_, &fb::Connection::eventReceived, this, [this](const QString &name, int) {
        if (name == kDisconnectEvent)
            OnDisconnectEvent(name);
    });
}

TDM::~TDM()
{
    CloseDatabase();
}

// ---- connection ---------------------------------------------------------

bool TDM::ConnectDatabase()
{
    CloseDatabase();
    QString reason;
    if (tryConnect(&reason)) {
        startListening();
        return true;
    }
    if (connectionDialog && !inConnectionDialog_) {
        // a database on a server that is missing or empty: the user is told
        // how to make it before choosing another one
        if (reason.startsWith(kDatabaseNotInitialised))
            ShowMessageWindow(reason, mkError, mbOKOnly);
        inConnectionDialog_ = true;
        bool connected = false;
        GuardDb(MARVEK_, [&] { connected = connectionDialog(); });
        inConnectionDialog_ = false;
        if (!connected || !MARVEK_.isAttached())
            return false;
        startListening();
        return true;
    }
    ShowMessageWindow(QStringLiteral("Connexion à la base de données impossible :\r") + values_.path + u'\r' + reason,
                      mkError, mbOKOnly);
    return false;
}

bool TDM::Reconnect(QString *reason)
{
    const bool create = createMissing_;
    createMissing_ = false;
    CloseDatabase();
    const bool connected = tryConnect(reason);
    createMissing_ = create;
    if (connected)
        startListening();
    return connected;
}

bool TDM::SwitchDatabase(const DbConnectionValues &values, QString *reason)
{
    const DbConnectionValues previous = values_;
    const bool create = createMissing_;
    createMissing_ = false;
    CloseDatabase();
    values_ = values;
    bool switched = tryConnect(reason);
    if (!switched) {
        values_ = previous;
        QString again;
        if (!tryConnect(&again))
            *reason += u'\r' + again;
    }
    createMissing_ = create;
    if (MARVEK_.isAttached())
        startListening();
    return switched;
}

bool TDM::tryConnect(QString *reason)
{
    databaseJustCreated_ = false;
    const bool local = values_.serverAddress.trimmed().isEmpty();
    if (local && !QFileInfo::exists(values_.path)) {
        if (!createMissing_) {
            *reason = QStringLiteral("Le fichier de la base de données est introuvable : ") + values_.path;
            return false;
        }
        const QString folder = values_.workDir.isEmpty() ? QFileInfo(values_.path).absolutePath() : values_.workDir;
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            ShowMessageWindow(QStringLiteral("Impossible de créer le dossier : ") + folder + u'\r', mkError, mbOKOnly);
        else if (!createDatabaseFile(reason))
            return false;
    }

    try {
        MARVEK_.attach(paramsOf(values_));
    } catch (const fb::DatabaseMissing &e) {
        // a till never creates a database on a server: it says how to
        *reason = local ? e.message() : DatabaseMissingMessage(values_.path);
        return false;
    } catch (const fb::Error &e) {
        *reason = e.message();
        // A file made by this very call and never built would be attached
        // the next time without its script: it goes. Any other file stays.
        if (databaseJustCreated_) {
            databaseJustCreated_ = false;
            QFile::remove(values_.path);
        }
        return false;
    }

    try {
        if (databaseJustCreated_ && !buildNewDatabase(reason))
            return false;
        // An empty database on a server is left as it is: the upgrade steps
        // would make a few tables of a schema that is not there.
        if (!local && !relationExists(QStringLiteral("FDOS"))) {
            MARVEK_.detach();
            *reason = DatabaseNotInitialisedMessage(values_.path);
            return false;
        }
        insertShopIdentity();
        runUpgradeSteps();
    } catch (const fb::Error &e) {
        MARVEK_.detach();
        *reason = e.message();
        return false;
    } catch (const std::exception &e) {
        MARVEK_.detach();
        *reason = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

// Runs the creation script on the file this call created.
bool TDM::buildNewDatabase(QString *reason)
{
    databaseJustCreated_ = false;
    try {
        MARVEK_.executeScript(creationScript_.isNull() ? CreationScript() : creationScript_);
        MARVEK_.commit();
        return true;
    } catch (const fb::Error &e) {
        *reason = e.message();
    } catch (const std::exception &e) {
        *reason = QString::fromLocal8Bit(e.what());
    }
    // The script commits as it goes: a half-built schema would stay
    // half-built, since the next start finds the file and skips the script.
    // The file is new and holds nothing else: remove it so that the next
    // start builds it again.
    MARVEK_.detach();
    QFile::remove(values_.path);
    return false;
}

bool TDM::createDatabaseFile(QString *reason)
{
    BusyCursor busy;
    try {
        if (createFile_)
            createFile_(paramsOf(values_));
        else
            CreateDatabaseFile(paramsOf(values_));
    } catch (const fb::Error &e) {
        *reason = e.message();
        return false;
    }
    databaseJustCreated_ = true;
    return true;
}

void TDM::insertShopIdentity()
{
    auto existing = MARVEK_.prepare(QStringLiteral("SELECT * FROM FDOS"));
    if (existing->executeAndFetch()) {
        existing->close();
        return;
    }
    fb::UnitOfWork work(MARVEK_);
    auto insert = MARVEK_.prepare(
        QStringLiteral("INSERT INTO FDOS       (STATUT, RC, RIB, MF, AI, NIS,        TIMBRE, LIB1, LIB2, LIB3) "
                       "VALUES(:STATUT, :RC, :RIB, :MF, :AI, :NIS,        :TIMBRE, :LIB1, :LIB2, :LIB3)"));
    insert->setString(QStringLiteral("STATUT"), shopName_)
        .setString(QStringLiteral("RC"), QStringLiteral("R.C : "))
        .setString(QStringLiteral("RIB"), QStringLiteral("R.I.B : "))
        .setString(QStringLiteral("MF"), QStringLiteral("M.F : "))
        .setString(QStringLiteral("AI"), QStringLiteral("A.I : "))
        .setString(QStringLiteral("NIS"), QStringLiteral("N.I.S : "))
        .setString(QStringLiteral("TIMBRE"), QStringLiteral("0"))
        .setString(QStringLiteral("LIB1"), QString())
        .setString(QStringLiteral("LIB2"), QString())
        .setString(QStringLiteral("LIB3"), QString());
    insert->execute();
    CommitOrRestore(work);
}

// Each statement of a step is followed by its commit (a new column can only be
// used once committed). A step stops at its first failure, silently: on an
// up-to-date database every "ADD" fails and its initialisation does not run.
bool TDM::runUpgradeStep(const std::vector<std::function<void()>> &statements)
{
    for (const auto &statement : statements) {
        try {
            statement();
            MARVEK_.commit();
        } catch (const fb::Error &) {
            MARVEK_.rollback();
            return false;
        }
    }
    return true;
}

// What the upgrade steps add and is there already: "TABLE.COLUMN", tables and
// generators. Empty when it cannot be read: every step then runs.
QSet<QString> TDM::upgradedObjects()
{
    QSet<QString> present;
    try {
        auto st = MARVEK_.prepare(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
            "WHERE RDB$RELATION_NAME IN ('FENT_CS', 'T_PARAMS', 'FART', 'FCL', 'FDET_CS') "
            "UNION ALL SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('T_BONUS', "
            "'CODE_B') "
            "UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ID_BONUS'"));
        st->execute();
        while (st->next())
            present.insert(st->getString(0));
        st->close();
    } catch (const fb::Error &) {
        MARVEK_.rollback();
        present.clear();
    }
    return present;
}

void TDM::runUpgradeSteps()
{
    auto sql = [this](const QString &text) { return std::function<void()>([this, text] { MARVEK_.execute(text); }); };
    // A step whose object is there would fail on its first statement: it is
    // not tried (each failed statement costs a round trip and a rollback, and
    // a switch of database or a restore waits for them all).
    const QSet<QString> present = upgradedObjects();
    auto step = [&](const char16_t *adds, const std::vector<std::function<void()>> &statements) {
        if (!present.contains(QString::fromUtf16(adds)))
            runUpgradeStep(statements);
    };

    step(u"FENT_CS.MT_REM", {sql(QStringLiteral("ALTER TABLE FENT_CS ADD MT_REM DEC_15_2 ")),
                             sql(QStringLiteral("UPDATE FENT_CS SET MT_REM=0"))});
    step(u"T_PARAMS.ENABLE_REM_TILO", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD ENABLE_REM_TILO ID_SMALLINT ")),
                                       sql(QStringLiteral("UPDATE T_PARAMS SET ENABLE_REM_TILO=0"))});
    step(u"T_PARAMS.REM_TILO", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD REM_TILO DEC_15_2 ")),
                                sql(QStringLiteral("UPDATE T_PARAMS SET REM_TILO=0"))});
    step(u"T_PARAMS.MODIFY_PX_IN_TILO", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD MODIFY_PX_IN_TILO ID_SMALLINT ")),
                                         sql(QStringLiteral("UPDATE T_PARAMS SET MODIFY_PX_IN_TILO=0"))});
    step(u"T_BONUS",
         {sql(QStringLiteral("CREATE TABLE T_BONUS (        ID_BONUS ID_INTEGER NOT NULL,        ID_FACT "
                             "ID_INTEGER NOT NULL,        ID_CLIENT ID_INTEGER NOT NULL,        ID_VENDOR "
                             "ID_INTEGER NOT NULL,        MONTANT  DEC_15_2,        DATE_FACT DATE_1,        "
                             "TIME_FACT HOUR_1); "))});
    step(u"GEN_ID_BONUS", {sql(QStringLiteral("CREATE GENERATOR GEN_ID_BONUS")),
                           sql(QStringLiteral("SET GENERATOR GEN_ID_BONUS TO 0"))});
    step(u"FENT_CS.MTREMISE", {sql(QStringLiteral("ALTER TABLE FENT_CS ADD MTREMISE DEC_15_2 ")),
                               sql(QStringLiteral("UPDATE FENT_CS SET MTREMISE=0"))});
    step(u"T_PARAMS.APPLY_REM_AUTO", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD APPLY_REM_AUTO ID_SMALLINT")),
                                      sql(QStringLiteral("UPDATE T_PARAMS SET APPLY_REM_AUTO=0"))});
    step(u"T_PARAMS.CA_POINT", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD CA_POINT DEC_15_2 ")),
                                sql(QStringLiteral("UPDATE T_PARAMS SET CA_POINT=0"))});
    step(u"T_PARAMS.VAL_POINT", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD VAL_POINT DEC_15_2 ")),
                                 sql(QStringLiteral("UPDATE T_PARAMS SET VAL_POINT=0"))});
    step(u"T_PARAMS.MIN_BONUS", {sql(QStringLiteral("ALTER TABLE T_PARAMS ADD MIN_BONUS DEC_15_2 ")),
                                 sql(QStringLiteral("UPDATE T_PARAMS SET MIN_BONUS=0"))});
    step(u"FART.NOT_FIDEL", {sql(QStringLiteral("ALTER TABLE FART ADD NOT_FIDEL ID_SMALLINT")),
                             sql(QStringLiteral("UPDATE FART SET NOT_FIDEL=0"))});
    step(u"FCL.CODE_B", {sql(QStringLiteral("ALTER TABLE FCL ADD CODE_B CHAR_20 ")), [this] {
                             auto st = MARVEK_.prepare(QStringLiteral("UPDATE FCL SET CODE_B=:CODE_B"));
                             st->setString(QStringLiteral("CODE_B"), QString());
                             st->execute();
                         }});
    // Loyalty points are never reset: the column is added only when missing.
    bool hasPoints = true;
    try {
        hasPoints = columnExists(QStringLiteral("FCL"), QStringLiteral("NB_POINT"));
    } catch (const fb::Error &) {
        MARVEK_.rollback();
    }
    if (!hasPoints)
        runUpgradeStep({sql(QStringLiteral("ALTER TABLE FCL ADD NB_POINT DEC_15_2 ")),
                        sql(QStringLiteral("UPDATE FCL SET NB_POINT = 0"))});
    step(u"FART.IMAGE_NAME", {sql(QStringLiteral("ALTER TABLE FART ADD IMAGE_NAME  CHAR_30"))});
    step(u"FART.ART_IMAGE", {sql(QStringLiteral("ALTER TABLE FART ADD ART_IMAGE BLOB SUB_TYPE 0 SEGMENT SIZE 80"))});
    step(u"FART.FAVORIS", {sql(QStringLiteral("ALTER TABLE FART ADD FAVORIS ID_SMALLINT DEFAULT 0")),
                           sql(QStringLiteral("UPDATE FART SET FAVORIS=0 WHERE FAVORIS IS NULL"))});
    // Alternative prices: a failure here is a connection failure.
    EnsureOtherPriceTable();
    try {
        EnsurePromoTable();
    } catch (const fb::Error &) {
        MARVEK_.rollback();
    }
    step(u"FDET_CS.PROMO", {sql(QStringLiteral("ALTER TABLE FDET_CS ADD PROMO ID_SMALLINT DEFAULT 0")),
                            sql(QStringLiteral("UPDATE FDET_CS SET PROMO=0 WHERE PROMO IS NULL"))});
    // Databases made by an older script lack the extra barcodes; made here,
    // the table gets its index below like the others.
    step(u"CODE_B", {sql(QStringLiteral("CREATE TABLE CODE_B (   ID_CODE_B ID_INTEGER NOT NULL,   ID_ART ID_INTEGER "
                                        "NOT NULL,   CODE_B CHAR_20)"))});
    EnsureLookupIndices();
}

// Without them each scan reads the three tables whole: on a large shop a scan
// cost some 10 ms instead of 30 us and grew with the catalogue. The stock
// statements and the rebuild read the lines of one article the same way.
void TDM::EnsureLookupIndices()
{
    // the ticket list shows the newest first: its first page reads this index in order
    static const char16_t *const kTicketsNewestFirst = u"FENT_CS_IDX_DESC";
    static const struct {
        const char16_t *index, *table, *column;
    } kLookupIndices[] = {
        {u"CODE_B_IDX1", u"CODE_B", u"CODE_B"},       {u"T_OTHER_PRICE_IDX1", u"T_OTHER_PRICE", u"ID_ART"},
        {u"T_PROMO_IDX1", u"T_PROMO", u"ID_ART"},     {u"FDET_H_IDX1", u"FDET_H", u"ID_ART"},
        {u"MVT_STK_IDX1", u"MVT_STK", u"ID_ART"},     {u"T_STK_INIT_IDX1", u"T_STK_INIT", u"ID_ART"},
        {kTicketsNewestFirst, u"FENT_CS", u"ID_FACT"}};
    for (const auto &i : kLookupIndices) {
        const QString index = QString::fromUtf16(i.index), table = QString::fromUtf16(i.table);
        try {
            if (indexExists(index) || !relationExists(table))
                continue;
            MARVEK_.execute(QStringLiteral("CREATE %4INDEX %1 ON %2 (%3)")
                                .arg(index, table, QString::fromUtf16(i.column),
                                     QStringView(i.index) == QStringView(kTicketsNewestFirst)
                                         ? QStringLiteral("DESCENDING ")
                                         : QString()));
            MARVEK_.commit();
        } catch (const fb::Error &) {
            MARVEK_.rollback();
        }
    }
}

void TDM::EnsurePromoTable()
{
    createMissingTable(QStringLiteral("T_PROMO"),
                       QStringLiteral("CREATE TABLE T_PROMO ( ID_PROMO ID_INTEGER, ID_ART   ID_INTEGER, DATE_D   "
                                      "DATE_1, DATE_F   DATE_1, QTE      DEC_15_4, PRIX     DEC_15_2);"),
                       QStringLiteral("GEN_ID_PROMO"));
}

void TDM::EnsureOtherPriceTable()
{
    createMissingTable(QStringLiteral("T_OTHER_PRICE"),
                       QStringLiteral("CREATE TABLE T_OTHER_PRICE ( ID_PRICE ID_INTEGER, ID_ART ID_INTEGER, QTE_MIN "
                                      "DEC_15_4, QTE_MAX DEC_15_4, PRIX DEC_15_2);"),
                       QStringLiteral("GEN_ID_PRICE"));
}

// The table with its generator. A generator left behind by a dropped table is
// kept as it is (creating it again would fail and leave the table missing).
void TDM::createMissingTable(const QString &table, const QString &createSql, const QString &generator)
{
    if (relationExists(table))
        return;
    MARVEK_.execute(createSql);
    if (!generatorExists(generator)) {
        MARVEK_.execute(QStringLiteral("CREATE SEQUENCE ") + generator + u';');
        MARVEK_.execute(QStringLiteral("SET GENERATOR ") + generator + QStringLiteral(" TO 0;"));
    }
    MARVEK_.commit();
}

// Whether a system-table query with one named parameter finds a row.
bool TDM::systemRowExists(const QString &sql, const QString &param, const QString &value)
{
    auto st = MARVEK_.prepare(sql);
    st->setString(param, value);
    const bool found = st->executeAndFetch();
    st->close();
    return found;
}

bool TDM::relationExists(const QString &table)
{
    return systemRowExists(QStringLiteral("SELECT 1 FROM rdb$relations WHERE rdb$relation_name=:Table"),
                           QStringLiteral("Table"), table);
}

bool TDM::columnExists(const QString &table, const QString &column)
{
    auto st = MARVEK_.prepare(QStringLiteral("SELECT rdb$field_name FROM rdb$relation_fields WHERE "
                                             "(rdb$relation_name=:T_TABLE) AND       (rdb$field_name=:T_FIELD)"));
    st->setString(QStringLiteral("T_TABLE"), table).setString(QStringLiteral("T_FIELD"), column);
    const bool found = st->executeAndFetch();
    st->close();
    return found;
}

bool TDM::indexExists(const QString &index)
{
    return systemRowExists(QStringLiteral("SELECT 1 FROM rdb$indices WHERE rdb$index_name=:IDX"), QStringLiteral("IDX"),
                           index);
}

bool TDM::generatorExists(const QString &generator)
{
    return systemRowExists(QStringLiteral("SELECT 1 FROM rdb$generators WHERE rdb$generator_name=:GEN"),
                           QStringLiteral("GEN"), generator);
}

void TDM::startListening()
{
    try {
        MARVEK_.listen(QStringList(events_.begin(), events_.end()));
    } catch (const fb::Error &e) {
        // Connected all the same; only the forced log-off will not reach this till.
        ShowMessageWindow(e.message(), mkError, mbOKOnly);
    }
}

void TDM::listenToEvents(const QStringList &names)
{
    for (const QString &n : names)
        events_.insert(n);
    if (MARVEK_.isAttached())
        MARVEK_.listen(QStringList(events_.begin(), events_.end()));
}

void TDM::CloseDatabase()
{
    MARVEK_.stopListening();
    MARVEK_.detach();
}

bool TDM::isConnected() const
{
    return MARVEK_.isAttached();
}

// ---- commit and numbering ---------------------------------------------------

bool TDM::CommitOrRestore()
{
    return commitReported([this] { MARVEK_.commit(); });
}

bool TDM::CommitOrRestore(fb::UnitOfWork &work)
{
    if (work.isNested()) {
        work.commit();
        return true;
    }
    return commitReported([&work] { work.commit(); });
}

bool TDM::commitReported(const std::function<void()> &commit)
{
    try {
        commit();
        return true;
    } catch (const fb::CommitInDoubt &) {
        MARVEK_.rollback(); // drops the dead handle; the commit itself may have happened
        ShowMessageWindow(kCommitInDoubtMessage, mkError, mbOKOnly);
        return false;
    } catch (const fb::Error &) {
        MARVEK_.rollback();
        ShowMessageWindow(kCommitFailedMessage, mkError, mbOKOnly);
        return false;
    }
}

void TDM::commitSilently() noexcept
{
    try {
        MARVEK_.commit();
    } catch (...) {
        MARVEK_.rollback();
    }
}

QString TDM::NextGeneratorValueSql(const QString &generator)
{
    return QStringLiteral(" SELECT GEN_ID(") + generator + QStringLiteral(", 1) AS NUM FROM  RDB$DATABASE");
}

qint64 TDM::NextGeneratorValue(const QString &generator)
{
    requireIdentifier(generator);
    auto st = MARVEK_.cached(NextGeneratorValueSql(generator));
    st.executeAndFetch();
    const qint64 value = st.getInt(QStringLiteral("NUM"));
    st.close();
    return value;
}

QDateTime TDM::ServerDateTime()
{
    auto st = MARVEK_.cached(QStringLiteral("SELECT (CAST('NOW' AS TIMESTAMP)) AS FB_DATE FROM RDB$DATABASE "));
    st.executeAndFetch();
    const QDateTime now = st.getDateTime(QStringLiteral("FB_DATE"));
    st.close();
    return now;
}

QString TDM::ServerNow()
{
    return ServerDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

int TDM::NextDocumentNumber(const QString &table)
{
    requireIdentifier(table);
    auto st = MARVEK_.prepare(QStringLiteral("SELECT MAX(NOFACT) AS NEXT_NUM FROM ") + table);
    QString greatest;
    if (st->executeAndFetch()) {
        greatest = st->getString(QStringLiteral("NEXT_NUM")).trimmed();
        st->close();
    }
    bool isNumber = false;
    const int n = greatest.toInt(&isNumber);
    return isNumber && n < std::numeric_limits<int>::max() ? n + 1 : 1;
}

// ---- lookups --------------------------------------------------------------------

const std::vector<StockSource> &StockSources()
{
    // The signs and the left-out lines of the triggers that move FART.QT_ST.
    static const std::vector<StockSource> sources = {
        {u"T_STK_INIT"_s, u"T_STK_INIT L"_s, {}, {}, u"L.QTE"_s, false},
        {u"FDET_H"_s, u"FDET_H L LEFT JOIN FENT_H H ON L.ID_FACT=H.ID_FACT"_s, u"FENT_H"_s, u"H.DFACT"_s,
         u"L.QTE * COALESCE(L.AVOIR, 1)"_s, false},
        {u"FDET"_s, u"FDET L LEFT JOIN FENT H ON L.ID_FACT=H.ID_FACT"_s, u"FENT"_s, u"H.DFACT"_s,
         u"-(L.QTE * COALESCE(L.AVOIR, 1))"_s, true},
        {u"FDET_CS"_s, u"FDET_CS L LEFT JOIN FENT_CS H ON L.ID_FACT=H.ID_FACT"_s, u"FENT_CS"_s, u"H.DFACT"_s,
         u"-L.QTE"_s, true},
        {u"MVT_STK"_s, u"MVT_STK L"_s, {}, u"L.DATE_MVT"_s, u"L.QTE"_s, false},
    };
    return sources;
}

QString StockAtDateSql()
{
    QStringList sums;
    for (const StockSource &s : StockSources()) {
        QString where = u"L.ID_ART=:ID_ART"_s;
        if (!s.dateColumn.isEmpty())
            where += u" AND "_s + s.dateColumn + u" <= :DATE_F"_s;
        if (s.realArticlesOnly)
            where += u" AND L.ID_ART > 0"_s;
        sums << u"COALESCE((SELECT SUM("_s + s.signedQuantity + u") FROM "_s + s.from + u" WHERE "_s + where +
                    u"), 0)"_s;
    }
    return u"SELECT "_s + sums.join(u" + "_s) + u" AS QTE FROM RDB$DATABASE"_s;
}

// GET_QTE_STK stays as it is for the back office; it leaves out the tickets
// and the opening stock.
Money TDM::StockAtDate(int idArt, const QDate &date)
{
    return MARVEK_.value<Money>(StockAtDateSql(), {{u"ID_ART"_s, idArt}, {u"DATE_F"_s, date}}).value_or(Money());
}

QString TDM::ArticleDesignation(int idArt)
{
    auto st = MARVEK_.cached(QStringLiteral("SELECT DESIG FROM FART WHERE ID_ART=:ID_ART"));
    st.setInt(QStringLiteral("ID_ART"), idArt);
    if (!st.executeAndFetch())
        return QStringLiteral("??????");
    const QString desig = st.getString(QStringLiteral("DESIG"));
    st.close();
    return desig;
}

// Lines of tickets and purchases, stock movements, the lines of every document
// of the shared back-office product and opening stocks: an article any of them
// names stays. One statement that stops at the first table naming it.
bool TDM::ArticleIsUsed(int idArt)
{
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ");
        const char16_t *tables[] = {u"FDET_CS", u"FDET_H",     u"MVT_STK", u"FDET",        u"FDET_L",
                                    u"FDET_P",  u"FDET_PC",    u"FDET_C",  u"FDET_DP",     u"FDET_C_CLT",
                                    u"FDET_AF", u"FDET_AF_FR", u"FDET_TR", u"FDET_TR_ATT", u"T_STK_INIT"};
        for (const char16_t *t : tables) {
            if (t != tables[0])
                s += QStringLiteral(" OR ");
            s += QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE ID_ART=:ID_ART)").arg(QString::fromUtf16(t));
        }
        return s;
    }();
    return MARVEK_.value<qint64>(sql, {{QStringLiteral("ID_ART"), idArt}}).has_value();
}

// Follows on from the last five characters of the greatest code, whatever its
// origin; uniqueness comes from the existence test of each candidate.
QString TDM::NewArticleBarcode()
{
    auto greatest = MARVEK_.prepare(QStringLiteral("SELECT MAX(CODE_B) AS B_CODE FROM FART"));
    QString seed = QStringLiteral("00001");
    if (greatest->executeAndFetch()) {
        seed = greatest->getString(QStringLiteral("B_CODE"));
        greatest->close();
    }
    QString counter = seed.right(5).rightJustified(5, u'0');
    auto exists = MARVEK_.prepare(QStringLiteral("SELECT CODE_B FROM FART WHERE CODE_B=:CODE_B"));
    for (;;) {
        if (!allDigits(counter))
            counter = QStringLiteral("00001");
        const QString candidate = ArticleBarcodeCandidate(counter);
        exists->setString(QStringLiteral("CODE_B"), candidate);
        if (!exists->executeAndFetch())
            return candidate;
        exists->close();
        counter = QString::number(counter.toLongLong() + 1).rightJustified(5, u'0');
    }
}

void TDM::OnDisconnectEvent(const QString &)
{
    GuardDb(MARVEK_, [this] {
        auto mine = MARVEK_.prepare(
            QStringLiteral("SELECT ID_USER FROM T_LOG_OFF WHERE ID_USER_LOGGED_OFF=:ID_USER AND PGM=:PGM"));
        mine->setInt(QStringLiteral("ID_USER"), identity_.idVendor).setString(QStringLiteral("PGM"), kProgramCode);
        if (!mine->executeAndFetch())
            return; // meant for another till
        mine->close();
        {
            fb::UnitOfWork work(MARVEK_);
            auto remove =
                MARVEK_.prepare(QStringLiteral("DELETE FROM T_LOG_OFF WHERE ID_USER_LOGGED_OFF=:ID_USER AND PGM=:PGM"));
            remove->setInt(QStringLiteral("ID_USER"), identity_.idVendor)
                .setString(QStringLiteral("PGM"), kProgramCode);
            remove->execute();
            CommitOrRestore(work);
        }
        ShowInformation(QStringLiteral("YOU WILL BE DISCONNECTED !"));
        if (MARVEK_.inTransaction())
            commitSilently();
        emit disconnectRequested();
    });
}

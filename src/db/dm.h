#pragma once
// TDM, the data module: owns the one database connection of the process and
// what is shared around it — creating a missing database and running the
// creation script, bringing older databases up to date, the commit every write
// ends with, generators, the server clock, a few lookups and the "DISCONNECT"
// listener by which another till forces this vendor off. The rights and the
// vendor session log are in users/ (Rights, SessionLog).

#include "db/firebird/fb.h"
#include "global/app_paths.h"
#include "global/identity.h"
#include "global/money.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Where and how to connect: what start-up (or the connection dialog) hands over.
struct DbConnectionValues {
    QString protocol = QStringLiteral("firebirdd-2.5");
    QString path;          // local path, or address ":" path on a server
    QString workDir;       // folder of the database file (created with a new database)
    QString serverAddress; // empty in local (embedded) mode
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("plumtrees");

    static DbConnectionValues fromLocation(const DatabaseLocation &loc, const TiloSettings &settings);
};

inline const QString kCommitFailedMessage =
    QStringLiteral("Les informations n'ont pas été enregistrées ! Elles ont été restaurées.");
// The connection went during the commit: whether it reached the server is unknown.
inline const QString kCommitInDoubtMessage =
    QStringLiteral("La connexion à la base de données a été perdue pendant l'enregistrement : on ne sait pas si "
                   "les informations ont été enregistrées.\rVérifiez-les avant de les saisir à nouveau.");
inline const QString kProgramCode = QStringLiteral("C"); // PGM of this program in the log tables

class TDM : public QObject {
    Q_OBJECT
public:
    // `identity` is the logged-in vendor, owned by the application; it must
    // outlive the module. `shopName` is written into a new FDOS row;
    // `workstationAddress` goes with the vendor sessions.
    TDM(DbConnectionValues values, const Identity &identity, QString shopName = QStringLiteral("TILO"),
        QString workstationAddress = {}, QObject *parent = nullptr);
    ~TDM() override; // runs CloseDatabase

    fb::Connection &connection() { return MARVEK_; }
    const DbConnectionValues &connectionValues() const { return values_; }
    void setConnectionValues(const DbConnectionValues &values) { values_ = values; }
    const QString &shopName() const { return shopName_; }
    const QString &workstationAddress() const { return workstationAddress_; }

    // Falls back to this when connecting fails. It returns true once the
    // module is connected (it may change the values and call ConnectDatabase
    // itself), false to give up. Unset: the failure is reported in a message.
    std::function<bool()> connectionDialog;

    // Creates a missing local database (and runs the creation script on it),
    // adds the FDOS row, runs the upgrade steps and starts listening for
    // "DISCONNECT". False when not connected in the end: the
    // caller ends the program.
    bool ConnectDatabase();
    // Leaves the database in use for `values` once that one is attached and
    // brought up to date; else attaches the previous one again and returns
    // false with the reason. Never creates a database.
    bool SwitchDatabase(const DbConnectionValues &values, QString *reason);
    // Detaches and attaches the database in use again, never creating it, nor
    // opening the connection dialog. False with the reason.
    bool Reconnect(QString *reason);
    // Whether ConnectDatabase creates a missing local database (it does by
    // default: the first start of an installation).
    void setCreateMissing(bool create) { createMissing_ = create; }
    // Stops listening and detaches. Never throws.
    void CloseDatabase();
    bool isConnected() const;

    // Commits; a failed commit is rolled back and reported. False on failure.
    // A connection lost during the commit is told as such (kCommitInDoubtMessage):
    // the data may have reached the server, nothing was restored.
    bool CommitOrRestore();
    // Ends a unit of work on this module's connection the same way: the
    // outermost commits (a failure reported as above), a nested one hands its
    // part to the enclosing unit.
    bool CommitOrRestore(fb::UnitOfWork &work);

    qint64 NextGeneratorValue(const QString &generator);
    static QString NextGeneratorValueSql(const QString &generator);
    // Server clock as "DD/MM/YYYY HH:MM:SS", and the same value typed.
    QString ServerNow();
    QDateTime ServerDateTime();
    // Greatest NOFACT of the table plus 1; 1 when there is none or it is not a number.
    int NextDocumentNumber(const QString &table);

    // The stock of the article at the end of `date`: every opening stock, plus
    // purchases, minus invoice and ticket sales, plus movements dated up to
    // it, signed as StockSources().
    Money StockAtDate(int idArt, const QDate &date);
    QString ArticleDesignation(int idArt); // "??????" when unknown
    // In ticket or purchase lines, stock movements, back-office document lines or opening stocks.
    bool ArticleIsUsed(int idArt);
    // Indices on the tables every scan reads (extra barcodes, quantity bands,
    // promotions) and the ticket list's newest-first order, made where an
    // older database lacks them. Never throws: a
    // missing index costs speed only.
    void EnsureLookupIndices();
    // The promotions' table (T_PROMO, generator GEN_ID_PROMO) and the
    // quantity bands' (T_OTHER_PRICE, GEN_ID_PRICE), made and committed where
    // missing. Throw fb::Error.
    void EnsurePromoTable();
    void EnsureOtherPriceTable();
    // A new "9898585" EAN-13 code not yet used by an article.
    QString NewArticleBarcode();

    // Handler of the "DISCONNECT" listener: when the forced log-off is meant
    // for the logged-in vendor, deletes it, tells the vendor and emits
    // disconnectRequested.
    void OnDisconnectEvent(const QString &eventName);

    // Adds event names to the connection's listener (the module itself listens
    // to "DISCONNECT"); notifications arrive as connection().eventReceived.
    void listenToEvents(const QStringList &names);

    // The script run on a new database (default: the creation script).
    void setCreationScript(const QString &script) { creationScript_ = script; }
    // What creates a missing database file (default: CreateDatabaseFile).
    void setDatabaseFileCreator(std::function<void(const fb::ConnectParams &)> creator)
    {
        createFile_ = std::move(creator);
    }

signals:
    // The logged-in vendor was forced off from another till: the sales screen
    // starts its disconnect timer.
    void disconnectRequested();

private:
    bool tryConnect(QString *reason);
    bool createDatabaseFile(QString *reason);
    bool buildNewDatabase(QString *reason);
    void insertShopIdentity();
    void runUpgradeSteps();
    QSet<QString> upgradedObjects();
    bool runUpgradeStep(const std::vector<std::function<void()>> &statements);
    bool systemRowExists(const QString &sql, const QString &param, const QString &value);
    bool relationExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    bool generatorExists(const QString &generator);
    bool indexExists(const QString &index);
    void createMissingTable(const QString &table, const QString &createSql, const QString &generator);
    void startListening();
    void commitSilently() noexcept;
    bool commitReported(const std::function<void()> &commit);

    DbConnectionValues values_;
    const Identity &identity_;
    QString shopName_;
    QString workstationAddress_;
    fb::Connection MARVEK_;
    QString creationScript_;
    std::function<void(const fb::ConnectParams &)> createFile_;
    // Set by the creation of the file, cleared once the creation script has
    // run or the attempt has failed: it never outlives one ConnectDatabase.
    bool databaseJustCreated_ = false;
    bool inConnectionDialog_ = false;
    bool createMissing_ = true;
    QSet<QString> events_;
};

// A table whose rows move FART.QT_ST, read as the triggers apply it: the
// signed quantity of a row of `from` (its lines aliased L, their header H),
// the date that places it in time (empty: always before any period), and
// whether lines of articles numbered 0 or below are left out.
struct StockSource {
    QString table;
    QString from;
    QString header; // the table of the lines' headers, which holds their date
    QString dateColumn;
    QString signedQuantity;
    bool realArticlesOnly;
};
// Opening stock, purchases, invoice lines, ticket lines, movements.
const std::vector<StockSource> &StockSources();
// One row, QTE: the stock of :ID_ART at the end of :DATE_F.
QString StockAtDateSql();

// The schema creation script (resource :/db/sql/create_database.sql).
QString CreationScript();
// Creates an empty database file (page size 4096, UTF8 by default); throws fb::Error.
void CreateDatabaseFile(const fb::ConnectParams &params);
// "9898585" + counter + EAN-13 check digit over the first twelve characters.
QString ArticleBarcodeCandidate(const QString &counter);

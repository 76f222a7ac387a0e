// Backup and restore through the Firebird backup utility: names, its output,
// round trips on a file and on a server, and every restore failure leaving
// the database in use as it was and the till connected.
#include "db/backup.h"
#include "db/dm_support.h"
#include "db/save_restore.h"
#include "fixtures/waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The name is MARVEK_, the database's year, the day as yyyyMMdd and .Fbk. The year and the date
// are independent: the 2012 database backed up on 2013-01-02.
TEST(BackupNames, YearOfTheDatabaseAndDateOfTheDay)
{
    EXPECT_EQ(BackupFileName(2011, QDate(2011, 3, 15)), u"MARVEK_2011_20110315.Fbk"_s);
    EXPECT_EQ(BackupFileName(2012, QDate(2013, 1, 2)), u"MARVEK_2012_20130102.Fbk"_s);
}

// A table line, with or without the gbak: prefix, makes that table current. A count line replaces
// the table's count rather than adding to it, so FDET_CS ends at 41234, not the sum of its three
// lines. recordsSoFar adds up the tables: 41234 + 12 + 7 = 41253. message keeps the text after
// ERROR:, and the "Exiting" line that follows does not replace it.
TEST(BackupOutput, RecordCountsByTableAndTheUtilitysErrors)
{
    GbakOutput out;
    for (const char16_t *line :
         {u"gbak:    writing data for table FDET_CS", u"gbak:20000 records written", u"gbak:40000 records written",
          u"gbak:41234 records written", u"gbak:restoring data for table FART", u"gbak:   12 records restored",
          u"    writing data for table FFAM", u"7 records written"})
        out.feed(QString::fromUtf16(line));
    EXPECT_EQ(out.counts().at(u"FDET_CS"_s), 41234);
    EXPECT_EQ(out.counts().at(u"FART"_s), 12);
    EXPECT_EQ(out.counts().at(u"FFAM"_s), 7); // as the service manager words it
    EXPECT_EQ(out.recordsSoFar(), 41253);
    out.feed(u"gbak: ERROR:I/O error during \"open\" operation for file \"/x.fbk\""_s);
    out.feed(u"gbak:Exiting before completion due to errors"_s);
    EXPECT_EQ(out.message(), u"I/O error during \"open\" operation for file \"/x.fbk\""_s);
}

// What the bar reports, step by step: phases, counts, ticks of the clock.
TEST(BackupProgress, PhasesCountsAndCreeping)
{
    enum Op { Phase, Count, Tick, Finish };
    // a is a phase end or a count done, b the count's total, and at the time the step happens.
    struct Step {
        Op op;
        qint64 a = 0, b = 0;
        qint64 at = 0;
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
        std::vector<qint64> reported;
    } cases[] = {
        {"a count maps onto its phase's share",
         {{Phase, 600}, {Count, 50, 100, 10}, {Count, 100, 100, 20}, {Phase, 820, 0, 30}, {Count, 1, 2, 40}},
         {300, 600, 710}},
        {"entering a phase completes the one before",
         {{Phase, 600}, {Count, 10, 100, 5}, {Phase, 800, 0, 6}},
         {60, 600}},
        {"never backwards, nothing reported when it did not move",
         {{Phase, 1000}, {Count, 50, 100, 1}, {Count, 10, 100, 2}, {Count, 50, 100, 3}},
         {500}},
        {"a total not known yet leaves the bar where it is", {{Phase, 600}, {Count, 5, -1, 1}, {Count, 5, 0, 2}}, {}},
        {"silent: it creeps once it stood still long enough",
         {{Phase, 100}, {Tick, 0, 0, 399}, {Tick, 0, 0, 400}, {Tick, 0, 0, 500}, {Tick, 0, 0, 800}},
         {10, 19}},
        {"counts beyond the total stop at the phase's end", {{Phase, 500}, {Count, 300, 100, 1}}, {500}},
        {"the end fills the bar", {{Phase, 300}, {Count, 1, 2, 1}, {Finish, 0, 0, 2}}, {150, 1000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qint64> reported;
        // Every report must be against kScale, which the last case shows is 1000; only done values
        // are recorded.
        PhasedProgress bar([&](qint64 done, qint64 total) {
            EXPECT_EQ(total, PhasedProgress::kScale);
            reported.push_back(done);
        });
        for (const Step &s : c.steps) {
            switch (s.op) {
            case Phase:
                bar.phase(int(s.a), s.at);
                break;
            case Count:
                bar.count(s.a, s.b, s.at);
                break;
            case Tick:
                bar.tick(s.at);
                break;
            case Finish:
                bar.finish(s.at);
                break;
            }
        }
        EXPECT_EQ(reported, c.reported);
    }

    // however long a phase stays silent, the bar keeps moving and leaves the phase's end to its end
    PhasedProgress bar({});
    bar.phase(80, 0);
    int moves = 0, last = 0;
    for (qint64 t = 400; t <= 60000; t += 400) {
        bar.tick(t);
        if (bar.value() != last)
            ++moves;
        last = bar.value();
    }
    EXPECT_EQ(bar.value(), 79);
    EXPECT_GE(moves, 20); // some 8 s of steady moves before it settles one short of the end
}

// A stand-in for the utility: a shell script run by its absolute path.
QString script(const TestDir &dir, const QString &name, const QString &body)
{
    // The file gets a #!/bin/sh line and owner-only read, write and execute rights, so
    // BackupRestore can run it by its path in place of gbak.
    const QString path = dir.file(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write((u"#!/bin/sh\n"_s + body + u"\n"_s).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Number of lines, total quantity and total of QTE × P_UNIT together; a restore that loses or
// alters ticket lines changes at least one of them.
struct Sums {
    qint64 lines = 0;
    Money quantity, amount;
    bool operator==(const Sums &o) const { return lines == o.lines && quantity == o.quantity && amount == o.amount; }
};

Sums ticketLines(fb::Connection &c)
{
    auto st = c.prepare(u"SELECT COUNT(*), SUM(QTE), SUM(QTE * P_UNIT) FROM FDET_CS"_s);
    st->executeAndFetch();
    Sums s{st->getInt(0), st->getMoney(1), st->getMoney(2)};
    st->close();
    // Commits so the transaction opened by the select does not stay open on the connection.
    c.commit();
    return s;
}

void addTicketLines(fb::Connection &c, int n)
{
    c.execute(
        u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
        "INSERT INTO FDET_CS (ID_FACT, NUM, ID_ART, QTE, P_UNIT, P_HA, PROMO) "
        "VALUES (:I / 10 + 1, MOD(:I, 10) + 1, 1, 1 + MOD(:I, 3), 10.25 + :I, 5, 0); I = I + 1; END END"_s.arg(n));
    c.commit();
}

// Every file under `folder` that holds `secret`.
QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList found;
    // Searches subfolders and hidden files too; a file that cannot be opened is skipped rather
    // than failing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
            found << f.fileName();
    }
    return found;
}

// Each test starts on DataModuleTest's connected module with 300 ticket lines. out_ receives
// backups and tools_ holds the scripts. leftovers lists the files beside the database whose names
// contain "restauration" or end in .en-cours.
class Backups : public DataModuleTest {
protected:
    void SetUp() override
    {
        connectModule();
        addTicketLines(dm_->connection(), 300);
    }
    // A backup of the test database, written by the real utility.
    QString backupNow()
    {
        BackupRestore tool(*dm_);
        return tool.backup(out_.path(), 2026, QDate(2026, 12, 13));
    }
    bool restore(BackupRestore &tool, const QString &file)
    {
        BackupRestore::Prepared p;
        // swapIn is reached only when prepareRestore succeeded, because && short-circuits.
        return tool.prepareRestore(file, &p) && tool.swapIn(p);
    }
    QStringList leftovers() const
    {
        return QDir(QFileInfo(file_.path()).absolutePath())
            .entryList({u"*restauration*"_s, u"*.en-cours"_s}, QDir::Files);
    }
    TestDir out_, tools_;
};

TEST_F(Backups, RoundTripOnTheFileKeepsEveryTicketLine)
{
    const Sums before = ticketLines(dm_->connection());
    const QString log = tools_.file(u"calls.log"_s);
    // the command line and the environment the utility gets
    const QString gbak = script(tools_, u"gbak"_s,
                                u"echo \"$@\" >> '%1'\n[ -n \"$ISC_PASSWORD\" ] && echo ENV_OK >> '%1'\n"
                                u"exec /usr/bin/gbak \"$@\""_s.arg(log));
    std::vector<qint64> bar;
    BackupRestore tool(*dm_, gbak);
    tool.setProgress([&](qint64 done, qint64 all) {
        EXPECT_EQ(all, PhasedProgress::kScale);
        bar.push_back(done);
    });
    // the bar only goes forward and ends full
    auto fillsForward = [&bar] {
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << ::testing::PrintToString(bar);
        EXPECT_EQ(std::adjacent_find(bar.begin(), bar.end()), bar.end()) << "reported without moving";
        ASSERT_FALSE(bar.empty());
        EXPECT_EQ(bar.back(), PhasedProgress::kScale);
    };
    auto movedWithin = [&bar](qint64 above, qint64 below) {
        return std::any_of(bar.begin(), bar.end(), [&](qint64 v) { return v > above && v < below; });
    };
    const QString written = tool.backup(out_.path(), 2026, QDate(2026, 12, 13));
    ASSERT_EQ(written, out_.file(u"MARVEK_2026_20261213.Fbk"_s)) << responder_.texts().join(u'|').toStdString();
    fillsForward();
    bar.clear();
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList{u"MARVEK_2026_20261213.Fbk"_s});

    // the shop changes, then the backup comes back
    dm_->connection().execute(u"DELETE FROM FDET_CS WHERE NUM > 2"_s);
    dm_->connection().commit();
    // 300 lines cut to 60 after deleting NUM > 2, so the sums must differ before the restore can
    // prove anything.
    ASSERT_NE(ticketLines(dm_->connection()), before);
    ASSERT_TRUE(restore(tool, written)) << responder_.texts().join(u'|').toStdString();
    fillsForward();
    // past the records, the indices the utility activates one by one move it too
    EXPECT_TRUE(movedWithin(600, 820)) << ::testing::PrintToString(bar);
    EXPECT_TRUE(dm_->isConnected());
    EXPECT_EQ(ticketLines(dm_->connection()), before);
    {
        DirectDb direct(file_.path());
        EXPECT_EQ(direct.count(u"FDET_CS"_s), 300);
    }
    // After a good restore the only file left beside the database is the previous database set
    // aside under AsideName.
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(BackupRestore::AsideName(file_.path())).fileName()});
    EXPECT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();

    // the password reached the utility by its environment only, and no file keeps it
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QByteArray called = calls.readAll();
    EXPECT_EQ(called.count("ENV_OK"), 1); // the restore; a file is backed up by the engine of this process
    // The password must appear nowhere: not in the logged command lines, not in the backup folder
    // and not under the temp tilo folder.
    EXPECT_FALSE(called.contains(dm_->connectionValues().password.toUtf8())) << called.toStdString();
    EXPECT_EQ(filesHolding(out_.path(), dm_->connectionValues().password.toUtf8()), QStringList());
    EXPECT_EQ(filesHolding(QDir::tempPath() + u"/tilo"_s, dm_->connectionValues().password.toUtf8()), QStringList());
}

TEST_F(Backups, AnExistingBackupIsReplacedOnlyAfterTheQuestion)
{
    // The first backup is cut to 10 bytes so that a replacement shows as a size above 10000.
    const QString first = backupNow();
    ASSERT_FALSE(first.isEmpty());
    QFile::resize(first, 10);
    BackupRestore tool(*dm_);
    QStringList asked;
    // Answering No returns an empty name and leaves the 10-byte file as it was. Answering Yes
    // rewrites it. The question receives the full path both times.
    tool.setReplaceQuestion([&](const QString &path) {
        asked << path;
        return false;
    });
    EXPECT_EQ(tool.backup(out_.path(), 2026, QDate(2026, 12, 13)), QString());
    EXPECT_EQ(QFileInfo(first).size(), 10);
    tool.setReplaceQuestion([&](const QString &path) {
        asked << path;
        return true;
    });
    EXPECT_EQ(tool.backup(out_.path(), 2026, QDate(2026, 12, 13)), first);
    EXPECT_GT(QFileInfo(first).size(), 10000);
    EXPECT_EQ(asked, (QStringList{first, first}));

    // a folder that cannot be written is told before anything runs
    responder_.clear();
    EXPECT_EQ(tool.backup(out_.file(u"missing"_s), 2026, QDate(2026, 12, 13)), QString());
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_TRUE(responder_.texts().front().startsWith(u"Impossible d'écrire la sauvegarde"_s));
}

TEST_F(Backups, AFailedRestoreLeavesTheDatabaseInUseAsItWas)
{
    // A mark written after the backup is how each case proves the live database was kept: if the
    // backup had replaced it, RC would no longer read "R.C : LIVE".
    const QString good = backupNow();
    ASSERT_FALSE(good.isEmpty());
    // the live database gets a mark of its own after the backup
    dm_->connection().execute(u"UPDATE FDOS SET RC='R.C : LIVE'"_s);
    dm_->connection().commit();

    const QString truncated = out_.file(u"CUT.FBK"_s);
    QFile::copy(good, truncated);
    QFile::resize(truncated, QFileInfo(good).size() / 2);

    // a database of another program, backed up by the utility
    const QString otherDb = out_.file(u"OTHER.FDB"_s), otherFbk = out_.file(u"OTHER.FBK"_s);
    {
        fb::ConnectParams p;
        p.database = otherDb;
        fb::Connection::createDatabase(p);
        fb::Connection c;
        c.attach(p);
        c.execute(u"CREATE TABLE NOTES (X INTEGER)"_s);
        c.detach();
        ASSERT_EQ(QProcess::execute(kDefaultGbak, {u"-b"_s, otherDb, otherFbk}), 0);
    }

    // The script kills itself with SIGKILL, so the utility stops before writing anything.
    const QString killed = script(tools_, u"killed"_s, u"kill -9 $$"_s);
    const struct {
        const char *name;
        QString file;
        QString gbak;
        // failBetweenRenames makes the hook between the two renames return false; secondAttachment
        // keeps another connection open on the live file during the restore.
        bool failBetweenRenames = false;
        bool secondAttachment = false;
        const char16_t *says;
    } cases[] = {
        {"truncated backup", truncated, kDefaultGbak, false, false, u"L'utilitaire de sauvegarde a échoué"},
        {"another program's database", otherFbk, kDefaultGbak, false, false, u"la table FDOS est absente"},
        {"utility killed", good, killed, false, false, u"s'est arrêté avant la fin"},
        {"failure between the renames", good, kDefaultGbak, true, false, u"remise en place"},
        {"a second attachment", good, kDefaultGbak, false, true, u"utilisée par d'autres postes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        responder_.clear();
        std::unique_ptr<DirectDb> other;
        if (c.secondAttachment)
            other = std::make_unique<DirectDb>(file_.path());
        BackupRestore tool(*dm_, c.gbak);
        if (c.failBetweenRenames)
            tool.setBetweenRenames([] { return false; });
        EXPECT_FALSE(restore(tool, c.file));
        // Dropped right after the restore so the checks below and the next case see only the
        // till's own connection.
        other.reset();
        ASSERT_EQ(responder_.messages().size(), 1u) << responder_.texts().join(u'|').toStdString();
        EXPECT_EQ(responder_.messages()[0].kind, mkError);
        EXPECT_TRUE(responder_.texts().front().contains(QString::fromUtf16(c.says)))
            << responder_.texts().front().toStdString();
        // the till is connected to its own database, untouched
        ASSERT_TRUE(dm_->isConnected());
        EXPECT_EQ(dm_->connection().value<QString>(u"SELECT RC FROM FDOS"_s), u"R.C : LIVE"_s);
        dm_->connection().commit();
        EXPECT_EQ(ticketLines(dm_->connection()).lines, 300);
        EXPECT_EQ(leftovers(), QStringList()) << "no restored file left behind";
    }
}

TEST_F(Backups, TheWindowInBothRoles)
{
    QStringList order;
    // The callback passed receives the swap step and runs it itself; the restore window below
    // counts its calls in sessions.
    TfrmSaveRestore save(*dm_, TfrmSaveRestore::Role::Save, 2026, QDate(2026, 12, 13),
                         [](const std::function<bool()> &swap) { return swap(); });
    EXPECT_EQ(save.windowTitle(), u"Sauvegarde"_s);
    save.show();
    EXPECT_TRUE(save.findChild<QPushButton *>(u"btnSave"_s)->isVisible());
    EXPECT_FALSE(save.findChild<QPushButton *>(u"btnRestore"_s)->isVisible());
    // A chooser returning an empty path stands for a cancelled dialog: no backup and no message.
    save.setFolderChooser([](QWidget *) { return QString(); }); // cancelled: nothing
    save.btnSaveClick();
    EXPECT_TRUE(responder_.messages().empty());
    save.setFolderChooser([this](QWidget *) { return out_.path(); });
    save.btnSaveClick();
    ASSERT_EQ(save.lastBackup(), out_.file(u"MARVEK_2026_20261213.Fbk"_s))
        << responder_.texts().join(u'|').toStdString();
    // The message shows the full path of the backup, after a \r.
    EXPECT_EQ(responder_.texts(), QStringList{u"La sauvegarde est terminée :\r"_s + save.lastBackup()});
    EXPECT_TRUE(save.findChild<QPushButton *>(u"btnSave"_s)->isEnabled());

    dm_->connection().execute(u"DELETE FROM FDET_CS"_s);
    dm_->connection().commit();
    int sessions = 0;
    TfrmSaveRestore restoreWindow(*dm_, TfrmSaveRestore::Role::Restore, 2026, QDate(2026, 12, 13),
                                  [&](const std::function<bool()> &swap) {
                                      ++sessions;
                                      return swap();
                                  });
    EXPECT_EQ(restoreWindow.windowTitle(), u"Restaure"_s);
    restoreWindow.show();
    EXPECT_FALSE(restoreWindow.findChild<QPushButton *>(u"btnSave"_s)->isVisible());
    // anything but a backup file is ignored without a word
    responder_.clear();
    responder_.answer(mrYes);
    // Yes is scripted, yet only the first question appears: the .zip is dropped after it without
    // any further message.
    restoreWindow.setFileChooser([this](QWidget *) { return out_.file(u"x.zip"_s); });
    restoreWindow.btnRestoreClick();
    EXPECT_EQ(responder_.texts(), QStringList{u"Etes-vous sûr de vouloir procéder à la restauration ?"_s});
    // the last question answered No: nothing runs
    responder_.clear();
    // Three questions are asked, and the third answered No stops the restore before the callback,
    // so sessions stays 0 and FDET_CS stays empty.
    for (int a : {mrYes, mrYes, mrNo})
        responder_.answer(a);
    const QString chosen = save.lastBackup();
    restoreWindow.setFileChooser([&](QWidget *) { return chosen; });
    restoreWindow.btnRestoreClick();
    EXPECT_EQ(responder_.messages().size(), 3u);
    EXPECT_EQ(sessions, 0);
    EXPECT_EQ(ticketLines(dm_->connection()).lines, 0);
    // every question Yes: restored as a new session
    responder_.clear();
    // All three Yes: the swap runs once through the callback, a fourth message reports the end,
    // and the 300 lines come back.
    for (int a : {mrYes, mrYes, mrYes})
        responder_.answer(a);
    restoreWindow.btnRestoreClick();
    EXPECT_EQ(sessions, 1);
    ASSERT_EQ(responder_.messages().size(), 4u) << responder_.texts().join(u'|').toStdString();
    EXPECT_TRUE(responder_.texts().back().startsWith(u"La restauration est terminée"_s));
    EXPECT_EQ(ticketLines(dm_->connection()).lines, 300);
}

QString serverPassword()
{
    // The server's password comes from TILO_TEST_FB_PASSWORD when set, otherwise tilotest.
    const QString pw = qEnvironmentVariable("TILO_TEST_FB_PASSWORD");
    return pw.isEmpty() ? u"tilotest"_s : pw;
}

// A Firebird server of this test's own (scripts/firebird-own-server.sh) on a
// port of this process, so that the shared one is never touched.
class OwnServer {
public:
    // The port is 24000 + pid mod 2000, from 24000 to 25999; pid 4321 gives 24321. The start
    // script's result sets ready_, and the trimmed output of data is the server's data folder.
    OwnServer() : port_(QString::number(24000 + QCoreApplication::applicationPid() % 2000))
    {
        ready_ = run(u"start"_s, &error_);
        QString out;
        run(u"data"_s, &out);
        folder_ = out.trimmed();
    }
    ~OwnServer() { run(u"clean"_s); }
    bool ready() const { return ready_; }
    std::string error() const { return "own Firebird server on " + port_.toStdString() + ": " + error_.toStdString(); }
    const QString &folder() const { return folder_; }
    QString host() const { return u"127.0.0.1/"_s + port_; }
    DbConnectionValues values(const QString &remote) const
    {
        DbConnectionValues v;
        v.protocol = u"firebird-2.5"_s;
        v.serverAddress = host();
        v.path = remote;
        v.password = serverPassword();
        return v;
    }

private:
    // Waits at most 60 s. stdout and stderr are merged. Only a normal exit with code 0 counts as
    // success, so a timeout or a crash returns false.
    bool run(const QString &what, QString *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TILO_SOURCE_DIR_FALLBACK "/scripts/firebird-own-server.sh"), {what, port_});
        const bool finished = p.waitForFinished(60000);
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString port_, folder_, error_;
    bool ready_ = false;
};

// The same on a server of the test's own, reached on loopback: the utility
// goes through the server's service manager.
class ServerBackups : public ::testing::Test {
protected:
    // One server for the whole suite, made once and deleted after the last test; each test checks
    // ready() itself.
    static void SetUpTestSuite() { server_ = new OwnServer(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static inline OwnServer *server_ = nullptr;
    ScriptedResponder responder_;
    Identity identity_ = VendorSamia(3);
};

// The database is copied into the server's folder and reached as host:path, so place() is
// ThisServer and the backup is written there. The restore brings back all 200 lines, and no file
// in that folder holds the password.
TEST_F(ServerBackups, RoundTripThroughTheServiceManager)
{
    ASSERT_TRUE(server_->ready()) << server_->error();
    const QString file = server_->folder() + u"/BACKUP_TEST.FDB"_s;
    CopyTemplateDatabase(file);
    DbConnectionValues v = server_->values(server_->host() + u':' + file);
    TDM dm(v, identity_);
    ASSERT_TRUE(dm.ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
    addTicketLines(dm.connection(), 200);
    const Sums before = ticketLines(dm.connection());

    BackupRestore tool(dm);
    ASSERT_EQ(tool.place(), BackupRestore::Place::ThisServer);
    const QString written = tool.backup(server_->folder(), 2026, QDate(2026, 12, 13));
    ASSERT_EQ(written, server_->folder() + u"/MARVEK_2026_20261213.Fbk"_s)
        << responder_.texts().join(u'|').toStdString();
    dm.connection().execute(u"DELETE FROM FDET_CS"_s);
    dm.connection().commit();

    BackupRestore::Prepared p;
    ASSERT_TRUE(tool.prepareRestore(written, &p)) << responder_.texts().join(u'|').toStdString();
    ASSERT_TRUE(tool.swapIn(p)) << responder_.texts().join(u'|').toStdString();
    EXPECT_EQ(ticketLines(dm.connection()), before);
    EXPECT_EQ(filesHolding(server_->folder(), serverPassword().toUtf8()), QStringList());

    // another workstation on the database: refused, named
    DirectDb other(v.path, serverPassword());
    responder_.clear();
    ASSERT_TRUE(tool.prepareRestore(written, &p));
    EXPECT_FALSE(tool.swapIn(p));
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_TRUE(responder_.texts().front().contains(u"127.0.0.1"_s)) << responder_.texts().front().toStdString();
    EXPECT_FALSE(QFileInfo::exists(p.newFile));
    EXPECT_TRUE(dm.isConnected());
    // Cleanup of the database, its set-aside copy and the backup, which live in the server's
    // folder.
    dm.CloseDatabase();
    QFile::remove(file);
    QFile::remove(BackupRestore::AsideName(file));
    QFile::remove(written);
}

TEST(ServerElsewhere, BackupAndRestoreAreRefusedAwayFromTheServer)
{
    ScriptedResponder responder;
    Identity who;
    DbConnectionValues v;
    v.serverAddress = u"192.0.2.44"_s; // a documentation address: never this machine
    v.path = v.serverAddress + u":/srv/D01_MARVEK_2026.FDB"_s;
    TDM dm(v, who);
    BackupRestore tool(dm);
    // A server address that is not this machine gives OtherServer. Backup then returns an empty
    // name, prepareRestore fails, and each says so in one message.
    EXPECT_EQ(tool.place(), BackupRestore::Place::OtherServer);
    EXPECT_EQ(tool.backup(u"/tmp"_s, 2026, QDate(2026, 1, 1)), QString());
    BackupRestore::Prepared p;
    EXPECT_FALSE(tool.prepareRestore(u"/tmp/x.fbk"_s, &p));
    EXPECT_EQ(responder.texts(), (QStringList{kBackupOnServerOnly, kRestoreOnServerOnly}));
}

} // namespace

// A server that goes between the last statement and the commit: the commit's
// outcome is unknown, and the program says so instead of "restored". On a
// Firebird server of the test's own (the shared one is never stopped).
#include "load_support.h"

#include "db/dm.h"
#include "fixtures/scripted_responder.h"
#include "global/identity.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

class ServerGoneAtCommit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // a port of this run's own, apart from the load tests' ports
        port_ = QString::number(33000 + QCoreApplication::applicationPid() % 2000);
        ready_ = load::RunScript(u"firebird-own-server.sh"_s, {u"start"_s, port_}, &error_) == 0;
        QString out;
        load::RunScript(u"firebird-own-server.sh"_s, {u"data"_s, port_}, &out);
        folder_ = out.trimmed();
    }
    static void TearDownTestSuite() { load::RunScript(u"firebird-own-server.sh"_s, {u"clean"_s, port_}); }

    void SetUp() override
    {
        ASSERT_TRUE(ready_) << "own Firebird server on " << port_.toStdString() << ": " << error_.toStdString();
        ASSERT_TRUE(server(u"start"_s));
        file_ = std::make_unique<load::ServerDatabase>(folder_, host());
        identity_.idVendor = 1;
        identity_.role = Role::Vendor;
        DbConnectionValues v;
        v.protocol = u"firebird-2.5"_s;
        v.serverAddress = host();
        v.path = file_->remote();
        v.password = load::Password();
        dm_ = std::make_unique<TDM>(v, identity_);
        ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
        responder_.clear();
    }
    void TearDown() override
    {
        dm_.reset();
        server(u"start"_s);
        file_.reset();
    }

    static QString host() { return u"127.0.0.1/"_s + port_; }
    static bool server(const QString &command)
    {
        return load::RunScript(u"firebird-own-server.sh"_s, {command, port_}) == 0;
    }
    qint64 articles()
    {
        DirectDb db(file_->remote(), load::Password());
        return db.count(u"FART"_s);
    }

    static QString port_, folder_, error_;
    static bool ready_;
    ScriptedResponder responder_;
    Identity identity_;
    std::unique_ptr<load::ServerDatabase> file_;
    std::unique_ptr<TDM> dm_;
};
QString ServerGoneAtCommit::port_, ServerGoneAtCommit::folder_, ServerGoneAtCommit::error_;
bool ServerGoneAtCommit::ready_ = false;

TEST_F(ServerGoneAtCommit, TheCommitIsInDoubtAndTheVendorIsToldToCheck)
{
    enum class Commit { CommitOrRestore, UnitOfWork, Connection };
    struct Case {
        const char *name;
        Commit commit;
    };
    const Case cases[] = {
        {"the data module's commit", Commit::CommitOrRestore},
        {"a unit of work ended by the data module", Commit::UnitOfWork},
        {"the layer's own commit", Commit::Connection},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!dm_->isConnected()) {
            ASSERT_TRUE(server(u"start"_s));
            ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
        }
        responder_.clear();
        fb::Connection &db = dm_->connection();
        const qint64 before = articles();
        std::optional<fb::UnitOfWork> work;
        if (c.commit == Commit::UnitOfWork)
            work.emplace(db);
        db.execute(u"INSERT INTO FART (ID_ART, DESIG) VALUES (%1, 'écrit avant l''arrêt')"_s.arg(++id));

        ASSERT_TRUE(server(u"kill"_s)); // the server dies after the last statement
        switch (c.commit) {
        case Commit::CommitOrRestore:
            EXPECT_FALSE(dm_->CommitOrRestore());
            break;
        case Commit::UnitOfWork:
            EXPECT_FALSE(dm_->CommitOrRestore(*work));
            break;
        case Commit::Connection:
            try {
                db.commit();
                ADD_FAILURE() << "the commit reported success";
            } catch (const fb::CommitInDoubt &e) {
                EXPECT_FALSE(e.message().isEmpty());
                const fb::ConnectionLost &lost = e; // code that settles a lost connection catches it too
                (void)lost;
            }
            db.rollback();
            break;
        }
        if (c.commit != Commit::Connection) {
            ASSERT_EQ(responder_.messages().size(), 1u) << responder_.texts().join(u'|').toStdString();
            EXPECT_EQ(responder_.texts().front(), kCommitInDoubtMessage);
            EXPECT_FALSE(responder_.texts().front().contains(u"restaurées"_s));
        }
        work.reset();
        EXPECT_FALSE(db.inTransaction());

        // a statement (not a commit) on the dead connection is a plain lost connection
        try {
            db.execute(u"INSERT INTO FART (ID_ART) VALUES (999)"_s);
            ADD_FAILURE() << "a statement ran without a server";
        } catch (const fb::CommitInDoubt &) {
            ADD_FAILURE() << "only a commit can be in doubt";
        } catch (const fb::ConnectionLost &) {
        }
        db.rollback();
        dm_->CloseDatabase();

        // settled by reading back once the server is there again: the commit never reached it
        ASSERT_TRUE(server(u"start"_s));
        EXPECT_EQ(articles(), before);
    }
}

} // namespace

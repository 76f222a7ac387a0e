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
    // apart from the ports of the other load tests
    static void SetUpTestSuite() { server_ = std::make_unique<load::OwnServer>(33000); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server_->ready()) << server_->error();
        ASSERT_TRUE(server_->start());
        file_ = std::make_unique<load::ServerDatabase>(server_->folder(), server_->host());
        identity_.idVendor = 1;
        identity_.role = Role::Vendor;
        dm_ = std::make_unique<TDM>(server_->values(file_->remote()), identity_);
        ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
        responder_.clear();
    }
    void TearDown() override
    {
        dm_.reset();
        server_->start();
        file_.reset();
    }

    qint64 articles()
    {
        DirectDb db(file_->remote(), load::Password());
        return db.count(u"FART"_s);
    }

    static std::unique_ptr<load::OwnServer> server_;
    ScriptedResponder responder_;
    Identity identity_;
    std::unique_ptr<load::ServerDatabase> file_;
    std::unique_ptr<TDM> dm_;
};
std::unique_ptr<load::OwnServer> ServerGoneAtCommit::server_;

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
            ASSERT_TRUE(server_->start());
            ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
        }
        responder_.clear();
        fb::Connection &db = dm_->connection();
        const qint64 before = articles();
        std::optional<fb::UnitOfWork> work;
        if (c.commit == Commit::UnitOfWork)
            work.emplace(db);
        db.execute(u"INSERT INTO FART (ID_ART, DESIG) VALUES (%1, 'écrit avant l''arrêt')"_s.arg(++id));

        ASSERT_TRUE(server_->kill()); // the server dies after the last statement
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
        ASSERT_TRUE(server_->start());
        EXPECT_EQ(articles(), before);
    }
}

} // namespace

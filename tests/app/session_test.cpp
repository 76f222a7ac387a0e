// The first showing of the sales screen when the database fails part-way.
#include "counter/till_fixture.h"

namespace {
class StartSession : public TillTest {};
} // namespace

// Each start-up step that reads the database, failing (here its table is
// gone), shows the error, closes the session the login opened and detaches:
// the program ends cleanly instead of aborting with the vendor left logged on.
TEST_F(StartSession, ADatabaseErrorEndsTheStartCleanly)
{
    for (const char *table : {"T_SECUR_CS", "T_PARAMS"}) {
        SCOPED_TRACE(table);
        TestDatabase copy;
        DirectDb direct(copy.path());
        location.path = copy.path();
        location.workDir = copy.folder() + u'/';
        auto add = direct.c.prepare(QStringLiteral("INSERT INTO T_VENDORS (ID_VENDOR, USER_ID, NOM, PRENOM, PW, "
                                                   "LOGGED_ON, IS_BLOQUED) VALUES (5, 'SAMIA', 'BENALI', 'Samia', "
                                                   "'PW', 0, 0)"));
        add->execute();
        direct.c.commit();
        direct.exec(QStringLiteral("DROP TABLE ") + QString::fromUtf8(table));
        responder.clear();

        bool started = true;
        EXPECT_NO_THROW(started = start(QStringLiteral("SAMIA"), QStringLiteral("PW")));
        EXPECT_FALSE(started);
        EXPECT_TRUE(screen->startFailed());
        EXPECT_FALSE(dm->isConnected());
        ASSERT_FALSE(responder.messages().empty());
        EXPECT_EQ(responder.messages().back().kind, mkError);
        EXPECT_TRUE(responder.messages().back().text.contains(QString::fromUtf8(table)))
            << responder.texts().join(u'|').toStdString();
        EXPECT_EQ(direct.count(QStringLiteral("T_LOGGING WHERE ID_USER=5")), 1);
        EXPECT_EQ(direct.count(QStringLiteral("T_LOGGING WHERE ID_USER=5 AND DATE_LOG_OFF IS NULL")), 0);
        screen.reset();
        services.reset();
        dm.reset();
    }
}

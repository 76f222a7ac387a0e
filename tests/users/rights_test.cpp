// The rights of the vendors on the menu entries, as every window asks them.

#include "db/dm_support.h"
#include "users/rights.h"

using namespace Qt::StringLiterals;

namespace {

class RightsTest : public DataModuleTest {
protected:
    Rights &rights()
    {
        if (!rights_)
            rights_ = std::make_unique<Rights>(*dm_, identity_);
        return *rights_;
    }
    std::unique_ptr<Rights> rights_;
};

TEST_F(RightsTest, RightsComeFromTheVendorsRows)
{
    const char *rows[][3] = {
        {"3", "MNVENTES", "0"}, {"3", "MNACHATS", "1"}, {"3", "MNCLIENT", "2"}, {"4", "MNFOUR", "0"}};
    for (const auto &r : rows)
        db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, %1, '%2', 0, %3, 0, 0)"_s.arg(QLatin1String(r[0]), QLatin1String(r[1]),
                                                                      QLatin1String(r[2])));
    connectModule();
    struct Case {
        Role role;
        const char16_t *entry;
        int vendor;
        bool open, write;
    };
    // clang-format off
    const Case cases[] = {
        {Role::Vendor, u"mnVentes", 3, false, false},  {Role::Vendor, u"mnAchats", 3, true, false},
        {Role::Vendor, u"mnClient", 3, true, true},    {Role::Vendor, u"MNCLIENT", 3, true, true},
        {Role::Vendor, u"mnArticles", 3, true, true},  // no row: allowed
        {Role::Vendor, u"mnFour", 3, true, true},      // the row is another vendor's
        {Role::Manager, u"mnVentes", 3, true, true},   {Role::Supervisor, u"mnVentes", 3, true, true},
    };
    // clang-format on
    for (const Case &c : cases) {
        identity_.role = c.role;
        EXPECT_EQ(rights().CanOpen(QString::fromUtf16(c.entry), c.vendor), c.open)
            << QString::fromUtf16(c.entry).toStdString();
        EXPECT_EQ(rights().CanWrite(QString::fromUtf16(c.entry), c.vendor), c.write)
            << QString::fromUtf16(c.entry).toStdString();
    }
    identity_.role = Role::Vendor;
    rights().setSecurVendor(4);
    EXPECT_FALSE(rights().CanOpen(u"mnFour"_s, 4));
    ASSERT_EQ(rights().SecurRows().size(), 1u);
    EXPECT_EQ(rights().SecurRows()[0].objectName, u"MNFOUR"_s);
    EXPECT_TRUE(responder_.messages().empty());
}

TEST_F(RightsTest, UnknownMenuEntryIsReportedAndStillAnswered)
{
    db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
              "NB_CHILD) VALUES (0, 3, 'MNOLD', 0, 1, 0, 0)"_s);
    connectModule();
    rights().setMenuEntryPredicate([](const QString &name) { return name.toUpper() == u"MNVENTES"_s; });
    EXPECT_TRUE(rights().CanOpen(u"mnVentes"_s, 3));
    EXPECT_TRUE(responder_.messages().empty());
    EXPECT_FALSE(rights().CanWrite(u"mnOld"_s, 3));
    ASSERT_EQ(responder_.messages().size(), 1u);
    EXPECT_EQ(responder_.messages()[0].text, u"Menu inconnu ... mnOld"_s);
    EXPECT_EQ(responder_.messages()[0].kind, mkInformation);
    rights().setMenuEntryPredicate({});
    responder_.clear();
    rights().CanOpen(u"mnOld"_s, 3);
    EXPECT_TRUE(responder_.messages().empty());
}

// A window asks for the logged-in vendor with the name of its menu entry alone.
TEST_F(RightsTest, WindowsAskForTheLoggedInVendor)
{
    db().execAll({u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 3, 'MNARTICLES', 0, 1, 2, 0)"_s,
                  u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 4, 'MNCLIENT', 0, 0, 2, 0)"_s});
    connectModule();
    EXPECT_TRUE(rights().CanOpen(u"mnArticles"_s));
    EXPECT_FALSE(rights().CanWrite(u"mnArticles"_s));
    EXPECT_TRUE(rights().CanWrite(u"mnClient"_s)) << "vendor 4's row";
    identity_.idVendor = 4; // another vendor logs in
    EXPECT_FALSE(rights().CanOpen(u"mnClient"_s));
    EXPECT_TRUE(rights().CanWrite(u"mnArticles"_s));
}

} // namespace

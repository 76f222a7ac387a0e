// The rights of the vendors on the menu entries, as every window asks them.

#include "db/dm_support.h"
#include "users/rights.h"

using namespace Qt::StringLiterals;

namespace {

// Rights is built on first use, after connectModule, and kept; the tests then change identity_ and
// expect its answers to follow.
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

// Access codes: 0 none, 1 read, 2 read and write. Names are compared without case (mnClient and
// MNCLIENT agree), an entry with no row for the vendor is allowed, and Manager or Supervisor opens
// everything.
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
    // After setSecurVendor(4), SecurRows holds vendor 4's rows: only MNFOUR, whose access 0
    // refuses opening.
    identity_.role = Role::Vendor;
    rights().setSecurVendor(4);
    EXPECT_FALSE(rights().CanOpen(u"mnFour"_s, 4));
    ASSERT_EQ(rights().SecurRows().size(), 1u);
    EXPECT_EQ(rights().SecurRows()[0].objectName, u"MNFOUR"_s);
    EXPECT_TRUE(responder_.messages().empty());
}

// The predicate tells which names are menu entries: one it refuses gets an information message
// "Menu inconnu ... <name>" and is still answered from its row (access 1: read, not write). With
// the predicate cleared, nothing is reported.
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
    // Vendor 3 may read MNARTICLES but not write it; MNCLIENT's only row belongs to vendor 4, so
    // vendor 3 has no row and is allowed.
    db().execAll({u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 3, 'MNARTICLES', 0, 1, 2, 0)"_s,
                  u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 4, 'MNCLIENT', 0, 0, 2, 0)"_s});
    connectModule();
    EXPECT_TRUE(rights().CanOpen(u"mnArticles"_s));
    EXPECT_FALSE(rights().CanWrite(u"mnArticles"_s));
    EXPECT_TRUE(rights().CanWrite(u"mnClient"_s)) << "vendor 4's row";
    // Calls without a vendor use identity_.idVendor at the time of the call: vendor 4 is refused
    // MNCLIENT (access 0) and, having no MNARTICLES row, may write it.
    identity_.idVendor = 4; // another vendor logs in
    EXPECT_FALSE(rights().CanOpen(u"mnClient"_s));
    EXPECT_TRUE(rights().CanWrite(u"mnArticles"_s));
}

} // namespace

namespace {

// Builds one menu entry; children are moved in, so a whole tree is written as nested calls.
MenuEntry entry(const char16_t *name, const char16_t *caption, int tag = 0, std::vector<MenuEntry> children = {})
{
    MenuEntry e;
    e.name = QString::fromUtf16(name);
    e.caption = QString::fromUtf16(caption);
    e.tag = tag;
    e.children = std::move(children);
    return e;
}

// A menu shaped like the sales screen's: a till entry that is no right, a
// management entry with administrative and ordinary entries, a separator.
const std::vector<MenuEntry> &testMenu()
{
    // Static, so the returned reference stays valid. Caisse1 gets no row of its own, while its
    // child mnRemise does; "N13" is a separator; mnSQL gets a row only through the supervisor's
    // entries.
    static const std::vector<MenuEntry> menu = {
        entry(u"Caisse1", u"Caisse ...", 10, {entry(u"mnRemise", u"Remise")}),
        entry(u"mnRecap", u"Récap. Périodique"),
        entry(u"mnGestion", u"Gestion ...", 0,
              {entry(u"mnVentes", u"Ventes"), entry(u"N13", u"-"), entry(u"mnVendor", u"Vendeurs"),
               entry(u"mnRestaure", u"Restaurer"), entry(u"mnSecure", u"&Sécurité"), entry(u"mnSQL", u"SQL")}),
    };
    return menu;
}

// With supervisor true the SQL console's entry is kept as well, which adds the MNSQL row at 589.
std::vector<RightsEntry> testEntries(bool supervisor = false)
{
    return GuardedEntries(testMenu(), false, [supervisor](const QString &name) {
        return EntryShownByConfiguration(name, true, supervisor);
    });
}

// "CODE=access" of a vendor's rows, by code.
QString rowsOf(DirectDb &db, int vendor)
{
    // Commits the direct connection's transaction so the query sees rows the data module has
    // committed; names are trimmed and sorted so the result compares with a constant string.
    db.c.commit();
    QStringList out;
    auto q = db.query(
        u"SELECT OBJECT_NAME, TYPE_ACCES FROM T_SECUR_CS WHERE ID_VENDOR=%1 ORDER BY OBJECT_NAME"_s.arg(vendor));
    while (q->next())
        out << q->getString(0).trimmed() + u'=' + QString::number(q->getInt(1));
    return out.join(u' ');
}

// manager() is vendor 1 with the Manager role; matrix() builds the entries through a callable;
// rowOf gives a code's row index, or -1 when it is absent.
class RightsMatrixTest : public RightsTest {
protected:
    Identity manager()
    {
        Identity m;
        m.idVendor = 1;
        m.userId = u"MANAGER"_s;
        m.role = Role::Manager;
        return m;
    }
    RightsMatrix matrix(const Identity &who)
    {
        return RightsMatrix(*dm_, who, [] { return testEntries(); });
    }
    int rowOf(const RightsMatrix &m, const char16_t *code)
    {
        for (size_t i = 0; i < m.rows().size(); ++i)
            if (m.rows()[i].code == QString::fromUtf16(code))
                return int(i);
        return -1;
    }
};

// Rows built for a vendor who has none: 2 for ordinary entries, 0 for the administrative
// MNRESTAURE, MNSECURE and MNVENDOR; seven in all.
const QString kNewRows = u"MNGESTION=2 MNRECAP=2 MNREMISE=2 MNRESTAURE=0 MNSECURE=0 MNVENDOR=0 MNVENTES=2"_s;

} // namespace

// New rows are the same whoever builds them; the administrative entries get none.
TEST_F(RightsMatrixTest, NewRowsAreTheSameFromTheManagerAndAtTheFirstLogin)
{
    connectModule();
    const Identity boss = manager();
    RightsMatrix m = matrix(boss);
    // Loading vendor 5, who has no rows, writes the seven new rows.
    m.load(5);
    EXPECT_EQ(rowsOf(db(), 5), kNewRows);
    ASSERT_EQ(m.rows().size(), 7u);
    // Rows follow the menu order: mnRemise, a child of Caisse1, comes first, with four spaces
    // before it in the module column; the "&" is taken out of the caption "&Sécurité".
    EXPECT_EQ(m.rows()[0].code, u"MNREMISE"_s);
    EXPECT_EQ(m.rows()[0].module(), u"    Remise"_s);
    EXPECT_EQ(m.rows()[6].caption, u"Sécurité"_s);
    EXPECT_FALSE(m.rows()[6].read);

    // Vendor 6's own first login, through ComputeMenuRights, writes the same rows and returns
    // visibility by upper-case name: administrative entries are hidden, Caisse1 is shown.
    identity_ = VendorSamia(6); // his own first login
    Rights own(*dm_, identity_);
    const MenuVisibility vis = ComputeMenuRights(
        own, testMenu(), false, [](const QString &name) { return EntryShownByConfiguration(name, true, false); });
    EXPECT_EQ(rowsOf(db(), 6), kNewRows);
    EXPECT_TRUE(vis.value(u"MNVENTES"_s));
    for (const char16_t *admin : {u"MNVENDOR", u"MNRESTAURE", u"MNSECURE", u"MNSQL"})
        EXPECT_FALSE(vis.value(QString::fromUtf16(admin))) << QString::fromUtf16(admin).toStdString();
    EXPECT_TRUE(vis.value(u"CAISSE1"_s)) << "an entry that is no right";
    // the supervisor's matrix adds the SQL console's row, without access
    RightsMatrix bySupervisor(*dm_, boss, [] { return testEntries(true); });
    // Loading an existing vendor adds only the missing MNSQL row with access 0 and leaves the
    // others as they were.
    bySupervisor.load(6);
    EXPECT_EQ(rowsOf(db(), 6),
              u"MNGESTION=2 MNRECAP=2 MNREMISE=2 MNRESTAURE=0 MNSECURE=0 MNSQL=0 MNVENDOR=0 MNVENTES=2"_s);
}

TEST_F(RightsMatrixTest, TogglesSavesAndCancelsAsATable)
{
    connectModule();
    RightsMatrix m = matrix(manager());
    m.load(5);
    ASSERT_TRUE(m.mayWrite());
    const int ventes = rowOf(m, u"MNVENTES"), recap = rowOf(m, u"MNRECAP"), vendor = rowOf(m, u"MNVENDOR"),
              remise = rowOf(m, u"MNREMISE");
    struct Step {
        int row;
        RightsMatrix::Cell cell;
        bool read, write; // the row afterwards
    };
    using C = RightsMatrix::Cell;
    // Turning read off also clears write, write toggles alone, and turning read back on leaves
    // write off.
    const Step steps[] = {
        {ventes, C::Read, false, false},                                 // read off clears write
        {recap, C::Write, true, false},                                  // write off
        {vendor, C::Write, false, true},                                 // write without read
        {remise, C::Read, false, false}, {remise, C::Read, true, false}, // read back on: write stays off
    };
    for (const Step &s : steps) {
        EXPECT_TRUE(m.toggle(s.row, s.cell));
        EXPECT_EQ(m.rows()[size_t(s.row)].read, s.read) << s.row;
        EXPECT_EQ(m.rows()[size_t(s.row)].write, s.write) << s.row;
    }
    EXPECT_TRUE(m.modified());
    EXPECT_EQ(rowsOf(db(), 5), kNewRows) << "nothing written before Valider";
    // a row nobody touched here, changed by another till meanwhile, keeps that change
    db().exec(u"UPDATE T_SECUR_CS SET TYPE_ACCES=1 WHERE ID_VENDOR=5 AND OBJECT_NAME='MNGESTION'"_s);
    ASSERT_TRUE(m.save());
    EXPECT_FALSE(m.modified());
    // Read with write saves 2, read alone 1, no read 0: MNVENDOR's write without read is stored as
    // 0.
    EXPECT_EQ(rowsOf(db(), 5), u"MNGESTION=1 MNRECAP=1 MNREMISE=1 MNRESTAURE=0 MNSECURE=0 MNVENDOR=0 MNVENTES=0"_s);

    // "Annuler" gives back what the database holds
    EXPECT_TRUE(m.toggle(recap, C::Write));
    // Cancel reloads from the database: recap is back to read only (saved 1), and MNGESTION shows
    // the other till's 1 as read without write.
    m.cancel();
    EXPECT_FALSE(m.modified());
    EXPECT_FALSE(m.rows()[size_t(recap)].write);
    EXPECT_TRUE(m.rows()[size_t(rowOf(m, u"MNGESTION"))].read);
    EXPECT_FALSE(m.rows()[size_t(rowOf(m, u"MNGESTION"))].write);
}

TEST_F(RightsMatrixTest, TheManagerIsAskedTwiceBeforeTouchingSecurity)
{
    connectModule();
    RightsMatrix m = matrix(manager());
    m.load(5);
    const int secure = rowOf(m, u"MNSECURE");
    // Turning MNSECURE on takes two Yes answers: No first stops after one question, Yes then No
    // after two, and the row stays off.
    for (const std::vector<int> &answers : {std::vector<int>{mrNo}, std::vector<int>{mrYes, mrNo}}) {
        responder_.clear();
        for (int a : answers)
            responder_.answer(a);
        EXPECT_FALSE(m.toggle(secure, RightsMatrix::Cell::Read));
        EXPECT_EQ(responder_.messages().size(), answers.size());
    }
    EXPECT_FALSE(m.rows()[size_t(secure)].read);
    responder_.clear();
    responder_.answer(mrYes);
    responder_.answer(mrYes);
    EXPECT_TRUE(m.toggle(secure, RightsMatrix::Cell::Read));
    EXPECT_TRUE(m.rows()[size_t(secure)].read);
    EXPECT_EQ(responder_.messages()[1].text,
              u"Confirmer la modification de l'accés au module de sécurité.\r\rConfirmer ?"_s);
}

TEST_F(RightsMatrixTest, WithoutTheRightOnSecurityNothingChanges)
{
    // A plain vendor needs a row to get an administrative entry (see the last test), so this one
    // may not change the matrix: toggle and save each show the deny message once and throw
    // SilentAbort.
    connectModule(); // Samia, a plain vendor without a row for "mnSecure"
    RightsMatrix m(*dm_, identity_, [] { return testEntries(); });
    m.load(5);
    EXPECT_FALSE(m.mayWrite());
    EXPECT_THROW(m.toggle(0, RightsMatrix::Cell::Read), SilentAbort);
    EXPECT_THROW(m.save(), SilentAbort);
    EXPECT_EQ(responder_.texts(), QStringList(2, kDenyWriteMessage));
}

// Two tills built one vendor's rows at once: the lowest ID_SECUR holds, the
// others go at the next build.
TEST_F(RightsMatrixTest, DuplicateRowsKeepTheLowest)
{
    // ID_SECUR is 0 in each insert; by the test's expectations the first row, with access 0, has
    // the lowest ID_SECUR and already decides the answer before the build.
    for (int access : {0, 2, 2})
        db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
                  "NB_CHILD) VALUES (0, 3, 'MNVENTES', 0, %1, 2, 0)"_s.arg(access));
    connectModule();
    EXPECT_FALSE(rights().CanOpen(u"mnVentes"_s));
    // BuildRights deletes the two later duplicates, keeps access 0 and returns one row for each of
    // the seven entries.
    const std::vector<SecurRow> kept = BuildRights(*dm_, 3, testEntries());
    EXPECT_EQ(db().count(u"T_SECUR_CS WHERE ID_VENDOR=3 AND OBJECT_NAME='MNVENTES'"_s), 1);
    EXPECT_EQ(db().integer(u"SELECT TYPE_ACCES FROM T_SECUR_CS WHERE ID_VENDOR=3 AND OBJECT_NAME='MNVENTES'"_s), 0);
    EXPECT_EQ(kept.size(), 7u);
    EXPECT_FALSE(rights().CanOpen(u"mnVentes"_s));
}

TEST_F(RightsMatrixTest, AdministrativeEntriesNeedARowForAPlainVendor)
{
    connectModule();
    struct Case {
        Role role;
        const char16_t *entry;
        bool allowed;
    };
    // For a plain vendor with no rows, the administrative entries are refused while ordinary ones
    // stay allowed; Manager and Supervisor get them.
    const Case cases[] = {
        {Role::Vendor, u"mnSecure", false},   {Role::Vendor, u"mnVendor", false},
        {Role::Vendor, u"mnRestaure", false}, {Role::Vendor, u"mnConnection", false},
        {Role::Vendor, u"mnSQL", false},      {Role::Vendor, u"mnArticles", true},
        {Role::Manager, u"mnSecure", true},   {Role::Supervisor, u"mnSQL", true},
    };
    for (const Case &c : cases) {
        identity_.role = c.role;
        EXPECT_EQ(rights().CanOpen(QString::fromUtf16(c.entry)), c.allowed)
            << QString::fromUtf16(c.entry).toStdString();
        EXPECT_EQ(rights().CanWrite(QString::fromUtf16(c.entry)), c.allowed)
            << QString::fromUtf16(c.entry).toStdString();
    }
    identity_.role = Role::Vendor;
    // With a row of access 1, vendor 3 may open the vendors' window but not write in it.
    db().exec(u"INSERT INTO T_SECUR_CS (ID_SECUR, ID_VENDOR, OBJECT_NAME, OBJECT_TYPE, TYPE_ACCES, TV_LEVEL, "
              "NB_CHILD) VALUES (0, 3, 'MNVENDOR', 0, 1, 2, 0)"_s);
    EXPECT_TRUE(rights().CanOpen(u"mnVendor"_s));
    EXPECT_FALSE(rights().CanWrite(u"mnVendor"_s));
}

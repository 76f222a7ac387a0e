// The lock of the document searches: the gate's rules, the stored file and
// the window.
#include "users/awal_proto.h"
#include "users/login.h"
#include "users/search_password.h"

#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/waits.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Iteration count passed to every hash written here and forced onto every lock read through
// lockAt, so salted hashing stays quick and the gate checks with the same count the file was
// written with.
constexpr int kFastRounds = 1000;
// The exact text the gate shows on each wrong try; the cases count how often it appears instead of
// comparing the whole message list.
const QString kWrong = u"Mot de passe Incorrect !"_s;

// Reads the lock stored at path and overrides its rounds with kFastRounds; a missing file gives a
// lock whose locked() is false, as the removal check below relies on.
SearchLock lockAt(const QString &path)
{
    SearchLock lock = SearchLock::read(path);
    lock.rounds = kFastRounds;
    return lock;
}

} // namespace

// One directory serves every step in turn, so each check reads the file the write just before it
// left behind.
TEST(SearchPassword, StoredAsSaltedHashForTheOwnerOnly)
{
    TestDir dir;
    const QString path = SearchPasswordPath(dir.path());
    // Without a file the stored hash reads as empty, which the other tests treat as no lock at
    // all.
    EXPECT_TRUE(ReadSearchPasswordHash(path).isEmpty()) << "no file: no lock";
    QString error;
    ASSERT_TRUE(WriteSearchPassword(path, u"SECRET7"_s, &error, kFastRounds)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    // The whole file is upper-cased before the search, so the plain password cannot appear in the
    // stored bytes in any letter case.
    EXPECT_FALSE(stored.toUpper().contains("SECRET7")) << stored.constData();
    // The two user bits are masked out, then exactly owner read and owner write must remain: any
    // group or other permission would make the values differ.
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "mode 0600: " << Qt::hex << int(f.permissions());
    const QString hash = ReadSearchPasswordHash(path);
    EXPECT_TRUE(PasswordHashMatches(u"SECRET7"_s, hash));
    // A prefix of the right password is rejected: "SECRET" against the hash of "SECRET7" must not
    // match.
    EXPECT_FALSE(PasswordHashMatches(u"SECRET"_s, hash));
    // the same password again gets another salt
    ASSERT_TRUE(WriteSearchPassword(path, u"SECRET7"_s, &error, kFastRounds));
    // Writing the same text twice gives a different stored string, which a fresh salt on each
    // write accounts for.
    EXPECT_NE(ReadSearchPasswordHash(path), hash);
    // an empty password removes the lock
    ASSERT_TRUE(WriteSearchPassword(path, QString(), &error));
    // The empty password deletes the file rather than storing a hash, so no rounds argument is
    // needed on that call.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(lockAt(path).locked());
    // a folder that does not exist: told, nothing written
    EXPECT_FALSE(WriteSearchPassword(dir.file(u"absent/x.key"_s), u"A"_s, &error, kFastRounds));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SearchPassword, TriesOfTheGate)
{
    // One gate run: the stored password, or empty for no lock; the texts typed in order; the
    // answer expected to the last one; and how many wrong-password messages the whole run shows.
    struct Case {
        const char *what;
        QString stored; // empty: no lock
        QStringList tries;
        SearchPasswordGate::Ok last;
        int wrongMessages;
    };
    using Ok = SearchPasswordGate::Ok;
    // Traced, "the fourth wrong closes" types A, B, an empty text and CLEF against CLE: the first
    // three answer StayOpen with one message each, the fourth answers Cancel and still shows the
    // message, so the count is 4. "right after three wrong" shows a right text is still accepted
    // on the fourth try. Small letters are accepted. With no lock only the empty text passes and
    // any other text counts as wrong.
    const Case cases[] = {
        {"right at once", u"CLE"_s, {u"CLE"_s}, Ok::Accepted, 0},
        {"typed in small letters", u"CLE"_s, {u"cle"_s}, Ok::Accepted, 0},
        {"three wrong keep it open", u"CLE"_s, {u"A"_s, u"B"_s, u"CL"_s}, Ok::StayOpen, 3},
        {"the fourth wrong closes", u"CLE"_s, {u"A"_s, u"B"_s, u""_s, u"CLEF"_s}, Ok::Cancel, 4},
        {"right after three wrong", u"CLE"_s, {u"A"_s, u"B"_s, u"C"_s, u"CLE"_s}, Ok::Accepted, 3},
        {"no lock: nothing typed passes", QString(), {u""_s}, Ok::Accepted, 0},
        {"no lock: a text is wrong", QString(), {u"X"_s}, Ok::StayOpen, 1},
    };
    for (const Case &c : cases) {
        // A fresh directory per case, so a lock written for one case is never seen by the next.
        TestDir dir;
        const QString path = SearchPasswordPath(dir.path());
        if (!c.stored.isEmpty()) {
            ASSERT_TRUE(WriteSearchPassword(path, c.stored, nullptr, kFastRounds));
        }
        // Created before the gate so every message the gate shows during this case is captured by
        // it.
        ScriptedResponder responder;
        SearchPasswordGate gate(lockAt(path));
        // Every case has at least one try, so this starting value is always overwritten.
        Ok outcome = Ok::StayOpen;
        // All tries go to the same gate object, so wrong answers add up toward the limit across
        // the loop.
        for (const QString &t : c.tries)
            outcome = gate.ok(t);
        EXPECT_EQ(outcome, c.last) << c.what;
        EXPECT_EQ(responder.texts().count(kWrong), c.wrongMessages) << c.what;
    }
}

TEST(SearchPassword, ChangesOfThePassword)
{
    // One change attempt: the new text and its confirmation, the answers queued for the questions
    // asked, the expected outcome, the password the file opens with afterwards, and the messages
    // expected in order.
    struct Case {
        const char *what;
        QString newPw, confirmation;
        std::vector<int> answers;
        SearchPasswordGate::Change outcome;
        QString nowOpens; // empty: no lock after
        QStringList messages;
    };
    using Change = SearchPasswordGate::Change;
    const QString sure = u"Etes-vous sûr de vouloir supprimer le mot de passe ?"_s;
    const QString confirm = u"Confirmer le changement du mot de passe ?"_s;
    const QString later = u"Le mot de passe sera effectif au prochain démarrage !"_s;
    // Removal asks two questions in turn: "removal declined second" answers Yes, then No, and sees
    // both texts, while "removed" answers Yes twice, gets Stored, sees the closing message too and
    // leaves no lock. A mismatch asks nothing, so no answers are queued and the file keeps ANCIEN.
    const Case cases[] = {
        {"texts differ",
         u"NOUVEAU"_s,
         u"NOUVEAUX"_s,
         {},
         Change::Mismatch,
         u"ANCIEN"_s,
         {u"Les mots de passe sont différents !"_s}},
        {"change declined", u"NOUVEAU"_s, u"NOUVEAU"_s, {mrNo}, Change::Declined, u"ANCIEN"_s, {confirm}},
        {"changed", u"NOUVEAU"_s, u"NOUVEAU"_s, {mrYes}, Change::Stored, u"NOUVEAU"_s, {confirm, later}},
        {"removal declined first", u""_s, u""_s, {mrNo}, Change::Declined, u"ANCIEN"_s, {sure}},
        {"removal declined second", u""_s, u""_s, {mrYes, mrNo}, Change::Declined, u"ANCIEN"_s, {sure, confirm}},
        {"removed", u""_s, u""_s, {mrYes, mrYes}, Change::Stored, QString(), {sure, confirm, later}},
    };
    for (const Case &c : cases) {
        TestDir dir;
        const QString path = SearchPasswordPath(dir.path());
        // Every case starts locked with ANCIEN, so nowOpens equal to ANCIEN means the file was
        // left as it was.
        ASSERT_TRUE(WriteSearchPassword(path, u"ANCIEN"_s, nullptr, kFastRounds));
        ScriptedResponder responder;
        // Answers are used in order by the questions the gate asks; one too few or too many would
        // change the messages recorded.
        for (int a : c.answers)
            responder.answer(a);
        SearchPasswordGate gate(lockAt(path));
        EXPECT_EQ(gate.change(c.newPw, c.confirmation), c.outcome) << c.what;
        EXPECT_EQ(responder.texts(), c.messages) << c.what;
        // The file is read again instead of asking the gate, because the gate keeps the hash it
        // was built with.
        const SearchLock next = lockAt(path);
        EXPECT_EQ(next.locked(), !c.nowOpens.isEmpty()) << c.what;
        if (next.locked()) {
            EXPECT_TRUE(PasswordHashMatches(c.nowOpens, next.hashInForce)) << c.what;
        }
        // the password in force for this run stays the old one
        EXPECT_EQ(gate.ok(u"ANCIEN"_s), SearchPasswordGate::Ok::Accepted) << c.what;
    }
}

// Each block checks one way the form is reached: no lock, typing into a locked form, and the modal
// check driven through WhenShown.
TEST(SearchPasswordWindow, GateAndChangePage)
{
    TestDir dir;
    const QString path = SearchPasswordPath(dir.path());
    ScriptedResponder responder;
    // no password: no window at all
    EXPECT_TRUE(CheckSearchPassword(lockAt(path)));
    EXPECT_TRUE(responder.texts().isEmpty());
    {
        // Without a lock the form opens directly on the page named tbMP, where a first password
        // can be set.
        TfrmAwalProto open(lockAt(path));
        EXPECT_TRUE(open.changePageVisible()) << "a first password is set here";
        EXPECT_EQ(open.pages()->currentWidget()->objectName(), u"tbMP"_s);
    }

    ASSERT_TRUE(WriteSearchPassword(path, u"CLE9"_s, nullptr, kFastRounds));
    const SearchLock lock = lockAt(path);
    {
        // This form is only shown, not run through CheckSearchPassword, so the keystrokes below
        // act on it directly.
        TfrmAwalProto form(lock);
        form.show();
        EXPECT_FALSE(form.changePageVisible()) << "hidden whenever the gate asks";
        QTest::keyClicks(form.edPassword(), u"cle"_s);
        // Small letters typed into the field appear upper-cased, so "cle" reads as CLE.
        EXPECT_EQ(form.edPassword()->text(), u"CLE"_s) << "capitals";
        EXPECT_FALSE(form.changePageVisible());
        QTest::keyClicks(form.edPassword(), u"9"_s);
        // The page follows the field's content: CLE9 reveals it, and removing the last character
        // hides it again.
        EXPECT_TRUE(form.changePageVisible()) << "the right password shows the change page before OK";
        QTest::keyClick(form.edPassword(), Qt::Key_Backspace);
        EXPECT_FALSE(form.changePageVisible());
        EXPECT_EQ(form.edPassword()->maxLength(), kSearchPasswordMax);
    }
    // three wrong tries keep the window, the fourth closes it and the search does not run
    int shown = 0;
    // Each run of the handler makes one wrong try and re-arms itself only while the form is still
    // visible. After the fourth try the form closes, the chain stops, and shown ends at 4.
    std::function<void(TfrmAwalProto &)> wrong = [&](TfrmAwalProto &f) {
        ++shown;
        f.edPassword()->setText(u"FAUX"_s);
        f.findChild<QPushButton *>(u"btnOK"_s)->click();
        if (f.isVisible())
            WhenShown<TfrmAwalProto>(wrong);
    };
    WhenShown<TfrmAwalProto>(wrong);
    // The form is driven by the handler armed above; false means the search must not run.
    EXPECT_FALSE(CheckSearchPassword(lock));
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(responder.texts().count(kWrong), 4);

    // One right try closes the form with acceptance, so the next check returns true.
    WhenShown<TfrmAwalProto>([](TfrmAwalProto &f) {
        f.edPassword()->setText(u"CLE9"_s);
        f.findChild<QPushButton *>(u"btnOK"_s)->click();
    });
    EXPECT_TRUE(CheckSearchPassword(lock));
}

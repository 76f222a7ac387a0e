// Two tills on one database through the Firebird server on loopback: each
// records its sales of the same few articles at the same time as the other.

#include "load_support.h"

#include <QElapsedTimer>

#include <set>

namespace {

class TwoTills : public load::SharedServerTest {};

} // namespace

TEST_F(TwoTills, SameArticlesAtOnceEverySaleOnceAndTheStockExact)
{
    load::ServerDatabase file(server_.folder, server_.host);
    DirectDb db(file.remote(), load::Password());
    load::AddArticles(db, 4);
    const auto before = load::Stock(db);

    const int n = load::SalesPerTill(25);
    QElapsedTimer t;
    t.start();
    load::Driver a(file.remote(), QStringLiteral("A"), n, QStringLiteral("1,2,3,4"), 11);
    load::Driver b(file.remote(), QStringLiteral("B"), n, QStringLiteral("1,2,3,4"), 12);
    const int timeoutMs = 60000 + n * 2000;
    ASSERT_TRUE(a.finish(timeoutMs)) << a.err().toStdString();
    ASSERT_TRUE(b.finish(timeoutMs)) << b.err().toStdString();
    const qint64 ms = t.elapsed();

    load::SaleLog log;
    load::ParseDriverOutput(a.out(), log);
    load::ParseDriverOutput(b.out(), log);
    ASSERT_EQ(int(log.size()), 2 * n);
    std::set<qint64> numbers;
    int validations = 0;
    for (const auto &[ref, sale] : log) {
        EXPECT_TRUE(sale.done) << ref.toStdString() << (sale.gaveUp ? " given up" : " not recorded");
        numbers.insert(sale.idFact);
    }
    for (const QByteArray &out : {a.out(), b.out()})
        for (const QByteArray &l : out.split('\n')) {
            if (!l.startsWith("DONE "))
                continue;
            validations += l.split(' ').value(3).toInt();
            // two tills waiting on each other's articles must not deadlock: the
            // server would find it only after its 10 s deadlock time-out
            EXPECT_LT(l.split(' ').value(5).toInt(), 5000) << l.toStdString();
        }
    EXPECT_EQ(int(numbers.size()), 2 * n) << "ticket numbers are unique";
    EXPECT_EQ(db.count(QStringLiteral("FENT_CS")), 2 * n);
    load::ExpectWholeTickets(db, log, before);
    if (qEnvironmentVariableIsSet("TILO_LOAD_VERBOSE"))
        std::printf("%s\n%s\n%s\n%s\n", a.out().constData(), a.err().constData(), b.out().constData(),
                    b.err().constData());
    std::printf("[ two tills ] %d sales each in %lld ms; %d validations for %d sales\n", n, static_cast<long long>(ms),
                validations, 2 * n);
}

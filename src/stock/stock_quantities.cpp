#include "stock/stock_quantities.h"

#include "db/dm.h"
#include "db/firebird/fb.h"

#include <QHash>

#include <functional>
#include <memory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString realArticles(const StockSource &s, const QString &column)
{
    return s.realArticlesOnly ? u" AND "_s + column + u" > 0"_s : QString();
}

// "????" for a party code that is not a number or names no one.
class PartyNames {
public:
    PartyNames(fb::ReadTransaction &tr, const QString &sql) : st_(tr.prepare(sql)) {}
    QString name(const QString &code)
    {
        const QString key = code.trimmed();
        if (const auto it = names_.constFind(key); it != names_.constEnd())
            return *it;
        bool number = false;
        const int id = key.toInt(&number);
        QString found = u"????"_s;
        if (number) {
            st_->setInt(u"ID"_s, id);
            if (st_->executeAndFetch()) {
                found = st_->getString(0).trimmed();
                st_->close();
            }
        }
        names_.insert(key, found);
        return found;
    }

private:
    std::unique_ptr<fb::Statement> st_;
    QHash<QString, QString> names_;
};

} // namespace

QDate DateOfText(const QString &text)
{
    for (const QString &format : {u"dd/MM/yyyy"_s, u"d/M/yyyy"_s})
        if (const QDate d = QDate::fromString(text.trimmed(), format); d.isValid())
            return d;
    return {};
}

PeriodCheck CheckPeriod(const QString &fromText, const QString &toText)
{
    using F = PeriodCheck::Field;
    PeriodCheck c;
    c.from = DateOfText(fromText);
    c.to = DateOfText(toText);
    if (!c.from.isValid()) {
        c.field = F::Start;
        c.message = u"La date de debut période est incorrecte !"_s;
    } else if (!c.to.isValid()) {
        c.field = F::End;
        c.message = u"La date de fin période est incorrecte !"_s;
    } else if (c.to < c.from) {
        c.field = F::Start;
        c.message = u"La date de fin est inferieure à la date de debut !"_s;
    }
    return c;
}

QString StockQuantities::periodSql(int source)
{
    const StockSource &s = StockSources().at(std::size_t(source));
    const QString q = s.signedQuantity;
    if (s.dateColumn.isEmpty()) // opening stock: before any period
        return u"SELECT L.ID_ART + 0 AS ID_ART, SUM("_s + q + u") AS T_BEFORE, 0 AS T_IN, 0 AS T_OUT FROM "_s + s.from +
               u" GROUP BY L.ID_ART + 0"_s;
    const QString d = s.dateColumn;
    // Grouped on an expression: the server then reads the lines in storage
    // order and sorts them, instead of walking the ID_ART index, which reads a
    // page per line (ten times slower on a year of tickets). For the same
    // reason the headers up to the period's end are hashed once rather than
    // looked up line by line (a line without a header has no date and never
    // fell inside a period).
    const QString from =
        s.header.isEmpty() ? s.from : s.table + u" L JOIN "_s + s.header + u" H ON L.ID_FACT + 0 = H.ID_FACT + 0"_s;
    return u"SELECT L.ID_ART + 0 AS ID_ART, SUM(CASE WHEN "_s + d + u" < :DATE_D THEN "_s + q +
           u" ELSE 0 END) AS T_BEFORE, "_s + u"SUM(CASE WHEN "_s + d + u" >= :DATE_D AND "_s + q + u" > 0 THEN "_s + q +
           u" ELSE 0 END) AS T_IN, "_s + u"SUM(CASE WHEN "_s + d + u" >= :DATE_D AND "_s + q + u" < 0 THEN -("_s + q +
           u") ELSE 0 END) AS T_OUT "_s + u"FROM "_s + from + u" WHERE "_s + d + u" <= :DATE_F"_s +
           realArticles(s, u"L.ID_ART + 0"_s) + u" GROUP BY L.ID_ART + 0"_s;
}

std::unordered_map<int, ArticleStock> StockQuantities::period(const QDate &from, const QDate &to)
{
    std::unordered_map<int, ArticleStock> stock;
    fb::ReadTransaction tr(db_);
    for (int i = 0; i < int(StockSources().size()); ++i) {
        auto st = tr.prepare(periodSql(i));
        const QStringList names = st->parameterNames();
        if (names.contains(u"DATE_D"_s))
            st->setDate(u"DATE_D"_s, from);
        if (names.contains(u"DATE_F"_s))
            st->setDate(u"DATE_F"_s, to);
        st->execute();
        while (st->next()) {
            ArticleStock &a = stock[int(st->getInt(0))];
            a.opening += st->getMoney(1);
            a.entries += st->getMoney(2);
            a.exits += st->getMoney(3);
        }
    }
    return stock;
}

DetailedStatement StockQuantities::detailed(int idArt, const QDate &from, const QDate &to, const QTime &buildTime)
{
    DetailedStatement statement;
    std::vector<StockEvent> events;
    auto add = [&](const QDate &date, const QTime &time, const QString &piece, const QString &label, Money q) {
        StockEvent e{date, time.isValid() ? time : buildTime, piece, label, {}, {}, {}};
        (q > Money() ? e.in : e.out) = q > Money() ? q : -q;
        events.push_back(std::move(e));
    };

    fb::ReadTransaction tr(db_);
    const QDate before = from.addDays(-1);
    {
        auto st = tr.prepare(StockAtDateSql());
        st->setInt(u"ID_ART"_s, idArt).setDate(u"DATE_F"_s, before);
        const Money opening = st->executeAndFetch() ? st->getMoney(0) : Money();
        st->close();
        add(before, buildTime, QString(), u"Stock au "_s + before.toString(u"dd/MM/yyyy"_s), opening);
    }
    auto run = [&](const QString &sql, const std::function<void(fb::Statement &)> &row) {
        auto st = tr.prepare(sql);
        st->setInt(u"ID_ART"_s, idArt).setDate(u"DATE_D"_s, from).setDate(u"DATE_F"_s, to);
        st->execute();
        while (st->next())
            row(*st);
    };
    run(u"SELECT ID_MVT, DATE_MVT, LIBELLE, QTE FROM MVT_STK WHERE ID_ART=:ID_ART AND DATE_MVT>=:DATE_D AND "
        u"DATE_MVT<=:DATE_F ORDER BY DATE_MVT, ID_MVT"_s,
        [&](fb::Statement &st) {
            add(st.getDate(1), QTime(), u"S"_s + st.getString(0), st.getString(2).trimmed(), st.getMoney(3));
        });
    // invoices and tickets: nothing for an article numbered 0 or below, as their triggers
    if (idArt > 0) {
        run(u"SELECT B.NOFACT, B.DFACT, B.HFACT, C.NOM, A.QTE * COALESCE(A.AVOIR, 1) AS Q FROM FDET A "
            u"LEFT JOIN FENT B ON A.ID_FACT=B.ID_FACT LEFT JOIN FCL C ON C.ID_CLIENT=B.ID_CLIENT "
            u"WHERE A.ID_ART=:ID_ART AND B.DFACT>=:DATE_D AND B.DFACT<=:DATE_F ORDER BY B.DFACT, B.HFACT, A.ID_FACT, "
            u"A.NUM"_s,
            [&](fb::Statement &st) {
                const QString name = st.isNull(3) ? u"????"_s : st.getString(3).trimmed();
                add(st.getDate(1), st.getTime(2), u"V"_s + st.getString(0).trimmed(), name, -st.getMoney(4));
            });
        // the customer of a ticket is text: a code that is not a number names no one
        PartyNames customers(tr, u"SELECT NOM FROM FCL WHERE ID_CLIENT=:ID"_s);
        run(u"SELECT A.ID_FACT, B.DFACT, B.HFACT, B.ID_CLIENT, A.QTE FROM FDET_CS A LEFT JOIN FENT_CS B ON "
            u"A.ID_FACT=B.ID_FACT WHERE A.ID_ART=:ID_ART AND B.DFACT>=:DATE_D AND B.DFACT<=:DATE_F "
            u"ORDER BY B.DFACT, B.HFACT, A.ID_FACT, A.NUM"_s,
            [&](fb::Statement &st) {
                add(st.getDate(1), st.getTime(2), u"CS"_s + st.getString(0), customers.name(st.getString(3)),
                    -st.getMoney(4));
            });
    }
    run(u"SELECT B.NOFACT, B.DFACT, B.HFACT, F.NOM, A.QTE * COALESCE(A.AVOIR, 1) AS Q FROM FDET_H A "
        u"LEFT JOIN FENT_H B ON A.ID_FACT=B.ID_FACT LEFT JOIN FFR F ON F.ID_FOUR=B.ID_FOUR "
        u"WHERE A.ID_ART=:ID_ART AND B.DFACT>=:DATE_D AND B.DFACT<=:DATE_F ORDER BY B.DFACT, B.HFACT, A.ID_FACT, "
        u"A.NUM"_s,
        [&](fb::Statement &st) {
            const QString name = st.isNull(3) ? u"????"_s : st.getString(3).trimmed();
            add(st.getDate(1), st.getTime(2), u"H"_s + st.getString(0).trimmed(), name, st.getMoney(4));
        });

    std::stable_sort(events.begin(), events.end(), [](const StockEvent &a, const StockEvent &b) {
        return a.date != b.date ? a.date < b.date : a.time < b.time;
    });
    Money balance;
    for (StockEvent &e : events) {
        statement.totalIn += e.in;
        statement.totalOut += e.out;
        balance += e.in - e.out;
        e.balance = balance;
    }
    statement.rows = std::move(events);
    return statement;
}

QString RebuildStockSql()
{
    // Every line counts, dated or not, as its trigger counted it: no header is read.
    QStringList lines;
    for (const StockSource &s : StockSources())
        lines << u"SELECT L.ID_ART + 0 AS ID_ART, "_s + s.signedQuantity + u" AS Q FROM "_s + s.table + u" L"_s +
                     (s.realArticlesOnly ? u" WHERE L.ID_ART + 0 > 0"_s : QString());
    // Every article is written first: its row lock makes a sale's trigger wait
    // for the commit (or a sale already writing makes this conflict), so the
    // sums read afterwards cannot miss a sale that commits before the rewrite.
    // The lines are then summed in one pass in storage order, not looked up
    // article by article through the index (a page read per line).
    return u"EXECUTE BLOCK RETURNS (N INTEGER) AS "
           u"DECLARE ID INTEGER; DECLARE Q TYPE OF COLUMN FART.QT_ST; "
           u"BEGIN "
           u"UPDATE FART SET QT_ST = 0; "
           u"N = ROW_COUNT; "
           u"FOR SELECT ID_ART, SUM(Q) FROM ("_s +
           lines.join(u" UNION ALL "_s) +
           u") S GROUP BY ID_ART INTO :ID, :Q DO "
           u"UPDATE FART SET QT_ST = :Q WHERE ID_ART = :ID; "
           u"SUSPEND; "
           u"END"_s;
}

RebuildOutcome RebuildStockQuantities(fb::Connection &db, int attempts)
{
    RebuildOutcome out;
    const QString sql = RebuildStockSql();
    for (out.attempts = 1; out.attempts <= attempts; ++out.attempts) {
        try {
            fb::UnitOfWork work(db);
            auto st = db.prepare(sql);
            out.articles = st->executeAndFetch() ? int(st->getInt(0)) : 0;
            st->close();
            work.commit();
            out.done = true;
            return out;
        } catch (const fb::RetryableError &) {
            // a sale committed on a row after this transaction began: read the sums again
            db.rollback();
        }
    }
    out.attempts = attempts;
    out.message = kRebuildBusyMessage;
    return out;
}

#pragma once
// A direct connection to a test database, for setting up rows and reading
// back what the data module or the triggers did.

#include "db/firebird/fb.h"
#include "global/money.h"

#include <QString>

#include <memory>

class DirectDb {
public:
    explicit DirectDb(const QString &database, const QString &password = QStringLiteral("plumtrees"))
    {
        fb::ConnectParams p;
        p.database = database;
        p.password = password;
        c.attach(p);
    }

    // Runs one statement and commits it.
    void exec(const QString &sql)
    {
        c.execute(sql);
        c.commit();
    }
    void execAll(std::initializer_list<QString> statements)
    {
        for (const QString &s : statements)
            exec(s);
    }

    std::unique_ptr<fb::Statement> query(const QString &sql)
    {
        auto st = c.prepare(sql);
        st->execute();
        return st;
    }
    // First column of the first row; the row must exist.
    qint64 integer(const QString &sql) { return firstRow(sql)->getInt(0); }
    Money money(const QString &sql) { return firstRow(sql)->getMoney(0); }
    QString text(const QString &sql) { return firstRow(sql)->getString(0); }
    bool isNull(const QString &sql) { return firstRow(sql)->isNull(0); }
    qint64 count(const QString &from) { return integer(QStringLiteral("SELECT COUNT(*) FROM ") + from); }

    fb::Connection c;

private:
    std::unique_ptr<fb::Statement> firstRow(const QString &sql)
    {
        auto st = c.prepare(sql);
        if (!st->executeAndFetch())
            throw std::runtime_error("no row: " + sql.toStdString());
        return st;
    }
};

inline Money M(const char16_t *text)
{
    return *Money::parse(QStringView(text));
}

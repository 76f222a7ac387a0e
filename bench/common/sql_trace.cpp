#include "sql_trace.h"

#include <QFile>
#include <QList>

#include <map>
#include <memory>
#include <stdexcept>

namespace bare {

namespace {

bool isSelect(const QByteArray &sql)
{
    // Only the first six characters after trimming are compared, so a leading CTE ("WITH ...")
    // counts as a SELECT too.
    const QByteArray t = sql.trimmed().left(6).toUpper();
    return t == "SELECT" || t.startsWith("WITH");
}

} // namespace

SqlTrace ReadSqlTrace(const QString &path, bool fromLastAttach)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no trace: " + path.toStdString());
    SqlTrace tr;
    std::map<QByteArray, int> index;
    std::map<QByteArray, QByteArray> handleSql;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.isEmpty())
            continue;
        if (parts[0] == "A") {
            // Counters and texts restart at each attach, so only the last attachment's statements
            // remain. Handle-to-SQL mappings are kept across attaches.
            if (fromLastAttach) {
                tr = SqlTrace();
                index.clear();
            }
            ++tr.attaches;
        } else if (parts[0] == "C") {
            ++tr.commits;
        } else if (parts[0] == "I") {
            ++tr.immediates;
        } else if (parts[0] == "P" && parts.size() >= 3) {
            handleSql[parts[1]] = QByteArray::fromHex(parts[2]);
        } else if (parts[0] == "E" && parts.size() >= 3) {
            ++tr.executions;
            // A handle with no P line maps to an empty text. That text is not a SELECT, so it is
            // counted as a write.
            const QByteArray sql = handleSql[parts[1]];
            if (sql.toUpper().contains("T_SECUR_CS"))
                ++tr.rightsReads;
            if (!isSelect(sql)) {
                ++tr.writes;
                continue;
            }
            // The index maps text to its position in tr.sql, so repeated executions share one
            // entry.
            auto it = index.find(sql);
            if (it == index.end()) {
                it = index.emplace(sql, int(tr.sql.size())).first;
                tr.sql.push_back(sql);
            }
            TracedExec e;
            e.stmt = it->second;
            // parts[2] gives the parameter count. Each token has the form
            // "type,scale,subType,len,null,hexdata", with "-" meaning no data. Tokens with fewer
            // than six fields are dropped.
            const int n = parts[2].toInt();
            for (int k = 0; k < n && 3 + k < parts.size(); ++k) {
                const QList<QByteArray> v = parts[3 + k].split(',');
                if (v.size() < 6)
                    continue;
                e.params.push_back({short(v[0].toInt()), short(v[1].toInt()), short(v[2].toInt()), short(v[3].toInt()),
                                    v[4] == "1", v[5] == "-" ? QByteArray() : QByteArray::fromHex(v[5])});
            }
            tr.selects.push_back(std::move(e));
        }
    }
    return tr;
}

int ReplaySelects(Db &db, const SqlTrace &trace)
{
    int rows = 0;
    std::vector<std::unique_ptr<Stmt>> prepared(trace.sql.size());
    for (const TracedExec &e : trace.selects) {
        auto &st = prepared[size_t(e.stmt)];
        if (!st)
            st = std::make_unique<Stmt>(db, trace.sql[size_t(e.stmt)]);
        // Recorded parameters beyond what the prepared statement describes are ignored.
        for (size_t k = 0; k < e.params.size() && int(k) < st->inputCount(); ++k) {
            const auto &p = e.params[k];
            st->setRaw(int(k), p.type, p.scale, p.subType, p.len, p.isNull, p.data);
        }
        rows += st->fetchAll();
    }
    return rows;
}

} // namespace bare

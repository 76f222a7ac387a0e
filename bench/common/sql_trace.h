#pragma once
// The statements a program ran through fbclient, as recorded by the
// LD_PRELOAD library of bench/till (tilo_sqltrace, see sqltrace.cpp), and
// their SELECTs replayed through bare fbclient: the floor of the start-up and
// of a switch of database.

#include "bare.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace bare {

// One recorded execution.
struct TracedExec {
    int stmt = 0; // index into SqlTrace::sql
    struct Param {
        short type, scale, subType, len;
        bool isNull;
        QByteArray data;
    };
    std::vector<Param> params;
};

struct SqlTrace {
    std::vector<QByteArray> sql;     // distinct texts, in order of first use
    std::vector<TracedExec> selects; // SELECT executions, in order
    int executions = 0, writes = 0, immediates = 0, commits = 0, attaches = 0;
    int rightsReads = 0; // executions on T_SECUR_CS
};

// Reads a trace file; from its last attachment only when `fromLastAttach`
// (what a program ran once it attached to the database it switched to).
SqlTrace ReadSqlTrace(const QString &path, bool fromLastAttach = false);

// Prepares each distinct SELECT once on `db`, executes every recorded one
// with its recorded parameters and reads all its rows. The rows read.
int ReplaySelects(Db &db, const SqlTrace &trace);

} // namespace bare

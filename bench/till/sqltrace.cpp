// Loaded with LD_PRELOAD into the program, records every statement the
// program executes through fbclient, with its parameters, into the file named
// by TILO_SQL_TRACE. The start-up benchmark replays that record through bare
// fbclient calls as the floor of the program's start-up.
//
// One line per event:
//   A                                 attach
//   P <handle> <hex sql>              prepare
//   E <handle> <n> {type,scale,subtype,len,null,hex data}*n
//   I <hex sql>                       execute immediate
//   C                                 commit

#include <ibase.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Interposes fbclient entry points: each wrapper looks up the next definition of its own symbol
// once, forwards to it, and writes one trace line through line(). line() serializes writers on
// g_mutex, so lines from different threads never interleave. Attach and prepare are recorded only
// when the real call returns a zero status. Both execute wrappers record their parameters before
// forwarding, and execute immediate and commit record before their call. The trace file is opened
// on the first write, so when the variable is unset every wrapper simply passes through.
std::mutex g_mutex;

FILE *out()
{
    // A function-local static is initialised once, even with concurrent callers. If the variable
    // is unset or fopen fails, f stays null and nothing is ever written.
    static FILE *f = [] {
        const char *path = std::getenv("TILO_SQL_TRACE");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    return f;
}

std::string hex(const char *p, size_t n)
{
    // Each byte becomes two lowercase digits, high nibble first, so byte 0x3A gives "3a". An empty
    // input returns "-" so every field stays a non-empty token.
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n + 1);
    for (size_t i = 0; i < n; ++i) {
        s += digits[(static_cast<unsigned char>(p[i]) >> 4) & 15];
        s += digits[static_cast<unsigned char>(p[i]) & 15];
    }
    return s.empty() ? std::string("-") : s;
}

std::string sqlText(unsigned short len, const ISC_SCHAR *sql)
{
    // A length of zero means the text is NUL-terminated, so strlen measures it instead.
    return hex(sql, len ? len : std::strlen(sql));
}

std::string params(const XSQLDA *in)
{
    if (!in)
        return "0";
    std::string s = std::to_string(in->sqld);
    for (int i = 0; i < in->sqld; ++i) {
        const XSQLVAR &v = in->sqlvar[i];
        // The low bit of sqltype marks a nullable column. Only then is the indicator read, and a
        // negative indicator means NULL.
        const bool isNull = (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
        const int type = v.sqltype & ~1;
        size_t n = size_t(v.sqllen);
        // VARYING data starts with a 2-byte length in host order. The recorded bytes are that
        // length plus the prefix, so "abc" records 5 bytes rather than sqllen.
        if (type == SQL_VARYING && v.sqldata && !isNull) {
            unsigned short len = 0;
            std::memcpy(&len, v.sqldata, 2);
            n = size_t(len) + 2;
        }
        const bool blob = type == SQL_BLOB || type == SQL_ARRAY; // ids mean nothing in another run
        // The null field is 1 and the data is "-" whenever the value is NULL, a blob or array, or
        // has no data pointer. sqllen is still written as declared.
        s += " " + std::to_string(type) + "," + std::to_string(v.sqlscale) + "," + std::to_string(v.sqlsubtype) + "," +
             std::to_string(v.sqllen) + "," + ((isNull || blob || !v.sqldata) ? "1" : "0") + "," +
             ((isNull || blob || !v.sqldata) ? std::string("-") : hex(v.sqldata, n));
    }
    return s;
}

void line(const std::string &s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (FILE *f = out()) {
        std::fputs(s.c_str(), f);
        std::fputc('\n', f);
        // Flushing after each line keeps the record complete even if the process exits without
        // closing the file.
        std::fflush(f);
    }
}

// isc_dsql_execute calls isc_dsql_execute2 through the exported symbol:
// only the outermost call is recorded.
thread_local int t_depth = 0;
struct Depth {
    Depth() { ++t_depth; }
    ~Depth() { --t_depth; }
    // Only the call that brought this thread's counter to 1 counts, so a nested execute2 sees 2
    // and stays silent.
    bool outermost() const { return t_depth == 1; }
};

template <class F> F real(const char *name)
{
    // RTLD_NEXT skips this library and finds the next definition in load order, the real client
    // function.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS *st, short len, const ISC_SCHAR *name, isc_db_handle *db,
                                          short dpbLen, const ISC_SCHAR *dpb)
{
    static auto f = real<decltype(&isc_attach_database)>("isc_attach_database");
    const ISC_STATUS rc = f(st, len, name, db, dpbLen, dpb);
    if (!rc)
        line("A");
    return rc;
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS *st, isc_tr_handle *tr, isc_stmt_handle *stmt, unsigned short len,
                                       const ISC_SCHAR *sql, unsigned short dialect, XSQLDA *out)
{
    static auto f = real<decltype(&isc_dsql_prepare)>("isc_dsql_prepare");
    const ISC_STATUS rc = f(st, tr, stmt, len, sql, dialect, out);
    if (!rc)
        line("P " + std::to_string(*stmt) + " " + sqlText(len, sql));
    return rc;
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS *st, isc_tr_handle *tr, isc_stmt_handle *stmt, unsigned short dialect,
                                       const XSQLDA *in)
{
    static auto f = real<decltype(&isc_dsql_execute)>("isc_dsql_execute");
    // The counter is raised before the check and lowered only after the forwarded call returns,
    // which covers any nested call.
    const Depth depth;
    if (depth.outermost())
        line("E " + std::to_string(*stmt) + " " + params(in));
    return f(st, tr, stmt, dialect, in);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS *st, isc_tr_handle *tr, isc_stmt_handle *stmt,
                                        unsigned short dialect, const XSQLDA *in, const XSQLDA *out)
{
    static auto f = real<decltype(&isc_dsql_execute2)>("isc_dsql_execute2");
    const Depth depth;
    if (depth.outermost())
        line("E " + std::to_string(*stmt) + " " + params(in));
    return f(st, tr, stmt, dialect, in, out);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute_immediate(ISC_STATUS *st, isc_db_handle *db, isc_tr_handle *tr,
                                                 unsigned short len, const ISC_SCHAR *sql, unsigned short dialect,
                                                 const XSQLDA *in)
{
    static auto f = real<decltype(&isc_dsql_execute_immediate)>("isc_dsql_execute_immediate");
    // The line is written before the call, whatever its result.
    line("I " + sqlText(len, sql));
    return f(st, db, tr, len, sql, dialect, in);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS *st, isc_tr_handle *tr)
{
    static auto f = real<decltype(&isc_commit_transaction)>("isc_commit_transaction");
    // Recorded before the real commit runs, so a failed commit still leaves a C line.
    line("C");
    return f(st, tr);
}

} // extern "C"

// Loaded with LD_PRELOAD into the till driver: once armed, the process kills
// itself (SIGKILL, as a power cut or a crash would end it) at the K-th call of
// the client library that executes a statement or commits — before that call,
// or once it returned. The program itself carries no such switch.

#include <ibase.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<int> g_target{0}; // 0: not armed
std::atomic<int> g_after{0};
std::atomic<int> g_calls{0};

template <class F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

[[noreturn]] void die()
{
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// isc_dsql_execute calls isc_dsql_execute2 through the exported symbol:
// only the outermost call counts.
thread_local int t_depth = 0;

// Wraps one call: dies before it or after it when it is the chosen one.
template <class Call> ISC_STATUS counted(Call call)
{
    struct Depth {
        Depth() { ++t_depth; }
        ~Depth() { --t_depth; }
    } depth;
    if (t_depth > 1)
        return call();
    const int target = g_target.load();
    const bool chosen = target > 0 && ++g_calls == target;
    if (chosen && !g_after.load())
        die();
    const ISC_STATUS rc = call();
    if (chosen)
        die();
    return rc;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void tilo_fault_arm(int k, int after)
{
    g_calls = 0;
    g_after = after;
    g_target = k;
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS *st, isc_tr_handle *tr, isc_stmt_handle *stmt, unsigned short dialect,
                                       const XSQLDA *in)
{
    static auto f = real<decltype(&isc_dsql_execute)>("isc_dsql_execute");
    return counted([&] { return f(st, tr, stmt, dialect, in); });
}

ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS *st, isc_tr_handle *tr, isc_stmt_handle *stmt,
                                        unsigned short dialect, const XSQLDA *in, const XSQLDA *out)
{
    static auto f = real<decltype(&isc_dsql_execute2)>("isc_dsql_execute2");
    return counted([&] { return f(st, tr, stmt, dialect, in, out); });
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS *st, isc_tr_handle *tr)
{
    static auto f = real<decltype(&isc_commit_transaction)>("isc_commit_transaction");
    return counted([&] { return f(st, tr); });
}

} // extern "C"

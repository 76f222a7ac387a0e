#include "db/firebird/database_files.h"
#include "db/firebird/fb_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fb {

Error::Error(const QString &message, int sqlCode, long gdsCode, const QString &sql)
    : std::runtime_error(message.toStdString()), message_(message), sqlCode_(sqlCode), gdsCode_(gdsCode), sql_(sql)
{
}

void Sqlda::resize(int n)
{
    if (n < 1)
        n = 1;
    const size_t bytes = XSQLDA_LENGTH(n);
    mem_.assign((bytes + 7) / 8, 0);
    XSQLDA *d = get();
    d->version = SQLDA_VERSION1;
    d->sqln = short(n);
    d->sqld = 0;
}

namespace {

// GDS codes of the status vector, up to the first warning.
std::vector<ISC_STATUS> gdsCodes(const ISC_STATUS *v)
{
    std::vector<ISC_STATUS> codes;
    int i = 0;
    while (i < ISC_STATUS_LENGTH - 1 && v[i] != isc_arg_end && v[i] != isc_arg_warning) {
        switch (v[i]) {
        case isc_arg_gds:
            codes.push_back(v[i + 1]);
            i += 2;
            break;
        case isc_arg_cstring:
            i += 3;
            break;
        default:
            i += 2;
            break;
        }
    }
    return codes;
}

// An I/O error whose operating-system error is "no such file": the file of
// an attach is missing, on this machine (the error number) or on a server
// (which sends the system's text: Linux's, or Windows's for a file or a folder).
bool missingFile(const ISC_STATUS *v)
{
    static const char *const noSuchFile[] = {"No such file or directory", "The system cannot find the file specified.",
                                             "The system cannot find the path specified."};
    bool ioError = false;
    int i = 0;
    while (i < ISC_STATUS_LENGTH - 1 && v[i] != isc_arg_end && v[i] != isc_arg_warning) {
        if (v[i] == isc_arg_gds && v[i + 1] == isc_io_error)
            ioError = true;
        if (ioError && (v[i] == isc_arg_unix || v[i] == isc_arg_win32) && v[i + 1] == ENOENT)
            return true;
        if (ioError && v[i] == isc_arg_interpreted) {
            const char *text = reinterpret_cast<const char *>(v[i + 1]);
            for (const char *known : noSuchFile)
                if (text && std::strcmp(text, known) == 0)
                    return true;
        }
        i += v[i] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

bool has(const std::vector<ISC_STATUS> &codes, ISC_STATUS code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

void ThrowStatus(const Status &st, const QString &sql)
{
    QString message;
    {
        ISC_STATUS copy[ISC_STATUS_LENGTH];
        std::memcpy(copy, st.vector, sizeof copy);
        const ISC_STATUS *pv = copy;
        char line[1024];
        while (fb_interpret(line, sizeof line, &pv) > 0) {
            if (!message.isEmpty())
                message += u'\n';
            message += QString::fromUtf8(line);
        }
    }
    const int sqlCode = int(isc_sqlcode(st.vector));
    const long gds = long(st.vector[1]);
    const std::vector<ISC_STATUS> codes = gdsCodes(st.vector);

    // A wait that timed out leads with lock_timeout (lock_conflict without
    // wait), whatever follows. A conflict found after waiting comes as
    // deadlock + update_conflict; a plain deadlock has no update_conflict.
    if (gds == isc_lock_timeout || gds == isc_lock_conflict)
        throw LockTimeout(message, sqlCode, gds, sql);
    if (has(codes, isc_update_conflict))
        throw UpdateConflict(message, sqlCode, gds, sql);
    if (has(codes, isc_deadlock))
        throw Deadlock(message, sqlCode, gds, sql);
    static const ISC_STATUS lost[] = {
        isc_network_error, isc_net_read_err,       isc_net_write_err, isc_shutdown,        isc_conn_lost,
        isc_att_shutdown,  isc_lost_db_connection, isc_shutinprog,    isc_net_connect_err, isc_net_connect_listen_err};
    for (ISC_STATUS c : lost)
        if (has(codes, c))
            throw ConnectionLost(message, sqlCode, gds, sql);
    if (missingFile(st.vector))
        throw DatabaseMissing(message, sqlCode, gds, sql);
    static const ISC_STATUS constraint[] = {
        isc_unique_key_violation, isc_no_dup, isc_foreign_key, isc_not_valid, isc_not_valid_for, isc_check_constraint};
    for (ISC_STATUS c : constraint)
        if (has(codes, c))
            throw ConstraintViolation(message, sqlCode, gds, sql);
    throw Error(message, sqlCode, gds, sql);
}

void ThrowUsage(const QString &message, const QString &sql)
{
    throw UsageError(message, 0, 0, sql);
}

} // namespace fb

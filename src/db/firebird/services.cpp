/*
 * Backs a database up through the service manager: it builds the attach and request parameter
 * buffers by hand, attaches and starts the backup action, then queries the service for output
 * lines one at a time and hands each to the callback. The service handle is detached on every exit
 * after a successful attach, including when a later step throws.
 */
#include "db/firebird/services.h"

#include "db/firebird/fb_internal.h"

#include <QByteArray>

namespace fb {

namespace {

// Appends the tag, then the UTF-8 byte count (one byte, or two little-endian bytes when
// wideLength), then the bytes. For example, a 300-byte path with wideLength gives the length bytes
// 0x2C 0x01.
void addString(QByteArray &spb, char tag, const QString &value, bool wideLength)
{
    const QByteArray v = value.toUtf8();
    spb += tag;
    if (wideLength) {
        spb += char(v.size() & 0xff);
        spb += char((v.size() >> 8) & 0xff);
    } else {
        spb += char(v.size() & 0xff);
    }
    spb += v;
}

// Writes the tag followed by the value as four little-endian bytes; 1000 becomes E8 03 00 00.
void addInt(QByteArray &spb, char tag, quint32 value)
{
    spb += tag;
    for (int i = 0; i < 4; ++i)
        spb += char((value >> (8 * i)) & 0xff);
}

} // namespace

void ServiceBackup(const QString &service, const QString &user, const QString &password, const QString &database,
                   const QString &backupFile, int verboseInterval, const std::function<void(const QString &)> &line)
{
    Status st;
    isc_svc_handle svc = 0;
    QByteArray attachSpb;
    attachSpb += char(isc_spb_version);
    attachSpb += char(isc_spb_current_version);
    addString(attachSpb, char(isc_spb_user_name), user, false);
    addString(attachSpb, char(isc_spb_password), password, false);
    QByteArray name = service.toUtf8();
    if (isc_service_attach(&st, 0, name.data(), &svc, static_cast<unsigned short>(attachSpb.size()),
                           attachSpb.constData()))
        ThrowStatus(st);

    // Guard for the handle attached above, so a throw from start or query still detaches it.
    struct Detach {
        isc_svc_handle *h;
        ~Detach()
        {
            Status s;
            if (*h)
                isc_service_detach(&s, h);
        }
    } detach{&svc};

    QByteArray request;
    request += char(isc_action_svc_backup);
    addString(request, char(isc_spb_dbname), database, true);
    addString(request, char(isc_spb_bkp_file), backupFile, true);
    addInt(request, char(isc_spb_verbint), quint32(verboseInterval));
    if (isc_service_start(&st, &svc, nullptr, static_cast<unsigned short>(request.size()), request.data()))
        ThrowStatus(st);

    const char query[] = {char(isc_info_svc_line)};
    char out[4096];
    for (;;) {
        if (isc_service_query(&st, &svc, nullptr, 0, nullptr, sizeof query, query, sizeof out, out))
            ThrowStatus(st);
        if (out[0] != char(isc_info_svc_line))
            break;
        // Reply layout: the item byte, a two-byte little-endian length, then that many bytes of
        // text from out + 3.
        const int len = int(isc_vax_integer(out + 1, 2));
        if (len <= 0)
            break; // the service's output ended with its work
        line(QString::fromUtf8(out + 3, len));
    }
}

} // namespace fb

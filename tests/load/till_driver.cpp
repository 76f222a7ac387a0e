// A till without a screen, for the load and fault tests: connects through the
// data module and records sales through the sale recorder, as the payment
// window does, validating a refused sale again as a vendor would.
//
//   tilo_till_driver --db DATABASE [--password PW] --tag PREFIX --sales N
//                    --articles 1,2,3 [--seed S] [--vendor V] [--kill-at K [--after]]
//
// Each sale pays by a cheque whose reference is "<PREFIX>-<n>", so that the
// database tells which sale every ticket is. Output, one line per event:
//   READY
//   SALE <ref> <lines> <idArt>:<qty raw>,...      before the sale is validated
//   DONE <ref> <ticket number> <validations> <attempts> <ms>   once it is recorded
//   GAVEUP <ref> <message>                         refused too many times
// --kill-at K: for the first sale, the process kills itself at the K-th call
// of the client library (statements and commit; with --after, once it
// returned). Needs the fault library loaded with LD_PRELOAD.

#include "checkout/sale_recorder.h"
#include "db/dm.h"
#include "global/identity.h"
#include "global/messages.h"
#include "platform/server_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <dlfcn.h>

#include <cstdio>
#include <random>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const QString &name, const QString &def = {}) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    const QString database = option(QStringLiteral("--db"));
    const QString tag = option(QStringLiteral("--tag"), QStringLiteral("T"));
    const int sales = option(QStringLiteral("--sales"), QStringLiteral("1")).toInt();
    const int killAt = option(QStringLiteral("--kill-at"), QStringLiteral("0")).toInt();
    const bool killAfter = args.contains(QStringLiteral("--after"));
    std::vector<int> articles;
    for (const QString &a : option(QStringLiteral("--articles")).split(u',', Qt::SkipEmptyParts))
        articles.push_back(a.toInt());
    if (database.isEmpty() || articles.empty()) {
        std::fprintf(stderr, "usage: tilo_till_driver --db DATABASE --tag PREFIX --sales N --articles 1,2,3\n");
        return 2;
    }
    // no window may ever wait for a click: every message is printed and answered "no"
    SetMessageHandler([](const QString &text, MsgKind, MsgButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(mrNo);
    });

    Identity vendor;
    vendor.idVendor = option(QStringLiteral("--vendor"), QStringLiteral("1")).toInt();
    vendor.role = Role::Vendor;
    DbConnectionValues v;
    v.path = database;
    const qsizetype colon = database.indexOf(u':');
    if (colon > 1) // "host:path" or "host/port:path"
        v.serverAddress = database.left(colon);
    v.password = option(QStringLiteral("--password"), QStringLiteral("plumtrees"));
    TDM dm(v, vendor);
    if (!dm.ConnectDatabase())
        return 1;
    ServerClock clock;
    clock.start(dm.ServerDateTime());
    SaleRecorder recorder(dm, vendor, clock, QStringLiteral("C%1").arg(vendor.idVendor, 2, 10, QLatin1Char('0')),
                          LoyaltyRules{});
    say(QStringLiteral("READY"));

    std::mt19937 rng(option(QStringLiteral("--seed"), QStringLiteral("1")).toUInt());
    for (int n = 1; n <= sales; ++n) {
        // one to six lines of different articles, in any order, as scanned
        std::vector<int> pick = articles;
        std::shuffle(pick.begin(), pick.end(), rng);
        pick.resize(size_t(1 + rng() % std::min<size_t>(6, pick.size())));
        std::vector<SaleLine> lines;
        QStringList what;
        Money total;
        for (int id : pick) {
            const Money qty = rng() % 4 == 0 ? Money::fromScaled(qint64(250 + rng() % 2000), 3)
                                             : Money::fromUnits(qint64(1 + rng() % 3));
            const Money unit = Money::fromScaled(qint64(100 + (id * 37) % 900) * 50, 2);
            lines.push_back({id, qty, unit, unit.truncated(0), false});
            total += Money::mulTruncate(unit, qty, 2);
            what << QStringLiteral("%1:%2").arg(id).arg(qty.raw());
        }
        const QString ref = QStringLiteral("%1-%2").arg(tag).arg(n);
        SalePayment pay;
        pay.due = total;
        pay.cheque = total;
        pay.chequeRef = ref;
        say(QStringLiteral("SALE %1 %2 %3").arg(ref).arg(lines.size()).arg(what.join(u',')));
        if (n == 1 && killAt > 0) {
            using Arm = void (*)(int, int);
            const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "tilo_fault_arm"));
            if (!arm) {
                std::fprintf(stderr, "--kill-at needs the fault library (LD_PRELOAD)\n");
                return 2;
            }
            arm(killAt, killAfter ? 1 : 0);
        }
        // a refused sale stays on the screen and the vendor validates it again
        int validations = 0, attempts = 0;
        SaleOutcome out;
        QElapsedTimer took;
        took.start();
        do {
            out = recorder.RecordSale(lines, pay);
            ++validations;
            attempts += out.attempts;
        } while (!out.recorded() && validations < 200);
        if (out.recorded())
            say(QStringLiteral("DONE %1 %2 %3 %4 %5")
                    .arg(ref)
                    .arg(out.idFact)
                    .arg(validations)
                    .arg(attempts)
                    .arg(took.elapsed()));
        else
            say(QStringLiteral("GAVEUP %1 %2").arg(ref, out.message.simplified()));
    }
    dm.CloseDatabase();
    return 0;
}

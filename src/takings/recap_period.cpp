/*
 * Turns the recap window's fields into a checked RecapPeriod and builds the SQL that selects its
 * tickets. RecapRules::check parses and validates the fields into a period, then checkScreen or
 * checkPrint decides which vendor it covers. Each *Sql function splices RecapPeriod::where() into
 * its query, and RecapPeriod::params() must be bound to that statement because it supplies exactly
 * the placeholders where() used. LoadRecapVendors fills the vendor choice separately, in its own
 * read transaction.
 */
#include "takings/recap_period.h"

#include "db/dm.h"
#include "global/identity.h"
#include "global/messages.h"
#include "takings/pickers.h"
#include "users/rights.h"

namespace {

// The end time is bound as its minute and covers it to the last ten-thousandth
// of a second, the precision of a Firebird TIME.
const QString kEndOfMinute = QStringLiteral("CAST(:TIMEF AS TIME) + 59.9999");

// The three amount columns with NULL read as 0, each prefixed by `a` ("A." or empty).
QString amounts(const QString &a)
{
    return QStringLiteral("COALESCE(%1MT_CHQ, 0) AS MT_CHQ, COALESCE(%1MT_ESP, 0) AS MT_ESP, "
                          "COALESCE(%1MT_REM, 0) AS MT_REM")
        .arg(a);
}

// A ticket's takings are cheque plus cash minus the discount, with a NULL amount counting as 0.
QString takings(const QString &a)
{
    return QStringLiteral("COALESCE(%1MT_CHQ, 0) + COALESCE(%1MT_ESP, 0) - COALESCE(%1MT_REM, 0)").arg(a);
}

RecapCheck refuse(const QString &message, RecapField focus)
{
    RecapCheck c;
    c.message = message;
    c.focus = focus;
    return c;
}

} // namespace

QString RecapPeriod::where(const QString &a) const
{
    // Both dates are inclusive.
    QString w = QStringLiteral("%1DFACT BETWEEN :DATED AND :DATEF").arg(a);
    // Across midnight: a day before the end date counts from the start time on, and a day after
    // the start date counts up to the end minute. For 01/03 22:00 to 02/03 06:00, 01/03 23:10
    // passes the first arm and 02/03 05:40 the second. A NULL HFACT fails both comparisons.
    if (crossesMidnight())
        w += QStringLiteral(" AND ((%1DFACT < :DATEF AND %1HFACT >= :TIMED) OR (%1DFACT > :DATED AND %1HFACT <= %2))")
                 .arg(a, kEndOfMinute);
    else if (!daysOnly)
        w += QStringLiteral(" AND %1HFACT BETWEEN :TIMED AND %2").arg(a, kEndOfMinute);
    // -1 adds no vendor condition, but 0 is still compared and so selects only ID_VENDOR 0.
    if (idVendor >= 0)
        w += QStringLiteral(" AND %1ID_VENDOR = :ID_VENDOR").arg(a);
    return w;
}

fb::Params RecapPeriod::params() const
{
    // The dates are always bound. The times are bound only when where() used :TIMED and :TIMEF,
    // and their seconds are dropped.
    fb::Params p{{QStringLiteral("DATED"), dateD}, {QStringLiteral("DATEF"), dateF}};
    if (!daysOnly) {
        p.push_back({QStringLiteral("TIMED"), QTime(timeD.hour(), timeD.minute())});
        p.push_back({QStringLiteral("TIMEF"), QTime(timeF.hour(), timeF.minute())});
    }
    if (idVendor >= 0)
        p.push_back({QStringLiteral("ID_VENDOR"), idVendor});
    return p;
}

QString RecapPeriod::periodText() const
{
    // Equal dates print as a single day.
    if (dateD == dateF)
        return QStringLiteral("Journée du ") + DateText(dateD);
    return QStringLiteral("Période du ") + DateText(dateD) + QStringLiteral(" au ") + DateText(dateF);
}

RecapRules::RecapRules(bool hasRight, int ownVendor) : hasRight_(hasRight), ownVendor_(ownVendor)
{
}

RecapRules RecapRules::ForVendor(TDM &dm, const Identity &identity)
{
    return RecapRules(VendorCanWrite(dm, identity, kRecapRight), identity.idVendor);
}

// The checks run in field order (start date, start time, end date, end time), then the date order,
// the same-day times and the length, so the first bad field is the one refused and focused.
RecapCheck RecapRules::check(const RecapInput &in, bool withTimes) const
{
    RecapPeriod p;
    p.daysOnly = !withTimes;
    const auto dateD = DateOfField(in.dateD);
    if (!dateD)
        return refuse(kBadStartDate, RecapField::DateD);
    std::optional<QTime> timeD, timeF;
    // The time is parsed only when times count. The assignment inside the condition keeps it for
    // later use.
    if (withTimes && !(timeD = TimeOfField(in.timeD)))
        return refuse(kBadStartTime, RecapField::TimeD);
    const auto dateF = DateOfField(in.dateF);
    if (!dateF)
        return refuse(kBadEndDate, RecapField::DateF);
    if (withTimes && !(timeF = TimeOfField(in.timeF)))
        return refuse(kBadEndTime, RecapField::TimeF);
    if (*dateF < *dateD)
        return refuse(kStartAfterEnd, RecapField::DateD);
    if (withTimes) {
        p.timeD = QTime(timeD->hour(), timeD->minute());
        p.timeF = QTime(timeF->hour(), timeF->minute());
        // over one day a start after the end would be a night with no morning in the period
        if (*dateF == *dateD && p.timeD > p.timeF)
            return refuse(kStartTimeAfterEnd, RecapField::TimeD);
    }
    // daysTo counts the days after the start: 01/03 to 08/03 is 7 and passes, while 01/03 to 09/03
    // is 8 and is refused.
    if (!hasRight_ && dateD->daysTo(*dateF) > kMaxDaysWithoutRight)
        return refuse(kPeriodTooLong, RecapField::DateD);
    p.dateD = *dateD;
    p.dateF = *dateF;
    RecapCheck ok;
    ok.period = p;
    return ok;
}

RecapCheck RecapRules::checkScreen(const RecapInput &in) const
{
    RecapCheck c = check(in, true);
    // Without the right, the vendor is always the user's own. With the right and no choice, it is
    // 0, which keeps the list empty instead of showing every vendor.
    if (c.ok())
        c.period->idVendor = !hasRight_ ? ownVendor_ : in.vendor < 0 ? 0 : in.vendor;
    return c;
}

RecapCheck RecapRules::checkPrint(const RecapInput &in, RecapPrintout printout) const
{
    // The histogram passes false, so its time fields are neither read nor checked.
    RecapCheck c = check(in, printout != RecapPrintout::Histogram);
    if (!c.ok())
        return c;
    if (!hasRight_) {
        c.period->idVendor = ownVendor_;
    } else if (in.vendor >= 0) {
        c.period->idVendor = in.vendor;
    } else {
        // Answering No gives a refusal with an empty message, focused on the vendor.
        if (ShowMessageWindow(kNoVendorQuestion, mkConfirmation, mbYesNo) != mrYes)
            return refuse(QString(), RecapField::Vendor);
        // -1 drops the vendor condition, so the printout covers every vendor.
        c.period->idVendor = -1;
    }
    return c;
}

QString RecapListSql(const RecapPeriod &period)
{
    return QStringLiteral("SELECT ID_FACT, DFACT, HFACT, NO_CHQ, ID_VENDOR, %1, %2 AS TOTAL FROM FENT_CS WHERE %3")
        .arg(amounts({}), takings({}), period.where());
}

QString RecapTicketsSql(const RecapPeriod &period)
{
    const QString a = QStringLiteral("A.");
    return QStringLiteral("SELECT A.ID_FACT, A.DFACT, A.HFACT, A.ID_VENDOR, A.ID_CAISSE, A.NO_CHQ, %1, B.USER_ID, "
                          "B.NOM, B.PRENOM FROM FENT_CS A LEFT JOIN T_VENDORS B ON A.ID_VENDOR = B.ID_VENDOR "
                          "WHERE %2 ORDER BY A.DFACT, A.HFACT, A.ID_FACT")
        .arg(amounts(a), period.where(a));
}

QString RecapTakingsSql(const RecapPeriod &period)
{
    return QStringLiteral("SELECT COALESCE(SUM(%1), 0) AS TOT_CA FROM FENT_CS WHERE %2")
        .arg(takings({}), period.where());
}

QString HourlyTakingsSql(const RecapPeriod &period)
{
    return QStringLiteral("SELECT EXTRACT(HOUR FROM HFACT) AS H, COUNT(*) AS NB, "
                          "SUM(TRUNC(COALESCE(MT_CHQ, 0) + COALESCE(MT_ESP, 0))) AS TOT_H FROM FENT_CS "
                          "WHERE HFACT IS NOT NULL AND %1 GROUP BY 1")
        .arg(period.where());
}

std::vector<RecapVendor> LoadRecapVendors(fb::Connection &db)
{
    std::vector<RecapVendor> out;
    fb::ReadTransaction tr(db);
    auto st = tr.prepare(QStringLiteral("SELECT ID_VENDOR, NOM, PRENOM FROM T_VENDORS ORDER BY NOM, PRENOM"));
    st->execute();
    while (st->next()) {
        const QString nom = st->getString(1).trimmed(), prenom = st->getString(2).trimmed();
        // The first name is appended only when it is not empty.
        out.push_back({int(st->getInt(0)), prenom.isEmpty() ? nom : nom + QStringLiteral(", ") + prenom});
    }
    return out;
}

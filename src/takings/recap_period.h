#pragma once
// The period of the till recap: the checks of its fields, the vendor it
// covers and the tickets of FENT_CS it selects. The recap window, its list and
// total, and the three recap printouts all select through RecapPeriod, so the
// screen and the paper never disagree.
//
// A ticket counts when its day lies between the two dates and its time
// between the two times, the end time covering its whole minute (23:59 takes
// 23:59:30). A start time later than the end time crosses midnight: each night
// from a day of the period to the next morning counts, from the start time on
// that day to the end time of the next (01/03 22:00 to 02/03 06:00 is 01/03
// from 22:00 and 02/03 up to 06:00). A ticket without a time counts in no
// period that has times.

#include "db/firebird/fb.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

class TDM;
struct Identity;

// The right that lets a vendor choose the vendor and a period over a week.
inline const QString kRecapRight = QStringLiteral("mnRecap");

// The printouts of the recap window.
enum class RecapPrintout {
    Recap,       // TfrmRptRecap_Caisse, A4
    RecapTicket, // TfrmRptRecap_CS_Ticket, receipt printer
    Takings,     // TfrmRptCA_Vd, takings total on a 58 mm ticket
    Histogram,   // TfrmRptHisto_Vente, takings by hour (days only)
};

struct RecapPeriod {
    QDate dateD, dateF;
    QTime timeD = QTime(0, 0);   // whole minutes
    QTime timeF = QTime(23, 59); // covers its whole minute
    bool daysOnly = false;       // the histogram: no time condition
    int idVendor = -1;           // -1: every vendor

    bool crossesMidnight() const { return !daysOnly && timeD > timeF; }
    // The last instant the period takes on a day, as printed: 23:59 -> 23:59:59.
    QTime lastTime() const { return QTime(timeF.hour(), timeF.minute(), 59); }

    // The condition on FENT_CS (without "WHERE"), its columns prefixed by
    // `alias` ("A."). Values are parameters: :DATED, :DATEF, :TIMED, :TIMEF,
    // :ID_VENDOR, given by params().
    QString where(const QString &alias = {}) const;
    fb::Params params() const;

    // "Journée du 01/03/2026", or "Période du 01/03/2026 au 08/03/2026".
    QString periodText() const;
};

// What the recap window's fields hold.
struct RecapInput {
    QString dateD, timeD, dateF, timeF;
    int vendor = -1; // ID_VENDOR chosen in cmbVendor; -1 when none
};

enum class RecapField { DateD, TimeD, DateF, TimeF, Vendor };

// The outcome of the checks: the period, or the refusal to show (an empty
// message when the vendor answered No to the question) and the field to focus.
struct RecapCheck {
    std::optional<RecapPeriod> period;
    QString message;
    RecapField focus = RecapField::DateD;

    bool ok() const { return period.has_value(); }
};

inline const QString kBadStartDate = QStringLiteral("La date de début période est incorrecte !");
inline const QString kBadStartTime = QStringLiteral("L'Heure de début période est incorrecte !");
inline const QString kBadEndDate = QStringLiteral("La date de fin période est incorrecte !");
inline const QString kBadEndTime = QStringLiteral("L'Heure de fin période est incorrecte !");
inline const QString kStartAfterEnd = QStringLiteral("La date de début période est supérieure à la date de fin !");
inline const QString kStartTimeAfterEnd = QStringLiteral("L'Heure de début période est supérieure à l'heure de fin !");
inline const QString kPeriodTooLong = QStringLiteral("Période trop longue !");
inline const QString kNoVendorQuestion = QStringLiteral("Vous n'avez pas sélectionné un vendeur !\rContinuer ?");

class RecapRules {
public:
    // Without the right a period spans at most this many days after its start.
    static constexpr int kMaxDaysWithoutRight = 7;

    RecapRules(bool hasRight, int ownVendor);
    // The logged-in vendor's right on mnRecap (TDM::CanWrite), read once.
    static RecapRules ForVendor(TDM &dm, const Identity &identity);

    // With the right the vendor chooses the vendor and any length of period;
    // without it he sees and prints his own tickets only, over a week at most.
    bool hasRight() const { return hasRight_; }
    int ownVendor() const { return ownVendor_; }

    // "Afficher la récap": dates, times, start before end, the week limit.
    // The vendor: the one chosen, or 0 (no ticket) when none is; without
    // the right always his own.
    RecapCheck checkScreen(const RecapInput &in) const;
    // Before a printout, the same checks (the histogram reads the dates only).
    // With the right and no vendor chosen it asks kNoVendorQuestion: No stops
    // (focus on the vendor), Yes prints every vendor.
    RecapCheck checkPrint(const RecapInput &in, RecapPrintout printout) const;

private:
    RecapCheck check(const RecapInput &in, bool withTimes) const;

    bool hasRight_;
    int ownVendor_;
};

// ---- what the recap reads --------------------------------------------------------

// A vendor of cmbVendor: "name, first name", the name alone without one.
struct RecapVendor {
    int id = 0;
    QString text;
};
// Every vendor of T_VENDORS, by name then first name.
std::vector<RecapVendor> LoadRecapVendors(fb::Connection &db);

// The recap list: the grid's columns, TOTAL being the takings of the ticket;
// no ORDER BY (the list's sort key is kRecapOrder). Amounts never NULL.
QString RecapListSql(const RecapPeriod &period);
inline const QString kRecapOrder = QStringLiteral("DFACT, HFACT, ID_FACT");
// The rows of the recap printouts, with the vendor's names, in recap order.
QString RecapTicketsSql(const RecapPeriod &period);
// TOT_CA: the takings of the period (0, never NULL, without ticket).
QString RecapTakingsSql(const RecapPeriod &period);
// H (hour of HFACT), NB (tickets) and TOT_H (the sum of each ticket's cheque
// plus cash, truncated to whole Dinars), one row per hour that has tickets.
QString HourlyTakingsSql(const RecapPeriod &period);

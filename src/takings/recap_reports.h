#pragma once
// The four printouts of the till recap, as report layouts (data) and the band
// rules that fill them: the periodic recap on A4 (TfrmRptRecap_Caisse) and on
// the receipt printer (TfrmRptRecap_CS_Ticket), the takings total on a 58 mm
// ticket (TfrmRptCA_Vd) and the bar chart of the takings by hour on A4
// landscape (TfrmRptHisto_Vente). They select their tickets through
// RecapPeriod, as the recap window does.

#include "counter/counter_params.h"
#include "global/money.h"
#include "report/data_source.h"
#include "report/report_engine.h"
#include "takings/recap_period.h"

#include <QString>

#include <array>
#include <memory>

namespace fb {
class Connection;
class RowSet;
} // namespace fb

// What the recap window hands to a printout.
struct RecapPrintValues {
    RecapPeriod period; // its vendor -1 for every vendor
    QString vendorName; // as shown in cmbVendor (takings summary and histogram)
    ShopIdentity shop;  // shop name, ADR, TEL
};

// The built-in layouts, with the controls' given names.
ReportLayout RptRecapCaisseLayout();
ReportLayout RptRecapCSTicketLayout();
ReportLayout RptCAVdLayout();
ReportLayout RptHistoVenteLayout();

// The tickets of a period with their vendor's names (RecapTicketsSql), read
// in a reading transaction of their own and held as compact typed rows.
class RecapTickets : public ReportDataSource {
public:
    RecapTickets();
    ~RecapTickets() override;

    void load(fb::Connection &db, const RecapPeriod &period);
    int rowCount() const override;
    ReportValue value(int row, const QString &field) const override;

    qint64 idFact(int row) const;
    QString dateTimeText(int row) const; // "DD/MM/YYYY  HH:MM:SS"
    Money mtEsp(int row) const;
    Money mtChq(int row) const;
    Money mtRem(int row) const;
    Money takings(int row) const;      // MT_ESP + MT_CHQ - MT_REM
    QString vendorText(int row) const; // NOM, two blanks, PRENOM
    QString tillCode(int row) const;
    std::size_t memoryBytes() const;

private:
    std::unique_ptr<fb::RowSet> rows_;
    int cId_ = -1, cDate_ = -1, cTime_ = -1, cEsp_ = -1, cChq_ = -1, cRem_ = -1, cNom_ = -1, cPrenom_ = -1,
        cCaisse_ = -1;
};

// Tickets and whole Dinars of cheque plus cash per hour of the day.
struct HourlyTakings {
    std::array<qint64, 24> count{};
    std::array<qint64, 24> amount{};

    qint64 totalCount() const;
    qint64 totalAmount() const;
};
HourlyTakings LoadHourlyTakings(fb::Connection &db, const RecapPeriod &period);

// The chart's figures for one hour.
struct HourBar {
    int height = 0; // pixels, at most kMaxBarHeight
    QString count;  // tickets; empty: not printed
    QString share;  // "12.34%" of the total; empty: not printed
    QString amount; // whole Dinars; empty: not printed
};
inline constexpr int kMaxBarHeight = 510;
// Bars scaled so that the largest is 510 pixels when any exceeds it, a
// non-zero amount never below 1 pixel; shares truncated to two decimals,
// "0.00%" when the total is 0.
HourBar HistogramBar(const HourlyTakings &t, int hour);
// The whole numbers of the chart: "1 020".
QString WholeNumberText(qint64 n);

// A printout: its layout, what it prints and its band rules. Running it again
// gives the same pages.
class RecapForm {
public:
    explicit RecapForm(ReportLayout layout, RecapPrintValues values);
    virtual ~RecapForm();
    RecapForm(const RecapForm &) = delete;
    RecapForm &operator=(const RecapForm &) = delete;

    Report &report() { return report_; }
    const RecapPrintValues &values() const { return v_; }
    // Reads what the printout prints, in a reading transaction of its own.
    virtual void load(fb::Connection &db) = 0;
    ReportDocument run() const { return report_.run(); }

protected:
    RecapPrintValues v_;
    Report report_;
};

// Both periodic recaps: one detail band per ticket, the running total, the
// page header showing the vendor and till of the page's first ticket.
class RecapListForm : public RecapForm {
public:
    RecapListForm(ReportLayout layout, RecapPrintValues values);
    void load(fb::Connection &db) override;
    RecapTickets &tickets() { return tickets_; }

protected:
    RecapTickets tickets_;
    // running values of a print
    Money total_;
    bool summaryStarted_ = false;
    struct DetailControls {
        ReportControl *date = nullptr, *takings = nullptr, *esp = nullptr, *chq = nullptr, *rem = nullptr;
    } detail_;
};

class TfrmRptRecap_Caisse : public RecapListForm {
public:
    explicit TfrmRptRecap_Caisse(RecapPrintValues values);
};
class TfrmRptRecap_CS_Ticket : public RecapListForm {
public:
    explicit TfrmRptRecap_CS_Ticket(RecapPrintValues values);
};

class TfrmRptCA_Vd : public RecapForm {
public:
    explicit TfrmRptCA_Vd(RecapPrintValues values);
    void load(fb::Connection &db) override;
    void setTakings(Money takings) { takings_ = takings; }

private:
    Money takings_;
    TableDataSource oneRow_;
};

class TfrmRptHisto_Vente : public RecapForm {
public:
    explicit TfrmRptHisto_Vente(RecapPrintValues values);
    void load(fb::Connection &db) override;
    void setHours(const HourlyTakings &hours) { hours_ = hours; }

private:
    HourlyTakings hours_;
    TableDataSource oneRow_;
};

// The form of a printout. Ownership passes to the caller.
std::unique_ptr<RecapForm> MakeRecapForm(RecapPrintout printout, RecapPrintValues values);
// Reads and renders a printout.
ReportDocument RenderRecapPrintout(fb::Connection &db, RecapPrintout printout, const RecapPrintValues &values);

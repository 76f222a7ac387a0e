#pragma once
// A receipt-like report built the way the receipts are: an 80 mm roll, title
// band with the shop header, one detail band per line, a summary with the
// totals and a page footer with the ticket's EAN-13, band hooks that fill the
// totals and hide what does not apply, and a paper length from the content.

#include "report/data_source.h"
#include "report/report_engine.h"

#include <memory>

struct SampleLine {
    const char *qte;
    const char *desig;
    const char *pUnit;
};

struct SampleReceipt {
    TableDataSource lines{
        QStringList{QStringLiteral("NUM"), QStringLiteral("QTE"), QStringLiteral("DESIG"), QStringLiteral("P_UNIT")}};
    Report report;
    // running values of a print
    int count = 0;
    Money total;
    Money discount;
    Money cash;
    bool wrapDesignations = false;

    SampleReceipt();
    void addLine(const SampleLine &l);
    void addLines(int n); // n ordinary lines
};

std::unique_ptr<SampleReceipt> MakeSampleReceipt(int lines);
Money M(const char *text);

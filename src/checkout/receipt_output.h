#pragma once
// Where a printed receipt goes: the default printer, or the preview window
// when PRINT_TO_SCREEN is set or the workstation has no printer. Tests give
// the payment window their own output, so nothing reaches a real printer and
// no preview waits for a click.

#include "checkout/receipts.h"
#include "report/report_page.h"

#include <QString>

class IniFile;
class QWidget;

class ReceiptOutput {
public:
    virtual ~ReceiptOutput() = default;

    virtual bool hasPrinter() const;
    // One copy on the default printer; false with `error` (French) when it refuses.
    virtual bool print(const ReportDocument &doc, QString *error);
    // Shows the pages in TfrmPreview and returns once the window is closed.
    virtual void preview(const ReportDocument &doc, IniFile &ini, QWidget *parent);

    // A saved layout that cannot print is told once while the output lives.
    SavedLayoutNotice layoutNotice;
};

// Sends a receipt to the printer, or to the preview when asked or when
// printing cannot be done (the vendor can still print from there).
void OutputReceipt(ReceiptOutput &output, const ReportDocument &doc, bool printToScreen, IniFile &ini, QWidget *parent);

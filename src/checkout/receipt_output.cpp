/*
 * Sends a finished receipt either to the default printer or to the preview window. OutputReceipt
 * uses the preview when the screen is asked for or no default printer exists. When printing fails,
 * it shows the error first and then opens the preview.
 */
#include "checkout/receipt_output.h"

#include "global/messages.h"
#include "report/preview.h"
#include "report/report_print.h"

#include <QPrinterInfo>

bool ReceiptOutput::hasPrinter() const
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

bool ReceiptOutput::print(const ReportDocument &doc, QString *error)
{
    return PrintOnDefaultPrinter(doc, error);
}

void ReceiptOutput::preview(const ReportDocument &doc, IniFile &ini, QWidget *parent)
{
    // The lambda captures doc by reference and returns a copy of it, so doc must outlive the
    // preview call.
    TfrmPreview::Preview([&doc] { return doc; }, ini, parent);
}

void OutputReceipt(ReceiptOutput &output, const ReportDocument &doc, bool printToScreen, IniFile &ini, QWidget *parent)
{
    if (printToScreen || !output.hasPrinter()) {
        output.preview(doc, ini, parent);
        return;
    }
    QString error;
    if (output.print(doc, &error))
        return;
    ShowMessageWindow(error, mkError, mbOKOnly);
    output.preview(doc, ini, parent);
}

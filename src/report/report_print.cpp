#include "report/report_print.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

bool PrintDocument(const ReportDocument &doc, QPrinter &printer, int from, int to, int copies, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (doc.pages.empty())
        return fail(QStringLiteral("Le document n'a aucune page."));
    from = std::clamp(from <= 0 ? 1 : from, 1, doc.pageCount());
    to = std::clamp(to <= 0 ? doc.pageCount() : to, from, doc.pageCount());
    copies = std::max(1, copies);

    const ReportPage &first = doc.page(from);
    const bool wide = first.widthMm > first.heightMm;
    const QSizeF portrait = wide ? QSizeF(first.heightMm, first.widthMm) : QSizeF(first.widthMm, first.heightMm);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    printer.setDocName(doc.title);
    // The range is ours to print; the printer must not cut it again.
    printer.setPrintRange(QPrinter::AllPages);
    int ownCopies = copies;
    printer.setCopyCount(copies);
    if (printer.supportsMultipleCopies() && printer.copyCount() == copies)
        ownCopies = 1;
    else
        printer.setCopyCount(1);

    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("L'imprimante « %1 » refuse l'impression.").arg(printer.printerName()));
    const double scale = printer.resolution() / 96.0;
    bool firstPage = true;
    for (int copy = 0; copy < ownCopies; ++copy) {
        for (int n = from; n <= to; ++n) {
            if (!firstPage && !printer.newPage()) {
                painter.end();
                return fail(QStringLiteral("L'impression a été interrompue."));
            }
            firstPage = false;
            PaintPage(painter, doc.page(n), scale);
        }
    }
    if (!painter.end())
        return fail(QStringLiteral("L'impression a échoué."));
    return true;
}

bool PrintOnDefaultPrinter(const ReportDocument &doc, QString *error)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (error)
            *error = QStringLiteral("Aucune imprimante n'est installée sur ce poste : impression impossible.");
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);
    return PrintDocument(doc, printer, 0, 0, 1, error);
}

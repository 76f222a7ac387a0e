/*
 * Sends report pages to a QPrinter. The document overload clamps a page range and wraps it as a
 * PageStream. The stream overload sets the paper size once from the first page, leaves copies to
 * the driver when it can take them, and otherwise replays the stream once per copy, painting each
 * page through PaintPage at the printer's resolution. PrintOnDefaultPrinter chooses the system
 * default printer and prints everything once.
 */
#include "report/report_print.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

bool PrintDocument(const ReportDocument &doc, QPrinter &printer, int from, int to, int copies, QString *error)
{
    if (doc.pages.empty()) {
        if (error)
            *error = QStringLiteral("Le document n'a aucune page.");
        return false;
    }
    // Unlike WritePdf, an out-of-range request never fails. For 5 pages, from 0 and to 9 give 1 to
    // 5, and from 7 becomes 5 and then to becomes 5.
    from = std::clamp(from <= 0 ? 1 : from, 1, doc.pageCount());
    to = std::clamp(to <= 0 ? doc.pageCount() : to, from, doc.pageCount());
    return PrintDocument(
        doc.title, doc.page(from),
        [&](const PageVisitor &each) {
            for (int n = from; n <= to; ++n)
                if (!each(doc.page(n)))
                    return;
        },
        printer, copies, error);
}

bool PrintDocument(const QString &title, const ReportPage &first, const PageStream &pages, QPrinter &printer,
                   int copies, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    copies = std::max(1, copies);

    // Every page prints on the first page's paper size and orientation, even if later pages
    // differ.
    const bool wide = first.widthMm > first.heightMm;
    const QSizeF portrait = wide ? QSizeF(first.heightMm, first.widthMm) : QSizeF(first.widthMm, first.heightMm);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    printer.setDocName(title);
    // The range is ours to print; the printer must not cut it again.
    printer.setPrintRange(QPrinter::AllPages);
    // The count is set and read back. Only when the printer supports copies and kept the number
    // does the driver produce them; otherwise the count goes back to 1 and the stream is replayed
    // ownCopies times. Each call of pages must therefore restart from its first page.
    int ownCopies = copies;
    printer.setCopyCount(copies);
    if (printer.supportsMultipleCopies() && printer.copyCount() == copies)
        ownCopies = 1;
    else
        printer.setCopyCount(1);

    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("L'imprimante « %1 » refuse l'impression.").arg(printer.printerName()));
    // The divisor is the 96 report pixels per inch, so scale is device dots per report pixel.
    const double scale = printer.resolution() / 96.0;
    bool firstPage = true;
    bool interrupted = false;
    for (int copy = 0; copy < ownCopies && !interrupted; ++copy) {
        pages([&](const ReportPage &pg) {
            // A new page comes before every page except the very first, including the first page
            // of each later copy.
            if (!firstPage && !printer.newPage()) {
                interrupted = true;
                return false;
            }
            firstPage = false;
            PaintPage(painter, pg, scale);
            return true;
        });
    }
    if (interrupted) {
        // The painter is still ended to release the printer, but the interruption is what gets
        // reported.
        painter.end();
        return fail(QStringLiteral("L'impression a été interrompue."));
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
    // The job is single-sided, uses automatic paper selection and prints all pages once.
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);
    return PrintDocument(doc, printer, 0, 0, 1, error);
}

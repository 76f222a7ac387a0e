#pragma once
// Sending rendered pages to a printer.

#include "report/report_page.h"

#include <QString>

class QPrinter;

// Prints pages [from, to] (1-based; 0 means the first / the last page),
// `copies` times, on paper the size of the pages with no margin. Copies the
// printer cannot make itself are printed one after the other. Returns false
// with `error` set when the printer refuses the job.
bool PrintDocument(const ReportDocument &doc, QPrinter &printer, int from = 0, int to = 0, int copies = 1,
                   QString *error = nullptr);

// The same for pages handed over one after another (`first` sets the paper).
bool PrintDocument(const QString &title, const ReportPage &first, const PageStream &pages, QPrinter &printer,
                   int copies = 1, QString *error = nullptr);

// Prints every page once on the system's default printer (a receipt printed
// without preview). Returns false with `error` set, in French, when there is
// no printer or the printer refuses the job.
bool PrintOnDefaultPrinter(const ReportDocument &doc, QString *error = nullptr);

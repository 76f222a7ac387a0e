/*
 * Checks the output side of a report: PDF files written from a run ReportDocument, printing
 * through a QPrinter set to PDF output, page images, and rough timings. The PDFs are read back
 * with the pdftotext and pdfinfo command-line tools through runTool. pdfText returns the page
 * text, and pdfPageSizes returns one paper size per page in millimetres. keepSample copies a
 * generated file to a folder for manual inspection.
 */
#include "report/report_page.h"
#include "report/report_print.h"
#include "report/report_units.h"

#include "fixtures/temp_dir.h"
#include "sample_receipt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One PDF point is about 0.353 mm. Page sizes are written in whole points, so this is the
// tolerance for every size check.
constexpr double kPointMm = 25.4 / 72;

// When the tool fails or runs longer than 30 s, the text returned is a marker that holds its error
// output. The content checks then fail and show why, instead of crashing.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf)
{
    // -layout keeps the columns of the receipt on one text line, and "-" sends the text to
    // standard output.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// "Page size: 226 x 397 pts" of every page, in millimetres. Paper sizes go to
// the PDF in whole points: within 0.36 mm of the millimetres asked.
std::vector<QSizeF> pdfPageSizes(const QString &pdf)
{
    // Asking for pages 1 to 99 makes pdfinfo print a size line for each page rather than one size
    // for the file.
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("99"), pdf});
    static const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    std::vector<QSizeF> out;
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        // A page of 226 pt converts to 226 × 25.4 / 72 = 79.73 mm.
        out.emplace_back(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
    }
    return out;
}

// Copies a file for a person to look at when TILO_REPORT_SAMPLES names a folder.
void keepSample(const QString &file)
{
    const QString dir = qEnvironmentVariable("TILO_REPORT_SAMPLES");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString target = QDir(dir).filePath(QFileInfo(file).fileName());
    // QFile::copy does not overwrite, so an older sample is removed first.
    QFile::remove(target);
    QFile::copy(file, target);
}

} // namespace

TEST(ReportOutput, ReceiptPdfCarriesItsTextsOnPaperOfItsLength)
{
    TestDir dir;
    auto receipt = MakeSampleReceipt(0);
    receipt->addLine({"1.5", "FROMAGE ROUGE AU KG", "3.33"});
    receipt->addLine({"2", "PAIN DE MIE", "120.00"});
    receipt->addLine({"1", "CAFÉ FACTO 250G", "1310.00"});
    receipt->cash = M("2000");
    const ReportDocument doc = receipt->report.run();
    const QString pdf = dir.file(QStringLiteral("ticket.pdf"));
    QString error;
    ASSERT_TRUE(WritePdf(doc, pdf, &error)) << error.toStdString();
    keepSample(pdf);

    const QString text = pdfText(pdf);
    // 2 × 120.00 = 240.00, and the sum of the three lines is 4.99 + 240.00 + 1310.00 = 1554.99.
    // 2000 in cash minus 1554.99 leaves 445.01 as change.
    for (const char *expected : {"SUPERETTE EL BARAKA", "Tél.: 025 41 22 10", "FROMAGE ROUGE AU KG", "CAFÉ FACTO 250G",
                                 "4.99", "240.00", "1 310.00", "1 554.99", "3 Lignes", "445.01",
                                 "*** Merci pour votre visite et à bientôt ! ***", "14/03/2026 09:26:53", "1.0.0.1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    const std::vector<QSizeF> sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width(), 79.90, kPointMm);
    EXPECT_NEAR(sizes[0].height(), 140, kPointMm); // a short receipt gets the minimum length
}

TEST(ReportOutput, PdfOfSeveralPagesAndOfARange)
{
    TestDir dir;
    // 140 article lines are enough to fill three pages.
    auto receipt = MakeSampleReceipt(140);
    const ReportDocument doc = receipt->report.run();
    ASSERT_EQ(doc.pageCount(), 3);
    const QString all = dir.file(QStringLiteral("all.pdf"));
    ASSERT_TRUE(WritePdf(doc, all));
    keepSample(all);
    EXPECT_EQ(pdfPageSizes(all).size(), 3u);
    EXPECT_EQ(pdfText(all).count(QStringLiteral("1.0.0.1")), 3); // the footer on every page

    const QString two = dir.file(QStringLiteral("two.pdf"));
    // Asks for pages 2 to 3 inclusive, without an error text.
    ASSERT_TRUE(WritePdf(doc, two, nullptr, 2, 3));
    const std::vector<QSizeF> sizes = pdfPageSizes(two);
    ASSERT_EQ(sizes.size(), 2u);
    // The last page is a full 297 mm page, unlike the 140 mm minimum of a one-page receipt.
    EXPECT_NEAR(sizes[1].height(), 297, kPointMm);
    EXPECT_FALSE(pdfText(two).contains(QStringLiteral("SUPERETTE"))); // the title is on page 1 only
}

TEST(ReportOutput, PdfErrorsAreReported)
{
    auto receipt = MakeSampleReceipt(1);
    const ReportDocument doc = receipt->report.run();
    QString error;
    // Writing into a folder that does not exist fails, and the message names the file.
    EXPECT_FALSE(WritePdf(doc, QStringLiteral("/nonexistent-folder/x.pdf"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-folder/x.pdf"))) << error.toStdString();
    // A default ReportDocument has no pages, and writing it is refused with a message.
    EXPECT_FALSE(WritePdf(ReportDocument(), QDir::tempPath() + QStringLiteral("/tilo-empty.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportOutput, PrinterGetsThePageRangeAndCopies)
{
    TestDir dir;
    auto receipt = MakeSampleReceipt(140);
    const ReportDocument doc = receipt->report.run();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = dir.file(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(out);
    QString error;
    // Prints pages 2 to 3, with two copies.
    ASSERT_TRUE(PrintDocument(doc, printer, 2, 3, 2, &error)) << error.toStdString();
    // a PDF printer makes no copies itself: pages 2-3 twice
    const std::vector<QSizeF> sizes = pdfPageSizes(out);
    // 2 pages × 2 copies = 4 pages in the file.
    ASSERT_EQ(sizes.size(), 4u);
    for (const QSizeF &s : sizes) {
        EXPECT_NEAR(s.width(), 79.90, kPointMm);
        EXPECT_NEAR(s.height(), 297, kPointMm);
    }
    EXPECT_EQ(pdfText(out).count(QStringLiteral("1.0.0.1")), 4);
}

TEST(ReportOutput, ShapesPicturesAndBackgroundsArePainted)
{
    ReportLayout l;
    l.name = QStringLiteral("RptDessin");
    l.page.widthMm = 50;
    l.page.heightMm = 30;
    l.addBand(QStringLiteral("bdTitle"), BandKind::Title, 100);
    ReportControl &box =
        l.addShape(QStringLiteral("bdTitle"), QStringLiteral("shpBox"), {10, 10, 40, 20}, ShapeKind::Rectangle, 2);
    box.brushColor = QColor(255, 0, 0);
    QImage green(10, 10, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    ReportControl &pic =
        l.addImage(QStringLiteral("bdTitle"), QStringLiteral("imgLogo"), {60, 10, 30, 30}, green, false);
    pic.center = true;
    l.addImage(QStringLiteral("bdTitle"), QStringLiteral("imgWide"), {100, 10, 60, 20}, green, true);
    ReportControl &label = l.addLabel(QStringLiteral("bdTitle"), QStringLiteral("lBand"), {10, 50, 80, 20}, {});
    label.transparent = false;
    label.background = QColor(0, 0, 255);

    // Page items are placed in layout units. RenderPageImage at 2.0 puts layout point (x, y) at
    // pixel (2x, 2y).
    const ReportDocument doc = Report(l).run();
    const ReportPage &p = doc.page(1);
    for (const PageItem &it : p.items)
        if (const auto *i = std::get_if<ImageItem>(&it)) {
            if (i->control == QStringLiteral("imgLogo")) {
                // A 10 × 10 picture in a 30 × 30 box at (60, 10) is offset by (30 − 10) / 2 = 10
                // on each axis, which puts it at (70, 20).
                EXPECT_EQ(i->target, QRectF(70, 20, 10, 10)); // natural size, centred in its box
            } else {
                EXPECT_EQ(i->target, QRectF(100, 10, 60, 20)); // stretched over its box
            }
        }
    const QImage img = RenderPageImage(p, 2.0);
    EXPECT_EQ(img.pixelColor(2 * 30, 2 * 20), QColor(255, 0, 0));     // inside the box
    // The box's left edge is at x = 10, that is pixel 20. Pixel 21 lies on the outline.
    EXPECT_EQ(img.pixelColor(2 * 10 + 1, 2 * 20), QColor(0, 0, 0));   // its 2-pixel outline
    EXPECT_EQ(img.pixelColor(2 * 75, 2 * 25), QColor(0, 200, 0));     // the centred picture
    // The point (65, 15) is inside the picture's box but outside the centred picture, which runs
    // from 70 to 80.
    EXPECT_EQ(img.pixelColor(2 * 65, 2 * 15), QColor(255, 255, 255)); // around it: paper
    EXPECT_EQ(img.pixelColor(2 * 155, 2 * 25), QColor(0, 200, 0));    // the stretched one
    EXPECT_EQ(img.pixelColor(2 * 50, 2 * 60), QColor(0, 0, 255));     // an opaque label
}

TEST(ReportOutput, DirectPrintingWithoutAPrinterSaysSo)
{
    // When a default printer exists, this call would really print, so the test stops.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    auto receipt = MakeSampleReceipt(1);
    QString error;
    EXPECT_FALSE(PrintOnDefaultPrinter(receipt->report.run(), &error));
    EXPECT_EQ(error, QStringLiteral("Aucune imprimante n'est installée sur ce poste : impression impossible."));
}

TEST(ReportOutput, ThirtyLineReceiptRendersQuickly)
{
    auto receipt = MakeSampleReceipt(30);
    receipt->report.run(); // fonts and zint loaded once, as in a running till
    QElapsedTimer t;
    std::vector<qint64> runs;
    ReportDocument doc;
    for (int i = 0; i < 20; ++i) {
        t.start();
        doc = receipt->report.run();
        runs.push_back(t.nsecsElapsed());
    }
    std::sort(runs.begin(), runs.end());
    // With 20 sorted runs, index 10 is the median. This keeps a single slow run from deciding the
    // figure.
    const double medianMs = static_cast<double>(runs[runs.size() / 2]) / 1e6;
    t.start();
    const QImage img = RenderPageImage(doc.page(1), 1.0);
    const double paintMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    TestDir dir;
    t.start();
    ASSERT_TRUE(WritePdf(doc, dir.file(QStringLiteral("t30.pdf"))));
    const double pdfMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // The timings are printed and recorded as test properties only. No time limit is asserted.
    std::printf("30-line receipt: layout %.2f ms (median of 20), painted at 100 %% in %.2f ms, PDF in %.2f ms\n",
                medianMs, paintMs, pdfMs);
    RecordProperty("layout_ms", QString::number(medianMs, 'f', 2).toStdString());
    RecordProperty("paint_ms", QString::number(paintMs, 'f', 2).toStdString());
    RecordProperty("pdf_ms", QString::number(pdfMs, 'f', 2).toStdString());

    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.page(1).textsOf(QStringLiteral("ldbDesig")).size(), 30u);
    EXPECT_EQ(doc.page(1).text(QStringLiteral("lNbArt"))->text, QStringLiteral("30 Lignes"));
    EXPECT_EQ(img.width(), qCeil(MmToPx(79.90)));
    // the picture is not blank: some dark pixels where the texts and bars are
    int dark = 0;
    // Samples every other pixel in both directions and counts those with a grey level below 128.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 500);
}

// Long documents page by page: the pages a paged document renders again are
// the pages of a whole run, only those around the one asked for are kept, a
// stopped run ends early, and the PDF, the printer path and the preview take
// every page without holding them.
#include "report/paged_document.h"
#include "report/preview.h"
#include "report/report_engine.h"
#include "report/report_print.h"

#include "fixtures/amounts.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"

#include <QApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString D = QStringLiteral("bdDetail");

// A numbered list over many pages, the number kept by the band hook and
// restarted by the title band, as the list printouts do.
struct LongList {
    TableDataSource rows{QStringList{QStringLiteral("DESIG")}};
    Report report;
    int number = 0;

    explicit LongList(int count)
    {
        ReportLayout &l = report.layout();
        l.title = QStringLiteral("Liste");
        l.page.widthMm = 100;
        l.page.heightMm = 60;
        l.addBand(QStringLiteral("bdTitle"), BandKind::Title, 20);
        l.addLabel(QStringLiteral("bdTitle"), QStringLiteral("lTitle"), {0, 0, 200, 16}, QStringLiteral("LISTE"));
        l.addBand(D, BandKind::Detail, 16);
        l.addLabel(D, QStringLiteral("lNum"), {0, 0, 40, 16}, {});
        l.addDataText(D, QStringLiteral("dbDesig"), {50, 0, 200, 16}, QStringLiteral("DESIG"));
        l.addBand(QStringLiteral("pgFooter"), BandKind::PageFooter, 16);
        l.addSysData(QStringLiteral("pgFooter"), QStringLiteral("lPage"), {0, 0, 200, 16}, SysDataKind::PageNumber);
        for (int i = 1; i <= count; ++i)
            rows.addRow({QStringLiteral("Article %1").arg(i)});
        report.setDataSource(&rows);
        report.beforePrint(QStringLiteral("bdTitle"), [this](BandEvent &) { number = 0; });
        report.beforePrint(D, [this](BandEvent &e) { e.setText(QStringLiteral("lNum"), QString::number(++number)); });
    }
    PagedDocument::Producer producer()
    {
        return [this](const Report::PageSink &sink) { return report.run(sink); };
    }
};

int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

TEST(PagedDocument, PagesRenderedAgainAreThoseOfAWholeRun)
{
    LongList list(300);
    const ReportDocument whole = list.report.run();
    ASSERT_GT(whole.pageCount(), 20);
    PagedDocument paged(list.producer(), 1);
    EXPECT_EQ(paged.pageCount(), whole.pageCount());
    EXPECT_EQ(paged.title(), QStringLiteral("Liste"));
    EXPECT_EQ(paged.runs(), 1);
    EXPECT_LE(paged.keptPages(), 3);
    // far jumps, back and forth, and neighbours of a page just shown
    const int last = whole.pageCount();
    for (int n : {1, last, 7, 8, 6, last - 1, 2, 15, 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(paged.page(n).readingOrder(), whole.page(n).readingOrder());
        EXPECT_LE(paged.keptPages(), 3);
    }
    paged.page(15);
    const int runs = paged.runs();
    paged.page(14);
    paged.page(16);
    EXPECT_EQ(paged.runs(), runs); // kept around the page shown
}

TEST(PagedDocument, SinkStopsTheRunAndWholeDocumentsKeepEveryPage)
{
    LongList list(200);
    int handed = 0;
    const ReportDocument info = list.report.run([&](ReportPage &&p) {
        ++handed;
        EXPECT_EQ(p.number, handed);
        return handed < 3;
    });
    EXPECT_EQ(handed, 3);
    EXPECT_TRUE(info.pages.empty());
    EXPECT_EQ(info.title, QStringLiteral("Liste"));
    // a second run starts again from the first number
    EXPECT_EQ(list.report.run().page(1).textsOf(QStringLiteral("lNum")).front()->text, QStringLiteral("1"));

    const ReportDocument whole = list.report.run();
    auto held = PagedDocument::Whole(list.report.run());
    EXPECT_EQ(held->pageCount(), whole.pageCount());
    EXPECT_EQ(held->page(held->pageCount()).readingOrder(), whole.page(whole.pageCount()).readingOrder());
    EXPECT_EQ(held->runs(), 0);
}

TEST(PagedDocument, StreamsGiveEveryPageInOrderToThePdf)
{
    TestDir dir;
    LongList list(200);
    PagedDocument paged(list.producer(), 1);
    QStringList numbers;
    paged.pages(3, 5)([&](const ReportPage &p) {
        numbers << QString::number(p.number);
        return true;
    });
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    const QString pdf = dir.file(QStringLiteral("liste.pdf"));
    QString error;
    ASSERT_TRUE(WritePdf(paged.title(), paged.pages(), pdf, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(pdf), paged.pageCount());
    EXPECT_LE(paged.keptPages(), 3);
    // nothing to write is an error, not an empty file reported as written
    EXPECT_FALSE(WritePdf(
        paged.title(), [](const PageVisitor &) {}, pdf, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
class SavingPreview : public TfrmPreview {
public:
    using TfrmPreview::TfrmPreview;
    QString path;

protected:
    QString askPdfFileName(const QString &) override { return path; }
};
} // namespace

TEST(PagedDocument, PreviewPagesThroughAndSavesTheWholeDocument)
{
    TestDir dir;
    IniFile ini(dir.file(QStringLiteral("TILO.INI")));
    ScriptedResponder messages;
    LongList list(200);
    const int count = list.report.run().pageCount();
    SavingPreview w(ini);
    w.path = dir.file(QStringLiteral("apercu.pdf"));
    w.show();
    w.setPagedDocument(std::make_unique<PagedDocument>(list.producer(), 1));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste - %1 pages").arg(count));
    w.sbLastPageClick();
    EXPECT_EQ(w.currentPage(), count);
    EXPECT_EQ(w.statusText(1), QStringLiteral("Page : %1/%1").arg(count));
    w.sbPreviousPageClick();
    EXPECT_EQ(w.currentPage(), count - 1);
    EXPECT_LE(w.pagedDocument()->keptPages(), 3);
    w.findChild<QToolButton *>(QStringLiteral("btnSavePdf"))->click();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(pdfPages(w.path), count);
}

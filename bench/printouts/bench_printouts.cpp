// The article printouts on the large shop (30 000 articles), in one run:
//   - the article list's rows read as the printout reads them, next to the
//     same SELECT fetched whole through bare fbclient (its floor);
//   - the A4 article list from the query to its first page painted in the
//     preview, and to a PDF of every page;
//   - the shelf labels of the 30 000 articles to a PDF;
//   - one barcode label rendered;
//   - the peak of resident memory of each PDF export, next to the same export
//     for some 300 articles (a designation prefix that lists about as many).
// Medians of wall time; the ratios are what to read on a shared machine.
//
//   bench_printouts [--quick]

#include "bare.h"
#include "manager_session.h"
#include "report.h"
#include "shop/shop.h"

#include "catalogue/article_printouts.h"
#include "db/dm.h"
#include "global/identity.h"
#include "global/ini_file.h"
#include "global/settings.h"
#include "report/preview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

QString g_shop;

// Median wall time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Peak of resident memory while `fn` runs, above what was resident before, in MB.
double peakMb(const std::function<void()> &fn)
{
    malloc_trim(0); // what earlier runs freed goes back, so that their pages are not counted as free room
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5"; // the peak starts again from now
    }
    const long before = StatusKb("VmRSS");
    fn();
    return double(StatusKb("VmHWM") - before) / 1024;
}

struct Till : ManagerSession {
    Till() : ManagerSession(g_shop) {}
};

// A designation prefix that lists about `rows` articles.
QString prefixListing(fb::Connection &c, int rows)
{
    auto q = c.prepare(QStringLiteral("SELECT SUBSTRING(UPPER(DESIG) FROM 1 FOR 4) AS P, COUNT(*) AS N FROM FART "
                                      "GROUP BY 1"));
    q->execute();
    QString best;
    qint64 bestGap = -1;
    while (q->next()) {
        const qint64 gap = std::abs(q->getInt(QStringLiteral("N")) - rows);
        if (bestGap < 0 || gap < bestGap) {
            bestGap = gap;
            best = q->getString(QStringLiteral("P"));
        }
    }
    return best;
}

void writePdf(PagedDocument &doc, const QString &path)
{
    QString error;
    if (!WritePdf(doc.title(), doc.pages(), path, &error))
        throw std::runtime_error(error.toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || QByteArray(argv[i]) == "--quick";
    const int runs = quick ? 3 : 5;
    const int pdfRuns = quick ? 1 : 3;

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tilo-bench-printouts-XXXXXX"));
    std::unique_ptr<Till> till;
    try {
        const auto built = shop::EnsureShopDatabase(
            shop::ShopSize(), false, [](const QString &m) { std::fprintf(stderr, "  %s\n", qPrintable(m)); });
        g_shop = work.path() + QStringLiteral("/shop-L.fdb");
        if (!QFile::copy(built.path, g_shop))
            throw std::runtime_error("cannot copy the shop");
        QFile::setPermissions(g_shop, QFile::ReadOwner | QFile::WriteOwner);
        till = std::make_unique<Till>();

        fb::Connection &c = till->dm->connection();
        const ArticleListQuery all;
        const ArticleListQuery few(ArticleSearchField::Designation, prefixListing(c, 300));
        const int allRows = ArticlePrintRows::Read(c, all).rowCount();
        const int fewRows = ArticlePrintRows::Read(c, few).rowCount();
        const QString pdf = work.path() + QStringLiteral("/out.pdf");

        // memory first, each export on its own
        int listPages = 0, shelfPages = 0;
        // as "save as PDF" in the preview does it
        auto listPdf = [&](const ArticleListQuery &q) {
            const auto doc = ArticleListDocument(till->dm->shopName(), ArticlePrintRows::Read(c, q));
            listPages = std::max(listPages, doc->pageCount());
            writePdf(*doc, pdf);
        };
        auto shelfPdf = [&](const ArticleListQuery &q) {
            const auto doc = ShelfLabelsDocument(ArticlePrintRows::Read(c, q));
            shelfPages = std::max(shelfPages, doc->pageCount());
            writePdf(*doc, pdf);
        };
        const double listFewMb = peakMb([&] { listPdf(few); });
        const double listAllMb = peakMb([&] { listPdf(all); });
        const double shelfFewMb = peakMb([&] { shelfPdf(few); });
        const double shelfAllMb = peakMb([&] { shelfPdf(all); });

        // the query part, next to the same SELECT through bare fbclient
        const double readOurs = medianMs(runs, [&] { ArticlePrintRows::Read(c, all); });
        bare::Db floorDb(g_shop, QStringLiteral("SYSDBA"), QStringLiteral("plumtrees"), bare::Db::Kind::ReadOnly);
        bare::Stmt floorSt(floorDb, bare::Positional(all.sql()));
        const double readFloor = medianMs(runs, [&] { floorSt.fetchAll(); });

        // the list: query to the first page painted in the preview
        const double firstPage = medianMs(runs, [&] {
            TfrmPreview preview(till->ini);
            preview.show();
            preview.setPagedDocument(ArticleListDocument(till->dm->shopName(), ArticlePrintRows::Read(c, all)));
            QApplication::processEvents();
            RenderPageImage(preview.pagedDocument()->page(1), preview.zoomFactor());
        });
        // a page at the end of the list, then the one before it (kept)
        const double lastPage = medianMs(runs, [&] {
            TfrmPreview preview(till->ini);
            preview.show();
            preview.setPagedDocument(ArticleListDocument(till->dm->shopName(), ArticlePrintRows::Read(c, all)));
            preview.sbLastPageClick();
            preview.sbPreviousPageClick();
            QApplication::processEvents();
        });
        const double listMs = medianMs(pdfRuns, [&] { listPdf(all); });
        const double shelfMs = medianMs(pdfRuns, [&] { shelfPdf(all); });

        const int idArt =
            *c.value<int>(QStringLiteral("SELECT FIRST 1 ID_ART FROM FART WHERE CHAR_LENGTH(TRIM(CODE_B))=13"));
        const auto label = *ReadBarcodeLabelValues(c, idArt);
        till->settings.etiqWidth = Money::fromUnits(50);
        till->settings.etiqHeight = Money::fromUnits(30);
        const double labelMs = medianMs(runs * 4, [&] {
            if (!RenderBarcodeLabel(till->settings, label))
                throw std::runtime_error("no label");
        });

        auto met = [](bool ok) { return ok ? "met" : "MISSED"; };
        std::printf("\n==== Article printouts on shop L (%d articles; small case: %d articles) ====\n", allRows,
                    fewRows);
        std::printf("%-44s %12s %12s %8s  %s\n", "operation", "ours", "floor", "ratio", "target");
        std::printf("%-44s %9.1f ms %9.1f ms %7.2fx  <= 1.5x: %s\n", "list rows read (whole catalogue)", readOurs,
                    readFloor, readOurs / readFloor, met(readOurs <= 1.5 * readFloor));
        std::printf("%-44s %9.1f ms %12s %8s  < 2 s: %s\n", "list: query to first page in the preview", firstPage, "",
                    "", met(firstPage < 2000));
        std::printf("%-44s %9.1f ms\n", "list: opened, last page then the one before", lastPage);
        std::printf("%-44s %9.1f ms %12s %8s  < 30 s: %s (%d pages)\n", "list: PDF of every page", listMs, "", "",
                    met(listMs < 30000), listPages);
        std::printf("%-44s %9.1f ms %12s %8s  < 60 s: %s (%d pages)\n", "shelf labels: PDF", shelfMs, "", "",
                    met(shelfMs < 60000), shelfPages);
        std::printf("%-44s %9.2f ms %12s %8s  < 50 ms: %s\n", "barcode label rendered", labelMs, "", "",
                    met(labelMs < 50));
        std::printf("%-44s %9.1f MB %9.1f MB %+7.1f MB  within 50 MB: %s\n", "list PDF, peak memory (all / small)",
                    listAllMb, listFewMb, listAllMb - listFewMb, met(listAllMb - listFewMb <= 50));
        std::printf("%-44s %9.1f MB %9.1f MB %+7.1f MB  within 50 MB: %s\n", "shelf PDF, peak memory (all / small)",
                    shelfAllMb, shelfFewMb, shelfAllMb - shelfFewMb, met(shelfAllMb - shelfFewMb <= 50));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_printouts: %s\n", e.what());
        return 1;
    }
    return 0;
}

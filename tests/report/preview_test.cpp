/*
 * Drives the print preview window through its states and controls. A preview created without a
 * document waits busy with its toolbar off, and once a document arrives it enables navigation
 * according to the page count. Each test builds a receipt document from the shared sample. A
 * ScriptedPreview replaces the printer check, the print dialog and the save dialog with fields the
 * test sets beforehand, so nothing waits for a user. The fixture supplies a temporary settings
 * file, which the zoom tests reopen from disk, and a scripted responder that collects the messages
 * the window would show; printed and saved PDFs are counted with the pdfinfo tool.
 */
#include "report/preview.h"
#include "report/report_units.h"

#include "fixtures/scripted_responder.h"
#include "fixtures/temp_dir.h"
#include "sample_receipt.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Builds a fresh receipt with the given number of detail lines and runs it to a whole document;
// the tests rely on 2 or 3 lines fitting on one page and 140 lines giving three pages.
ReportDocument receiptDoc(int lines)
{
    auto r = MakeSampleReceipt(lines);
    // The receipt r goes out of scope when this returns, so only the returned ReportDocument is
    // kept by the caller.
    return r->report.run();
}

// The preview with its printer, print dialog and file dialog scripted.
class ScriptedPreview : public TfrmPreview {
public:
    using TfrmPreview::TfrmPreview;

    // Left false, hasPrinter reports no printer, so PrintClick warns and stops before any dialog.
    bool printers = false;
    // Stands in for the user in the print dialog: it may read and change the dialog's printer and
    // returns whether the dialog is accepted; left empty, every dialog counts as cancelled.
    std::function<bool(QPrintDialog &)> onDialog;
    // Counts the print dialogs opened, so a test can tell that printing stopped before the dialog
    // (zero) or reached it (one).
    int dialogs = 0;
    // The path returned as though the user had chosen it in the save dialog; the name the window
    // offered is recorded in pdfSuggested.
    QString pdfAnswer;
    QString pdfSuggested;

protected:
    bool hasPrinter() const override { return printers; }
    bool execPrintDialog(QPrintDialog &d) override
    {
        ++dialogs;
        return onDialog ? onDialog(d) : false;
    }
    QString askPdfFileName(const QString &suggested) override
    {
        pdfSuggested = suggested;
        return pdfAnswer;
    }
};

// Each test gets its own temporary folder with a settings file inside it, and a responder that
// records messages instead of showing them.
struct PreviewFixture : ::testing::Test {
    TestDir dir;
    IniFile ini{dir.file(QStringLiteral("TILO.INI"))};
    ScriptedResponder messages;

    // Finds a child widget by its object name and records a test failure naming it when none
    // exists; the null is still returned to the caller.
    template <typename W> static W *child(QWidget &w, const char *name)
    {
        W *c = w.findChild<W *>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static bool enabled(QWidget &w, const char *name) { return child<QWidget>(w, name)->isEnabled(); }
    // Asks pdfinfo for a PDF's page count and returns -1 when its output has no "Pages:" line, as
    // when the file is missing; "Pages:          3" gives mid(6) = "          3", trimmed to 3.
    static int pdfPages(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString &line : out.split(u'\n'))
            if (line.startsWith(QStringLiteral("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
};

} // namespace

// Without a document the preview is generating; setDocument makes it ready, which sets the title
// with the page count, clears the busy text and cursor, and enables the controls by position, so
// on page 1 of 3 only the forward moves are on.
TEST_F(PreviewFixture, GeneratingThenReady)
{
    ScriptedPreview w(ini);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Aperçu avant impression"));
    EXPECT_FALSE(enabled(w, "pnlToolBar"));
    EXPECT_EQ(w.statusText(2), QStringLiteral("Impression en cours ..."));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_NE(QApplication::overrideCursor(), nullptr); // busy while the pages are made

    w.setDocument(receiptDoc(140));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ticket de Caisse - 3 pages"));
    EXPECT_TRUE(enabled(w, "pnlToolBar"));
    EXPECT_EQ(w.statusText(2), QString());
    EXPECT_EQ(w.statusText(1), QStringLiteral("Page : 1/3"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(enabled(w, "Print"));
    EXPECT_TRUE(enabled(w, "SpinEditCopies"));
    EXPECT_TRUE(enabled(w, "sePage"));
    EXPECT_FALSE(enabled(w, "sbFirstPage"));
    EXPECT_FALSE(enabled(w, "sbPreviousPage"));
    EXPECT_TRUE(enabled(w, "sbNextPage"));
    EXPECT_TRUE(enabled(w, "sbLastPage"));
    // the hints are the system's own
    EXPECT_EQ(child<QWidget>(w, "sbFirstPage")->toolTip(), QStringLiteral("premiére page"));
    EXPECT_EQ(child<QWidget>(w, "sbLastPage")->toolTip(), QStringLiteral("derniére page"));
    EXPECT_EQ(child<QWidget>(w, "Print")->toolTip(), QStringLiteral("lancer l'impression"));
    EXPECT_EQ(child<QWidget>(w, "btnClose")->toolTip(), QStringLiteral("Quitter cette fenêtre"));
    EXPECT_EQ(child<QWidget>(w, "cmbZoom")->toolTip(), QStringLiteral("Adapter l'affichage"));
    EXPECT_EQ(child<QSpinBox>(w, "SpinEditCopies")->maximum(), 99);
}

// A single page leaves nowhere to go, so every navigation control and the page field are off while
// printing stays on, and the title uses the singular "page".
TEST_F(PreviewFixture, OnePageReport)
{
    ScriptedPreview w(receiptDoc(3), ini);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ticket de Caisse - 1 page"));
    for (const char *name : {"sbFirstPage", "sbPreviousPage", "sbNextPage", "sbLastPage", "sePage"})
        EXPECT_FALSE(enabled(w, name)) << name;
    EXPECT_TRUE(enabled(w, "Print"));
}

TEST_F(PreviewFixture, PageNavigation)
{
    ScriptedPreview w(receiptDoc(140), ini);
    w.show();
    // Real mouse clicks go through the buttons' signals, which is why the window is shown first.
    auto click = [&](const char *name) { QTest::mouseClick(child<QToolButton>(w, name), Qt::LeftButton); };
    click("sbNextPage");
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(w.statusText(1), QStringLiteral("Page : 2/3"));
    EXPECT_TRUE(enabled(w, "sbFirstPage"));
    EXPECT_TRUE(enabled(w, "sbNextPage"));
    click("sbLastPage");
    EXPECT_EQ(w.currentPage(), 3);
    EXPECT_FALSE(enabled(w, "sbNextPage"));
    EXPECT_FALSE(enabled(w, "sbLastPage"));
    // Calling the slot directly bypasses the disabled button, so this checks that the slot itself
    // stops at the last page.
    w.sbNextPageClick(); // already at the end: nothing
    EXPECT_EQ(w.currentPage(), 3);
    click("sbPreviousPage");
    EXPECT_EQ(w.currentPage(), 2);
    click("sbFirstPage");
    EXPECT_EQ(w.currentPage(), 1);
    // Likewise the slot itself keeps page 1 when there is no previous page.
    w.sbPreviousPageClick();
    EXPECT_EQ(w.currentPage(), 1);

    // typing in the page field: out of range comes back to the nearest page
    QSpinBox *se = child<QSpinBox>(w, "sePage");
    struct Typed {
        const char *text;
        int page;
    };
    // Each value replaces the field's text and is confirmed with Return; 0 lands on 1, while 9 and
    // 42 land on 3, and the field then shows the page actually displayed.
    for (const Typed &t : {Typed{"2", 2}, Typed{"0", 1}, Typed{"9", 3}, Typed{"1", 1}, Typed{"42", 3}}) {
        QLineEdit *edit = se->findChild<QLineEdit *>();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(t.text));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(w.currentPage(), t.page) << "typed " << t.text;
        EXPECT_EQ(se->value(), t.page);
    }
}

// The zoom choice is stored as the combo index under INFORMATIONS/ZOOM and read back by the next
// preview built on the same file.
TEST_F(PreviewFixture, ZoomIsRememberedInTheSettingsFile)
{
    {
        ScriptedPreview w(receiptDoc(3), ini);
        QComboBox *zoom = child<QComboBox>(w, "cmbZoom");
        EXPECT_EQ(zoom->count(), 7);
        EXPECT_EQ(zoom->currentIndex(), 3); // default " 75 %"
        EXPECT_EQ(zoom->currentText(), QStringLiteral(" 75 %"));
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 0.75);
        // Index 4 is " 50 %", and the factor follows the selection at once.
        zoom->setCurrentIndex(4);
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 0.5);
        w.show();
        // The index is checked below through a fresh copy of the file, so it must have been saved
        // by the time the window has closed.
        w.close();
    }
    IniFile onDisk(ini.path());
    onDisk.load();
    EXPECT_EQ(onDisk.readInteger(QStringLiteral("INFORMATIONS"), QStringLiteral("ZOOM"), -99), 4);
    {
        ScriptedPreview w(receiptDoc(3), onDisk);
        EXPECT_EQ(child<QComboBox>(w, "cmbZoom")->currentText(), QStringLiteral(" 50 %"));
        EXPECT_DOUBLE_EQ(w.zoomFactor(), 0.5);

        // fit to width follows the window
        w.resize(900, 700);
        w.setWindowState(Qt::WindowNoState);
        w.show();
        // Index 6 fits the page to the width: the 79.90 mm receipt width, converted to pixels and
        // scaled, must equal the viewport width less 24 pixels, within half a pixel.
        child<QComboBox>(w, "cmbZoom")->setCurrentIndex(6);
        const double viewport = w.findChild<QScrollArea *>()->viewport()->width();
        EXPECT_NEAR(w.zoomFactor() * MmToPx(79.90), viewport - 24, 0.5);
        // A screenshot is saved only when TILO_REPORT_SAMPLES names a folder; no assertion depends
        // on it.
        const QString samples = qEnvironmentVariable("TILO_REPORT_SAMPLES");
        if (!samples.isEmpty()) // for a person to look at
            w.grab().save(samples + QStringLiteral("/preview.png"));
    }
    // a zoom outside the list: no selection and the design zoom
    onDisk.writeInteger(QStringLiteral("INFORMATIONS"), QStringLiteral("ZOOM"), 12);
    ScriptedPreview w(receiptDoc(3), onDisk);
    EXPECT_EQ(child<QComboBox>(w, "cmbZoom")->currentIndex(), -1);
    EXPECT_DOUBLE_EQ(w.zoomFactor(), 1.0);
}

// With no printer, PrintClick shows exactly one warning and never opens the print dialog.
TEST_F(PreviewFixture, PrintingWithoutAPrinterSaysSo)
{
    ScriptedPreview w(receiptDoc(3), ini);
    w.PrintClick();
    EXPECT_EQ(w.dialogs, 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text,
              QStringLiteral("Aucune imprimante n'est installée sur ce poste : impression impossible."));
    EXPECT_EQ(messages.messages()[0].kind, mkWarning);
}

// The dialog opens over the whole range 1..3 with the page-range option and the copies from the
// spin box; the script then prints pages 2 to 3 once to a PDF, so the file has 2 pages.
TEST_F(PreviewFixture, PrintDialogOffersEveryPageAndTheCopies)
{
    ScriptedPreview w(receiptDoc(140), ini);
    w.printers = true;
    child<QSpinBox>(w, "SpinEditCopies")->setValue(3);
    const QString out = dir.file(QStringLiteral("printed.pdf"));
    w.onDialog = [&](QPrintDialog &d) {
        EXPECT_EQ(d.minPage(), 1);
        EXPECT_EQ(d.maxPage(), 3);
        EXPECT_EQ(d.fromPage(), 1);
        EXPECT_EQ(d.toPage(), 3);
        EXPECT_EQ(d.printRange(), QAbstractPrintDialog::PageRange);
        EXPECT_TRUE(d.testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_EQ(d.printer()->copyCount(), 3);
        // the user picks pages 2 to 3, one copy, on a PDF printer
        d.printer()->setOutputFormat(QPrinter::PdfFormat);
        d.printer()->setOutputFileName(out);
        d.printer()->setFromTo(2, 3);
        d.printer()->setCopyCount(1);
        return true;
    };
    w.PrintClick();
    EXPECT_EQ(w.dialogs, 1);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(pdfPages(out), 2);

    // cancelling prints nothing; the preview stays as it was
    QFile::remove(out);
    w.onDialog = [](QPrintDialog &) { return false; };
    w.PrintClick();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(w.ready());
}

// F10 opens the print dialog; with printers on and no script, the dialog opens once and counts as
// cancelled.
TEST_F(PreviewFixture, F10Prints)
{
    ScriptedPreview w(receiptDoc(3), ini);
    w.printers = true;
    w.setWindowState(Qt::WindowNoState);
    w.show();
    // Key events go to the active window, so the test waits until the preview is active before
    // pressing F10.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(w.dialogs, 1);
}

// The save dialog is offered the report title as the file name, an answer without an extension
// gets ".pdf" added, and the status bar names the written file.
TEST_F(PreviewFixture, SavesThePagesAsPdf)
{
    ScriptedPreview w(receiptDoc(140), ini);
    w.pdfAnswer = dir.file(QStringLiteral("copie du ticket"));
    QTest::mouseClick(child<QToolButton>(w, "btnSavePdf"), Qt::LeftButton);
    EXPECT_TRUE(w.pdfSuggested.endsWith(QStringLiteral("/Ticket de Caisse.pdf"))) << w.pdfSuggested.toStdString();
    const QString written = dir.file(QStringLiteral("copie du ticket.pdf"));
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(pdfPages(written), 3);
    EXPECT_TRUE(w.statusText(2).contains(QStringLiteral("copie du ticket.pdf")));

    // a folder that cannot be written: the user is told
    w.pdfAnswer = QStringLiteral("/nonexistent-folder/t.pdf");
    // A failed write is reported as one error message that includes the chosen path.
    w.btnSavePdfClick();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, mkError);
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("/nonexistent-folder/t.pdf")));
}

// Preview runs the producer and stays in the window until it closes, so the checks are made from a
// timer that fires while the window is open.
TEST_F(PreviewFixture, PreviewCallWaitsUntilTheWindowCloses)
{
    bool generated = false;
    bool sawWindow = false;
    // The window shows first, then gets its pages: look for it once it is ready.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmPreview *>(top); p && p->isVisible() && p->ready()) {
                sawWindow = p->windowTitle() == QStringLiteral("Ticket de Caisse - 1 page");
                p->findChild<QComboBox *>(QStringLiteral("cmbZoom"))->setCurrentIndex(1);
                p->close();
            }
    });
    poll.start();
    // Returns only after the window has closed; the zoom picked in the window is then found in the
    // settings object passed in.
    TfrmPreview::Preview(
        [&] {
            generated = true;
            return receiptDoc(2);
        },
        ini);
    EXPECT_TRUE(generated);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(ini.readInteger(QStringLiteral("INFORMATIONS"), QStringLiteral("ZOOM"), -1), 1);
}

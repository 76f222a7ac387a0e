/*
 * Preview window: a toolbar for page navigation, zoom, copies, printing and PDF export, a scroll
 * area holding a PageView that draws one page, and a two-panel status bar. The window starts busy
 * with its toolbar disabled; setDocument or setPagedDocument then call showPages, which shows page
 * 1, enables the toolbar and applies the zoom. Pages come from a ReportDocument held whole or from
 * a PagedDocument, chosen in pageCount and pageAt by whether paged_ is set. The zoom index is read
 * from the ini file on construction and saved on close, and Preview and PreviewPaged wait in a
 * local event loop until the window closes.
 */
#include "report/preview.h"

#include "global/messages.h"
#include "report/report_print.h"
#include "report/report_units.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {
const QString kSection = QStringLiteral("INFORMATIONS");
const QString kZoomKey = QStringLiteral("ZOOM");
// The ini default, index 3, is the 75 % entry.
constexpr int kDefaultZoom = 3;
constexpr int kFitWidth = 6;
// Entries line up with the first six ZoomTexts; index kFitWidth, the seventh entry, has no fixed
// factor and is computed in applyZoom.
constexpr std::array<double, 6> kZoomFactors = {2.0, 1.5, 1.0, 0.75, 0.5, 0.25};
constexpr int kPageGap = 12; // grey border around the page, screen pixels
} // namespace

namespace preview_detail {

// The preview control: one page on a grey desk, drawn from a picture cached
// at the current zoom.
class PageView : public QWidget {
public:
    // The grey window colour is the desk shown around the page.
    explicit PageView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pvPages"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }

    void setPage(const ReportPage *page)
    {
        page_ = page;
        // Dropping the cached image makes the next paint render the page again.
        cache_ = QImage();
        relayout();
    }
    void setScale(double scale)
    {
        scale_ = scale;
        cache_ = QImage();
        relayout();
    }
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!page_)
            return;
        // The image is rendered at scale times the device pixel ratio and tagged with that ratio,
        // so it is drawn at logical size s without blurring on high-DPI screens.
        const qreal dpr = devicePixelRatioF();
        if (cache_.isNull()) {
            cache_ = RenderPageImage(*page_, scale_ * dpr);
            cache_.setDevicePixelRatio(dpr);
        }
        QPainter p(this);
        const QSizeF s = page_->sizePx() * scale_;
        // The page is centred but kept at least kPageGap from the left edge. The darker rectangle,
        // drawn first 3 px lower and to the right, is its shadow.
        const double x = std::max<double>(kPageGap, (width() - s.width()) / 2);
        p.fillRect(QRectF(x + 3, kPageGap + 3, s.width(), s.height()), QColor(64, 64, 64));
        p.drawImage(QPointF(x, kPageGap), cache_);
    }

private:
    void relayout()
    {
        if (page_) {
            const QSizeF s = page_->sizePx() * scale_;
            // The scroll area does not resize its widget, so this size, at least the page plus a
            // gap on each side, is what its scroll bars follow. The width is stretched to the
            // parent's so that a narrower page can be centred.
            setMinimumSize(qCeil(s.width()) + 2 * kPageGap, qCeil(s.height()) + 2 * kPageGap);
            resize(std::max(minimumWidth(), parentWidget() ? parentWidget()->width() : 0), minimumHeight());
        }
        update();
    }

    const ReportPage *page_ = nullptr;
    double scale_ = 1.0;
    QImage cache_;
};

} // namespace preview_detail

using preview_detail::PageView;

QValidator::State PageSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State s = QSpinBox::validate(input, pos);
    if (s != QValidator::Invalid)
        return s;
    // A number past either end is let through and brought back on Enter.
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d{1,6}\\s*$"));
    // Up to six digits with optional blanks are accepted; anything else is still refused.
    return digits.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void PageSpinBox::fixup(QString &input) const
{
    bool ok = false;
    // Example: "250" with a maximum of 40 becomes "40"; text that is not a number goes to
    // QSpinBox's own fixup.
    const qlonglong v = input.trimmed().toLongLong(&ok);
    if (ok)
        input = QString::number(std::clamp<qlonglong>(v, minimum(), maximum()));
    else
        QSpinBox::fixup(input);
}

const QStringList &TfrmPreview::ZoomTexts()
{
    // Indexes match kZoomFactors and kFitWidth, and the ini stores the index, so reordering the
    // list changes what saved settings mean.
    static const QStringList texts = {
        QStringLiteral("200 %"), QStringLiteral("150 %"), QStringLiteral("100 %"),          QStringLiteral(" 75 %"),
        QStringLiteral(" 50 %"), QStringLiteral(" 25 %"), QStringLiteral("Largeur de page")};
    return texts;
}

TfrmPreview::TfrmPreview(IniFile &ini, QWidget *parent) : QWidget(parent, Qt::Window), ini_(ini)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Aperçu avant impression"));
    buildUi();

    const int zoom = ini_.readInteger(kSection, kZoomKey, kDefaultZoom);
    // Signals are blocked so setting the saved index does not run cmbZoomChange. A stored value
    // outside the list leaves no selection, which applyZoom treats as scale 1.0.
    cmbZoom_->blockSignals(true);
    cmbZoom_->setCurrentIndex(zoom >= 0 && zoom < cmbZoom_->count() ? zoom : -1);
    cmbZoom_->blockSignals(false);
    sePage_->setMinimum(1);
    setWindowState(windowState() | Qt::WindowMaximized);
    // The toolbar stays disabled and the wait cursor stays on until showPages receives a document.
    pnlToolBar_->setEnabled(false);
    status2_->setText(QStringLiteral("Impression en cours ..."));
    setBusy(true);
}

TfrmPreview::TfrmPreview(ReportDocument doc, IniFile &ini, QWidget *parent) : TfrmPreview(ini, parent)
{
    setDocument(std::move(doc));
}

TfrmPreview::~TfrmPreview()
{
    // Restores the cursor if the window goes away while still busy.
    setBusy(false);
}

void TfrmPreview::setBusy(bool busy)
{
    // Qt stacks override cursors, so the busy_ flag pairs every set with exactly one restore.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmPreview::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlToolBar_ = new QWidget(this);
    pnlToolBar_->setObjectName(QStringLiteral("pnlToolBar"));
    pnlToolBar_->setFixedHeight(36);
    auto *bar = new QHBoxLayout(pnlToolBar_);
    bar->setContentsMargins(6, 2, 6, 2);

    auto tool = [this](const QString &name, const QString &hint, QStyle::StandardPixmap icon, const QString &text) {
        auto *b = new QToolButton(pnlToolBar_);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setText(text);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };

    auto *lPage = new QLabel(QStringLiteral("&Page"), pnlToolBar_);
    sePage_ = new PageSpinBox(pnlToolBar_);
    sePage_->setObjectName(QStringLiteral("sePage"));
    sePage_->setToolTip(QStringLiteral("aller à cette page"));
    sePage_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Without keyboard tracking, valueChanged comes only when editing ends, not for each digit
    // typed.
    sePage_->setKeyboardTracking(false);
    sePage_->setRange(1, 1);
    sePage_->setEnabled(false);
    lPage->setBuddy(sePage_);
    sbFirstPage_ =
        tool(QStringLiteral("sbFirstPage"), QStringLiteral("premiére page"), QStyle::SP_MediaSkipBackward, {});
    sbPreviousPage_ =
        tool(QStringLiteral("sbPreviousPage"), QStringLiteral("page précédente"), QStyle::SP_MediaSeekBackward, {});
    sbNextPage_ = tool(QStringLiteral("sbNextPage"), QStringLiteral("page suivante"), QStyle::SP_MediaSeekForward, {});
    sbLastPage_ = tool(QStringLiteral("sbLastPage"), QStringLiteral("derniére page"), QStyle::SP_MediaSkipForward, {});

    auto *lZoom = new QLabel(QStringLiteral("&Zoom"), pnlToolBar_);
    cmbZoom_ = new QComboBox(pnlToolBar_);
    cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom_->setToolTip(QStringLiteral("Adapter l'affichage"));
    cmbZoom_->addItems(ZoomTexts());
    cmbZoom_->setEditable(false);
    lZoom->setBuddy(cmbZoom_);

    auto *lCopies = new QLabel(QStringLiteral("&Copies"), pnlToolBar_);
    SpinEditCopies_ = new QSpinBox(pnlToolBar_);
    SpinEditCopies_->setObjectName(QStringLiteral("SpinEditCopies"));
    SpinEditCopies_->setToolTip(QStringLiteral("nombre de copies à imprimer"));
    SpinEditCopies_->setRange(1, 99);
    SpinEditCopies_->setValue(1);
    SpinEditCopies_->setEnabled(false);
    lCopies->setBuddy(SpinEditCopies_);

    Print_ = tool(QStringLiteral("Print"), QStringLiteral("lancer l'impression"), QStyle::SP_DialogApplyButton,
                  QStringLiteral("Imprimer"));
    Print_->setEnabled(false);
    btnSavePdf_ = tool(QStringLiteral("btnSavePdf"), QStringLiteral("enregistrer les pages dans un fichier PDF"),
                       QStyle::SP_DialogSaveButton, QStringLiteral("PDF"));
    btnSavePdf_->setEnabled(false);
    btnClose_ = tool(QStringLiteral("btnClose"), QStringLiteral("Quitter cette fenêtre"), QStyle::SP_DialogCloseButton,
                     QStringLiteral("Fermer"));

    bar->addWidget(lPage);
    bar->addWidget(sePage_);
    bar->addWidget(sbFirstPage_);
    bar->addWidget(sbPreviousPage_);
    bar->addWidget(sbNextPage_);
    bar->addWidget(sbLastPage_);
    bar->addSpacing(12);
    bar->addWidget(lZoom);
    bar->addWidget(cmbZoom_);
    bar->addSpacing(12);
    bar->addWidget(lCopies);
    bar->addWidget(SpinEditCopies_);
    bar->addWidget(Print_);
    bar->addWidget(btnSavePdf_);
    bar->addStretch(1);
    bar->addWidget(btnClose_);
    root->addWidget(pnlToolBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbxPreview"));
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    scroll_->viewport()->installEventFilter(this);
    root->addWidget(scroll_, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status1_ = new QLabel(status);
    status1_->setObjectName(QStringLiteral("stPanel1"));
    status1_->setFixedWidth(200);
    status2_ = new QLabel(status);
    status2_->setObjectName(QStringLiteral("stPanel2"));
    status2_->setFixedWidth(500);
    status->addWidget(status1_);
    status->addWidget(status2_);
    root->addWidget(status);

    connect(sbFirstPage_, &QToolButton::clicked, this, &TfrmPreview::sbFirstPageClick);
    connect(sbPreviousPage_, &QToolButton::clicked, this, &TfrmPreview::sbPreviousPageClick);
    connect(sbNextPage_, &QToolButton::clicked, this, &TfrmPreview::sbNextPageClick);
    connect(sbLastPage_, &QToolButton::clicked, this, &TfrmPreview::sbLastPageClick);
    connect(sePage_, &QSpinBox::valueChanged, this, [this](int v) {
        // ready_ ignores edits made before a document is shown, and v != page_ skips a change to
        // the page already shown.
        if (ready_ && v != page_) {
            showPage(v);
            refreshButtons();
        }
    });
    connect(cmbZoom_, &QComboBox::currentIndexChanged, this, &TfrmPreview::cmbZoomChange);
    connect(Print_, &QToolButton::clicked, this, &TfrmPreview::PrintClick);
    connect(btnSavePdf_, &QToolButton::clicked, this, &TfrmPreview::btnSavePdfClick);
    connect(btnClose_, &QToolButton::clicked, this, &QWidget::close);
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] {
        // F10 prints only once a document is shown and Print is enabled.
        if (ready_ && Print_->isEnabled())
            PrintClick();
    });
}

void TfrmPreview::setDocument(ReportDocument doc)
{
    // Resetting paged_ first makes pageCount and pageAt read doc_.
    paged_.reset();
    doc_ = std::move(doc);
    showPages(doc_.pageCount(), doc_.title);
}

void TfrmPreview::setPagedDocument(std::unique_ptr<PagedDocument> doc)
{
    // doc_ keeps only the title, which btnSavePdfClick uses to suggest the file name.
    doc_ = ReportDocument{};
    paged_ = std::move(doc);
    doc_.title = paged_ ? paged_->title() : QString();
    showPages(pageCount(), doc_.title);
}

int TfrmPreview::pageCount() const
{
    return paged_ ? paged_->pageCount() : doc_.pageCount();
}

const ReportPage &TfrmPreview::pageAt(int n) const
{
    // For a paged document, this may run the report again when n is outside the kept window.
    return paged_ ? paged_->page(n) : doc_.page(n);
}

void TfrmPreview::showPages(int n, const QString &title)
{
    // Example: title "T" with 12 pages gives "T - 12 pages"; a count of 1 or 0 uses the singular.
    setWindowTitle(title + QStringLiteral(" - ") + QString::number(n) +
                   (n > 1 ? QStringLiteral(" pages") : QStringLiteral(" page")));
    ready_ = true;
    // page_ 0 means nothing is shown yet. The maximum stays at least 1 so the spin box range is
    // valid for an empty report.
    page_ = 0;
    sePage_->blockSignals(true);
    sePage_->setMaximum(std::max(1, n));
    sePage_->setValue(1);
    sePage_->blockSignals(false);
    showPage(1);
    pnlToolBar_->setEnabled(true);
    refreshButtons();
    status2_->clear();
    // Zoom is applied after page 1 is set, so fit width measures that page.
    applyZoom();
    setBusy(false);
}

void TfrmPreview::showPage(int n)
{
    const int count = pageCount();
    // An empty report clears the view and leaves page_ at 0, which the status bar shows as "Page :
    // 0/0".
    if (count == 0) {
        view_->setPage(nullptr);
        return;
    }
    n = std::clamp(n, 1, count);
    page_ = n;
    if (sePage_->value() != n) {
        // Blocking signals keeps this change from calling showPage again through valueChanged.
        sePage_->blockSignals(true);
        sePage_->setValue(n);
        sePage_->blockSignals(false);
    }
    view_->setPage(&pageAt(n));
}

void TfrmPreview::refreshButtons()
{
    const int count = pageCount();
    const bool pages = count > 0;
    Print_->setEnabled(pages);
    btnSavePdf_->setEnabled(pages);
    SpinEditCopies_->setEnabled(pages);
    // Navigation needs more than one page and a neighbour in that direction.
    sbPreviousPage_->setEnabled(count > 1 && page_ > 1);
    sbFirstPage_->setEnabled(count > 1 && page_ > 1);
    sbNextPage_->setEnabled(count > 1 && page_ < count);
    sbLastPage_->setEnabled(count > 1 && page_ < count);
    sePage_->setEnabled(count > 1);
    status1_->setText(QStringLiteral("Page : %1/%2").arg(page_).arg(count));
}

void TfrmPreview::sbFirstPageClick()
{
    // Pending events are handled before the page is loaded, which for a paged document may mean
    // running the report again.
    QCoreApplication::processEvents();
    showPage(1);
    refreshButtons();
}

void TfrmPreview::sbPreviousPageClick()
{
    QCoreApplication::processEvents();
    // Steps from the spin box value, which showPage keeps equal to the shown page.
    if (sePage_->value() < 2)
        return;
    showPage(sePage_->value() - 1);
    refreshButtons();
}

void TfrmPreview::sbNextPageClick()
{
    QCoreApplication::processEvents();
    if (sePage_->value() >= pageCount())
        return;
    showPage(sePage_->value() + 1);
    refreshButtons();
}

void TfrmPreview::sbLastPageClick()
{
    QCoreApplication::processEvents();
    showPage(pageCount());
    refreshButtons();
}

double TfrmPreview::zoomFactor() const
{
    return view_->scale();
}

QString TfrmPreview::statusText(int panel) const
{
    return panel == 1 ? status1_->text() : status2_->text();
}

void TfrmPreview::cmbZoomChange()
{
    applyZoom();
}

void TfrmPreview::applyZoom()
{
    const int index = cmbZoom_->currentIndex();
    // No selection (index -1), or fit width without pages, keeps scale 1.0.
    double scale = 1.0; // design zoom when nothing is selected
    if (index >= 0 && index < static_cast<int>(kZoomFactors.size())) {
        scale = kZoomFactors[static_cast<size_t>(index)];
    } else if (index == kFitWidth && pageCount() > 0) {
        // Example: a 1000 px viewport leaves 976 px, so a page 800 px wide gets scale 1.22.
        const double available = scroll_->viewport()->width() - 2.0 * kPageGap;
        // page_ is 0 before a page is shown, so page 1 is measured then.
        const double pageWidth = pageAt(std::max(1, page_)).sizePx().width();
        if (available > 0 && pageWidth > 0)
            scale = available / pageWidth;
    }
    view_->setScale(scale);
}

bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only fit width depends on the viewport, so only that zoom is recomputed on resize.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && ready_ &&
        cmbZoom_->currentIndex() == kFitWidth)
        applyZoom();
    return QWidget::eventFilter(watched, event);
}

bool TfrmPreview::hasPrinter() const
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool TfrmPreview::execPrintDialog(QPrintDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

QString TfrmPreview::askPdfFileName(const QString &suggested)
{
    return QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer en PDF"), suggested,
                                        QStringLiteral("Documents PDF (*.pdf)"));
}

void TfrmPreview::PrintClick()
{
    const int count = pageCount();
    if (!ready_ || count == 0)
        return;
    if (!hasPrinter()) {
        ShowMessageWindow(QStringLiteral("Aucune imprimante n'est installée sur ce poste : impression impossible."),
                          mkWarning, mbOKOnly);
        return;
    }
    // The dialog starts on the whole range 1..count, with the copy count from the toolbar.
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(SpinEditCopies_->value());
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, count);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, count);
    dialog.setFromTo(1, count);
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    if (!execPrintDialog(dialog))
        return;
    int from = 1;
    int to = count;
    // A page range starting at 0 means the whole document, and an end of 0 means the last page.
    // The current-page choice prints only page_, and any other choice prints 1..count.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage() > 0 ? printer.toPage() : count;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = page_;
    }
    // The copy count is read back because the dialog may have changed it.
    const int copies = printer.copyCount();
    QString error;
    setBusy(true);
    // The paged form passes the first page of the range separately, along with a stream of the
    // whole range.
    const bool ok =
        paged_ ? PrintDocument(paged_->title(), paged_->page(from), paged_->pages(from, to), printer, copies, &error)
               : PrintDocument(doc_, printer, from, to, copies, &error);
    setBusy(false);
    if (!ok)
        ShowMessageWindow(error, mkError, mbOKOnly);
}

void TfrmPreview::btnSavePdfClick()
{
    if (!ready_ || pageCount() == 0)
        return;
    QString base = doc_.title.trimmed();
    // Characters not allowed in file names become '_', so "A/B" suggests "A_B.pdf"; an empty title
    // falls back to a fixed name.
    base.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("Tilo");
    // The Documents folder is used when known, and the home folder otherwise.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path =
        askPdfFileName(QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(base + QStringLiteral(".pdf")));
    if (path.isEmpty())
        return;
    // The check ignores case, so "X.PDF" is kept as typed.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    setBusy(true);
    const bool ok = paged_ ? WritePdf(paged_->title(), paged_->pages(), path, &error) : WritePdf(doc_, path, &error);
    setBusy(false);
    if (!ok) {
        ShowMessageWindow(error, mkError, mbOKOnly);
        return;
    }
    status2_->setText(QStringLiteral("Enregistré : ") + QDir::toNativeSeparators(path));
}

void TfrmPreview::closeEvent(QCloseEvent *event)
{
    // The zoom index saved here, -1 when nothing is selected, is what the constructor restores.
    ini_.writeInteger(kSection, kZoomKey, cmbZoom_->currentIndex());
    ini_.save();
    setBusy(false);
    event->accept();
    // closed ends the local event loop of Preview and PreviewPaged.
    emit closed();
}

void TfrmPreview::PreviewPaged(const std::function<std::unique_ptr<PagedDocument>()> &generate, IniFile &ini,
                               QWidget *parent)
{
    // The window deletes itself on close, so the QPointer turns null once it is gone, and each
    // later use checks it.
    QPointer<TfrmPreview> w = new TfrmPreview(ini, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    connect(w, &TfrmPreview::closed, &loop, &QEventLoop::quit);
    w->show();
    // Lets the new window, with its wait cursor and status text, appear before generate runs.
    QCoreApplication::processEvents();
    try {
        std::unique_ptr<PagedDocument> doc = generate();
        if (w)
            w->setPagedDocument(std::move(doc));
    } catch (...) {
        // On any exception the window is closed and the exception goes on to the caller.
        if (w)
            w->close();
        throw;
    }
    // A window closed before this point has already emitted closed. The loop is therefore entered
    // only while the window is still visible, or it would wait forever.
    if (w && w->isVisible())
        loop.exec();
}

void TfrmPreview::Preview(const std::function<ReportDocument()> &generate, IniFile &ini, QWidget *parent)
{
    QPointer<TfrmPreview> w = new TfrmPreview(ini, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    connect(w, &TfrmPreview::closed, &loop, &QEventLoop::quit);
    w->show();
    // Same sequence as PreviewPaged, for a document rendered whole.
    QCoreApplication::processEvents();
    try {
        w->setDocument(generate());
    } catch (...) {
        if (w)
            w->close();
        throw;
    }
    if (w && w->isVisible())
        loop.exec();
}

#pragma once
// TfrmPreview, "Aperçu avant impression": every printout is shown here first.
// The user pages through it, zooms (the choice is remembered in TILO.INI,
// INFORMATIONS/ZOOM), prints a page range on a printer chosen in the system's
// print dialog (F10 prints too), or saves the pages as a PDF file.

#include "global/ini_file.h"
#include "report/paged_document.h"
#include "report/report_page.h"

#include <QSpinBox>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPrintDialog;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace preview_detail {
class PageView;
}

// The page field: any number may be typed; on Enter a value out of the range
// comes back to its nearest end.
class PageSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    // Opens in the "generating" state until setDocument() hands the pages over.
    explicit TfrmPreview(IniFile &ini, QWidget *parent = nullptr);
    TfrmPreview(ReportDocument doc, IniFile &ini, QWidget *parent = nullptr);
    ~TfrmPreview() override;

    // The pages are ready: caption, page field, buttons, zoom.
    void setDocument(ReportDocument doc);
    const ReportDocument &document() const { return doc_; }
    // A long document: only the pages near the one shown are kept; printing
    // and the PDF file take the pages one after another.
    void setPagedDocument(std::unique_ptr<PagedDocument> doc);
    PagedDocument *pagedDocument() const { return paged_.get(); }
    bool ready() const { return ready_; }
    int currentPage() const { return page_; }
    // Screen pixels per report pixel.
    double zoomFactor() const;
    QString statusText(int panel) const; // panel 1 or 2

    // Shows the preview of what `generate` produces and returns once the
    // window is closed (the caller's wait of a preview request).
    static void Preview(const std::function<ReportDocument()> &generate, IniFile &ini, QWidget *parent = nullptr);
    static void PreviewPaged(const std::function<std::unique_ptr<PagedDocument>()> &generate, IniFile &ini,
                             QWidget *parent = nullptr);

    static const QStringList &ZoomTexts();

signals:
    void closed();

public slots:
    void sbFirstPageClick();
    void sbPreviousPageClick();
    void sbNextPageClick();
    void sbLastPageClick();
    void cmbZoomChange();
    void PrintClick();
    void btnSavePdfClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Seams for tests: whether a printer is installed, the modal print dialog,
    // the file dialog of the PDF button.
    virtual bool hasPrinter() const;
    virtual bool execPrintDialog(QPrintDialog &dialog);
    virtual QString askPdfFileName(const QString &suggested);

private:
    void buildUi();
    void showPage(int n);
    void refreshButtons();
    void applyZoom();
    void setBusy(bool busy);
    void showPages(int count, const QString &title);
    int pageCount() const;
    const ReportPage &pageAt(int n) const;

    IniFile &ini_;
    ReportDocument doc_;
    std::unique_ptr<PagedDocument> paged_;
    bool ready_ = false;
    bool busy_ = false;
    int page_ = 1;

    QWidget *pnlToolBar_ = nullptr;
    PageSpinBox *sePage_ = nullptr;
    QToolButton *sbFirstPage_ = nullptr;
    QToolButton *sbPreviousPage_ = nullptr;
    QToolButton *sbNextPage_ = nullptr;
    QToolButton *sbLastPage_ = nullptr;
    QComboBox *cmbZoom_ = nullptr;
    QSpinBox *SpinEditCopies_ = nullptr;
    QToolButton *Print_ = nullptr;
    QToolButton *btnSavePdf_ = nullptr;
    QToolButton *btnClose_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    preview_detail::PageView *view_ = nullptr;
    QLabel *status1_ = nullptr;
    QLabel *status2_ = nullptr;
};

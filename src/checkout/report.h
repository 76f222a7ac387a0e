#pragma once
// TfrmReport, "Mise en page": the receipt layout editor. The page of the
// chosen receipt shows band under band with a 10 mm grid; its texts (light
// grey, in their font, named when they have no fixed text), shapes, images and
// barcode are selected with the mouse and moved or sized with the mouse, Ctrl
// or Shift + arrows or the four fields in millimetres; "Fonte ..." changes a
// text's font; "Aperçu" shows the layout as it would print, before it is
// saved. The rules live in LayoutEditor; this window wires them to the page.

#include "checkout/fontmargin.h"
#include "checkout/layout_editor.h"
#include "checkout/receipts.h"

#include <QDialog>
#include <QPointF>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class IniFile;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class ServerClock;
class TDM;
struct Identity;

namespace report_editor_detail {
class PageImage;
class BandImage;
class ElementImage;
class Handle;
} // namespace report_editor_detail

// What the editor takes from the rest of the program.
struct ReportEditorServices {
    TDM &dm;
    const Identity &identity;
    IniFile &ini; // the preview remembers its zoom there
    const ServerClock &clock;
    ReceiptContext receipt; // application title, shop, PRINT_PV, LINE_RETURN
    // Shows the preview; unset: TfrmPreview, until it is closed.
    std::function<void(const ReportDocument &)> showPreview;
    // The font dialog; unset: TfrmFontMargin.
    std::function<std::optional<FontChoice>(const FontChoice &, QWidget *)> chooseFont;
};

// The entries of cmbReport, in order: the receipt a shop prints is the one it edits.
struct EditableReport {
    QString caption;
    ReceiptModel model;
};
const std::vector<EditableReport> &EditableReports();

inline const QString kSaveChangesQuestion =
    QStringLiteral("Voulez-vous enregistrer les modifications apportées au rapport ?");
inline const QString kTicketNotFound = QStringLiteral("Ticket introuvable !");

class TfrmReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReport(ReportEditorServices services, QWidget *parent = nullptr);
    ~TfrmReport() override;

    LayoutEditor &editor() { return editor_; }
    // Screen pixels per report pixel: the page is shown larger, its values never change.
    double zoom() const { return zoom_; }
    // The element's image on the page (named after the element), or null.
    QWidget *elementImage(const QString &name) const;

    // Commands, as the controls and the menu run them.
    void chooseReport(int index); // an entry of cmbReport
    void btnSaveClick();
    void btnCancelClick();
    void btnLoadOriginalClick();
    void btnPreviewClick();
    void mnFonteClick();
    void mnBringToFrontClick();
    void mnSendToBackClick();
    void undo();
    void redo();
    void typed(LayoutField field);
    void keyStep(Qt::Key key, Qt::KeyboardModifiers modifiers); // Ctrl or Shift + an arrow
    void showDiagnostic();

    void reject() override; // Escape and the close box: the question first

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class report_editor_detail::ElementImage;
    friend class report_editor_detail::BandImage;
    friend class report_editor_detail::Handle;

    void buildUi();
    void buildMenu();
    bool loadLayout(bool original);
    bool askToSave(); // false: stay as we are
    bool save();
    void buildPage();
    void placeElements();
    void placeMarks(const QRectF &rectInBand, bool visible);
    void showFields(const QRectF &rect);
    void refreshCommands();
    void afterChange();
    bool guarded(const std::function<void()> &body);
    QPointF bandOrigin(const QString &band) const; // on the page, in screen pixels

    // mouse, from the images
    void elementPressed(const QString &name, QPointF globalPos);
    void elementDragged(QPointF globalPos);
    void elementReleased(QPointF globalPos);
    void bandPressed();
    void handlePressed(LayoutEdge edge);
    void handleDragged(QPointF globalPos);
    void handleReleased();

    ReportEditorServices s_;
    LayoutEditor editor_;
    double zoom_ = 2.0;
    int entry_ = -1; // the entry loaded
    bool dragging_ = false;
    bool resizing_ = false;
    LayoutEdge grabbed_ = LayoutEdge::Right;
    QPointF pressPos_;

    QFrame *pnlTop = nullptr;
    QComboBox *cmbReport = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnLoadOriginal = nullptr;
    QPushButton *btnPreview = nullptr;
    QLineEdit *edTicket = nullptr;
    QLineEdit *edPTop = nullptr;
    QLineEdit *edPLeft = nullptr;
    QLineEdit *edHeight = nullptr;
    QLineEdit *edWidth = nullptr;
    QScrollArea *sbReport = nullptr;
    report_editor_detail::PageImage *pnlReport = nullptr;
    QWidget *mvShape = nullptr;
    std::vector<report_editor_detail::Handle *> handles_;
    std::map<QString, report_editor_detail::BandImage *> bands_;
    std::map<QString, report_editor_detail::ElementImage *> elements_;

    QMenu *menu_ = nullptr;
    QAction *mnLoadOld = nullptr;
    QAction *mnSave = nullptr;
    QAction *mnCancel = nullptr;
    QAction *mnUndo = nullptr;
    QAction *mnRedo = nullptr;
    QAction *mnFonte = nullptr;
    QAction *mnBringToFront = nullptr;
    QAction *mnSendToBack = nullptr;
    QAction *mnMarges = nullptr;
    QAction *mnClose = nullptr;
};

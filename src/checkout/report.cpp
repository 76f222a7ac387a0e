/*
 * Lets the user edit one of the fixed receipt layouts on a zoomed, scrollable page and save it,
 * restore the built-in original, or preview it against a stored ticket. TfrmReport owns a
 * LayoutEditor that holds the layout, selection, undo history and modified flag. Small child
 * widgets (page, bands, elements, handles, drag outline) turn mouse and key input into calls on
 * the dialog. The dialog forwards each call to the editor and then calls afterChange to redraw
 * positions, marks, fields and command states. Drags and resizes run as begin, move, end sequences
 * guarded by dragging_ and resizing_. Database work (load, save, preview) runs inside guarded, and
 * a false result stops the steps that follow.
 */
#include "checkout/report.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/settings.h"
#include "platform/server_clock.h"
#include "report/barcode.h"
#include "report/preview.h"
#include "report/report_units.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace report_editor_detail {

// Shared colours: a grey background for text elements, the grid and empty-image outline, the top
// panel, and the base of the position fields while nothing is selected.
const QColor kTextBack(236, 234, 234);
const QColor kGrid(192, 192, 192);
const QColor kPanel(230, 230, 230);
const QColor kFieldOff(192, 192, 192);
// Side of a handle square in screen pixels; placeMarks centres each square by subtracting half of
// it (3 px).
constexpr int kHandle = 6;

// The white page the bands stand on; Ctrl / Shift + arrows reach the editor from here.
class PageImage : public QWidget {
public:
    // The palette gives a white background. Click focus means the page takes keyboard focus once
    // clicked, so Ctrl/Shift arrows reach keyStep through keyPressEvent below.
    PageImage(TfrmReport &w, QWidget *parent) : QWidget(parent), w_(w)
    {
        setObjectName(QStringLiteral("pnlReport"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Only Ctrl or Shift with an arrow is handled here. Any other key goes to QWidget's
        // default handler, which ignores it so it propagates to the dialog, where undo and redo
        // are handled.
        if ((e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
            (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Up ||
             e->key() == Qt::Key_Down)) {
            w_.keyStep(Qt::Key(e->key()), e->modifiers());
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    TfrmReport &w_;
};

// A band: lowered inner bevel and a grid every 10 mm.
class BandImage : public QWidget {
public:
    // The band colour is captured once at construction, so buildPage must recreate bands to show a
    // new colour. An invalid colour paints white.
    BandImage(TfrmReport &w, const BandDef &band, QWidget *parent) : QWidget(parent), w_(w), color_(band.color)
    {
        setObjectName(band.name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), color_.isValid() ? color_ : QColor(Qt::white));
        p.setPen(QPen(kGrid, 1));
        // The spacing is 10 mm of layout scaled by zoom, so doubling the zoom doubles the
        // on-screen gap. Lines start one step in, so none is drawn on the band's own edge.
        const double step = MmToPx(10) * w_.zoom();
        for (double x = step; x < width(); x += step)
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        for (double y = step; y < height(); y += step)
            p.drawLine(QPointF(0, y), QPointF(width(), y));
        // lowered: dark above and left, light below and right
        p.setPen(palette().color(QPalette::Dark));
        // The bevel is drawn after the grid so that it lies on top of any grid line at the border.
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Presses on an element are accepted by ElementImage and never reach here, so a left press
        // lands here only on empty band area, and it clears the selection.
        if (e->button() == Qt::LeftButton)
            w_.bandPressed();
        QWidget::mousePressEvent(e);
    }

private:
    TfrmReport &w_;
    QColor color_;
};

// Drawing is in unscaled control coordinates because the caller has already scaled the painter. A
// pen width of zero or less gives no outline, and an invalid brush colour gives no fill. Line
// shapes run through the centre of the full rectangle. Other shapes use the rectangle inset by
// half the pen so the stroke stays inside it: with pen 2 on a 40×20 control, the inset rect is
// (1,1) sized 38×18.
void paintShape(QPainter &p, const ReportControl &c)
{
    const QRectF r(0, 0, c.width, c.height);
    const double pen = c.penWidth;
    p.setPen(pen > 0 ? QPen(c.penColor.isValid() ? c.penColor : QColor(Qt::black), pen) : QPen(Qt::NoPen));
    p.setBrush(c.brushColor.isValid() ? QBrush(c.brushColor) : QBrush(Qt::NoBrush));
    const QRectF in = r.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    switch (c.shape) {
    case ShapeKind::HorLine:
        p.drawLine(QPointF(0, r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case ShapeKind::VertLine:
        p.drawLine(QPointF(r.center().x(), 0), QPointF(r.center().x(), r.bottom()));
        break;
    case ShapeKind::Ellipse:
        p.drawEllipse(in);
        break;
    case ShapeKind::RoundRect:
        p.drawRoundedRect(in, 6, 6);
        break;
    case ShapeKind::TopAndBottom:
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.bottomLeft(), in.bottomRight());
        break;
    case ShapeKind::LeftAndRight:
        p.drawLine(in.topLeft(), in.bottomLeft());
        p.drawLine(in.topRight(), in.bottomRight());
        break;
    case ShapeKind::Rectangle:
        p.drawRect(in);
        break;
    }
}

// With no data at design time, fixed placeholder digits are encoded; the string is shorter unless
// the type is Ean13. PlaceBarcode fills the bar rectangles and texts to fit the control and its
// module width, and each text's pixel size is truncated to int for the font.
void paintBarcode(QPainter &p, const ReportControl &c)
{
    const BarcodeGraphic g = EncodeBarcode(
        c.barcode, c.barcode == BarcodeType::Ean13 ? QStringLiteral("000000000001") : QStringLiteral("0000000001"),
        c.showText);
    std::vector<QRectF> bars;
    std::vector<BarcodeText> texts;
    PlaceBarcode(g, QRectF(0, 0, c.width, c.height), c.moduleWidth, &bars, &texts);
    for (const QRectF &b : bars)
        p.fillRect(b, Qt::black);
    for (const BarcodeText &t : texts) {
        p.setFont(BarcodeTextFont(int(t.pixelSize)));
        p.drawText(t.baseline, t.text);
    }
}

// One element of a band, drawn as it stands in the editor's layout.
class ElementImage : public QWidget {
public:
    // Only the control's name is kept; paintEvent looks the control up in the editor each time, so
    // it always shows the editor's current state. It paints nothing once the name is no longer in
    // the layout.
    ElementImage(TfrmReport &w, const QString &name, QWidget *parent) : QWidget(parent), w_(w)
    {
        setObjectName(name);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ReportLayout &l = w_.editor().layout();
        const ReportControl *c = l.control(objectName());
        if (!c)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // After scaling, all drawing uses layout pixels. Pen widths of 1 / zoom stay one screen
        // pixel wide at any zoom.
        p.scale(w_.zoom(), w_.zoom());
        const QRectF r(0, 0, c->width, c->height);
        const ReportControl *sel = w_.editor().selected();
        if (c->isText()) {
            p.fillRect(r, kTextBack);
            p.setFont(l.resolvedFont(*c).toQFont());
            // a text filled at print time shows its name, so that it can be told from the others
            const bool named = c->text.isEmpty();
            p.setPen(named ? QColor(96, 96, 96) : QColor(Qt::black));
            int flags = Qt::AlignVCenter | Qt::TextWordWrap;
            flags |= c->alignment == TextAlign::Center  ? Qt::AlignHCenter
                     : c->alignment == TextAlign::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft;
            // The clip keeps word-wrapped text inside the element. It is turned off again so the
            // selection frame is not cut.
            p.setClipRect(r);
            p.drawText(r, flags, named ? c->name : c->text);
            p.setClipping(false);
            if (sel == c) {
                p.setPen(QPen(Qt::red, 1 / w_.zoom()));
                p.setBrush(Qt::NoBrush);
                // The red frame is inset a quarter of a layout pixel on each side so it is not
                // lost at the element's border.
                p.drawRect(r.adjusted(0.25, 0.25, -0.25, -0.25));
            }
        } else if (c->kind == ControlKind::Shape) {
            paintShape(p, *c);
        } else if (c->kind == ControlKind::Barcode) {
            paintBarcode(p, *c);
        } else if (!c->image.isNull()) {
            p.drawImage(r, c->image);
        } else {
            p.setPen(QPen(kGrid, 1 / w_.zoom(), Qt::DashLine));
            p.drawRect(r);
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            // Global positions are passed because the dialog measures drags as the difference
            // between press and later positions, independent of which widget reports them.
            w_.elementPressed(objectName(), e->globalPosition());
            e->accept();
            return;
        }
        QWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Moves are forwarded only while the left button is held; the dialog decides whether they
        // form a drag.
        if (e->buttons() & Qt::LeftButton)
            w_.elementDragged(e->globalPosition());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            w_.elementReleased(e->globalPosition());
    }
    // Keys are ignored so they propagate through the band to PageImage, which turns Ctrl/Shift
    // arrows into keyStep.
    void keyPressEvent(QKeyEvent *e) override { e->ignore(); } // on to the page

private:
    TfrmReport &w_;
};

// A black square on a corner or an edge of the selected element; those of the
// edges resize it.
class Handle : public QWidget {
public:
    // An edge handle gets a resize cursor and an object name taken by the edge's integer value
    // from the array (top, bottom, left, right). A corner handle (no edge) has neither and ignores
    // the mouse. Every handle starts hidden until placeMarks shows it.
    Handle(TfrmReport &w, std::optional<LayoutEdge> edge, QWidget *parent) : QWidget(parent), w_(w), edge_(edge)
    {
        setFixedSize(kHandle, kHandle);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
        if (edge)
            setCursor(*edge == LayoutEdge::Left || *edge == LayoutEdge::Right ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        static const char16_t *const names[] = {u"hdlTop", u"hdlBottom", u"hdlLeft", u"hdlRight"};
        if (edge)
            setObjectName(QString::fromUtf16(names[int(*edge)]));
        hide();
    }
    std::optional<LayoutEdge> edge() const { return edge_; }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Corner handles fall through all three mouse events, so only edge handles can resize.
        if (edge_ && e->button() == Qt::LeftButton)
            w_.handlePressed(*edge_);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (edge_ && (e->buttons() & Qt::LeftButton))
            w_.handleDragged(e->globalPosition());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (edge_ && e->button() == Qt::LeftButton)
            w_.handleReleased();
    }

private:
    TfrmReport &w_;
    std::optional<LayoutEdge> edge_;
};

// The outline that follows a drag.
class Outline : public QWidget {
public:
    // Transparent to mouse events so presses, moves and releases pass through to the element under
    // it. It stays hidden until a drag passes the one-pixel threshold in elementDragged.
    explicit Outline(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mvShape"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(128, 128, 128), 2));
        // The rectangle is inset by one pixel so the 2 px pen lies fully inside the widget.
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

} // namespace report_editor_detail

using namespace report_editor_detail;

namespace {

// Plain buttons are neither default nor auto-default, so Enter in a size or position field
// triggers that field's returnPressed instead of clicking a button in the dialog.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter belongs to the fields
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit *field(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(64);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Each edge is rounded on its own, rather than the size, so adjacent rectangles share edges
// exactly. A size of at least 1 keeps empty rectangles visible. Example at zoom 1.5: left 10.4 →
// 15.6 → 16, right 30.7 → 46.05 → 46, giving width 30. A rect with zero height gets height 1.
QRect onScreen(const QRectF &r, double zoom)
{
    const int left = int(std::lround(r.left() * zoom)), top = int(std::lround(r.top() * zoom));
    const int right = int(std::lround(r.right() * zoom)), bottom = int(std::lround(r.bottom() * zoom));
    return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

} // namespace

// A combo index and entry_ are both indices into this static list, so its order is the combo's
// order.
const std::vector<EditableReport> &EditableReports()
{
    static const std::vector<EditableReport> reports{
        {QStringLiteral("Ticket de caisse"), ReceiptModel::Model1},
        {QStringLiteral("80 mm Modèle 2"), ReceiptModel::Model2},
        {QStringLiteral("58 mm"), ReceiptModel::Mm58},
    };
    return reports;
}

// Nothing is loaded at first, so refreshCommands leaves almost everything disabled until a report
// is chosen.
TfrmReport::TfrmReport(ReportEditorServices services, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), editor_(s_.dm)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Mise en page"));
    buildUi();
    buildMenu();
    resize(980, 720);
    refreshCommands();
}

TfrmReport::~TfrmReport() = default;

void TfrmReport::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setAutoFillBackground(true);
    QPalette pal = pnlTop->palette();
    pal.setColor(QPalette::Window, kPanel);
    pnlTop->setPalette(pal);
    // The filter catches double-clicks on the top panel to open showDiagnostic.
    pnlTop->installEventFilter(this);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(8, 6, 8, 6);

    cmbReport = new QComboBox(pnlTop);
    cmbReport->setObjectName(QStringLiteral("cmbReport"));
    for (const EditableReport &r : EditableReports())
        cmbReport->addItem(r.caption);
    // setCurrentIndex does not emit activated, so no layout loads until the user picks an entry in
    // the list.
    cmbReport->setCurrentIndex(0);
    btnSave = button(QStringLiteral("btnSave"), QStringLiteral("&Enregistrer"), pnlTop);
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("&Annuler"), pnlTop);
    btnLoadOriginal = button(QStringLiteral("btnLoadOriginal"), QStringLiteral("Charger l'Original"), pnlTop);
    btnPreview = button(QStringLiteral("btnPreview"), QStringLiteral("Aperçu"), pnlTop);
    edTicket = new QLineEdit(pnlTop);
    edTicket->setObjectName(QStringLiteral("edTicket"));
    edTicket->setFixedWidth(80);
    edTicket->setPlaceholderText(QStringLiteral("dernier"));
    edTicket->setToolTip(QStringLiteral("Numéro du ticket à montrer; vide : le dernier ticket enregistré"));
    edPTop = field(QStringLiteral("edPTop"), pnlTop);
    edPLeft = field(QStringLiteral("edPLeft"), pnlTop);
    edHeight = field(QStringLiteral("edHeight"), pnlTop);
    edWidth = field(QStringLiteral("edWidth"), pnlTop);

    auto *report = new QVBoxLayout;
    report->addWidget(new QLabel(QStringLiteral("Etat de sortie"), pnlTop));
    report->addWidget(cmbReport);
    top->addLayout(report);
    auto *buttons = new QVBoxLayout;
    auto *row1 = new QHBoxLayout;
    row1->addWidget(btnSave);
    row1->addWidget(btnCancel);
    row1->addWidget(btnLoadOriginal);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(btnPreview);
    row2->addWidget(caption(QStringLiteral("Ticket n° : "), pnlTop));
    row2->addWidget(edTicket);
    row2->addStretch();
    buttons->addLayout(row1);
    buttons->addLayout(row2);
    top->addLayout(buttons);

    auto group = [this](const QString &title, const QString &c1, QLineEdit *e1, const QString &c2, QLineEdit *e2) {
        auto *box = new QFrame(pnlTop);
        box->setFrameShape(QFrame::StyledPanel);
        auto *g = new QGridLayout(box);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(new QLabel(title, box), 0, 0, 1, 2);
        g->addWidget(caption(c1, box), 1, 0);
        g->addWidget(e1, 1, 1);
        g->addWidget(caption(c2, box), 2, 0);
        g->addWidget(e2, 2, 1);
        return box;
    };
    top->addWidget(
        group(QStringLiteral("Position"), QStringLiteral("Haut : "), edPTop, QStringLiteral("Gauche : "), edPLeft));
    top->addWidget(
        group(QStringLiteral("Taille"), QStringLiteral("Hauteur : "), edHeight, QStringLiteral("Largeur : "), edWidth));
    top->addStretch();
    root->addWidget(pnlTop);

    sbReport = new QScrollArea(this);
    sbReport->setObjectName(QStringLiteral("sbReport"));
    sbReport->setBackgroundRole(QPalette::Mid);
    sbReport->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The page sits in a non-resizable scroll area because buildPage sizes it itself. It stays
    // hidden until the first layout is built.
    pnlReport = new PageImage(*this, sbReport);
    sbReport->setWidget(pnlReport);
    sbReport->setWidgetResizable(false);
    pnlReport->hide();
    root->addWidget(sbReport, 1);

    // The outline and handles are children of the page, so their positions are band rectangles
    // shifted by the band's origin.
    mvShape = new Outline(pnlReport);
    // The order matters: placeMarks positions handles by index, with the four edges first (top,
    // bottom, left, right), then the corners top-left, top-right, bottom-left, bottom-right.
    handles_.push_back(new Handle(*this, LayoutEdge::Top, pnlReport));
    handles_.push_back(new Handle(*this, LayoutEdge::Bottom, pnlReport));
    handles_.push_back(new Handle(*this, LayoutEdge::Left, pnlReport));
    handles_.push_back(new Handle(*this, LayoutEdge::Right, pnlReport));
    for (int i = 0; i < 4; ++i)
        handles_.push_back(new Handle(*this, std::nullopt, pnlReport)); // corners

    // activated fires only on user choice, including re-choosing the current entry, which reloads
    // it through chooseReport.
    connect(cmbReport, &QComboBox::activated, this, [this](int index) { chooseReport(index); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnLoadOriginal, &QPushButton::clicked, this, [this] { btnLoadOriginalClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    // Enter in each field applies only that field's value, through typed.
    const std::pair<QLineEdit *, LayoutField> fields[] = {{edPTop, LayoutField::Top},
                                                          {edPLeft, LayoutField::Left},
                                                          {edHeight, LayoutField::Height},
                                                          {edWidth, LayoutField::Width}};
    for (const auto &[edit, which] : fields)
        connect(edit, &QLineEdit::returnPressed, this, [this, f = which] { typed(f); });
}

void TfrmReport::buildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu"));
    // Each action is also added to the dialog so its shortcut works while the menu is closed. An
    // empty fn leaves the action unconnected.
    auto add = [this](const QString &name, const QString &text, std::function<void()> fn) {
        QAction *a = menu_->addAction(text);
        a->setObjectName(name);
        if (fn)
            connect(a, &QAction::triggered, this, std::move(fn));
        addAction(a);
        return a;
    };
    mnLoadOld =
        add(QStringLiteral("mnLoadOld"), QStringLiteral("Charger l'original"), [this] { btnLoadOriginalClick(); });
    mnSave = add(QStringLiteral("mnSave"), QStringLiteral("Sauvegarder"), {});
    mnCancel = add(QStringLiteral("mnCancel"), QStringLiteral("Annuler"), {});
    menu_->addSeparator();
    mnUndo = add(QStringLiteral("mnUndo"), QStringLiteral("Défaire"), [this] { undo(); });
    mnUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnRedo = add(QStringLiteral("mnRedo"), QStringLiteral("Refaire"), [this] { redo(); });
    mnRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    menu_->addSeparator();
    mnFonte = add(QStringLiteral("mnFonte"), QStringLiteral("Fonte ..."), [this] { mnFonteClick(); });
    mnBringToFront = add(QStringLiteral("mnBringToFront"), QStringLiteral("Mettre en avant-plan"),
                         [this] { mnBringToFrontClick(); });
    mnSendToBack =
        add(QStringLiteral("mnSendToBack"), QStringLiteral("Mettre en arrière-plan"), [this] { mnSendToBackClick(); });
    // the margins of a receipt are its paper's edges: nothing to set here
    mnMarges = add(QStringLiteral("mnMarges"), QStringLiteral("Marges ..."), {});
    menu_->addSeparator();
    mnClose = add(QStringLiteral("mnClose"), QStringLiteral("Fermer"), [this] { close(); });
}

// Keys are stored upper-cased, so lookups by name ignore case. An unknown name gives nullptr.
QWidget *TfrmReport::elementImage(const QString &name) const
{
    const auto it = elements_.find(name.toUpper());
    return it == elements_.end() ? nullptr : it->second;
}

// Returns GuardDb's result. Callers treat false as failure and skip what would follow, such as
// rebuilding the page or showing a preview.
bool TfrmReport::guarded(const std::function<void()> &body)
{
    return GuardDb(s_.dm.connection(), body);
}

// ---------------------------------------------------------------- loading and saving

bool TfrmReport::askToSave()
{
    // True means the caller may go on. Yes goes on only if saving succeeds; No drops the changes;
    // Cancel or closing the box returns false.
    if (!editor_.modified())
        return true;
    switch (ShowMessageWindow(kSaveChangesQuestion, mkConfirmation, mbYesNoCancel)) {
    case mrYes:
        return save();
    case mrNo:
        return true;
    default:
        return false;
    }
}

bool TfrmReport::save()
{
    bool saved = false;
    // Handles are hidden while saving; afterChange shows them again from the editor's state.
    placeMarks({}, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // saved stays false when the guard fails, so askToSave reports failure too.
    guarded([&] { saved = editor_.save(s_.identity); });
    QApplication::restoreOverrideCursor();
    afterChange();
    return saved;
}

void TfrmReport::chooseReport(int index)
{
    // previous is kept so a failed load can put entry_ and the list back. On the first choice
    // previous is -1, so entry_ returns to -1 while the list shows entry 0.
    const int previous = entry_;
    if (index < 0 || index >= int(EditableReports().size()))
        return;
    cmbReport->setCurrentIndex(index);
    entry_ = index;
    if (!loadLayout(false)) {
        // the layout on screen stays, and the list says which it is
        entry_ = previous;
        cmbReport->setCurrentIndex(previous >= 0 ? previous : 0);
    }
}

// original is passed to the editor to load the built-in layout rather than the saved one. Any drag
// or resize is dropped and the selection and marks are cleared before loading. The built-in layout
// of the entry's model is always built and passed as the base. Its title names the window even if
// loading fails.
bool TfrmReport::loadLayout(bool original)
{
    if (entry_ < 0)
        return false;
    if (!askToSave())
        return false;
    dragging_ = resizing_ = false;
    editor_.deselect();
    placeMarks({}, false);
    const EditableReport &entry = EditableReports()[std::size_t(entry_)];
    const ReportLayout builtIn = ReceiptLayout(entry.model);
    setWindowTitle(QStringLiteral("Mise en page : ") + builtIn.title);
    LayoutEditor::Loaded loaded = LayoutEditor::Loaded::BuiltIn;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // If the guard fails, buildPage is skipped and the previous page widgets stay on screen.
    const bool ok = guarded([&] { loaded = editor_.load(builtIn, original); });
    if (ok)
        buildPage();
    QApplication::restoreOverrideCursor();
    // The refusal warning is shown after the wait cursor is restored; in that case the page has
    // already been built from what the editor loaded.
    if (ok && loaded == LayoutEditor::Loaded::Refused)
        ShowMessageWindow(kRefusedLayoutMessage, mkWarning, mbOKOnly);
    afterChange();
    return ok;
}

void TfrmReport::btnSaveClick()
{
    // Saving is skipped when unchanged; the button is also disabled then by refreshCommands.
    if (editor_.modified())
        save();
}

void TfrmReport::btnCancelClick()
{
    // Cancel reloads the current layout. Because loadLayout calls askToSave, a modified layout
    // first offers to save.
    loadLayout(false);
}

void TfrmReport::btnLoadOriginalClick()
{
    // Only once a layout is loaded, since the original is that of the current entry.
    if (editor_.isLoaded())
        loadLayout(true);
}

// Escape and the close button come here; the dialog stays open when the user cancels or saving
// fails.
void TfrmReport::reject()
{
    if (!askToSave())
        return;
    QDialog::reject();
}

// ---------------------------------------------------------------- the page

QPointF TfrmReport::bandOrigin(const QString &band) const
{
    // Top-left of the band widget in page coordinates; an unknown band gives (0,0).
    const auto it = bands_.find(band.toUpper());
    return it == bands_.end() ? QPointF() : QPointF(it->second->pos());
}

// Deleting a band deletes its element widgets as Qt children, so elements_ is only cleared. Bands
// stack downward from the top margin at the left margin, and y adds rounded heights so bands
// touch: at zoom 1, heights 50.4 and 30.6 become 50 and 31, ending 81 px below the top margin.
// Only the six listed kinds get widgets; other controls are neither drawn nor clickable. The page
// is as wide as the wider of the paper and the bands, and as tall as the bands plus the bottom
// margin.
void TfrmReport::buildPage()
{
    for (auto &[name, band] : bands_)
        delete band; // with its elements
    bands_.clear();
    elements_.clear();

    const ReportLayout &l = editor_.layout();
    const double z = zoom_;
    const double left = MmToPx(l.page.leftMm) * z, top = MmToPx(l.page.topMm) * z;
    double y = top;
    double width = 0;
    for (const BandDef &b : l.bands) {
        auto *band = new BandImage(*this, b, pnlReport);
        const QRect r = onScreen(QRectF(0, 0, l.bandWidth(b), b.height), z);
        band->setGeometry(int(std::lround(left)), int(std::lround(y)), r.width(), r.height());
        y += r.height();
        width = std::max(width, left + r.width());
        bands_[b.name.toUpper()] = band;
        for (const ReportControl *c : l.controlsOf(b.name)) {
            if (c->kind != ControlKind::Label && c->kind != ControlKind::DataText && c->kind != ControlKind::SysData &&
                c->kind != ControlKind::Shape && c->kind != ControlKind::Image && c->kind != ControlKind::Barcode)
                continue;
            auto *e = new ElementImage(*this, c->name, band);
            elements_[c->name.toUpper()] = e;
        }
        band->show();
    }
    const double pageWidth = MmToPx(l.page.widthMm) * z;
    pnlReport->resize(int(std::ceil(std::max(pageWidth, width))), int(std::ceil(y + MmToPx(l.page.bottomMm) * z)));
    // New bands are created after the outline and handles and would cover them, so these are
    // raised again.
    mvShape->raise();
    for (Handle *h : handles_)
        h->raise();
    pnlReport->show();
    placeElements();
}

void TfrmReport::placeElements()
{
    // Raising each element in the order of l.controls makes later controls lie above earlier ones.
    // This is how bringToFront and sendToBack become visible. Geometry is relative to the
    // element's band, its parent.
    const ReportLayout &l = editor_.layout();
    // the stacking order of the layout
    for (const ReportControl &c : l.controls) {
        const auto it = elements_.find(c.name.toUpper());
        if (it == elements_.end())
            continue;
        ElementImage *e = it->second;
        e->setGeometry(onScreen(c.rect(), zoom_));
        e->raise();
        e->show();
        e->update();
    }
}

// rectInBand is in layout pixels relative to its band. It is scaled, then shifted by the band's
// origin into page coordinates. Hiding, or having no selection, hides all eight handles.
void TfrmReport::placeMarks(const QRectF &rectInBand, bool visible)
{
    const ReportControl *c = editor_.selected();
    if (!visible || !c) {
        for (Handle *h : handles_)
            h->hide();
        return;
    }
    const QRect r = onScreen(rectInBand, zoom_).translated(bandOrigin(c->band).toPoint());
    const int half = kHandle / 2;
    const QPoint mid = r.center();
    // QRect's right() and bottom() are one less than the outer edge, so +1 puts marks on the outer
    // line. For a rect at x 10 width 30, right() is 39, the right mark centres on 40, and the
    // handle moves to 37. The order matches handles_.
    const QPoint at[] = {
        {mid.x(), r.top()},  {mid.x(), r.bottom() + 1}, {r.left(), mid.y()},        {r.right() + 1, mid.y()},
        {r.left(), r.top()}, {r.right() + 1, r.top()},  {r.left(), r.bottom() + 1}, {r.right() + 1, r.bottom() + 1}};
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        handles_[i]->move(at[i].x() - half, at[i].y() - half);
        handles_[i]->show();
        handles_[i]->raise();
    }
}

void TfrmReport::showFields(const QRectF &rect)
{
    // Pixels are shown as millimetres with two decimals.
    const auto mm = [](double px) { return QString::asprintf("%4.2f", PxToMm(px)); };
    edPTop->setText(mm(rect.top()));
    edPLeft->setText(mm(rect.left()));
    edHeight->setText(mm(rect.height()));
    edWidth->setText(mm(rect.width()));
}

// After any change: the page, the marks, the fields and the commands as the editor has them.
void TfrmReport::afterChange()
{
    // Without a layout there are no widgets to place, so only the command states are updated.
    if (!editor_.isLoaded()) {
        refreshCommands();
        return;
    }
    placeElements();
    if (const ReportControl *c = editor_.selected()) {
        // Marks stay hidden while dragging or resizing, because the outline or the live element
        // shows the shape then.
        placeMarks(c->rect(), !dragging_ && !resizing_);
        showFields(c->rect());
    } else {
        placeMarks({}, false);
        for (QLineEdit *e : {edPTop, edPLeft, edHeight, edWidth})
            e->clear();
    }
    refreshCommands();
}

// Save and Cancel need unsaved changes. The four fields are disabled and greyed with kFieldOff
// while nothing is selected. Font needs a selected text element.
void TfrmReport::refreshCommands()
{
    const bool loaded = editor_.isLoaded();
    const bool modified = editor_.modified();
    const ReportControl *sel = editor_.selected();
    btnSave->setEnabled(modified);
    btnCancel->setEnabled(modified);
    btnLoadOriginal->setEnabled(loaded);
    btnPreview->setEnabled(loaded);
    edTicket->setEnabled(loaded);
    for (QLineEdit *e : {edPTop, edPLeft, edHeight, edWidth}) {
        e->setEnabled(sel != nullptr);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, sel ? palette().color(QPalette::Base) : kFieldOff);
        e->setPalette(p);
    }
    mnLoadOld->setEnabled(loaded);
    mnSave->setEnabled(false);
    mnCancel->setEnabled(false);
    mnUndo->setEnabled(editor_.canUndo());
    mnRedo->setEnabled(editor_.canRedo());
    mnFonte->setEnabled(sel && sel->isText());
    mnBringToFront->setEnabled(sel != nullptr);
    mnSendToBack->setEnabled(sel != nullptr);
    mnMarges->setEnabled(false);
}

// ---------------------------------------------------------------- mouse

void TfrmReport::elementPressed(const QString &name, QPointF globalPos)
{
    // If the name cannot be selected nothing else happens. The outline is set to the element's
    // place but stays hidden until the mouse moves far enough.
    mvShape->hide();
    dragging_ = false;
    if (!editor_.select(name))
        return;
    editor_.beginDrag();
    pressPos_ = globalPos;
    const ReportControl *c = editor_.selected();
    mvShape->setGeometry(onScreen(c->rect(), zoom_).translated(bandOrigin(c->band).toPoint()));
    afterChange();
    // All elements repaint so the previously selected one loses its red frame.
    for (const auto &[key, e] : elements_)
        e->update();
}

void TfrmReport::elementDragged(QPointF globalPos)
{
    const ReportControl *c = editor_.selected();
    if (!c)
        return;
    // delta is in layout pixels. A drag starts only after at least one screen pixel of Manhattan
    // movement: at zoom 2, a move of (0.3, 0) gives 0.15 × 2 = 0.6 and is ignored. Once dragging,
    // every move counts.
    const QPointF delta = (globalPos - pressPos_) / zoom_;
    if (!dragging_ && delta.manhattanLength() * zoom_ < 1)
        return;
    dragging_ = true;
    // The element stays put while the outline, the Top/Left fields and the marks follow the
    // editor's drag outline; the move is committed only on release.
    const QRectF outline = editor_.dragOutline(delta);
    mvShape->setGeometry(onScreen(outline, zoom_).translated(bandOrigin(c->band).toPoint()));
    mvShape->show();
    mvShape->raise();
    edPTop->setText(QString::asprintf("%4.2f", PxToMm(outline.top())));
    edPLeft->setText(QString::asprintf("%4.2f", PxToMm(outline.left())));
    placeMarks(outline, true);
}

void TfrmReport::elementReleased(QPointF globalPos)
{
    // A press without a real drag only hides the outline; nothing is changed.
    if (!dragging_) {
        mvShape->hide();
        return;
    }
    dragging_ = false;
    // The final delta goes to the editor, which applies the move. afterChange then places the
    // element and shows the marks again.
    editor_.endDrag((globalPos - pressPos_) / zoom_);
    mvShape->hide();
    afterChange();
}

void TfrmReport::bandPressed()
{
    editor_.deselect();
    afterChange();
    for (const auto &[key, e] : elements_)
        e->update();
}

void TfrmReport::handlePressed(LayoutEdge edge)
{
    // Resizing needs a selection. grabbed_ tells handleDragged which axis to follow.
    if (!editor_.selected())
        return;
    resizing_ = true;
    grabbed_ = edge;
    editor_.beginResize(edge);
}

void TfrmReport::handleDragged(QPointF globalPos)
{
    const ReportControl *c = editor_.selected();
    if (!resizing_ || !c)
        return;
    const auto it = bands_.find(c->band.toUpper());
    if (it == bands_.end())
        return;
    // the grabbed edge follows the mouse
    const QPointF inBand = it->second->mapFromGlobal(globalPos) / zoom_;
    const bool vertical = grabbed_ == LayoutEdge::Top || grabbed_ == LayoutEdge::Bottom;
    const QRectF r = editor_.resizeTo(vertical ? inBand.y() : inBand.x());
    // Marks are hidden and elements re-placed on every move, so the element itself shows the live
    // size. The fields show the rectangle the editor returns.
    placeMarks({}, false);
    placeElements();
    showFields(r);
}

void TfrmReport::handleReleased()
{
    if (!resizing_)
        return;
    // Clearing resizing_ before afterChange lets the marks show again.
    resizing_ = false;
    editor_.endResize();
    afterChange();
}

// ---------------------------------------------------------------- keys, fields, menu

void TfrmReport::keyStep(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Keys do nothing during a mouse drag or resize. Ctrl takes precedence over Shift, so
    // Ctrl+Shift moves rather than grows. Each press changes by kKeyStep in the arrow's direction.
    if (!editor_.selected() || dragging_ || resizing_)
        return;
    const int s = LayoutEditor::kKeyStep;
    const int dx = key == Qt::Key_Left ? -s : key == Qt::Key_Right ? s : 0;
    const int dy = key == Qt::Key_Up ? -s : key == Qt::Key_Down ? s : 0;
    if (modifiers & Qt::ControlModifier)
        editor_.nudge(dx, dy);
    else if (modifiers & Qt::ShiftModifier)
        editor_.grow(dx, dy);
    afterChange();
}

void TfrmReport::keyPressEvent(QKeyEvent *e)
{
    // The same arrow handling as PageImage, for key presses that reach the dialog itself.
    if ((e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
        (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        keyStep(Qt::Key(e->key()), e->modifiers());
        return;
    }
    // the menu's shortcuts, when the window is not the active one
    if (e->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (e->matches(QKeySequence::Redo) || e->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        redo();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The field's text goes to the editor, which accepts or rejects it. On rejection the message is
// shown, the field gets back the editor's current value, and it is selected for retyping.
void TfrmReport::typed(LayoutField which)
{
    QLineEdit *edit = which == LayoutField::Top      ? edPTop
                      : which == LayoutField::Left   ? edPLeft
                      : which == LayoutField::Height ? edHeight
                                                     : edWidth;
    if (!editor_.selected())
        return;
    const LayoutEditor::Typed t = editor_.type(which, edit->text());
    if (!t.accepted) {
        ShowInformation(t.message);
        edit->setText(editor_.fieldText(which));
        edit->setFocus();
        edit->selectAll();
    }
    afterChange();
}

void TfrmReport::mnFonteClick()
{
    const ReportControl *c = editor_.selected();
    if (!c || !c->isText())
        return;
    const ReportFont f = editor_.layout().resolvedFont(*c);
    const FontChoice current{f.family, f.pointSize()};
    // A chooser supplied through the services is used if present, otherwise the default font
    // dialog. Cancelling leaves the font unchanged.
    const std::optional<FontChoice> chosen =
        s_.chooseFont ? s_.chooseFont(current, this) : TfrmFontMargin::ChooseFont(current, this);
    if (chosen)
        editor_.setFont(chosen->family, chosen->points);
    afterChange();
}

void TfrmReport::mnBringToFrontClick()
{
    // The editor reorders the controls; placeElements, called from afterChange, raises the widgets
    // in the new order.
    editor_.bringToFront();
    afterChange();
}

void TfrmReport::mnSendToBackClick()
{
    editor_.sendToBack();
    afterChange();
}

void TfrmReport::undo()
{
    // Undo and redo are refused in the middle of a drag or resize, while the editor is inside a
    // begin/end pair.
    if (dragging_ || resizing_)
        return;
    editor_.undo();
    afterChange();
}

void TfrmReport::redo()
{
    if (dragging_ || resizing_)
        return;
    editor_.redo();
    afterChange();
}

void TfrmReport::contextMenuEvent(QContextMenuEvent *e)
{
    // Command states are refreshed first so the menu shows current enablement.
    refreshCommands();
    menu_->exec(e->globalPos());
}

bool TfrmReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlTop && event->type() == QEvent::MouseButtonDblClick) {
        showDiagnostic();
        // The double-click is consumed after the diagnostic closes.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Which bands and elements the page holds; nothing is taken off it.
void TfrmReport::showDiagnostic()
{
    // Deselecting first removes marks and clears the fields. The list holds only bands and
    // elements that have widgets, one line each, separated by carriage returns.
    editor_.deselect();
    afterChange();
    QStringList lines;
    const ReportLayout &l = editor_.layout();
    for (const BandDef &b : l.bands) {
        if (bands_.find(b.name.toUpper()) == bands_.end())
            continue;
        lines << QStringLiteral(" ** ") + b.name + u' ' + pnlReport->objectName();
        for (const ReportControl *c : l.controlsOf(b.name))
            if (elements_.find(c->name.toUpper()) != elements_.end())
                lines << QStringLiteral("       - ") + c->name;
    }
    ShowMessageWindow(lines.join(u'\r'), mkInformation, mbOKOnly);
}

// ---------------------------------------------------------------- preview

void TfrmReport::btnPreviewClick()
{
    // An empty ticket field passes no number, so the last recorded ticket is used. A non-numeric
    // value stops with a message and returns focus to the field.
    if (!editor_.isLoaded() || entry_ < 0)
        return;
    std::optional<qint64> ticket;
    const QString typedNumber = edTicket->text().trimmed();
    if (!typedNumber.isEmpty()) {
        bool ok = false;
        ticket = typedNumber.toLongLong(&ok);
        if (!ok) {
            ShowInformation(kNotNumericMessage);
            edTicket->setFocus();
            return;
        }
    }
    // The context is copied from the services, with the clock's current time and the user's id put
    // in. The preview uses editor_.rows(), so unsaved edits are shown.
    ReceiptContext context = s_.receipt;
    context.now = s_.clock.now();
    context.vendorUserId = s_.identity.userId;
    std::optional<ReportDocument> doc;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = guarded([&] {
        doc = PreviewReceiptLayout(s_.dm.connection(), EditableReports()[std::size_t(entry_)].model, context,
                                   editor_.rows(), ticket);
    });
    QApplication::restoreOverrideCursor();
    // A failed guard returns without a message. A null document means no ticket matched.
    if (!ok)
        return;
    if (!doc) {
        ShowInformation(kTicketNotFound);
        edTicket->setFocus();
        return;
    }
    // A preview shown through the services is used if present; otherwise the default preview
    // window gets a copy of the document.
    if (s_.showPreview)
        s_.showPreview(*doc);
    else
        TfrmPreview::Preview([&doc] { return *doc; }, s_.ini, this);
}

/*
 * Edits a receipt layout held in layout_ and keeps an undo history of whole-control snapshots.
 * Every change goes through apply or record. record pushes a snapshot, merges it into the last
 * step for repeated nudges of one element, or skips it when nothing changed. savedAt_ marks the
 * snapshot that matches the REPORT rows, and modified() compares it with current_. limitsFor
 * clamps moves and sizes to the element's band, or to where the element already stood. save does
 * nothing until load has run, and it replaces the layout's rows by deleting and inserting them in
 * one unit of work.
 */
#include "checkout/layout_editor.h"

#include "checkout/receipts.h"
#include "db/dm.h"
#include "global/messages.h"
#include "global/text_helpers.h"
#include "report/report_units.h"
#include "users/rights.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// A savedAt_ value that no history index reaches, so modified() stays true until a save.
constexpr std::size_t kNoStep = std::numeric_limits<std::size_t>::max();
const QString kRightsKey = QStringLiteral("mnMEPTicket");
const QString kDeleteSql = QStringLiteral("DELETE FROM REPORT WHERE REPORTNAME=:REPORTNAME");
const QString kInsertSql =
    QStringLiteral("INSERT INTO REPORT       (REPORTNAME,  COMPNAME,        PLEFT, PTOP, PHEIGHT, PWIDTH,        "
                   "TMARGIN, LMARGIN, RMARGIN, BMARGIN,        FNAME, FSIZE) VALUES(:REPORTNAME,  :COMPNAME,        "
                   ":PLEFT, :PTOP, :PHEIGHT, :PWIDTH,        :TMARGIN, :LMARGIN, :RMARGIN, :BMARGIN,        :FNAME, "
                   ":FSIZE)");

// Rounds to the nearest pixel, so drags and resizes land on whole pixels.
double whole(double px)
{
    return std::round(px);
}

// The controls are compared in order, so a stacking change alone counts as a difference and
// records a step.
bool sameState(const std::vector<ReportControl> &a, const std::vector<ReportControl> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].rect() != b[i].rect() || !(a[i].font == b[i].font))
            return false;
    return true;
}

// An absent field binds a default-constructed fb::Value instead of a number or a text.
fb::Value orNull(const std::optional<int> &v)
{
    return v ? fb::Value(*v) : fb::Value();
}
fb::Value orNull(const std::optional<QString> &v)
{
    return v ? fb::Value(*v) : fb::Value();
}

// Millimetres as the fields show them; a bound of a refusal is cut inward so
// that typing it back is accepted.
QString mmText(double px)
{
    return QString::asprintf("%4.2f", PxToMm(px));
}
QString boundText(double px, bool upper)
{
    const double hundredths = PxToMm(px) * 100;
    // The 1e-6 tolerance keeps a value already on a hundredth from moving a step. For example, an
    // upper bound of 10.005 mm is 1000.5 hundredths, cut to 1000 and shown as 10.00. A lower bound
    // of 0 gives ceil(-0.000001), a negative zero, which is printed as 0.00.
    const double cut = upper ? std::floor(hundredths + 1e-6) : std::ceil(hundredths - 1e-6);
    return QString::asprintf("%.2f", cut == 0 ? 0.0 : cut / 100); // never "-0.00"
}

} // namespace

LayoutEditor::LayoutEditor(TDM &dm) : dm_(dm), savedAt_(kNoStep)
{
}

// ---------------------------------------------------------------- loading

LayoutEditor::Loaded LayoutEditor::load(const ReportLayout &builtIn, bool original)
{
    const SavedLayoutRows saved = LoadSavedLayoutRows(dm_.connection(), builtIn);
    layout_ = builtIn;
    refusal_.clear();
    Loaded result = Loaded::BuiltIn;
    bool differs = false;
    // Refused rows leave the built-in layout shown with savedAt_ at kNoStep. The editor is then
    // modified, and saving writes the built-in rows over the unreadable ones.
    if (saved.refused) {
        result = Loaded::Refused;
        refusal_ = saved.fault;
        differs = true;
    } else if (original) {
        // saving it must give the receipts their built-in layout back
        differs = !saved.rows.empty();
    } else if (!saved.rows.empty()) {
        ApplyReportRows(layout_, saved.rows);
        result = Loaded::Saved;
    }
    loaded_ = true;
    selected_.clear();
    // The history restarts with one snapshot. A savedAt_ of 0 means the loaded state matches
    // REPORT.
    history_.assign(1, layout_.controls);
    current_ = 0;
    savedAt_ = differs ? kNoStep : 0;
    mergeKey_.clear();
    resizing_ = false;
    return result;
}

// ---------------------------------------------------------------- history

bool LayoutEditor::record(const QString &mergeKey)
{
    // Returns false when nothing changed, adding no step and keeping mergeKey_.
    if (sameState(layout_.controls, history_[current_]))
        return false;
    // A merge needs the same non-empty key, the newest step, a step other than the first, and a
    // step that is not the saved state. This way a save is never folded into later nudges.
    const bool merge = !mergeKey.isEmpty() && mergeKey == mergeKey_ && current_ + 1 == history_.size() &&
                       current_ > 0 && current_ != savedAt_;
    if (merge) {
        history_[current_] = layout_.controls;
        // nudged back to where the run of nudges began: no step at all
        if (sameState(history_[current_], history_[current_ - 1])) {
            history_.pop_back();
            --current_;
            mergeKey_.clear();
            return true;
        }
    } else {
        // A new step drops the redo branch. For example, with steps 0..3, current 1 and saved at
        // 3, the history shrinks to 0..1 and savedAt_ becomes kNoStep because step 3 is gone. The
        // new snapshot becomes step 2.
        history_.resize(current_ + 1);
        if (savedAt_ != kNoStep && savedAt_ > current_)
            savedAt_ = kNoStep;
        history_.push_back(layout_.controls);
        ++current_;
    }
    mergeKey_ = mergeKey;
    return true;
}

void LayoutEditor::restore(std::size_t index)
{
    // The selection is kept by name and cleared only when the restored snapshot lacks that
    // element. Any resize in progress ends, so endResize then records nothing.
    current_ = index;
    layout_.controls = history_[index];
    mergeKey_.clear();
    resizing_ = false;
    if (!layout_.control(selected_))
        selected_.clear();
}

bool LayoutEditor::undo()
{
    if (!canUndo())
        return false;
    restore(current_ - 1);
    return true;
}

bool LayoutEditor::redo()
{
    if (!canRedo())
        return false;
    restore(current_ + 1);
    return true;
}

// ---------------------------------------------------------------- selection

ReportControl *LayoutEditor::current()
{
    return selected_.isEmpty() ? nullptr : layout_.control(selected_);
}

const ReportControl *LayoutEditor::selected() const
{
    return selected_.isEmpty() ? nullptr : layout_.control(selected_);
}

bool LayoutEditor::select(const QString &name)
{
    const ReportControl *c = layout_.control(name);
    // Selecting the element already selected keeps mergeKey_, so its nudges go on merging. A new
    // or failed selection ends the merge.
    if (c && c->name == selected_)
        return true;
    mergeKey_.clear();
    selected_ = c ? c->name : QString();
    return c != nullptr;
}

void LayoutEditor::deselect()
{
    selected_.clear();
    mergeKey_.clear();
}

QRectF LayoutEditor::room(const ReportControl &c) const
{
    const BandDef *band = layout_.band(c.band);
    if (!band)
        return {};
    // Without a band this returns an empty rect, so limitsFor falls back to the element's own
    // right and bottom. The width is floored with a tolerance, so 283.9999999 gives 284, not 283.
    return QRectF(0, 0, std::floor(layout_.bandWidth(*band) + 1e-6), band->height);
}

// The room an element may take from where an operation found it: its band,
// or as far as it already stood beyond it.
QRectF LayoutEditor::limitsFor(const QRectF &start, const ReportControl &c) const
{
    const QRectF band = room(c);
    const double right = std::max(band.right(), start.right());
    const double bottom = std::max(band.bottom(), start.bottom());
    return QRectF(0, 0, right, bottom);
}

bool LayoutEditor::apply(const QRectF &r, const QString &mergeKey)
{
    ReportControl *c = current();
    if (!c)
        return false;
    // The rect is set first, so record compares the new state with the current snapshot.
    c->setRect(r.left(), r.top(), r.width(), r.height());
    return record(mergeKey);
}

// ---------------------------------------------------------------- mouse

void LayoutEditor::beginDrag()
{
    mergeKey_.clear();
    if (const ReportControl *c = selected())
        start_ = c->rect();
}

QRectF LayoutEditor::dragOutline(QPointF delta) const
{
    const ReportControl *c = selected();
    if (!c)
        return {};
    const QRectF lim = limitsFor(start_, *c);
    const double w = start_.width(), h = start_.height();
    // For example, with a band 284 wide and an element 100 wide at left 150, a delta of 60 gives
    // 210, which is clamped to 184. The inner max keeps the upper bound from falling below 0 when
    // an element is wider than its room.
    const double left = std::clamp(whole(start_.left() + delta.x()), 0.0, std::max(0.0, lim.right() - w));
    const double top = std::clamp(whole(start_.top() + delta.y()), 0.0, std::max(0.0, lim.bottom() - h));
    return QRectF(left, top, w, h);
}

bool LayoutEditor::endDrag(QPointF delta)
{
    if (!selected())
        return false;
    // With no merge key, each drag is its own step.
    return apply(dragOutline(delta));
}

void LayoutEditor::beginResize(LayoutEdge edge)
{
    mergeKey_.clear();
    const ReportControl *c = selected();
    // Without a selection, resizing_ stays false, so resizeTo and endResize do nothing.
    resizing_ = c != nullptr;
    if (c)
        start_ = c->rect();
    edge_ = edge;
}

QRectF LayoutEditor::resizeTo(double edgePosition)
{
    ReportControl *c = current();
    // Outside a resize, this returns the current rect unchanged.
    if (!c || !resizing_)
        return c ? c->rect() : QRectF();
    const QRectF lim = limitsFor(start_, *c);
    const double p = whole(edgePosition);
    double l = start_.left(), t = start_.top(), r = start_.right(), b = start_.bottom();
    switch (edge_) {
    case LayoutEdge::Left:
        // Each edge stops one pixel short of the opposite edge, so the size stays at least 1. The
        // right and bottom edges also stop at the limit, unless the element already ends beyond
        // it.
        l = std::clamp(p, 0.0, r - 1);
        break;
    case LayoutEdge::Right:
        r = std::clamp(p, l + 1, std::max(l + 1, lim.right()));
        break;
    case LayoutEdge::Top:
        t = std::clamp(p, 0.0, b - 1);
        break;
    case LayoutEdge::Bottom:
        b = std::clamp(p, t + 1, std::max(t + 1, lim.bottom()));
        break;
    }
    // The control changes at once, but no step is recorded until endResize.
    c->setRect(l, t, r - l, b - t);
    return c->rect();
}

bool LayoutEditor::endResize()
{
    if (!resizing_)
        return false;
    resizing_ = false;
    return record();
}

// ---------------------------------------------------------------- keys

bool LayoutEditor::nudge(int dx, int dy)
{
    const ReportControl *c = selected();
    if (!c)
        return false;
    const QRectF r = c->rect();
    const QRectF lim = limitsFor(r, *c);
    // The bounds include the current position. An element already left of 0 or past its room can
    // still move by key, and a move that would cross a bound stops at it.
    const double left = std::clamp(r.left() + dx, std::min(0.0, r.left()), std::max(r.left(), lim.right() - r.width()));
    const double top = std::clamp(r.top() + dy, std::min(0.0, r.top()), std::max(r.top(), lim.bottom() - r.height()));
    // The key merges repeated nudges of one element into one undo step. Another element, or a
    // grow, starts a new step.
    return apply(QRectF(left, top, r.width(), r.height()), QStringLiteral("move ") + c->name);
}

bool LayoutEditor::grow(int dw, int dh)
{
    const ReportControl *c = selected();
    if (!c)
        return false;
    const QRectF r = c->rect();
    const QRectF lim = limitsFor(r, *c);
    // min(1, width) lets an element already narrower than 1 stay that narrow; otherwise 1 pixel is
    // the least width.
    const double w = std::clamp(r.width() + dw, std::min(1.0, r.width()), std::max(r.width(), lim.right() - r.left()));
    const double h =
        std::clamp(r.height() + dh, std::min(1.0, r.height()), std::max(r.height(), lim.bottom() - r.top()));
    return apply(QRectF(r.left(), r.top(), w, h), QStringLiteral("size ") + c->name);
}

// ---------------------------------------------------------------- fields

QString LayoutEditor::fieldText(LayoutField field) const
{
    const ReportControl *c = selected();
    if (!c)
        return {};
    switch (field) {
    case LayoutField::Top:
        return mmText(c->top);
    case LayoutField::Left:
        return mmText(c->left);
    case LayoutField::Height:
        return mmText(c->height);
    case LayoutField::Width:
        // Width falls through to the return after the switch.
        break;
    }
    return mmText(c->width);
}

LayoutEditor::Typed LayoutEditor::type(LayoutField field, const QString &text)
{
    const ReportControl *c = selected();
    if (!c)
        return {};
    QString t = text.trimmed();
    // A comma is accepted as the decimal separator.
    t.replace(u',', u'.');
    const std::optional<Money> mm = Money::parse(t);
    if (!mm)
        return {false, kNotNumericMessage};
    // The millimetres are truncated, not rounded, to two decimals before conversion, so "12,349"
    // counts as 12.34 mm.
    const double mmValue = double(TruncateDecimals(2, *mm).raw()) / Money::kScale;
    const double px = std::round(MmToPx(mmValue));

    QRectF r = c->rect();
    const QRectF lim = limitsFor(r, *c);
    // low is 0 for positions and 1 for sizes. high is the room left past the edge that stays
    // fixed.
    double low = 0, high = 0;
    switch (field) {
    case LayoutField::Top:
        high = lim.bottom() - r.height();
        r.moveTop(px);
        break;
    case LayoutField::Left:
        high = lim.right() - r.width();
        r.moveLeft(px);
        break;
    case LayoutField::Height:
        low = 1;
        high = lim.bottom() - r.top();
        r.setHeight(px);
        break;
    case LayoutField::Width:
        low = 1;
        high = lim.right() - r.left();
        r.setWidth(px);
        break;
    }
    if (px < low || px > high)
        return {false, QStringLiteral("Valeur hors limites : elle doit être comprise entre %1 et %2 mm !")
                           .arg(boundText(low, false), boundText(std::max(low, high), true))};
    // Accepted even when the value equals the current one; apply then records no step.
    apply(r);
    return {true, {}};
}

// ---------------------------------------------------------------- fonts and stacking

bool LayoutEditor::setFont(const QString &family, int points)
{
    ReportControl *c = current();
    const QString name = family.trimmed();
    if (!c || !c->isText() || name.isEmpty() || points < kMinRowFontPoints || points > kMaxRowFontPoints)
        return false;
    // Starts from the font the element resolves to, so everything but family and size stays as
    // shown.
    ReportFont f = layout_.resolvedFont(*c);
    f.family = name;
    f.setPointSize(points);
    c->font = f;
    mergeKey_.clear();
    return record();
}

// Stacking counts inside a band: `arrange` gets the band's elements in order
// and gives them back in their new order, in the same places of the layout.
void LayoutEditor::rearrange(const QString &band, const std::function<void(std::vector<ReportControl> &)> &arrange)
{
    // places keeps the indices of the band's elements, so the reordered elements go back into the
    // same slots and elements of other bands never move. The band name is compared
    // case-insensitively.
    std::vector<std::size_t> places;
    std::vector<ReportControl> members;
    for (std::size_t i = 0; i < layout_.controls.size(); ++i)
        if (layout_.controls[i].band.compare(band, Qt::CaseInsensitive) == 0) {
            places.push_back(i);
            members.push_back(layout_.controls[i]);
        }
    arrange(members);
    for (std::size_t i = 0; i < places.size(); ++i)
        layout_.controls[places[i]] = std::move(members[i]);
}

bool LayoutEditor::bringToFront()
{
    const ReportControl *c = selected();
    if (!c)
        return false;
    rearrange(c->band, [this](std::vector<ReportControl> &m) {
        auto it = std::find_if(m.begin(), m.end(), [this](const ReportControl &e) { return e.name == selected_; });
        // Moves the selected element to the last place among its band's elements; those after it
        // shift one place toward the start.
        std::rotate(it, it + 1, m.end());
    });
    mergeKey_.clear();
    return record();
}

bool LayoutEditor::sendToBack()
{
    const ReportControl *c = selected();
    if (!c)
        return false;
    rearrange(c->band, [this](std::vector<ReportControl> &m) {
        auto it = std::find_if(m.begin(), m.end(), [this](const ReportControl &e) { return e.name == selected_; });
        // Moves the selected element to the first place of its band.
        std::rotate(m.begin(), it, it + 1);
    });
    // shapes stay behind the texts, in every band
    for (const BandDef &b : layout_.bands)
        rearrange(b.name, [](std::vector<ReportControl> &m) {
            // stable_partition keeps the order among shapes and among the rest, so a text sent to
            // the back lands right after its band's shapes.
            std::stable_partition(m.begin(), m.end(),
                                  [](const ReportControl &e) { return e.kind == ControlKind::Shape; });
        });
    mergeKey_.clear();
    return record();
}

// ---------------------------------------------------------------- saving

std::vector<ReportRow> LayoutEditor::rows() const
{
    return LayoutToReportRows(layout_, ReportRowColumns::Layout);
}

bool LayoutEditor::save(const Identity &identity)
{
    // Before any load there is no layout to write.
    if (!loaded_)
        return false;
    if (!VendorCanWrite(dm_, identity, kRightsKey))
        DenyWrite();
    const std::vector<ReportRow> all = rows();
    fb::Connection &db = dm_.connection();
    try {
        fb::UnitOfWork work(db);
        {
            auto del = db.cached(kDeleteSql);
            // Every row under this layout's key is deleted before the inserts, so an element no
            // longer in the layout leaves no row behind.
            del.setString(QStringLiteral("REPORTNAME"), key());
            del.execute();
        }
        auto ins = db.cached(kInsertSql);
        for (const ReportRow &r : all) {
            ins.bind({{QStringLiteral("REPORTNAME"), r.reportName},
                      {QStringLiteral("COMPNAME"), r.compName},
                      {QStringLiteral("PLEFT"), orNull(r.pLeft)},
                      {QStringLiteral("PTOP"), orNull(r.pTop)},
                      {QStringLiteral("PHEIGHT"), orNull(r.pHeight)},
                      {QStringLiteral("PWIDTH"), orNull(r.pWidth)},
                      {QStringLiteral("TMARGIN"), orNull(r.tMargin)},
                      {QStringLiteral("LMARGIN"), orNull(r.lMargin)},
                      {QStringLiteral("RMARGIN"), orNull(r.rMargin)},
                      {QStringLiteral("BMARGIN"), orNull(r.bMargin)},
                      {QStringLiteral("FNAME"), orNull(r.fName)},
                      {QStringLiteral("FSIZE"), orNull(r.fSize)}});
            ins.execute();
        }
        // A failed commit returns false with savedAt_ unchanged, so the editor stays modified.
        if (!dm_.CommitOrRestore(work))
            return false;
    } catch (const fb::Error &) {
        // the unit of work has rolled back: the rows stand as they were
        ShowMessageWindow(kCommitFailedMessage, mkError, mbOKOnly);
        return false;
    }
    // Only a successful save marks the current step as the saved one.
    savedAt_ = current_;
    mergeKey_.clear();
    return true;
}

#pragma once
// The editing of a receipt layout, without a window: the layout editor's
// selection, moves and resizes by mouse, keys and typed millimetres, fonts,
// stacking, the modified flag with undo and redo, and the layout's rows in the
// table REPORT read and written. Positions and sizes are report pixels (96 per
// inch) inside the element's band, whatever the screen shows; an element never
// leaves the paper or its band (a built-in overhang stays until it is moved).

#include "report/report_layout.h"
#include "report/report_rows.h"

#include <QRectF>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class TDM;
struct Identity;

enum class LayoutEdge { Top, Bottom, Left, Right };
enum class LayoutField { Top, Left, Height, Width };

inline const QString kNotNumericMessage = QStringLiteral("Valeur non numérique !");

class LayoutEditor {
public:
    explicit LayoutEditor(TDM &dm);

    // ---- loading
    enum class Loaded {
        BuiltIn, // no saved rows (or asked without them)
        Saved,   // the saved rows applied
        Refused, // saved rows unreadable or that would not print: the built-in layout
    };
    // The built-in layout with its saved rows, or without them (`original`).
    // Clears the history. The modified flag is set when what shows differs
    // from what is saved: refused rows, or the original over saved rows.
    Loaded load(const ReportLayout &builtIn, bool original = false);
    bool isLoaded() const { return loaded_; }
    const ReportLayout &layout() const { return layout_; }
    QString key() const { return ReportLayoutKey(layout_); }
    const QString &refusal() const { return refusal_; } // why saved rows were refused

    // ---- the modified flag and the history
    bool modified() const { return loaded_ && current_ != savedAt_; }
    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ + 1 < history_.size(); }
    bool undo();
    bool redo();

    // ---- selection
    const ReportControl *selected() const;
    bool select(const QString &name); // false, and nothing selected, for no element of the layout
    void deselect();
    // The room of an element: its band, as wide as the paper allows (whole pixels).
    QRectF room(const ReportControl &c) const;

    // ---- the mouse
    // A drag moves the element only when it ends; meanwhile the outline shows where.
    void beginDrag();
    QRectF dragOutline(QPointF delta) const;
    bool endDrag(QPointF delta);
    // A resize by one edge: the element follows at once; its end is one step.
    void beginResize(LayoutEdge edge);
    QRectF resizeTo(double edgePosition); // in the band's pixels
    bool endResize();

    // ---- keys: Ctrl + arrows move, Shift + arrows size, by two pixels
    static constexpr int kKeyStep = 2;
    bool nudge(int dx, int dy);
    bool grow(int dw, int dh);

    // ---- the four fields, in millimetres
    QString fieldText(LayoutField field) const; // "%4.2f"; empty without a selection
    struct Typed {
        bool accepted = false;
        QString message; // French, when refused
    };
    // Cut to two decimals, in pixels; refused when not a number, when the
    // element would leave its band or the paper, or would have no size.
    Typed type(LayoutField field, const QString &text);

    // ---- fonts and stacking
    bool setFont(const QString &family, int points); // texts only, 4 to 72 points
    bool bringToFront();
    bool sendToBack(); // and every shape behind the texts

    // ---- saving
    // The rows the layout saves: one per element of every band.
    std::vector<ReportRow> rows() const;
    // "Mise en page du ticket" must be writable for the vendor of `identity`
    // (else DenyWrite).
    // Replaces the saved rows in one unit of work; false (told, rolled back,
    // the changes and the flag kept) on failure.
    bool save(const Identity &identity);

private:
    using Snapshot = std::vector<ReportControl>;
    ReportControl *current();
    QRectF limitsFor(const QRectF &start, const ReportControl &c) const;
    bool apply(const QRectF &r, const QString &mergeKey = {});
    bool record(const QString &mergeKey = {});
    void restore(std::size_t index);
    void rearrange(const QString &band, const std::function<void(std::vector<ReportControl> &)> &arrange);

    TDM &dm_;
    ReportLayout layout_;
    bool loaded_ = false;
    QString refusal_;
    QString selected_;
    std::vector<Snapshot> history_;
    std::size_t current_ = 0;
    std::size_t savedAt_ = 0; // history_.size() when no step is the saved state
    QString mergeKey_;        // the last step takes repeated nudges of one element
    QRectF start_;            // of the drag or resize in progress
    LayoutEdge edge_ = LayoutEdge::Right;
    bool resizing_ = false;
};

/*
 * Fills a read-only, single-selection grid from `LoadShortcutList` once, at construction. Each row
 * holds the article designation, stretched, beside the shortcut label in bold, with alternating
 * row backgrounds. The window is sized to show twenty rows at a time.
 */
#include "counter/show_racc.h"

#include "counter/counter_shortcuts.h"
#include "db/dm.h"
#include "global/colors.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kRowsPerPage = 20;
constexpr int kRowHeight = 26;
} // namespace

TfrmShowRacc::TfrmShowRacc(TDM &dm, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowRacc"));
    setWindowTitle(QStringLiteral("Listing des raccourcis"));
    auto *lay = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("grdRacc"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    // One constant serves both the row height and the window sizing below, so a page is always a
    // whole number of rows.
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setShowGrid(false);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->setColumnWidth(1, 120);
    // the current row in white on the selection colour, the others in black
    grid_->setStyleSheet(QStringLiteral("QTableWidget { color: black; } QTableWidget::item:selected { color: white; "
                                        "background: #000080; }"));
    const std::vector<ShortcutRow> rows = LoadShortcutList(dm.connection());
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ShortcutRow &s = rows[std::size_t(r)];
        // Even indices, which are rows 1, 3, 5 on screen, get the tinted background; the others
        // are white.
        const QColor back = r % 2 == 0 ? FromTColor(14869218) : QColor(Qt::white);
        auto *desig = new QTableWidgetItem(s.desig);
        auto *label = new QTableWidgetItem(ShortcutLabel(s.tCtrl, s.tLetter));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        desig->setBackground(back);
        label->setBackground(back);
        grid_->setItem(r, 0, desig);
        grid_->setItem(r, 1, label);
    }
    // The first row is made current so the keyboard starts at the top. An empty list leaves no
    // current cell.
    if (!rows.empty())
        grid_->setCurrentCell(0, 0);
    lay->addWidget(grid_);
    // twenty shortcuts to a page; the list scrolls a page at a time with Page Up and Page Down
    grid_->setMinimumHeight(kRowsPerPage * kRowHeight + 2 * grid_->frameWidth());
    // The extra 40 pixels leave room for the layout margins around the grid.
    resize(520, kRowsPerPage * kRowHeight + 40);
}

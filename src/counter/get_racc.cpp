/*
 * A dialog listing the articles bound to one shortcut key, with a quantity field under the grid.
 * Confirming a row sends its code and quantity through send_, and the dialog stays open for more
 * sends. Enter in the grid moves to the quantity, Enter in the quantity sends, and Up or Down
 * there changes the row without leaving the field. An article without a code is offered a
 * generated one before it is sent.
 */
#include "counter/get_racc.h"

#include "counter/counter_shortcuts.h"
#include "db/dm.h"
#include "db/guard.h"
#include "global/colors.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "platform/external_programs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

TfrmGetRacc::TfrmGetRacc(TDM &dm, ShortcutKey key, Send send, QString programFolder, QString keyboardProgram,
                         QWidget *parent)
    : QDialog(parent), dm_(dm), key_(key), send_(std::move(send)), programFolder_(std::move(programFolder)),
      keyboardProgram_(std::move(keyboardProgram))
{
    setObjectName(QStringLiteral("frmGetRacc"));
    setWindowTitle(QStringLiteral("Raccourcis"));
    resize(620, 420);
    auto *lay = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("grdRacc"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Code à barre"), QStringLiteral("Désignation"), QStringLiteral("Px vente ")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lay->addWidget(grid_, 1);
    lDesig_ = new QLabel(this);
    lDesig_->setObjectName(QStringLiteral("lDesig"));
    QFont big = lDesig_->font();
    big.setPointSize(16);
    big.setBold(true);
    lDesig_->setFont(big);
    lay->addWidget(lDesig_);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Quantité : "), this));
    edQte_ = new MoneyEdit(this, 4);
    edQte_->setObjectName(QStringLiteral("edQte"));
    // The quantity starts at 1 and goes back to 1 after each send and on each move to the field.
    edQte_->setValue(Money::fromUnits(1));
    edQte_->setFont(big);
    row->addWidget(edQte_);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAutoDefault(false);
    row->addWidget(ok);
    auto *clavier = new QPushButton(QStringLiteral("Clavier"), this);
    clavier->setObjectName(QStringLiteral("btnClavier"));
    clavier->setAutoDefault(false);
    row->addWidget(clavier);
    lay->addLayout(row);
    pnlEnvoi_ = new QLabel(QStringLiteral("Envoi en cours ..."), this);
    pnlEnvoi_->setObjectName(QStringLiteral("pnlEnvoi"));
    pnlEnvoi_->setAlignment(Qt::AlignCenter);
    pnlEnvoi_->setStyleSheet(QStringLiteral("background: #ffffc0; border: 1px solid black;"));
    pnlEnvoi_->hide();
    lay->addWidget(pnlEnvoi_);

    connect(ok, &QPushButton::clicked, this, &TfrmGetRacc::btnOKClick);
    connect(clavier, &QPushButton::clicked, this, [this] { StartOnScreenKeyboard(programFolder_, keyboardProgram_); });
    // lDesig_ follows the current row, shown in large bold type.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { toQuantity(); });
    grid_->installEventFilter(this);
    edQte_->installEventFilter(this);
    load();
}

int TfrmGetRacc::rowCount() const
{
    return grid_->rowCount();
}

void TfrmGetRacc::load()
{
    const std::vector<ShortcutChoice> rows = LoadShortcutChoices(dm_.connection(), key_);
    grid_->setRowCount(int(rows.size()));
    ids_.clear();
    // ids_ is filled in row order, so row r's article is ids_[r]; even rows are white and odd rows
    // take a second colour from FromTColor.
    for (int r = 0; r < int(rows.size()); ++r) {
        const ShortcutChoice &c = rows[std::size_t(r)];
        ids_.push_back(c.idArt);
        const QString texts[] = {c.codeB, c.desig, c.price.format(2)};
        for (int col = 0; col < 3; ++col) {
            auto *item = new QTableWidgetItem(texts[col]);
            item->setBackground(r % 2 == 0 ? QColor(Qt::white) : FromTColor(15263976));
            if (col == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, col, item);
        }
    }
    if (!rows.empty())
        grid_->setCurrentCell(0, 1);
    grid_->setFocus();
    showCurrent();
}

void TfrmGetRacc::showCurrent()
{
    const int r = grid_->currentRow();
    lDesig_->setText(r >= 0 && grid_->item(r, 1) ? grid_->item(r, 1)->text() : QString());
}

void TfrmGetRacc::toQuantity()
{
    edQte_->setValue(Money::fromUnits(1));
    edQte_->setFocus();
    edQte_->selectAll();
}

void TfrmGetRacc::btnOKClick()
{
    // The send runs inside GuardDb with the dialog's connection.
    GuardDb(dm_.connection(), [this] { sendCurrent(); });
}

void TfrmGetRacc::sendCurrent()
{
    const int r = grid_->currentRow();
    // Without a current row nothing is sent.
    if (r < 0)
        return;
    const auto code = EnsureArticleCode(dm_, ids_[std::size_t(r)], grid_->item(r, 0)->text(), [] {
        return ShowMessageWindow(kMissingCodeQuestion, mkConfirmation, mbYesNo) == mrYes;
    });
    if (!code)
        return;
    // A generated code is written back into the grid, so sending the same row again asks nothing.
    grid_->item(r, 0)->setText(*code);
    pnlEnvoi_->show();
    // repaint draws the banner at once, before send_ runs, and the timer below hides it 100 ms
    // later.
    pnlEnvoi_->repaint();
    // valueOr sends 1 when the field gives no quantity.
    send_(*code, edQte_->valueOr(Money::fromUnits(1)));
    edQte_->setValue(Money::fromUnits(1));
    grid_->setFocus();
    QTimer::singleShot(100, pnlEnvoi_, &QWidget::hide);
}

bool TfrmGetRacc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Enter is taken only when the grid has rows; with none it reaches the dialog's default
        // handling.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && rowCount() > 0) {
            if (watched == edQte_)
                btnOKClick();
            else
                toQuantity();
            return true;
        }
        if (watched == edQte_ && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)) {
            // Up or Down in the quantity field moves the grid's current row by one and stops at
            // either end. The key is consumed even there, so the field never sees it.
            const int r = grid_->currentRow() + (ke->key() == Qt::Key_Up ? -1 : 1);
            if (r >= 0 && r < rowCount())
                grid_->setCurrentCell(r, 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

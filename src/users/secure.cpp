/*
 * Shows the dialog that edits one vendor's rights, with a RightsMatrix holding the rows and the
 * rules. Choosing a vendor in the combo calls selectVendor, which loads the matrix and repaints
 * the whole grid. A double-click toggles one cell in the matrix and repaints only that row. Post
 * and Cancel save or reload the matrix and repaint everything. Each database action runs inside
 * GuardDb on the data module's connection. filling_ silences the combo's change handler while the
 * code sets its index itself. done stores the chosen vendor, and the next first show selects it
 * again.
 */
#include "users/secure.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/messages.h"
#include "global/settings.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kLightYellow(255, 255, 225);
const QColor kLightGrey(230, 230, 230);
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);

QString yesNo(bool on)
{
    return on ? QStringLiteral("OUI") : QStringLiteral("NON");
}

} // namespace

TfrmSecure::TfrmSecure(SecureServices services, QWidget *parent)
    : QDialog(parent), s_(std::move(services)), matrix_(s_.vendors.dm, s_.vendors.identity, s_.entries)
{
    setObjectName(QStringLiteral("frmSecure"));
    setWindowTitle(QStringLiteral("Gestion de la sécurité"));
    buildUi();
    resize(560, 640);
}

void TfrmSecure::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnPost_ = ToolButton(this, QStringLiteral("btnPost"), QStringLiteral("Valider"), QStyle::SP_DialogSaveButton,
                          QStringLiteral("Valider les informations"));
    btnCancel_ = ToolButton(this, QStringLiteral("btnCancel"), QStringLiteral("Annuler"), QStyle::SP_DialogCancelButton,
                            QStringLiteral("Annuler les modifications"));
    btnUsers_ = ToolButton(this, QStringLiteral("btnUsers"), QStringLiteral("Utilisateurs"), QStyle::SP_DirHomeIcon,
                           QStringLiteral("Mise à jour des utilisateurs"));
    btnClavier_ = ToolButton(this, QStringLiteral("btnClavier"), QStringLiteral("Clavier"), QStyle::SP_ComputerIcon,
                             QStringLiteral("Clavier"));
    btnClose_ = ToolButton(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton,
                           QStringLiteral("Fermer cet écran"));
    for (QPushButton *b : {btnPost_, btnCancel_, btnUsers_, btnClavier_})
        bar->addWidget(b);
    bar->addStretch();
    // Close is added after the stretch, so it sits apart at the right end of the bar.
    bar->addWidget(btnClose_);
    root->addLayout(bar);
    btnClavier_->setVisible(s_.vendors.touchScreen);

    cmbUser_ = new QComboBox(this);
    cmbUser_->setObjectName(QStringLiteral("cmbUser"));
    root->addWidget(cmbUser_);

    // Only N°, Module, Lecture and Ecriture are shown; the columns from kIdSecur through kNbChild
    // hold the row's raw values as hidden text.
    grdSecure_ = new QTableWidget(0, 11, this);
    grdSecure_->setObjectName(QStringLiteral("grdSecure"));
    grdSecure_->setHorizontalHeaderLabels(
        {QStringLiteral("N°"), QStringLiteral("Module"), QStringLiteral("Lecture"), QStringLiteral("Ecriture"),
         QStringLiteral("ID_SECUR"), QStringLiteral("TV_LEVEL"), QStringLiteral("OBJECT_NAME"),
         QStringLiteral("MODIFIED"), QStringLiteral("READ"), QStringLiteral("WRITE"), QStringLiteral("NB_CHILD")});
    grdSecure_->horizontalHeaderItem(kNo)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grdSecure_->horizontalHeaderItem(kRead)->setTextAlignment(Qt::AlignCenter);
    grdSecure_->horizontalHeaderItem(kWrite)->setTextAlignment(Qt::AlignCenter);
    for (int c = kIdSecur; c <= kNbChild; ++c)
        grdSecure_->setColumnHidden(c, true);
    grdSecure_->verticalHeader()->hide();
    // Cells are never edited in place; values change only through double-clicks that go to the
    // matrix.
    grdSecure_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSecure_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSecure_->setColumnWidth(kNo, 40);
    grdSecure_->setColumnWidth(kModule, 300);
    grdSecure_->setColumnWidth(kRead, 70);
    grdSecure_->setColumnWidth(kWrite, 70);
    root->addWidget(grdSecure_, 1);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    // Wraps a member slot so that the popup action and its toolbar button both run it inside
    // GuardDb.
    auto guarded = [this](void (TfrmSecure::*slot)()) {
        return [this, slot] { GuardDb(s_.vendors.dm.connection(), [&] { (this->*slot)(); }); };
    };
    const struct {
        const char16_t *name, *caption;
        QPushButton *button;
        void (TfrmSecure::*slot)();
    } items[] = {
        {u"mnPost", u"Enregistrer", btnPost_, &TfrmSecure::btnPostClick},
        {u"mnCancel", u"Annuler", btnCancel_, &TfrmSecure::btnCancelClick},
        {u"mnUsers", u"Mise à jour des  utilisateurs", btnUsers_, &TfrmSecure::btnUsersClick},
    };
    for (const auto &it : items) {
        QAction *a = menu_->addAction(QString::fromUtf16(it.caption));
        a->setObjectName(QString::fromUtf16(it.name));
        connect(a, &QAction::triggered, this, guarded(it.slot));
        connect(it.button, &QPushButton::clicked, this, guarded(it.slot));
    }
    QAction *close = menu_->addAction(QStringLiteral("Fermer"));
    close->setObjectName(QStringLiteral("mnClose"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnClavier_, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.vendors.programFolder, s_.vendors.oskProgram); });
    grdSecure_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdSecure_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(grdSecure_->viewport()->mapToGlobal(at)); });
    connect(grdSecure_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { GuardDb(s_.vendors.dm.connection(), [&] { toggleCell(row, column); }); });
    // Skipped while the code fills or sets the combo itself; an empty selection (index -1) stands
    // for no vendor, -1.
    connect(cmbUser_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_)
            return;
        const int vendor = index < 0 ? -1 : cmbUser_->itemData(index).toInt();
        GuardDb(s_.vendors.dm.connection(), [&] { selectVendor(vendor); });
    });
}

QAction *TfrmSecure::menuAction(const QString &name) const
{
    return menu_->findChild<QAction *>(name);
}

void TfrmSecure::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The setup below runs on the first show only; later shows just call the base class.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.vendors.ini);
    // The Users button and its menu action follow the write right taken when the matrix was made.
    btnUsers_->setEnabled(matrix_.mayWrite());
    menuAction(QStringLiteral("mnUsers"))->setEnabled(matrix_.mayWrite());
    GuardDb(s_.vendors.dm.connection(), [this] {
        loadVendors();
        // findData gives -1 when the remembered vendor is no longer listed, and then no vendor is
        // loaded.
        const int at = cmbUser_->findData(s_.settings.secIdVendor);
        // Setting the index under filling_ keeps the handler from loading, so selectVendor loads
        // exactly once.
        filling_ = true;
        cmbUser_->setCurrentIndex(at);
        filling_ = false;
        selectVendor(at < 0 ? -1 : s_.settings.secIdVendor);
    });
    updateButtons();
}

void TfrmSecure::loadVendors()
{
    filling_ = true;
    // The vendor shown before the refill is selected again if still listed; if that vendor was
    // deleted, the index becomes -1.
    const QVariant kept = cmbUser_->currentData();
    cmbUser_->clear();
    fb::ReadTransaction tr(s_.vendors.dm.connection());
    // a space between the alias and FROM: without it the alias swallows the keyword
    auto q = tr.prepare(QStringLiteral("SELECT ID_VENDOR, NOM ||  '  ' || PRENOM AS NOMPRENOM "
                                       "FROM T_VENDORS ORDER BY NOM, PRENOM"));
    q->execute();
    while (q->next())
        cmbUser_->addItem(q->getString(QStringLiteral("NOMPRENOM")).trimmed(),
                          int(q->getInt(QStringLiteral("ID_VENDOR"))));
    cmbUser_->setCurrentIndex(kept.isValid() ? cmbUser_->findData(kept) : -1);
    filling_ = false;
}

void TfrmSecure::selectVendor(int vendor)
{
    // The combo is resynced when it shows another vendor or none; a vendor missing from the list
    // leaves index -1, and the matrix is then loaded with -1.
    if (cmbUser_->currentData().toInt() != vendor || cmbUser_->currentIndex() < 0) {
        filling_ = true;
        cmbUser_->setCurrentIndex(cmbUser_->findData(vendor));
        filling_ = false;
    }
    matrix_.load(cmbUser_->currentIndex() < 0 ? -1 : vendor);
    showGrid();
}

void TfrmSecure::showGrid()
{
    const auto &rows = matrix_.rows();
    // Updates are off while every row is refilled, so the grid repaints once and not after each
    // cell.
    grdSecure_->setUpdatesEnabled(false);
    grdSecure_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        showRow(r);
    grdSecure_->setUpdatesEnabled(true);
    updateButtons();
}

void TfrmSecure::showRow(int r)
{
    const RightsGridRow &row = matrix_.rows()[size_t(r)];
    auto cell = [&](int column, const QString &text) {
        // Items already in the grid are reused and only created when missing; text and flags are
        // set again on every repaint.
        QTableWidgetItem *item = grdSecure_->item(r, column);
        if (!item) {
            item = new QTableWidgetItem;
            grdSecure_->setItem(r, column, item);
        }
        item->setText(text);
        // only "Module", "Lecture" and "Ecriture" can be selected
        const bool selectable = column == kModule || column == kRead || column == kWrite;
        item->setFlags(selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
        return item;
    };
    cell(kNo, QString::number(r + 1))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QTableWidgetItem *module = cell(kModule, row.module());
    QFont f(QStringLiteral("Arial"), 10);
    // Top-level rows are bold, underlined, red on light yellow; lower rows with children are bold
    // navy on light grey.
    if (row.level == 1) {
        f.setBold(true);
        f.setUnderline(true);
        module->setFont(f);
        module->setForeground(Qt::red);
        module->setBackground(kLightYellow);
    } else if (row.nbChild > 0) {
        f.setBold(true);
        module->setFont(f);
        module->setForeground(kNavy);
        module->setBackground(kLightGrey);
    }
    // Each right shows OUI in green when granted and NON in red when not.
    for (const auto &[column, on] : {std::pair{int(kRead), row.read}, std::pair{int(kWrite), row.write}}) {
        QTableWidgetItem *item = cell(column, yesNo(on));
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(on ? kGreen : QColor(Qt::red));
    }
    // The hidden columns mirror the row's values as text, with "1" or "0" for the flags.
    cell(kIdSecur, QString::number(row.idSecur));
    cell(kLevel, QString::number(row.level));
    cell(kCode, row.code);
    cell(kModified, row.modified ? QStringLiteral("1") : QStringLiteral("0"));
    cell(kReadValue, row.read ? QStringLiteral("1") : QStringLiteral("0"));
    cell(kWriteValue, row.write ? QStringLiteral("1") : QStringLiteral("0"));
    cell(kNbChild, QString::number(row.nbChild));
}

void TfrmSecure::updateButtons()
{
    // Valider and Annuler are enabled only when the user may write and some row is modified.
    const bool on = matrix_.mayWrite() && matrix_.modified();
    btnPost_->setEnabled(on);
    btnCancel_->setEnabled(on);
    menuAction(QStringLiteral("mnPost"))->setEnabled(on);
    menuAction(QStringLiteral("mnCancel"))->setEnabled(on);
}

void TfrmSecure::toggleCell(int row, int column)
{
    // A double-click outside Lecture or Ecriture changes nothing; it only tells the refusal when
    // the user lacks the write right.
    if (column != kRead && column != kWrite) {
        if (!matrix_.mayWrite())
            DenyWrite();
        return;
    }
    // toggle returns false when nothing changed, so the row and the buttons are repainted only
    // after a real change.
    if (matrix_.toggle(row, column == kRead ? RightsMatrix::Cell::Read : RightsMatrix::Cell::Write)) {
        showRow(row);
        updateButtons();
    }
}

void TfrmSecure::btnPostClick()
{
    matrix_.save();
    // The whole grid is repainted from the matrix after saving, so the rows and buttons follow
    // what the matrix now holds.
    showGrid();
}

void TfrmSecure::btnCancelClick()
{
    matrix_.cancel();
    showGrid();
}

void TfrmSecure::btnUsersClick()
{
    if (!matrix_.mayWrite())
        DenyWrite();
    {
        // The vendor window lives only in this block, so it is destroyed before the list is
        // refilled.
        TfrmVendor record(s_.vendors, -1, this);
        record.exec();
    }
    loadVendors();
    // If the vendor shown was removed, the grid is emptied by loading vendor -1; otherwise it
    // stays as it was.
    if (cmbUser_->currentIndex() < 0) {
        matrix_.load(-1);
        showGrid();
    }
}

void TfrmSecure::done(int result)
{
    // The vendor, or -1 for none, goes to the settings and to key ID_VENDOR of section SEC, from
    // which showEvent selects it at the next first show.
    const int vendor = cmbUser_->currentIndex() < 0 ? -1 : cmbUser_->currentData().toInt();
    s_.settings.secIdVendor = vendor;
    s_.vendors.ini.writeInteger(QStringLiteral("SEC"), QStringLiteral("ID_VENDOR"), vendor);
    SaveFormPlacement(*this, s_.vendors.ini);
    QDialog::done(result);
}

/*
 * A dialog of favourite articles (FAVORIS=1) that passes each chosen article's id and code to add_
 * and stays open for more. With touch off it shows one table, where Enter or a double-click adds
 * the current row. With touch on it shows a column of family buttons, the first meaning all
 * families, beside a grid of tiles for the chosen family. selectFamily reloads the tiles through
 * loadTiles, which rebuilds them and calls layoutTiles, and resizeEvent relays them only when the
 * count per row changes; a press selects a tile and a double-click adds it and makes it flash.
 */
#include "counter/get_favoris.h"

#include "db/dm.h"
#include "global/colors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTileW = 105, kTileH = 45;
constexpr int kFamilyH = 40;

const QString kTileStyle = QStringLiteral(
    "QLabel { background: white; color: black; border: 2px solid red; border-radius: 8px; padding: 2px; }");
const QString kTileSelected =
    QStringLiteral("QLabel { background: palette(highlight); color: palette(highlighted-text); border: 2px solid red; "
                   "border-radius: 8px; padding: 2px; }");

// The selected family button gets its own style; the others share a flat one whose background
// comes from FromTColor.
QString familyStyle(bool selected)
{
    return selected ? QStringLiteral("QPushButton { background: white; color: red; border: 2px inset #808080; }")
                    : QStringLiteral("QPushButton { background: %1; color: black; border: none; }")
                          .arg(FromTColor(15724527).name());
}

} // namespace

TfrmGetFavoris::TfrmGetFavoris(TDM &dm, bool touch, Add add, QWidget *parent)
    : QDialog(parent), dm_(dm), touch_(touch), add_(std::move(add))
{
    setObjectName(QStringLiteral("frmGetFavoris"));
    setWindowTitle(QStringLiteral("Favoris"));
    if (touch_)
        buildTouch();
    else
        buildList();
}

void TfrmGetFavoris::buildList()
{
    auto *lay = new QVBoxLayout(this);
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("grdFavoris"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Ident."), QStringLiteral("Code"), QStringLiteral("Désignation")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Rows come in designation order; column 0 holds the article id and column 1 the trimmed code,
    // and addCurrent reads both back.
    auto q = dm_.connection().cached(
        QStringLiteral("SELECT ID_ART, CODE_B, DESIG, P_VENTE FROM FART WHERE FAVORIS=1 ORDER BY DESIG"));
    q.execute();
    while (q.next()) {
        const int r = list_->rowCount();
        list_->insertRow(r);
        list_->setItem(r, 0, new QTableWidgetItem(QString::number(q.getInt(QStringLiteral("ID_ART")))));
        list_->setItem(r, 1, new QTableWidgetItem(q.getString(QStringLiteral("CODE_B")).trimmed()));
        list_->setItem(r, 2, new QTableWidgetItem(q.getString(QStringLiteral("DESIG"))));
    }
    // The first row is made current so that Enter works at once.
    if (list_->rowCount() > 0)
        list_->setCurrentCell(0, 2);
    lay->addWidget(list_);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(close, 0, Qt::AlignRight);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { addCurrent(); });
    // eventFilter handles Enter on the table and adds the current row, so the key never reaches
    // the dialog.
    list_->installEventFilter(this);
    list_->setFocus();
    resize(560, 440);
}

void TfrmGetFavoris::addCurrent()
{
    // Without a current row nothing happens; focus returns to the table so the next article can be
    // picked straight away.
    const int r = list_->currentRow();
    if (r < 0)
        return;
    add_(list_->item(r, 0)->text().toInt(), list_->item(r, 1)->text());
    list_->setFocus();
}

void TfrmGetFavoris::buildTouch()
{
    auto *lay = new QHBoxLayout(this);
    auto *famScroll = new QScrollArea(this);
    famScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    familyColumn_ = new QWidget;
    familyColumn_->setObjectName(QStringLiteral("pnlFamilles"));
    auto *famLay = new QVBoxLayout(familyColumn_);
    famLay->setContentsMargins(0, 0, 0, 0);
    famLay->setSpacing(1);
    // Index 0 of familyIds_ and of the buttons is "<Toutes>" with id -1, so button i and
    // familyIds_[i] always name the same family.
    familyIds_.push_back(-1);
    QStringList captions{QStringLiteral("<Toutes>")};
    auto q = dm_.connection().cached(QStringLiteral("SELECT * FROM FFAM ORDER BY LIBELLE"));
    q.execute();
    while (q.next()) {
        familyIds_.push_back(int(q.getInt(QStringLiteral("ID_FAM"))));
        captions << q.getString(QStringLiteral("LIBELLE"));
    }
    const int height = 560;
    // Buttons narrow to 84 when the column would be taller than 560: 14 captions take 14 * 41 =
    // 574 and get 84, while 13 take 533 and keep 100.
    const int width = int(captions.size()) * (kFamilyH + 1) > height ? 84 : 100;
    for (int i = 0; i < int(captions.size()); ++i) {
        auto *b = new QPushButton(captions[i], familyColumn_);
        b->setObjectName(QStringLiteral("btnFamille%1").arg(i));
        b->setFixedSize(width, kFamilyH);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { selectFamily(i); });
        famLay->addWidget(b);
        families_.push_back(b);
    }
    famLay->addStretch(1);
    famScroll->setWidget(familyColumn_);
    famScroll->setWidgetResizable(true);
    famScroll->setFixedWidth(width + 20);
    lay->addWidget(famScroll);

    auto *right = new QVBoxLayout;
    auto *tileScroll = new QScrollArea(this);
    // The scroll area does not resize the tile area; layoutTiles sets its size from the tile
    // count.
    tileScroll->setWidgetResizable(false);
    tileArea_ = new QWidget;
    tileArea_->setObjectName(QStringLiteral("pnlTiles"));
    tileScroll->setWidget(tileArea_);
    right->addWidget(tileScroll, 1);
    pnlEmpty_ = new QLabel(QStringLiteral("Aucun Article ! "), this);
    pnlEmpty_->setObjectName(QStringLiteral("pnlEmpty"));
    pnlEmpty_->setAlignment(Qt::AlignCenter);
    pnlEmpty_->hide();
    right->addWidget(pnlEmpty_);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    close->setMinimumHeight(40);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    right->addWidget(close, 0, Qt::AlignRight);
    lay->addLayout(right, 1);
    resize(800, 600);
    // The dialog opens on "<Toutes>", which loads every favourite.
    selectFamily(0);
}

void TfrmGetFavoris::selectFamily(int index)
{
    // An out-of-range index is ignored. Otherwise the chosen button gets the selected style, the
    // rest the plain one, and the tiles are reloaded.
    if (index < 0 || index >= int(families_.size()))
        return;
    family_ = index;
    for (int i = 0; i < int(families_.size()); ++i)
        families_[std::size_t(i)]->setStyleSheet(familyStyle(i == index));
    loadTiles();
}

void TfrmGetFavoris::loadTiles()
{
    // Old tiles are deleted and selectedTile_ cleared before the rebuild, so no pointer to a
    // deleted tile is kept.
    for (QWidget *t : tiles_)
        delete t;
    tiles_.clear();
    selectedTile_ = nullptr;
    const int fam = familyIds_[std::size_t(family_)];
    // Family id -1 selects all favourites; any other id adds the ID_FAM filter and binds it.
    const QString sql = fam < 0
                            ? QStringLiteral("SELECT ID_ART, DESIG, CODE_B FROM FART WHERE (FAVORIS=1) ORDER BY DESIG")
                            : QStringLiteral("SELECT ID_ART, DESIG, CODE_B FROM FART WHERE (FAVORIS=1) AND       "
                                             "(ID_FAM=:ID_FAM) ORDER BY DESIG");
    auto q = dm_.connection().cached(sql);
    if (fam >= 0)
        q.setInt(QStringLiteral("ID_FAM"), fam);
    q.execute();
    while (q.next()) {
        auto *t = new QLabel(q.getString(QStringLiteral("DESIG")), tileArea_);
        t->setObjectName(QStringLiteral("fav_%1").arg(q.getInt(QStringLiteral("ID_ART"))));
        t->setProperty("idArt", int(q.getInt(QStringLiteral("ID_ART"))));
        // Each tile carries its article id and trimmed code as properties, which addTile reads
        // back.
        t->setProperty("code", q.getString(QStringLiteral("CODE_B")).trimmed());
        t->setFixedSize(kTileW, kTileH);
        t->setWordWrap(true);
        t->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(8);
        t->setFont(f);
        t->setStyleSheet(kTileStyle);
        t->installEventFilter(this);
        tiles_.push_back(t);
    }
    pnlEmpty_->setVisible(tiles_.empty());
    // perRow_ is reset before the layout, and layoutTiles sets it to the count it uses.
    perRow_ = 0;
    layoutTiles();
}

void TfrmGetFavoris::layoutTiles()
{
    if (!tileArea_)
        return;
    // The tile area sits in the scroll area's viewport, so its grandparent is the scroll area;
    // tiles may fill the viewport's width less 20.
    auto *scroll = qobject_cast<QScrollArea *>(tileArea_->parentWidget()->parentWidget());
    const int avail = (scroll ? scroll->viewport()->width() : width()) - 20;
    // Each tile takes kTileW + 2 = 107 pixels across and 47 down. A 600-pixel viewport gives 580 /
    // 107 = 5 per row, so tile 7 goes to column 2, row 1, at (216, 49). There is at least one tile
    // per row even in a narrower viewport.
    const int perRow = std::max(1, avail / (kTileW + 2));
    perRow_ = perRow;
    int i = 0;
    for (QWidget *t : tiles_) {
        t->move((i % perRow) * (kTileW + 2) + 2, (i / perRow) * (kTileH + 2) + 2);
        t->show();
        ++i;
    }
    // Rows round up: 11 tiles at 5 per row make 3 rows, and the area becomes 539 by 145.
    const int rows = (int(tiles_.size()) + perRow - 1) / perRow;
    tileArea_->resize(perRow * (kTileW + 2) + 4, rows * (kTileH + 2) + 4);
}

void TfrmGetFavoris::addTile(QWidget *tile)
{
    add_(tile->property("idArt").toInt(), tile->property("code").toString());
    // the tile flashes three times once its article is on the ticket
    QPointer<QWidget> t(tile);
    int at = 0;
    // The tile is black at 0, 140 and 280 ms and green at 80, 220 and 360 ms. At 420 ms it takes
    // back the selected or plain style, whichever it has by then.
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(at, this, [t] {
            if (t)
                t->setStyleSheet(kTileStyle + QStringLiteral("QLabel { background: black; }"));
        });
        at += 80;
        QTimer::singleShot(at, this, [t] {
            if (t)
                t->setStyleSheet(kTileStyle + QStringLiteral("QLabel { background: #00ff00; }"));
        });
        at += 60;
    }
    QTimer::singleShot(at, this, [this, t] {
        if (t)
            t->setStyleSheet(t == selectedTile_ ? kTileSelected : kTileStyle);
    });
}

void TfrmGetFavoris::keyPressEvent(QKeyEvent *e)
{
    // Escape closes from the list; elsewhere it goes back to the list
    if (e->key() == Qt::Key_Escape && list_ && focusWidget() != list_) {
        list_->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmGetFavoris::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (touch_ && tileArea_) {
        auto *scroll = qobject_cast<QScrollArea *>(tileArea_->parentWidget()->parentWidget());
        const int avail = (scroll ? scroll->viewport()->width() : width()) - 20;
        // Tiles are relaid only when the count per row changes, using the same width computation
        // as layoutTiles.
        if (std::max(1, avail / (kTileW + 2)) != perRow_)
            layoutTiles();
    }
}

bool TfrmGetFavoris::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            addCurrent();
            return true;
        }
    }
    if (touch_ && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Only current tiles are handled here; any other watched widget falls through to QDialog.
        if (std::find(tiles_.begin(), tiles_.end(), w) != tiles_.end()) {
            if (event->type() == QEvent::MouseButtonPress) {
                // One tile at a time is selected: the previous one gets the plain style back
                // before the pressed one is highlighted, and the press is consumed.
                if (selectedTile_)
                    selectedTile_->setStyleSheet(kTileStyle);
                selectedTile_ = w;
                w->setStyleSheet(kTileSelected);
                return true;
            }
            if (event->type() == QEvent::MouseButtonDblClick) {
                addTile(w);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

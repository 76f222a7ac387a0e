/*
 * Builds a scrollable grid of article tiles. DecodeTilePicture decodes picture bytes to a tile's
 * face size. Each FavouriteTileWidget shows that picture, or the wrapped designation, inside a
 * black frame, and turns mouse events on its face label into signals carrying the article id,
 * which ArtBox relays. ArtBox owns the tile widgets in tiles_ and places them in rows with 2-pixel
 * gaps. It lays them out again, and signals, when a resize changes how many fit on a row.
 */
#include "counter/art_box.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

QImage DecodeTilePicture(const QByteArray &bytes, QSize size)
{
    // Empty bytes or an empty size give a null image without reading anything.
    if (bytes.isEmpty() || size.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(size); // decoded straight to the tile's size
    QImage img = reader.read();
    // A reader that ignored the scaled size is corrected here, so a non-null result always has
    // exactly `size`.
    if (!img.isNull() && img.size() != size)
        img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

FavouriteTileWidget::FavouriteTileWidget(const FavouriteTile &tile, QSize size, QWidget *parent)
    : QFrame(parent), idArt_(tile.idArt), background_(tile.background)
{
    setObjectName(QStringLiteral("tile_%1").arg(tile.idArt));
    setFixedSize(size);
    // shown_ starts as the tile's own colour, and flash changes it for a while.
    shown_ = background_;
    face_ = new QLabel(this);
    face_->setObjectName(QStringLiteral("face"));
    // The label is inset by 2 pixels so the black border painted by paintEvent shows; a 74x54 tile
    // gets a 70x50 face.
    face_->setGeometry(2, 2, size.width() - 4, size.height() - 4);
    face_->setAlignment(Qt::AlignCenter);
    // A picture is tried only when the tile names one. A null result falls back to the text face.
    const QImage picture = tile.imageName.isEmpty() ? QImage() : DecodeTilePicture(tile.image, face_->size());
    if (!picture.isNull()) {
        const QPixmap pm = QPixmap::fromImage(picture);
        face_->setPixmap(pm);
        face_->setToolTip(tile.desig);
        hasPicture_ = true;
        // Counted by ArtBox::pictureBytes; text tiles keep 0.
        pictureBytes_ = picture.sizeInBytes();
    } else {
        face_->setText(tile.desig);
        face_->setWordWrap(true);
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(8);
        face_->setFont(f);
        QPalette p = face_->palette();
        p.setColor(QPalette::WindowText, tile.text);
        face_->setPalette(p);
    }
    // The label covers nearly the whole tile, so clicks arrive on it and are caught here.
    face_->installEventFilter(this);
}

void FavouriteTileWidget::paintBackground(const QColor &c)
{
    shown_ = c;
    update();
}

void FavouriteTileWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black everywhere, then the colour inset by 2, which leaves a 2-pixel black border.
    p.fillRect(rect(), Qt::black);
    p.fillRect(rect().adjusted(2, 2, -2, -2), shown_);
}

void FavouriteTileWidget::flash(int blackMs, int greenMs)
{
    // runs on the event loop: the ticket does not wait for it
    int at = 0;
    // With the defaults 60/40 the colours change at 0 (black), 60 (green), 100, 160, 200 and 260
    // ms, and the tile's own colour returns at 300. The timers belong to this tile, so deleting
    // the tile cancels them.
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(at, this, [this] { paintBackground(Qt::black); });
        at += blackMs;
        QTimer::singleShot(at, this, [this] { paintBackground(QColor(0, 255, 0)); });
        at += greenMs;
    }
    QTimer::singleShot(at, this, [this] { paintBackground(background_); });
}

bool FavouriteTileWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == face_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Only a left press is reported, but every press is consumed.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                emit pressed(idArt_);
            // Returning true keeps the label itself from handling the event.
            return true;
        case QEvent::MouseButtonRelease:
            emit released(idArt_);
            return true;
        case QEvent::MouseButtonDblClick:
            emit doubleClicked(idArt_);
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

ArtBox::ArtBox(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ArtBox"));
    // The scroll area does not resize inner_; layoutTiles sets its size.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner_ = new QWidget;
    inner_->setObjectName(QStringLiteral("ArtBoxTiles"));
    setWidget(inner_);
}

void ArtBox::clearTiles()
{
    // Deleting a tile removes it from inner_. Clearing the vector stops tile() from returning a
    // deleted widget.
    for (FavouriteTileWidget *t : tiles_)
        delete t;
    tiles_.clear();
}

void ArtBox::setTiles(const std::vector<FavouriteTile> &tiles, QSize tileSize)
{
    clearTiles();
    tileSize_ = tileSize;
    tiles_.reserve(tiles.size());
    for (const FavouriteTile &t : tiles) {
        auto *w = new FavouriteTileWidget(t, tileSize, inner_);
        connect(w, &FavouriteTileWidget::pressed, this, &ArtBox::tilePressed);
        connect(w, &FavouriteTileWidget::released, this, &ArtBox::tileReleased);
        connect(w, &FavouriteTileWidget::doubleClicked, this, &ArtBox::tileDoubleClicked);
        tiles_.push_back(w);
    }
    // builds_ counts the calls to setTiles.
    ++builds_;
    layoutTiles();
}

FavouriteTileWidget *ArtBox::tile(int idArt) const
{
    for (FavouriteTileWidget *t : tiles_)
        if (t->idArt() == idArt)
            return t;
    return nullptr;
}

int ArtBox::tilesPerRow() const
{
    // the 2-pixel gaps count too, so that the last tile of a row is whole
    return std::max(1, (viewport()->width() - 1) / std::max(1, tileSize_.width() + 2));
}

qsizetype ArtBox::pictureBytes() const
{
    qsizetype sum = 0;
    for (const FavouriteTileWidget *t : tiles_)
        sum += t->pictureBytes();
    return sum;
}

void ArtBox::layoutTiles()
{
    perRow_ = tilesPerRow();
    const int w = tileSize_.width(), h = tileSize_.height();
    int i = 0;
    for (FavouriteTileWidget *t : tiles_) {
        // Each tile has a 1-pixel margin and then a 2-pixel step. With 74x54 tiles at 3 per row,
        // tile 4 goes to column 1, row 1, at (77, 57).
        t->move((i % perRow_) * (w + 2) + 1, (i / perRow_) * (h + 2) + 1);
        t->show();
        ++i;
    }
    // Rounded-up division: 7 tiles at 3 per row need 3 rows.
    const int rows = (int(tiles_.size()) + perRow_ - 1) / perRow_;
    // At least as wide as the viewport, and as tall as all rows, so the vertical bar scrolls
    // through them.
    inner_->resize(std::max(viewport()->width(), perRow_ * (w + 2) + 1), rows * (h + 2) + 1);
}

void ArtBox::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    // Tiles move only when the count per row changes; a smaller resize leaves them where they are.
    if (tilesPerRow() != perRow_) {
        layoutTiles();
        emit tilesPerRowChanged();
    }
}

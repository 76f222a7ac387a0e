#pragma once
// ArtBox: the favourite tiles under the ticket grid in touch mode. Each tile
// shows the article's picture (decoded from the database bytes, at tile
// size) or its designation; a press, a release and a double-click on the
// face of a tile are reported with the article id.

#include "counter/counter_shortcuts.h"

#include <QFrame>
#include <QImage>
#include <QScrollArea>

#include <vector>

class QLabel;

// The picture at `size` (stretched), or a null image when the bytes are not one.
QImage DecodeTilePicture(const QByteArray &bytes, QSize size);

class FavouriteTileWidget : public QFrame {
    Q_OBJECT
public:
    FavouriteTileWidget(const FavouriteTile &tile, QSize size, QWidget *parent);
    int idArt() const { return idArt_; }
    bool hasPicture() const { return hasPicture_; }
    QLabel *face() const { return face_; }
    qsizetype pictureBytes() const { return pictureBytes_; }
    // Black then green three times, then its own colour again.
    void flash(int blackMs = 60, int greenMs = 40);
    QColor shownColour() const { return shown_; }

signals:
    void pressed(int idArt);
    void released(int idArt);
    void doubleClicked(int idArt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void paintBackground(const QColor &c);
    int idArt_;
    QColor background_;
    QColor shown_;
    QLabel *face_;
    bool hasPicture_ = false;
    qsizetype pictureBytes_ = 0;
};

class ArtBox : public QScrollArea {
    Q_OBJECT
public:
    explicit ArtBox(QWidget *parent = nullptr);

    // Removes every tile, then lays out one per favourite.
    void setTiles(const std::vector<FavouriteTile> &tiles, QSize tileSize);
    void clearTiles();
    const std::vector<FavouriteTileWidget *> &tiles() const { return tiles_; }
    FavouriteTileWidget *tile(int idArt) const;
    int tilesPerRow() const;
    // Memory held by the decoded pictures.
    qsizetype pictureBytes() const;
    int builds() const { return builds_; }

signals:
    void tilePressed(int idArt);
    void tileReleased(int idArt);
    void tileDoubleClicked(int idArt);
    // The width changed how many tiles fit on a row.
    void tilesPerRowChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutTiles();
    QWidget *inner_;
    QSize tileSize_{74, 54};
    std::vector<FavouriteTileWidget *> tiles_;
    int perRow_ = 0;
    int builds_ = 0;
};

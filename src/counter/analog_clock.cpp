/*
 * Draws an analogue clock in two layers: a face pixmap (shaded ring, centre picture or gradient,
 * ticks, shadowed numerals and an optional day) and the hands, painted over it on every paint
 * event. paintEvent asks the time source for the time and rebuilds the face only when its
 * hour-and-minute stamp differs from faceMinute_ or the pixmap is null. configure resets that
 * stamp to -1 so the next paint rebuilds with the new settings, and tick only schedules a repaint.
 * Every colour is one of the sixteen settings colours, picked by a 1-based number.
 */
#include "counter/analog_clock.h"

#include "global/colors.h"
#include "global/messages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
// Linear blend, channel by channel: t = 0 gives a and t = 1 gives b. For example, reds 200 and 100
// at t = 0.5 give 150. Alpha is not blended.
QColor ramp(const QColor &a, const QColor &b, double t)
{
    return QColor(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                  int(a.blue() + (b.blue() - a.blue()) * t));
}
// Angles are in degrees, counter-clockwise from three o'clock. y is subtracted because screen y
// grows downward, so 90 points to twelve o'clock.
QPointF polar(QPointF c, double radius, double degrees)
{
    const double r = qDegreesToRadians(degrees);
    return QPointF(c.x() + radius * std::cos(r), c.y() - radius * std::sin(r));
}
} // namespace

AnalogClock::AnalogClock(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox1"));
    // The default source is the local clock, and setTimeSource replaces it.
    now_ = [] { return QDateTime::currentDateTime(); };
    // Default settings give the widget a size and a -1 stamp before any paint.
    configure(RClockSettings{}, QString());
}

void AnalogClock::configure(const RClockSettings &s, const QString &pictureFolder)
{
    s_ = s;
    pictureFolder_ = pictureFolder;
    setFixedSize(s_.size, s_.size);
    // No minute of the day is -1, so the next paintEvent rebuilds the face.
    faceMinute_ = -1;
    update();
}

QColor AnalogClock::colour(int n) const
{
    // Numbers outside 1..16 are clamped, so colour(0) reads the first entry and colour(20) reads
    // the sixteenth.
    const quint32 v = s_.colours[std::size_t(qBound(1, n, 16) - 1)];
    return FromTColor(qint64(v));
}

QString AnalogClock::dayText(const QDate &d) const
{
    // French short day name and day number, with its first letter upper-cased and one space on
    // each side.
    QString t = QLocale(QLocale::French).toString(d, QStringLiteral("ddd d"));
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return u' ' + t + u' ';
}

void AnalogClock::buildFace(const QDateTime &now)
{
    const int size = s_.size;
    const double R = size / 2.0;
    const QPointF c(R, R);
    face_ = QPixmap(size, size);
    face_.fill(Qt::transparent);
    QPainter p(&face_);
    p.setRenderHint(QPainter::Antialiasing);

    // Radius of the centre area. With a size of 160, R = 80 and inner = 66.
    const double inner = 13 * R / 16 + 1;
    // ring from 14R/16 to R, shaded COULEUR01 -> COULEUR02
    for (double r = R; r >= 14 * R / 16; r -= 1) {
        // qMax keeps the divisor at least 1 when the band is under a pixel wide (R below 8).
        const double t = (R - r) / qMax(1.0, R - 14 * R / 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ramp(colour(1), colour(2), t));
        p.drawEllipse(c, r, r);
    }
    // The pen is still NoPen, so colour 8 fills the whole disc inside the ring before the picture
    // or gradient goes on it.
    p.setBrush(colour(8));
    p.drawEllipse(c, 14 * R / 16, 14 * R / 16);

    bool pictureDrawn = false;
    if (!s_.bitmap.isEmpty()) {
        // A relative name is joined to pictureFolder_ by plain concatenation, so the folder needs
        // its trailing separator.
        const QString path = QFileInfo(s_.bitmap).isAbsolute() ? s_.bitmap : pictureFolder_ + s_.bitmap;
        const QString ext = QFileInfo(path).suffix().toUpper();
        // The suffix is compared in upper case. Any other suffix skips the picture, and the
        // gradient is drawn.
        if (ext == QStringLiteral("BMP") || ext == QStringLiteral("JPG") || ext == QStringLiteral("JPEG")) {
            QImage img(path);
            if (!img.isNull()) {
                // The image is stretched, ignoring its aspect ratio, into the square that bounds
                // the inner circle.
                const double side = 2 * inner;
                p.drawImage(QRectF(R - side / 2, R - side / 2, side, side), img);
                pictureDrawn = true;
            } else if (ext == QStringLiteral("BMP")) {
                // Only an unreadable BMP is reported. Since the face is rebuilt every minute, the
                // message can come back at each rebuild.
                ShowMessageWindow(QStringLiteral("Erreur lecture fichier ") + s_.bitmap, mkError, mbOKOnly);
            }
        }
    }
    if (!pictureDrawn) {
        // Centre gradient from colour 3 at the inner edge to colour 4 at radius 4.
        for (double r = inner; r >= 4; r -= 1) {
            const double t = (inner - r) / qMax(1.0, inner - 4);
            p.setPen(Qt::NoPen);
            p.setBrush(ramp(colour(3), colour(4), t));
            p.drawEllipse(c, r, r);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(colour(2));
    // R - 0.5 keeps the one-pixel outline inside the pixmap.
    p.drawEllipse(c, R - 0.5, R - 0.5);
    p.setPen(colour(1));
    p.drawEllipse(c, 14 * R / 16 + 1, 14 * R / 16 + 1);

    // sixty ticks, every fifth longer
    for (int i = 0; i < 60; ++i) {
        // Tick i sits at 90 - 6i degrees: i = 0 is at twelve and i = 15 at three, going clockwise.
        const double a = 90 - 6 * i;
        const bool five = i % 5 == 0;
        p.setPen(QPen(colour(five ? 9 : 10), five ? 2 : 1));
        // Ticks run inward from the ring. Five-minute ticks are wider and end 3 pixels short of
        // 13R/16 instead of 2.
        p.drawLine(polar(c, 14 * R / 16 + 1, a), polar(c, 13 * R / 16 - (five ? 3 : 2), a));
    }
    // numerals, shadowed
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(qMax(1, numeralPointSize()));
    p.setFont(f);
    for (int h = 1; h <= 12; ++h) {
        // Hour h sits at 90 - 30h degrees on radius 11R/16: h = 3 gives 0 (three o'clock) and h =
        // 12 gives -270, which is twelve.
        const QPointF pos = polar(c, 11 * R / 16, 90 - 30 * h);
        const QRectF box(pos.x() - R / 4, pos.y() - R / 8, R / 2, R / 4);
        p.setPen(colour(12));
        // Colour 12 is drawn at offset (2,2) and colour 11 at (1,1), so the shadow shows one pixel
        // down and to the right.
        p.drawText(box.translated(2, 2), Qt::AlignCenter, QString::number(h));
        p.setPen(colour(11));
        p.drawText(box.translated(1, 1), Qt::AlignCenter, QString::number(h));
    }
    // the day
    if (s_.date != 0) {
        QFont df(QStringLiteral("Arial"));
        df.setPointSize(dayPointSize());
        p.setFont(df);
        const QString text = dayText(now.date());
        QRectF box(0, 0, R, R / 4);
        // date 1 puts the day below the centre, 2 above it, and any other non-zero value to the
        // right at R/2.4.
        if (s_.date == 1)
            box.moveCenter(QPointF(R, R + R / 3));
        else if (s_.date == 2)
            box.moveCenter(QPointF(R, R - R / 3));
        else
            box.moveCenter(QPointF(R + R / 2.4, R));
        p.setPen(colour(14));
        // The eight one-pixel offsets around the box draw a colour 14 halo, and colour 13 goes on
        // top.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    p.drawText(box.translated(dx, dy), Qt::AlignCenter, text);
        p.setPen(colour(13));
        p.drawText(box, Qt::AlignCenter, text);
    }
    // The stamp is hour * 60 + minute; for example 10:07 gives 607. The day text changes at
    // midnight, which is also a new stamp.
    faceMinute_ = now.time().hour() * 60 + now.time().minute();
}

void AnalogClock::tick()
{
    // Whether the face is rebuilt is decided in paintEvent.
    update();
}

void AnalogClock::paintEvent(QPaintEvent *)
{
    const QDateTime now = now_();
    if (faceMinute_ != now.time().hour() * 60 + now.time().minute() || face_.isNull())
        buildFace(now);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 0, face_);
    const double R = s_.size / 2.0;
    const QPointF c(R, R);
    const QTime t = now.time();
    const double handBase = 11 * R / 16;

    auto hand = [&](double length, double angle, double width) {
        QPainterPath path;
        path.moveTo(polar(c, length, angle));
        path.lineTo(polar(c, width, angle + 90));
        path.lineTo(polar(c, width, angle + 180));
        path.lineTo(polar(c, width, angle - 90));
        path.closeSubpath();
        p.setBrush(colour(6));
        p.setPen(colour(5));
        p.drawPath(path);
    };
    // 30 degrees per hour plus half a degree per minute. At 3:30 this gives 90 - 90 - 15 = -15,
    // halfway between 3 and 4.
    hand(handBase * 3 / 4, 90 - 30 * (t.hour() % 12) - t.minute() / 2.0, qMax(2.0, R / 16));
    // 6 degrees per minute plus 0.1 per second, so the hand moves a little each second.
    hand(handBase * 6 / 5, 90 - 6 * t.minute() - t.second() / 10.0, qMax(1.5, R / 22));
    p.setPen(QPen(colour(7), 1));
    // The second hand jumps 6 degrees per second with no motion between seconds.
    p.drawLine(c, polar(c, 13 * R / 16 - 1, 90 - 6 * t.second()));
    p.setBrush(colour(7));
    p.drawEllipse(c, 3, 3);
    p.setPen(Qt::black);
    p.drawPoint(c);
}

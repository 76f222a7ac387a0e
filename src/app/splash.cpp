/*
 * Draws the brand picture in code, a red gradient with the word "Tilo", for both the splash and
 * the about window, so no image file is read. The splash installs itself as an event filter on the
 * whole application in its constructor and hides as soon as any other top-level window is shown
 * while it is visible; fade() then lowers its opacity step by step while pending events run. The
 * about window is a fixed-size modal dialog showing the version string, centred on the primary
 * screen like the splash.
 */
#include "app/splash.h"

#include "global/version.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The text height follows the picture: a pixel size of h/3 gives 33 px for the splash's 100 and 30
// px for the about window's 90.
QPixmap brandPicture(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(128, 0, 0));
    g.setColorAt(1, QColor(220, 40, 40));
    // The pixmap starts with undefined content; this fill covers all of it before the text is
    // drawn.
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(h / 3);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Tilo"));
    return pm;
}
} // namespace

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent,
              Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // A filter on the application sees the events of every object, which is how eventFilter
    // notices other windows being shown.
    qApp->installEventFilter(this);
    // 136 is the 100-pixel picture plus the 36-pixel caption below it.
    setFixedSize(356, 136);
    auto *picture = new QLabel(this);
    picture->setPixmap(brandPicture(356, 100));
    picture->setGeometry(0, 0, 356, 100);
    auto *caption = new QLabel(QStringLiteral("Chargement en cours..."), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    caption->setStyleSheet(QStringLiteral("color: red; font-weight: bold; background: white;"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 100, 356, 36);
    // Without a primary screen the splash keeps its default position.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

bool TfrmSplash::eventFilter(QObject *watched, QEvent *event)
{
    // Its own Show must not hide it; only top-level windows count, and an already hidden splash is
    // left alone.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow() && isVisible())
        hide();
    // The event is never consumed, so the watched window still receives its Show.
    return QWidget::eventFilter(watched, event);
}

QList<int> TfrmSplash::fade()
{
    QList<int> steps;
    // Steps of 10 from 255 while above 1 give 255, 245, ... 5, that is (255 - 5) / 10 + 1 = 26
    // values; the next value, -5, ends the loop.
    for (int op = 255; op > 1; op -= 10) {
        setWindowOpacity(op / 255.0);
        steps << op;
        // Running events after each step lets the new opacity be painted before the next one is
        // set.
        QApplication::processEvents();
    }
    return steps;
}

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("A propos ..."));
    auto *lay = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(brandPicture(320, 90));
    lay->addWidget(picture);
    auto *product = new QLabel(QStringLiteral("Point de vente - POS"), this);
    product->setAlignment(Qt::AlignCenter);
    lay->addWidget(product);
    auto *version = new QLabel(VersionString(), this);
    version->setObjectName(QStringLiteral("lVersion"));
    version->setAlignment(Qt::AlignCenter);
    lay->addWidget(version);
    auto *credits =
        new QLabel(QStringLiteral("Logiciel de caisse pour le commerce de détail.\nQt 6 et Firebird."), this);
    credits->setAlignment(Qt::AlignCenter);
    lay->addWidget(credits);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The dialog is fixed at the size its layout asks for.
    setFixedSize(sizeHint());
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

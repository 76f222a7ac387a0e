/*
 * Implements the "Heure" time picker. Two TimePartLabel widgets show the hours and minutes held in
 * a TimeChoice, with step buttons above and below each. Every change goes to the TimeChoice first,
 * whether it comes from a button, a click on a label or an arrow key. refresh() then rewrites both
 * labels and moves the selection frame. A timer flips the hidden phase of the selected label every
 * half second to make it blink. Choose runs the dialog modally and returns the TimeChoice's time
 * only on accept.
 */
#include "takings/get_time.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Half of a blink period: the digits are shown for 500 ms, then hidden for 500 ms.
constexpr int kBlinkMs = 500;

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // the arrow keys belong to the picker, never to a button
    b->setFocusPolicy(Qt::NoFocus);
    // With no focus and no auto-default, Enter never reaches a button; keyPressEvent handles it
    // instead.
    b->setAutoDefault(false);
    return b;
}

TimePartLabel *bigLabel(const QString &name, QWidget *parent)
{
    auto *l = new TimePartLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(64);
    f.setBold(true);
    l->setFont(f);
    l->setMinimumSize(120, 96);
    return l;
}

} // namespace

// Deselecting also clears the hidden phase, so a label that loses the selection in mid-blink shows
// its digits at once.
void TimePartLabel::setSelected(bool selected)
{
    selected_ = selected;
    if (!selected)
        blinkHidden_ = false;
    update();
}

void TimePartLabel::setBlinkHidden(bool hidden)
{
    // A hide request on an unselected label becomes "shown", so only the selected part can ever
    // vanish.
    blinkHidden_ = hidden && selected_;
    update();
}

void TimePartLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In the hidden phase only the frame is painted, so the label keeps its size and border while
    // its digits blink.
    if (!blinkHidden_) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    if (selected_) {
        p.setPen(QPen(Qt::red, 3));
        // Each frame is inset by half its pen width so the whole line stays inside the widget: 1.5
        // for the 3 px red pen, 0.5 for the 1 px black one.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
    } else {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TimePartLabel::mousePressEvent(QMouseEvent *e)
{
    // The step fires on press, once per press; other mouse buttons do nothing.
    if (e->button() == Qt::LeftButton)
        emit stepped(1);
    else if (e->button() == Qt::RightButton)
        emit stepped(-1);
}

// choice_ is built from start before the body runs, so an invalid start already reads 08:00 here.
TfrmGetTime::TfrmGetTime(const QTime &start, QWidget *parent) : QDialog(parent), choice_(start)
{
    setObjectName(QStringLiteral("frmGetTime"));
    setWindowTitle(QStringLiteral("Heure"));
    // The buttons never take focus, so focus stays on the dialog and the arrow keys reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    lHeure_ = bigLabel(QStringLiteral("lHeure"), this);
    lMinute_ = bigLabel(QStringLiteral("lMinute"), this);
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(lHeure_->font());
    auto *hourUp = button(QStringLiteral("btnHeurePlus"), QStringLiteral("▲"), this);
    auto *hourDown = button(QStringLiteral("btnHeureMoins"), QStringLiteral("▼"), this);
    auto *minuteUp = button(QStringLiteral("btnMinutePlus"), QStringLiteral("▲"), this);
    auto *minuteDown = button(QStringLiteral("btnMinuteMoins"), QStringLiteral("▼"), this);
    auto *ok = button(QStringLiteral("btnOk"), QStringLiteral("OK"), this);
    auto *cancel = button(QStringLiteral("btnCancel"), QStringLiteral("Annuler"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(hourUp, 0, 0);
    grid->addWidget(lHeure_, 1, 0);
    grid->addWidget(hourDown, 2, 0);
    grid->addWidget(colon, 1, 1);
    grid->addWidget(minuteUp, 0, 2);
    grid->addWidget(lMinute_, 1, 2);
    grid->addWidget(minuteDown, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    using Part = TimeChoice::Part;
    // A button or a click on a label changes its own part and also selects it, through
    // TimeChoice::step.
    connect(hourUp, &QPushButton::clicked, this, [this] { step(Part::Hours, 1); });
    connect(hourDown, &QPushButton::clicked, this, [this] { step(Part::Hours, -1); });
    connect(minuteUp, &QPushButton::clicked, this, [this] { step(Part::Minutes, 1); });
    connect(minuteDown, &QPushButton::clicked, this, [this] { step(Part::Minutes, -1); });
    connect(lHeure_, &TimePartLabel::stepped, this, [this](int d) { step(Part::Hours, d); });
    connect(lMinute_, &TimePartLabel::stepped, this, [this](int d) { step(Part::Minutes, d); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    blink_ = new QTimer(this);
    connect(blink_, &QTimer::timeout, this, [this] {
        // On each tick the selected label flips between hidden and shown; for the unselected label
        // the expression is false, so it stays visible.
        for (TimePartLabel *l : {lHeure_, lMinute_})
            l->setBlinkHidden(l->isSelected() && !l->blinkHidden());
    });
    blink_->start(kBlinkMs);
    // Fills both labels and frames the hours before the first show, since TimeChoice starts with
    // the hours selected.
    refresh();
    setFocus();
}

void TfrmGetTime::step(TimeChoice::Part part, int delta)
{
    choice_.step(part, delta);
    refresh();
}

void TfrmGetTime::refresh()
{
    // Two digits padded with zeros: 7 becomes "07".
    lHeure_->setText(QStringLiteral("%1").arg(choice_.hours(), 2, 10, QLatin1Char('0')));
    lMinute_->setText(QStringLiteral("%1").arg(choice_.minutes(), 2, 10, QLatin1Char('0')));
    // Exactly one of the two labels is selected after every refresh.
    const bool hours = choice_.selected() == TimeChoice::Part::Hours;
    lHeure_->setSelected(hours);
    lMinute_->setSelected(!hours);
}

void TfrmGetTime::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
        // Up and Down change only the selected part and wrap around, so hours 23 followed by Up
        // gives 00.
        choice_.up();
        break;
    case Qt::Key_Down:
        choice_.down();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        choice_.selectOther();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Esc close the dialog straight away and return before the refresh.
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        // Any other key gets QDialog's own handling; nothing changed, so no refresh is needed.
        QDialog::keyPressEvent(e);
        return;
    }
    refresh();
}

std::optional<QTime> TfrmGetTime::Choose(const QTime &start, QWidget *parent)
{
    TfrmGetTime dlg(start, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The time carries the start's seconds, and 08:00:00 when the start was invalid.
    return dlg.time();
}

/*
 * Builds the modal message window: a rounded frame around a word-wrapped label sized to its text,
 * a standard icon for the first kinds, and a centred row with one push button for each requested
 * bit, in the order of MessageButtonTable. Each button closes the dialog with its table result.
 * Escape and the close box return the escape button's result, and run adds a fade-out after the
 * answer. InstallWindowedMessages makes this window the handler behind ShowMessageWindow.
 */
#include "global/error.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>

namespace {

class RoundShape : public QWidget {
public:
    RoundShape(QColor fill, QColor pen, QWidget *parent) : QWidget(parent), fill_(fill), pen_(pen)
    {
        // Clicks pass through to the widgets drawn over the frame.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(fill_.isValid() ? QBrush(fill_) : Qt::NoBrush);
        p.setPen(pen_.isValid() ? QPen(pen_) : Qt::NoPen);
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 12, 12);
    }

private:
    QColor fill_, pen_;
};

// Caption widths are measured once per process.
int cachedCaptionWidth(int index, const QString &caption, const QFont &font)
{
    // There is one slot per table index, so the index must stay below 16. The width measured on
    // first use of an index is reused afterwards, whatever font is passed. "&" only marks a
    // mnemonic and is not drawn, so it is not measured.
    static int widths[16] = {};
    if (widths[index] == 0)
        widths[index] = QFontMetrics(font).horizontalAdvance(QString(caption).remove(u'&'));
    return widths[index];
}

constexpr int kClientWidth = 524;

} // namespace

QSize AverageCharSize(const QFont &font)
{
    QString letters;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        letters += QChar(c);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        letters += QChar(c);
    const QFontMetrics fm(font);
    // The extent of the 52 letters divided by 52 is the average width used as the dialog unit
    // below, a quarter of it horizontally and an eighth of the height vertically.
    return QSize(fm.horizontalAdvance(letters) / 52, fm.height());
}

TfrmError::TfrmError(const QString &text, MsgKind kind, MsgButtons buttons, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmError"));
    setWindowOpacity(240.0 / 255.0);
    setLayoutDirection(QApplication::layoutDirection());

    auto *shape1 = new RoundShape(QColor(255, 128, 128), QColor(128, 0, 0), this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    auto *shape2 = new RoundShape(QColor(255, 255, 255), QColor(), this);
    shape2->setObjectName(QStringLiteral("Shape2"));

    lError_ = new QLabel(this);
    lError_->setObjectName(QStringLiteral("lError"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    lError_->setFont(f);
    lError_->setWordWrap(true);
    lError_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lError_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    // "\r" in the system's messages is a line break
    QString shown = text;
    // Carriage-return pairs are collapsed first, so "\r\n" does not turn into two breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');

    const QRect measured = QFontMetrics(f).boundingRect(QRect(0, 0, 425, 100000), Qt::TextWordWrap, shown);
    // The text is measured at the label's 425-pixel width, and every size below follows from h,
    // which is at least 63. Text measuring 38 pixels still gives h 63, a dialog 165 pixels tall
    // and buttons at y 95.
    const int h = qMax(measured.height() + 10, 63);
    lError_->setGeometry(60, 4, 425, h + 18);
    shape1->setGeometry(4, 2, kClientWidth - 8, h + 23);
    shape2->setGeometry(8, 4, kClientWidth - 16, h + 18);
    setFixedSize(kClientWidth, h + 102);

    const QSize avg = AverageCharSize(font());
    const int w = avg.width(), ht = avg.height();
    const QPoint iconPos(8 * w / 4, 8 * ht / 8);
    const int buttonHeight = 14 * ht / 8;
    const int gap = 4 * w / 4;

    int nTable = 0;
    const MessageButtonInfo *table = MessageButtonTable(&nTable);
    // Every button gets the same width: 50 quarter-units (75 pixels for an average width of 6) or
    // the widest present caption plus 8, whichever is larger.
    int buttonWidth = 50 * w / 4;
    int present = 0;
    for (int i = 0; i < nTable; ++i)
        if (buttons & table[i].bit) {
            ++present;
            buttonWidth = qMax(buttonWidth, cachedCaptionWidth(i, QString::fromUtf16(table[i].caption), font()) + 8);
        }

    if (const QScreen *scr = QGuiApplication::primaryScreen()) {
        const QRect g = scr->availableGeometry();
        move(g.width() / 2 - width() / 2, g.height() / 2 - height() / 2);
    }

    setWindowTitle(MessageKindCaption(kind, QApplication::applicationDisplayName()));
    // Kinds up to mkConfirmation index the four icons in the order of the array; later kinds show
    // no icon.
    if (kind <= mkConfirmation) {
        static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("imgIcon"));
        icon->setPixmap(style()->standardIcon(icons[kind]).pixmap(32, 32));
        icon->setGeometry(iconPos.x(), iconPos.y(), 32, 32);
        icon->raise();
    }
    lError_->setText(shown);
    lError_->raise();

    const MsgButton def = DefaultButton(buttons);
    const MsgButton esc = EscapeButton(buttons);
    // Without an escape button, Escape answers mrCancel.
    escapeResult_ = esc ? ResultOfButton(esc) : mrCancel;
    // Centres the row: with two buttons 75 wide and a gap of 6, x starts at (524 - 156) / 2 = 184.
    int x = (kClientWidth - (present * buttonWidth + (present - 1) * gap)) / 2;
    const int top = height() - 70;
    for (int i = 0; i < nTable; ++i) {
        if (!(buttons & table[i].bit))
            continue;
        auto *b = new QPushButton(QString::fromUtf16(table[i].caption), this);
        b->setObjectName(QString::fromUtf16(table[i].name));
        b->setGeometry(x, top, buttonWidth, qMax(buttonHeight, 24));
        const int result = table[i].result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        if (table[i].bit == def) {
            b->setDefault(true);
            default_ = b;
        }
        if (table[i].bit == esc)
            escape_ = b;
        x += buttonWidth + gap;
    }
    if (default_)
        default_->setFocus();
}

void TfrmError::reject()
{
    done(escapeResult_);
}

int TfrmError::run()
{
    const int r = exec();
    // The fade runs only once per window, only after exec has hidden it, and never on the
    // offscreen platform. The window is shown again and its opacity is stepped from 180 down to 12
    // in 22 steps of 8, processing events and pausing 5 ms at each step.
    if (!faded_ && isVisible() == false && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        faded_ = true;
        show();
        for (int op = 180; op > 9; op -= 8) {
            setWindowOpacity(op / 255.0);
            QApplication::processEvents();
            QThread::msleep(5);
        }
        hide();
    }
    return r;
}

void InstallWindowedMessages()
{
    SetMessageHandler([](const QString &text, MsgKind kind, MsgButtons buttons) {
        // The dialog lives on the stack and is destroyed once its answer is returned; the active
        // window, if there is one, is its parent.
        TfrmError w(text, kind, buttons, QApplication::activeWindow());
        return w.run();
    });
}

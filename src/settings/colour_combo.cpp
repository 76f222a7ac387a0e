/*
 * A combo box of named colours: each item shows a swatch icon and holds its colour integer as item
 * data, and a last item opens the colour dialog. Choosing that last item runs chooseCustom; any
 * other choice is remembered in previous_. colour() falls back on previous_ while the dialog item
 * is current. setColour selects the matching item, or else inserts a single custom item just
 * before the dialog item.
 */
#include "settings/colour_combo.h"

#include "global/colors.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

const QString kCustomCaption = QStringLiteral("Personnalisée");
const QString kChooseCaption = QStringLiteral("Autre couleur...");
// Item data of the dialog item; setColour never treats this value as a match in the list.
constexpr int kChooseValue = -1;

QIcon swatch(qint64 value)
{
    // Drawn at the 24×14 size that the constructor sets as the icon size, with a one-pixel black
    // border.
    QPixmap pm(24, 14);
    pm.fill(FromTColor(value));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

} // namespace

ColourCombo::ColourCombo(QWidget *parent) : QComboBox(parent)
{
    struct Named {
        const char16_t *name;
        qint64 value;
    };
    static const Named colours[] = {
        {u"Noir", 0},
        {u"Marron", 128},
        {u"Vert", 32768},
        {u"Olive", 32896},
        {u"Bleu marine", 8388608},
        {u"Violet", 8388736},
        {u"Sarcelle", 8421376},
        {u"Gris", 8421504},
        {u"Argent", 12632256},
        {u"Rouge", 255},
        {u"Citron vert", 65280},
        {u"Jaune", 65535},
        {u"Bleu", 16711680},
        {u"Fuchsia", 16711935},
        {u"Cyan", 16776960},
        {u"Blanc", 16777215},
        {u"Vert monnaie", 12639424},
        {u"Bleu ciel", 15780518},
        {u"Crème", 15793151},
        {u"Gris moyen", 10789024},
        {u"Vert pâle", 14876405},
        {u"Bleu pâle", 16772818},
        {u"Orange", 2197237},
    };
    setIconSize(QSize(24, 14));
    for (const Named &c : colours)
        addColour(QString::fromUtf16(c.name), c.value);
    addItem(kChooseCaption, kChooseValue);
    // activated fires only on a user's choice, not on setCurrentIndex, so previous_ follows the
    // last colour picked from the list.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (itemData(index).toLongLong() == kChooseValue)
            chooseCustom();
        else
            previous_ = index;
    });
}

int ColourCombo::addColour(const QString &name, qint64 value, int at)
{
    // A negative position appends the item.
    if (at < 0)
        at = count();
    insertItem(at, swatch(value), name, value);
    return at;
}

qint64 ColourCombo::colour() const
{
    const qint64 v = currentData().toLongLong();
    return v == kChooseValue ? itemData(previous_).toLongLong() : v;
}

void ColourCombo::setColour(qint64 value)
{
    int index = findData(value);
    if (index < 0 || value == kChooseValue) {
        // one custom item at most: the last choice replaces the one before
        const int custom = findText(kCustomCaption);
        if (custom >= 0)
            removeItem(custom);
        // count() - 1 is the dialog item's index, so the custom item goes just before it and the
        // dialog item stays last.
        index = addColour(kCustomCaption, value, count() - 1);
    }
    setCurrentIndex(index);
    previous_ = index;
}

void ColourCombo::chooseCustom()
{
    // The dialog starts from the last real colour. Cancelling makes that item current again
    // instead of leaving the dialog item selected.
    const QColor chosen = QColorDialog::getColor(FromTColor(itemData(previous_).toLongLong()), this);
    if (chosen.isValid())
        setColour(ToTColor(chosen));
    else
        setCurrentIndex(previous_);
}

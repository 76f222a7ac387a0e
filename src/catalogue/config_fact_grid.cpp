/*
 * A dialog that edits how the columns of a grid look, writing each change straight into grid_. The
 * list shows the titles of working_ in order. selectedColumn maps the current row to a grid_
 * column through its field. change reads that column's look, applies one edit, stores it and
 * reloads every control through showColumn. loading_ stops the controls' own change signals, fired
 * while showColumn fills them, from writing back. The dialog's placement is restored from ini_
 * when it is built and saved in done.
 */
#include "catalogue/config_fact_grid.h"

#include "catalogue/grid_look.h"
#include "global/colors.h"
#include "global/window_helpers.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

TfrmConfig_Fact_Grid::TfrmConfig_Fact_Grid(GridLook &grid, const std::vector<FieldTitle> &working, IniFile &ini,
                                           QWidget *parent)
    : QDialog(parent), grid_(grid), working_(working), ini_(ini)
{
    setObjectName(QStringLiteral("frmConfig_Fact_Grid"));
    setWindowTitle(QStringLiteral("Configuration de la grille"));
    resize(540, 300);
    auto *root = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Colonnes"), this));
    lstColonnes_ = new QListWidget(this);
    lstColonnes_->setObjectName(QStringLiteral("lstColonnes"));
    left->addWidget(lstColonnes_);
    root->addLayout(left);

    auto *form = new QFormLayout;
    edTitre_ = new QLineEdit(this);
    edTitre_->setObjectName(QStringLiteral("edTitre"));
    edTitre_->setMaxLength(kGridTitleLength);
    form->addRow(QStringLiteral("Titre : "), edTitre_);
    auto *fontRow = new QHBoxLayout;
    lFonte_ = new QLabel(this);
    lFonte_->setObjectName(QStringLiteral("lFonte"));
    auto *btnFonte = new QPushButton(QStringLiteral("..."), this);
    btnFonte->setObjectName(QStringLiteral("btnFonte"));
    fontRow->addWidget(lFonte_, 1);
    fontRow->addWidget(btnFonte);
    form->addRow(QStringLiteral("Fonte : "), fontRow);
    edLargeur_ = new QSpinBox(this);
    edLargeur_->setObjectName(QStringLiteral("edLargeur"));
    edLargeur_->setRange(0, kMaxGridWidth);
    form->addRow(QStringLiteral("Largeur : "), edLargeur_);
    auto *colourRow = new QHBoxLayout;
    pnlCouleur_ = new QLabel(this);
    pnlCouleur_->setObjectName(QStringLiteral("pnlCouleur"));
    pnlCouleur_->setFixedSize(60, 20);
    pnlCouleur_->setAutoFillBackground(true);
    auto *btnCouleur = new QPushButton(QStringLiteral("..."), this);
    btnCouleur->setObjectName(QStringLiteral("btnCouleur"));
    colourRow->addWidget(pnlCouleur_);
    colourRow->addWidget(btnCouleur);
    colourRow->addStretch();
    form->addRow(QStringLiteral("Couleur : "), colourRow);
    cbAlign_ = new QComboBox(this);
    cbAlign_->setObjectName(QStringLiteral("cbAlign"));
    cbAlign_->addItems({QStringLiteral("Gauche"), QStringLiteral("Centré"), QStringLiteral("Droite")});
    form->addRow(QStringLiteral("Alignement : "), cbAlign_);
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    auto *btnClose = new QPushButton(QStringLiteral("Fermer"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    right->addWidget(btnClose, 0, Qt::AlignRight);
    root->addLayout(right, 1);

    // Row i of the list is working_[i]; selectedColumn relies on this order.
    for (const FieldTitle &w : working_)
        lstColonnes_->addItem(w.title);

    // Connected before the first row is selected at the end, so the first column's look is shown
    // on opening.
    connect(lstColonnes_, &QListWidget::currentRowChanged, this, [this] { showColumn(); });
    // textEdited fires only on user typing, but the spin box and combo signals also fire from
    // showColumn, which is why change checks loading_.
    connect(edTitre_, &QLineEdit::textEdited, this,
            [this](const QString &t) { change([&](GridColumnLook &l) { l.title = t; }); });
    connect(edLargeur_, &QSpinBox::valueChanged, this,
            [this](int w) { change([&](GridColumnLook &l) { l.width = w; }); });
    connect(cbAlign_, &QComboBox::currentIndexChanged, this,
            [this](int a) { change([&](GridColumnLook &l) { l.align = a; }); });
    connect(btnFonte, &QPushButton::clicked, this, [this] {
        const int c = selectedColumn();
        if (c < 0)
            return;
        const GridColumnLook l = grid_.lookOf(c);
        QFont current(l.fontName, l.fontSize);
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, this, QStringLiteral("Sélectionner une fonte"));
        if (ok)
            setColumnFont(f);
    });
    connect(btnCouleur, &QPushButton::clicked, this, [this] {
        const int c = selectedColumn();
        if (c < 0)
            return;
        // A cancelled colour dialog returns an invalid colour, which is ignored.
        const QColor colour = QColorDialog::getColor(FromTColor(grid_.lookOf(c).color), this);
        if (colour.isValid())
            setColumnColour(colour);
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    RestoreFormPlacement(*this, ini_);
    if (lstColonnes_->count() > 0)
        lstColonnes_->setCurrentRow(0);
}

int TfrmConfig_Fact_Grid::selectedColumn() const
{
    const int row = lstColonnes_->currentRow();
    if (row < 0 || size_t(row) >= working_.size())
        return -1;
    return grid_.columnOf(working_[size_t(row)].field);
}

void TfrmConfig_Fact_Grid::showColumn()
{
    const int c = selectedColumn();
    loading_ = true;
    // With no column selected, the controls show a default look.
    const GridColumnLook l = c >= 0 ? grid_.lookOf(c) : GridColumnLook{};
    edTitre_->setText(l.title);
    edLargeur_->setValue(l.width);
    cbAlign_->setCurrentIndex(AlignmentCode(l.align));
    // A stored size of 0 or less is previewed at 8 points.
    QFont f(l.fontName, l.fontSize > 0 ? l.fontSize : 8);
    const FontStyle s = ParseFontStyle(l.style);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setStrikeOut(s.strikeOut);
    lFonte_->setFont(f);
    lFonte_->setText(l.fontName);
    // The font colour previews as the label's text and the column colour as the panel's
    // background.
    lFonte_->setStyleSheet(QStringLiteral("color: %1;").arg(FromTColor(l.fontColor).name()));
    pnlCouleur_->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid gray;").arg(FromTColor(l.color).name()));
    loading_ = false;
}

// Each edit is stored in grid_ at once, with no undo when the dialog closes. Setting the width to
// 120, for example, reaches grid_ before showColumn re-reads it.
void TfrmConfig_Fact_Grid::change(const std::function<void(GridColumnLook &)> &edit)
{
    const int c = selectedColumn();
    if (loading_ || c < 0)
        return;
    GridColumnLook l = grid_.lookOf(c);
    edit(l);
    grid_.setLook(c, l);
    // Keeps the list entry in step with a retyped title.
    if (auto *item = lstColonnes_->currentItem())
        item->setText(l.title);
    showColumn();
}

void TfrmConfig_Fact_Grid::setColumnFont(const QFont &font)
{
    change([&](GridColumnLook &l) {
        l.fontName = font.family();
        // pointSize is not positive for a font sized in pixels, so the previous size is kept.
        l.fontSize = font.pointSize() > 0 ? font.pointSize() : l.fontSize;
        l.style = FontStyleText({font.bold(), font.italic(), font.underline(), font.strikeOut()});
    });
}

void TfrmConfig_Fact_Grid::setColumnColour(const QColor &colour)
{
    change([&](GridColumnLook &l) { l.color = ToTColor(colour); });
}

// Every way of closing ends here, so the placement is saved whether the dialog is accepted or
// dismissed.
void TfrmConfig_Fact_Grid::done(int r)
{
    SaveFormPlacement(*this, ini_);
    QDialog::done(r);
}

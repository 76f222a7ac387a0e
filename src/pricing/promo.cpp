/*
 * Shows the promotions of one article in a dialog and lets the user create, change or delete them,
 * one row at a time. The constructor only builds the widgets. The first show fills the status bar,
 * makes sure the table exists, reads the article and loads its rows into rows_, with current_
 * indexing the row displayed. mode_ switches between Browse and Insert or Modify, and setMode
 * enables the buttons and the edit panel to match. Save packs the fields into a PromoInput for
 * Promotions::save, and every toolbar click runs inside GuardDb on the connection.
 */
#include "pricing/promo.h"

#include "db/dm.h"
#include "db/guard.h"
#include "global/identity.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/regional.h"
#include "global/settings.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"
#include "platform/server_clock.h"
#include "pricing/pricing_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kFindArtRow = QStringLiteral("SELECT DESIG, P_VENTE FROM FART WHERE ID_ART=:ID_ART");
} // namespace

// idPromo is only kept in startPromo_ until the first show, where reload selects it; the
// constructor touches no database.
TfrmPromo::TfrmPromo(PricingServices &services, int idArt, int idPromo, QWidget *parent)
    : QDialog(parent), s_(services), promotions_(services.dm, services.identity, services.workingYear), idArt_(idArt),
      startPromo_(idPromo)
{
    setObjectName(QStringLiteral("frmPromo"));
    setWindowTitle(QStringLiteral("Promotions"));
    buildUi();
    resize(560, 300);
}

void TfrmPromo::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto *bar = new QHBoxLayout;
    // The six toolbar buttons as name, caption, standard icon and member to call; setMode finds
    // them again by these object names, so a renamed entry must be renamed there too.
    const struct {
        const char16_t *name, *caption;
        QStyle::StandardPixmap icon;
        void (TfrmPromo::*slot)();
    } buttons[] = {
        {u"btnNew", u"Nouveau prix", QStyle::SP_FileIcon, &TfrmPromo::btnNewClick},
        {u"btnEdit", u"Modifier le prix", QStyle::SP_FileDialogContentsView, &TfrmPromo::btnEditClick},
        {u"btnDelete", u"Supprimer le prix", QStyle::SP_TrashIcon, &TfrmPromo::btnDeleteClick},
        {u"btnSave", u"Valider les informations", QStyle::SP_DialogApplyButton, &TfrmPromo::btnSaveClick},
        {u"btnCancel", u"Annuler les modifications", QStyle::SP_DialogCancelButton, &TfrmPromo::btnCancelClick},
        {u"btnFindArt", u"Sélectionner un article", QStyle::SP_FileDialogStart, &TfrmPromo::btnFindArtClick},
    };
    for (const auto &b : buttons) {
        QPushButton *button = ToolButton(this, QString::fromUtf16(b.name), QString::fromUtf16(b.caption), b.icon);
        // The member pointer is captured by value because b ends with the loop; each click then
        // calls it inside GuardDb on the connection.
        connect(button, &QPushButton::clicked, this,
                [this, slot = b.slot] { GuardDb(s_.dm.connection(), [&] { (this->*slot)(); }); });
        bar->addWidget(button);
    }
    bar->addStretch();
    auto *keyboard = ToolButton(this, QStringLiteral("btnClavier"), QStringLiteral("Clavier"), QStyle::SP_DesktopIcon);
    // The keyboard button is always created but is only visible when settings.tactile is set.
    keyboard->setVisible(s_.settings.tactile);
    connect(keyboard, &QPushButton::clicked, this,
            [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
    bar->addWidget(keyboard);
    auto *close = ToolButton(this, QStringLiteral("btnClose"), QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton);
    // Close goes through the overridden reject, so pending edits still raise the unsaved-changes
    // question.
    connect(close, &QPushButton::clicked, this, &TfrmPromo::reject);
    bar->addWidget(close);
    root->addLayout(bar);

    auto *article = new QGridLayout;
    lDesig_ = new QLabel(this);
    lDesig_->setObjectName(QStringLiteral("lDesig"));
    QFont bold = lDesig_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lDesig_->setFont(bold);
    // A read-only, unfocusable two-decimal display of the normal price, which setArticle fills or
    // clears.
    lPrix_ = new MoneyEdit(this, 2);
    lPrix_->setObjectName(QStringLiteral("lPrix"));
    lPrix_->setReadOnly(true);
    lPrix_->setFocusPolicy(Qt::NoFocus);
    lPrix_->setAlignment(Qt::AlignRight);
    article->addWidget(new QLabel(QStringLiteral("Article :"), this), 0, 0);
    article->addWidget(lDesig_, 0, 1, 1, 3);
    article->addWidget(new QLabel(QStringLiteral("Prix normal (HT) :"), this), 1, 0);
    article->addWidget(lPrix_, 1, 1);
    article->setColumnStretch(3, 1);
    root->addLayout(article);

    pnlEdit_ = new QFrame(this);
    pnlEdit_->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit_->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(pnlEdit_);
    edDateD_ = new QLineEdit(pnlEdit_);
    edDateD_->setObjectName(QStringLiteral("edDateD"));
    edDateF_ = new QLineEdit(pnlEdit_);
    edDateF_->setObjectName(QStringLiteral("edDateF"));
    // Ten characters are exactly one JJ/MM/AAAA date.
    for (QLineEdit *e : {edDateD_, edDateF_}) {
        e->setMaxLength(10);
        e->setPlaceholderText(QStringLiteral("JJ/MM/AAAA"));
    }
    btnDateD_ = new QPushButton(QStringLiteral("..."), pnlEdit_);
    btnDateD_->setObjectName(QStringLiteral("btnDateD"));
    btnDateF_ = new QPushButton(QStringLiteral("..."), pnlEdit_);
    btnDateF_->setObjectName(QStringLiteral("btnDateF"));
    for (QPushButton *b : {btnDateD_, btnDateF_}) {
        // With autoDefault off, Enter in a date field does not press a calendar button.
        b->setAutoDefault(false);
        b->setToolTip(QStringLiteral("Calendrier"));
    }
    connect(btnDateD_, &QPushButton::clicked, this, &TfrmPromo::btnDateDClick);
    connect(btnDateF_, &QPushButton::clicked, this, &TfrmPromo::btnDateFClick);
    edPrix_ = new MoneyEdit(pnlEdit_, 2);
    edPrix_->setObjectName(QStringLiteral("edPrix"));
    edPrix_->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("Date début"), pnlEdit_), 0, 0);
    grid->addWidget(edDateD_, 0, 1);
    grid->addWidget(btnDateD_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Date fin"), pnlEdit_), 1, 0);
    grid->addWidget(edDateF_, 1, 1);
    grid->addWidget(btnDateF_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Prix promotionnel (HT)"), pnlEdit_), 2, 0);
    grid->addWidget(edPrix_, 2, 1);
    grid->setColumnStretch(3, 1);
    root->addWidget(pnlEdit_);
    root->addStretch();

    // Enter in a field goes to the next one, never to a button
    connect(edDateD_, &QLineEdit::returnPressed, edDateF_, [this] { edDateF_->setFocus(); });
    connect(edDateF_, &QLineEdit::returnPressed, edPrix_, [this] { edPrix_->setFocus(); });

    // Three panels, filled on the first show with the user id, the working year and today's date;
    // statusText reads them back.
    root->addWidget(MakeStatusBar(this, 3, panels_));
    // The window starts in Browse with the edit panel disabled, before any row is loaded.
    setMode(PricingMode::Browse);
}

QString TfrmPromo::statusText(int panel) const
{
    // A panel number outside the list gives an empty string.
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

int TfrmPromo::currentPromoId() const
{
    // Gives -1 when no row is current or when current_ falls outside rows_; for example current_ 3
    // with two rows gives -1.
    return current_ >= 0 && current_ < int(rows_.size()) ? rows_[size_t(current_)].idPromo : -1;
}

void TfrmPromo::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent runs on every show, and opened_ limits placement, panel texts and the database
    // open to the first one.
    if (opened_)
        return;
    opened_ = true;
    RestoreFormPlacement(*this, s_.ini);
    panels_[0]->setText(s_.identity.userId);
    panels_[1]->setText(QString::number(s_.workingYear));
    panels_[2]->setText(FormatDate(s_.clock.today()));
    GuardDb(s_.dm.connection(), [this] { open(); });
}

void TfrmPromo::open()
{
    // The table is ensured first so that the article and promotion reads below can query it.
    promotions_.ensureTable();
    if (idArt_ < 0) {
        setArticle(-1, QString(), Money());
        showCurrent();
        // once the window is up, so that the article list opens over it
        QTimer::singleShot(0, this, [this] { GuardDb(s_.dm.connection(), [this] { btnNewClick(); }); });
        return;
    }
    // readArticle sets idArt_ and normalPrice_ before reload loads the rows for that article.
    readArticle(idArt_);
    reload(startPromo_);
}

void TfrmPromo::setArticle(int idArt, const QString &desig, Money normalPrice)
{
    // idArt_ and normalPrice_ are what btnSaveClick sends; an id of -1 clears the price display
    // instead of showing a zero amount.
    idArt_ = idArt;
    normalPrice_ = normalPrice;
    lDesig_->setText(desig);
    if (idArt < 0)
        lPrix_->clear();
    else
        lPrix_->setValue(normalPrice);
}

void TfrmPromo::readArticle(int idArt)
{
    // An article that is not found keeps its id, with question marks as its designation and an
    // empty Money as its price.
    auto q = s_.dm.connection().cached(kFindArtRow);
    q.setInt(QStringLiteral("ID_ART"), idArt);
    if (q.executeAndFetch())
        setArticle(idArt, q.getString(QStringLiteral("DESIG")).trimmed(), q.getMoney(QStringLiteral("P_VENTE")));
    else
        setArticle(idArt, QStringLiteral("??????"), Money());
}

void TfrmPromo::reload(int idPromo)
{
    rows_ = promotions_.load(idArt_);
    // The first row is current by default, or -1 when there are none, and the row whose idPromo
    // matches wins; idPromo -1 or an unknown id keeps row 0.
    current_ = rows_.empty() ? -1 : 0;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].idPromo == idPromo)
            current_ = int(i);
    showCurrent();
    // reload always ends in Browse, which is also how a successful save leaves edit mode.
    setMode(PricingMode::Browse);
}

void TfrmPromo::showCurrent()
{
    // With no current row, the three fields are blanked.
    if (current_ < 0) {
        edDateD_->clear();
        edDateF_->clear();
        edPrix_->setValue(Money());
        return;
    }
    const PromoRow &r = rows_[size_t(current_)];
    edDateD_->setText(FormatDate(r.dateD));
    edDateF_->setText(FormatDate(r.dateF));
    edPrix_->setValue(r.prix);
}

void TfrmPromo::setMode(PricingMode mode)
{
    mode_ = mode;
    const bool browse = mode == PricingMode::Browse;
    // Edit and Delete also need a current row.
    const bool any = current_ >= 0;
    auto enable = [this](const char16_t *name, bool on) {
        // Buttons are looked up by object name, and a name with no matching child is skipped.
        if (auto *b = findChild<QPushButton *>(QString::fromUtf16(name)))
            b->setEnabled(on);
    };
    enable(u"btnNew", browse);
    enable(u"btnEdit", browse && any);
    enable(u"btnDelete", browse && any);
    enable(u"btnSave", !browse);
    enable(u"btnCancel", !browse);
    enable(u"btnFindArt", browse);
    pnlEdit_->setEnabled(!browse);
    for (QWidget *w :
         {static_cast<QWidget *>(edDateD_), static_cast<QWidget *>(edDateF_), static_cast<QWidget *>(edPrix_),
          static_cast<QWidget *>(btnDateD_), static_cast<QWidget *>(btnDateF_)})
        w->setEnabled(!browse);
    ColourPanelEditors(*pnlEdit_, !browse);
}

void TfrmPromo::focusField(const QString &name)
{
    // Only an enabled widget takes focus, and a line edit also gets its text selected. Save passes
    // names such as edDateD or btnFindArt here.
    if (auto *w = findChild<QWidget *>(name); w && w->isEnabled()) {
        w->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

void TfrmPromo::btnNewClick()
{
    // The write right is checked before any field is cleared; per promotions.h it throws without
    // the right.
    promotions_.requireWrite();
    edDateD_->clear();
    edDateF_->clear();
    edPrix_->setValue(Money());
    setMode(PricingMode::Insert);
    // A picked article replaces the current one and its rows are loaded. Cancelling the picker
    // keeps the old article, and the mode is Insert either way.
    if (s_.pickArticle) {
        if (const auto picked = s_.pickArticle(this)) {
            setArticle(picked->idArt, picked->desig.trimmed(), picked->pVente);
            rows_ = promotions_.load(idArt_);
            current_ = rows_.empty() ? -1 : 0;
        }
    }
    edDateD_->setFocus();
}

void TfrmPromo::btnEditClick()
{
    // Edit needs a current row.
    if (current_ < 0)
        return;
    setMode(PricingMode::Modify);
    focusField(QStringLiteral("edDateD"));
}

void TfrmPromo::btnDeleteClick()
{
    // Nothing is deleted without a current row. After a delete, the list reloads with the first
    // remaining row current.
    const int id = currentPromoId();
    if (id < 0)
        return;
    if (promotions_.remove(id, Promotions::From::Window))
        reload(-1);
}

void TfrmPromo::btnSaveClick()
{
    // Only Insert and Modify save; a call in Browse does nothing.
    if (mode_ == PricingMode::Browse)
        return;
    PromoInput in;
    in.idArt = idArt_;
    // The current row's id is sent even in Insert, where Promotions::save does not use it; in
    // Modify it names the row updated and skipped in the overlap check.
    in.idPromo = currentPromoId();
    in.dateD = edDateD_->text();
    in.dateF = edDateF_->text();
    in.prix = edPrix_->valueOr(Money());
    in.normalPrice = normalPrice_;
    const PricingSave r = promotions_.save(mode_, in);
    // Saved reloads on the saved id and returns to Browse. Failed keeps the mode and the typed
    // values. Refused moves focus to the field it names.
    if (r.status == PricingSave::Saved) {
        reload(r.id);
        return;
    }
    if (r.status == PricingSave::Refused && !r.focus.isEmpty())
        focusField(r.focus);
}

void TfrmPromo::btnCancelClick()
{
    // Cancel puts back the stored values of the current row, dropping what was typed.
    showCurrent();
    setMode(PricingMode::Browse);
}

void TfrmPromo::btnFindArtClick()
{
    // Picking works only in Browse. After a pick, the new article's rows load with the first one
    // current.
    if (mode_ != PricingMode::Browse || !s_.pickArticle)
        return;
    const auto picked = s_.pickArticle(this);
    if (!picked)
        return;
    setArticle(picked->idArt, picked->desig.trimmed(), picked->pVente);
    reload(-1);
}

void TfrmPromo::pickDate(QLineEdit *field)
{
    // The calendar opens on the field's date when it parses, else on the server clock's today; a
    // cancelled pick leaves the text unchanged.
    if (mode_ == PricingMode::Browse || !s_.pickDate)
        return;
    const QDate start = ParseDate(field->text());
    if (const auto day = s_.pickDate(start.isValid() ? start : s_.clock.today(), this))
        field->setText(FormatDate(*day));
    field->setFocus();
}

void TfrmPromo::btnDateDClick()
{
    pickDate(edDateD_);
}

void TfrmPromo::btnDateFClick()
{
    pickDate(edDateF_);
}

void TfrmPromo::reject()
{
    // In Insert or Modify, Yes saves and keeps the dialog open, and a successful save leaves it in
    // Browse. No closes without saving, and Cancel stays.
    if (mode_ == PricingMode::Browse) {
        QDialog::reject();
        return;
    }
    switch (ShowMessageWindow(kUnsavedChangesQuestion, mkWarning, mbYesNoCancel)) {
    case mrYes:
        GuardDb(s_.dm.connection(), [this] { btnSaveClick(); });
        break;
    case mrNo:
        QDialog::reject();
        break;
    default:
        break;
    }
}

void TfrmPromo::done(int result)
{
    // done is reached by every closing path, so the placement is saved after both accept and
    // reject.
    SaveFormPlacement(*this, s_.ini);
    QDialog::done(result);
}

/*
 * Shows the article record dialog, one article at a time from ArticleStore, edited in three modes:
 * Browse, Insert and Modify. Each command is a QAction run under GuardDb over the database
 * connection and placed on the toolbar, the pop-up menu or beneath the picture; setMode enables
 * the actions for the mode and locks the fields while browsing. showArticle and showRecord put a
 * record on screen and always return to Browse, and save writes fields() through the store and
 * reloads the saved id. A picture chosen for an existing article is written to the store at once,
 * while an insert holds it in newPicture_ until the save. Closing with edits under way asks
 * whether to save them.
 */
#include "catalogue/article.h"
#include "users/rights.h"

#include "db/dm.h"
#include "db/guard.h"
#include "db/list_table.h"
#include "db/lookup_table.h"
#include "global/messages.h"
#include "global/money_edit.h"
#include "global/window_helpers.h"
#include "platform/external_programs.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The picture is scaled to 4 pixels less each way inside this frame, 176 by 136, keeping its
// aspect ratio.
constexpr QSize kPictureBox(180, 140);

} // namespace

TfrmArticle::TfrmArticle(CatalogueServices &services, int idArt, QWidget *parent)
    : QDialog(parent), s_(services), store_(services.dm, services.userName(), services.clock)
{
    setObjectName(QStringLiteral("frmArticle"));
    setWindowTitle(QStringLiteral("Fiche Article"));
    resize(700, 400);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->addWidget(tools);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    // `inMenu` false: the pop-up menu leaves it out; the picture's commands sit under the picture
    auto command = [&](const char16_t *name, const char16_t *caption, const QKeySequence &key, auto fn,
                       bool inMenu = true, bool onToolBar = true) {
        auto *a = new QAction(QString::fromUtf16(caption), this);
        a->setObjectName(QString::fromUtf16(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        // Each action is added to the dialog itself below, so its shortcut works anywhere in the
        // window, even for commands shown neither on the toolbar nor in the pop-up menu.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, fn] { GuardDb(s_.dm.connection(), [&] { fn(); }); });
        addAction(a);
        if (onToolBar)
            tools->addAction(a);
        if (inMenu)
            popup->addAction(a);
        return a;
    };
    command(u"actNew", u"Nouveau", QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { newArticle(); });
    command(u"actEdit", u"Modifier ", QKeySequence(Qt::Key_F2), [this] { modify(); });
    command(u"actDelete", u"Supprimer l'article", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { deleteArticle(); });
    command(u"actSave", u"Enregistrer", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    command(u"actCancel", u"Annuler", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { cancel(); });
    tools->addSeparator();
    // Find is on the toolbar but left out of the pop-up menu.
    command(
        u"actFind", u"Rechercher", {},
        [this] {
            bool ok = false;
            const QString code =
                QInputDialog::getText(this, QStringLiteral("Rechercher un Article"),
                                      QStringLiteral("Tapez le Code Article : "), QLineEdit::Normal, QString(), &ok);
            // Cancelling the input dialog searches nothing; OK with an empty text still calls
            // find.
            if (ok)
                find(code);
        },
        false);
    // The two picture commands sit on neither the toolbar nor the menu; the buttons under the
    // picture reuse them.
    command(
        u"actLoadPicture", u"Charger une photo", {},
        [this] {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Charger une photo"), QString(),
                                                              QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif "
                                                                             "*.webp *.tif *.tiff);;Tous (*)"));
            if (!path.isEmpty())
                loadPicture(path);
        },
        false, false);
    command(
        u"actClearPicture", u"Supprimer le logo", {}, [this] { clearPicture(); }, false, false);
    tools->addSeparator();
    QAction *osk = command(u"actClavier", u"Afficher le clavier virtuel", {},
                           [this] { StartOnScreenKeyboard(s_.programFolder, s_.settings.oskProgram); });
    // The on-screen keyboard command is visible only on a touch till.
    osk->setVisible(s_.settings.tactile);
    command(u"actClose", u"Fermer", QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { close(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->exec(mapToGlobal(p)); });

    auto *body = new QHBoxLayout;
    pnlFields_ = new QWidget(this);
    pnlFields_->setObjectName(QStringLiteral("pnlFields"));
    auto *form = new QFormLayout(pnlFields_);
    edCode_B_ = new QLineEdit(pnlFields_);
    edCode_B_->setObjectName(QStringLiteral("edCode_B"));
    edCode_B_->setMaxLength(kCodeBLength);
    ForceCapitals(*edCode_B_);
    form->addRow(QStringLiteral("Code : "), edCode_B_);
    auto *famRow = new QHBoxLayout;
    cbFamille_ = new QComboBox(pnlFields_);
    cbFamille_->setObjectName(QStringLiteral("cbFamille"));
    btnFamille_ = new QPushButton(QStringLiteral("..."), pnlFields_);
    btnFamille_->setObjectName(QStringLiteral("btnFamille"));
    btnFamille_->setToolTip(QStringLiteral("Familles Articles"));
    btnFamille_->setAutoDefault(false);
    btnFamille_->setFixedWidth(32);
    famRow->addWidget(cbFamille_, 1);
    famRow->addWidget(btnFamille_);
    form->addRow(QStringLiteral("Famille : "), famRow);
    edDesig_ = new QPlainTextEdit(pnlFields_);
    edDesig_->setObjectName(QStringLiteral("edDesig"));
    edDesig_->setTabChangesFocus(true);
    edDesig_->setFixedHeight(70);
    form->addRow(QStringLiteral("Désignation : "), edDesig_);
    edUM_ = new QLineEdit(pnlFields_);
    edUM_->setObjectName(QStringLiteral("edUM"));
    edUM_->setMaxLength(kUmLength);
    ForceCapitals(*edUM_);
    form->addRow(QStringLiteral("Unité : "), edUM_);
    edP_Vente_ = new MoneyEdit(pnlFields_, 2);
    edP_Vente_->setObjectName(QStringLiteral("edP_Vente"));
    form->addRow(QStringLiteral("Prix de vente : "), edP_Vente_);
    chkFavoris_ = new QCheckBox(QStringLiteral("Favoris"), pnlFields_);
    chkFavoris_->setObjectName(QStringLiteral("chkFavoris"));
    form->addRow(QString(), chkFavoris_);
    body->addWidget(pnlFields_, 1);
    imgArticle_ = new QLabel(this);
    imgArticle_->setObjectName(QStringLiteral("imgArticle"));
    imgArticle_->setFixedSize(kPictureBox);
    imgArticle_->setAlignment(Qt::AlignCenter);
    imgArticle_->setFrameShape(QFrame::StyledPanel);
    auto *pictureSide = new QVBoxLayout;
    pictureSide->addWidget(imgArticle_);
    // The buttons look their actions up by name, so both commands must be created before this
    // loop; "actLoadPicture" minus its first three characters gives the button "btnLoadPicture".
    for (const char16_t *name : {u"actLoadPicture", u"actClearPicture"}) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btn") + QString::fromUtf16(name).mid(3));
        b->setDefaultAction(findChild<QAction *>(QString::fromUtf16(name)));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pictureSide->addWidget(b);
    }
    pictureSide->addStretch();
    body->addLayout(pictureSide);
    root->addLayout(body, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    // Panel 0 shows the user name and panel 1, which takes the stretch, the year.
    for (int i = 0; i < 2; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        bar->addWidget(l, i == 1 ? 1 : 0);
        status_ << l;
    }
    root->addWidget(bar);

    connect(btnFamille_, &QPushButton::clicked, this,
            [this] { GuardDb(s_.dm.connection(), [this] { editFamilies(); }); });
    // the designation column holds 200 characters
    connect(edDesig_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = edDesig_->toPlainText();
        // The text is cut to kDesigLength and the cursor moved to the end; setPlainText fires
        // textChanged again, but the text is then within the limit, so it stops there.
        if (t.size() > kDesigLength) {
            edDesig_->setPlainText(t.left(kDesigLength));
            edDesig_->moveCursor(QTextCursor::End);
        }
    });
    // Return or Enter in the code, family or unit field moves the focus to the family list (see
    // eventFilter).
    for (QWidget *w :
         {static_cast<QWidget *>(edCode_B_), static_cast<QWidget *>(cbFamille_), static_cast<QWidget *>(edUM_)})
        w->installEventFilter(this);

    // editFamilies calls this function and then reloads the family list.
    familyEditor_ = [this] { OpenFamilies(s_, this); };

    status_[0]->setText(s_.userName());
    status_[1]->setText(QString::number(s_.year()));
    // The write right is read before the first display; newArticle and modify check it.
    store_.readWriteRight(s_.identity);
    // Families are loaded before the article so that showRecord can find the article's family in
    // the list.
    loadFamilies();
    showArticle(idArt);
}

QAction *TfrmArticle::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QString TfrmArticle::statusText(int panel) const
{
    // A panel outside 0 and 1 gives an empty text.
    return panel >= 0 && panel < status_.size() ? status_[panel]->text() : QString();
}

void TfrmArticle::loadFamilies()
{
    // The selected family id survives the reload; if that id is gone, or nothing was selected,
    // findData or the invalid value leave no selection (-1).
    const QVariant keep = cbFamille_->currentData();
    cbFamille_->clear();
    for (const Family &f : store_.families())
        cbFamille_->addItem(f.label, f.id);
    cbFamille_->setCurrentIndex(keep.isValid() ? cbFamille_->findData(keep) : -1);
}

void TfrmArticle::selectFamily(qint64 idFam)
{
    // An id not in the list leaves no family selected.
    cbFamille_->setCurrentIndex(cbFamille_->findData(idFam));
}

void TfrmArticle::showArticle(int idArt)
{
    // The empty-catalogue flag is refreshed on every display, and setMode reads it to enable Edit,
    // Delete and Find.
    catalogueEmpty_ = store_.isCatalogueEmpty();
    std::optional<ArticleRecord> r = idArt >= 0 ? store_.load(idArt) : std::nullopt;
    // A negative id or an article that cannot be loaded falls back to the first one; with no
    // article at all the form is blank and idArt_ is -1.
    if (!r)
        r = store_.first();
    showRecord(r);
}

void TfrmArticle::showRecord(const std::optional<ArticleRecord> &r)
{
    // A picture held for an unsaved insert is dropped before any record is shown.
    newPicture_.reset();
    idArt_ = r ? r->idArt : -1;
    edCode_B_->setText(r ? r->codeB : QString());
    // A family id missing from the list leaves no family selected.
    cbFamille_->setCurrentIndex(r ? cbFamille_->findData(r->idFam) : -1);
    edDesig_->setPlainText(r ? r->desig : QString());
    edUM_->setText(r ? r->um : QString());
    edP_Vente_->setValue(r ? r->pVente : Money());
    chkFavoris_->setChecked(r && r->favoris);
    // the name comes from whoever wrote the row: only the bytes are read
    showPicture(r && !r->imageName.isEmpty() ? r->image : QByteArray());
    // Every display ends in Browse mode.
    setMode(Mode::Browse);
}

void TfrmArticle::showPicture(const QByteArray &bytes)
{
    const QImage img = ArticleStore::decodePicture(bytes);
    // Empty bytes or a picture that does not decode both clear the label.
    if (img.isNull()) {
        imgArticle_->clear();
        return;
    }
    imgArticle_->setPixmap(
        QPixmap::fromImage(img.scaled(kPictureBox - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmArticle::setMode(Mode m)
{
    mode_ = m;
    const bool browsing = m == Mode::Browse;
    // Edit and Delete need a displayed article in a catalogue that is not empty.
    const bool shown = !catalogueEmpty_ && idArt_ >= 0;
    action(QStringLiteral("actNew"))->setEnabled(browsing);
    action(QStringLiteral("actEdit"))->setEnabled(browsing && shown);
    action(QStringLiteral("actDelete"))->setEnabled(browsing && shown);
    action(QStringLiteral("actSave"))->setEnabled(!browsing);
    action(QStringLiteral("actCancel"))->setEnabled(!browsing);
    // finding another article would drop the edits in progress
    action(QStringLiteral("actFind"))->setEnabled(browsing && !catalogueEmpty_);
    // Picture commands work only while editing.
    action(QStringLiteral("actLoadPicture"))->setEnabled(!browsing);
    action(QStringLiteral("actClearPicture"))->setEnabled(!browsing);
    pnlFields_->setEnabled(!browsing);
    ColourPanelEditors(*pnlFields_, !browsing);
}

ArticleRecord TfrmArticle::fields() const
{
    ArticleRecord r;
    r.idArt = idArt_;
    r.codeB = edCode_B_->text();
    r.desig = edDesig_->toPlainText();
    r.um = edUM_->text();
    // No selected family is written as -1.
    r.idFam = cbFamille_->currentIndex() < 0 ? -1 : cbFamille_->currentData().toLongLong();
    // An empty or unreadable price gives a default Money instead.
    r.pVente = edP_Vente_->valueOr(Money());
    r.favoris = chkFavoris_->isChecked();
    // Only an insert carries a picture; in Modify, loadPicture has already stored it.
    if (mode_ == Mode::Insert && newPicture_) {
        r.imageName = newPicture_->name;
        r.image = newPicture_->bytes;
    }
    return r;
}

void TfrmArticle::focus(ArticleField f)
{
    switch (f) {
    case ArticleField::Code:
        edCode_B_->setFocus();
        break;
    case ArticleField::Family:
        cbFamille_->setFocus();
        break;
    case ArticleField::Designation:
        edDesig_->setFocus();
        break;
    case ArticleField::Unit:
        edUM_->setFocus();
        break;
    case ArticleField::Price:
        edP_Vente_->setFocus();
        break;
    case ArticleField::None:
        break;
    }
}

// ---- commands -----------------------------------------------------------------------------

void TfrmArticle::newArticle()
{
    if (!store_.canWrite())
        DenyWrite();
    if (mode_ != Mode::Browse)
        return;
    // Remembers the displayed article so that cancelling the insert shows it again.
    shownBefore_ = idArt_;
    showRecord(std::nullopt);
    setMode(Mode::Insert);
    edCode_B_->setFocus();
}

void TfrmArticle::modify()
{
    if (!store_.canWrite())
        DenyWrite();
    // With no article displayed there is nothing to modify.
    if (mode_ != Mode::Browse || idArt_ < 0)
        return;
    setMode(Mode::Modify);
    edCode_B_->setFocus();
}

void TfrmArticle::deleteArticle()
{
    if (mode_ != Mode::Browse || idArt_ < 0)
        return;
    // The neighbour is taken before the removal, while the article still exists; Deleted or Gone
    // then shows it, and any other outcome leaves the form as it is. A negative neighbour falls
    // back to the first article in showArticle.
    const int next = store_.neighbourOf(idArt_);
    switch (store_.remove(idArt_)) {
    case DeleteOutcome::Deleted:
    case DeleteOutcome::Gone:
        showArticle(next);
        break;
    default:
        break;
    }
}

bool TfrmArticle::save()
{
    if (mode_ == Mode::Browse)
        return false;
    // The trimmed code is put back in the field, so the screen shows the code as it is saved.
    edCode_B_->setText(edCode_B_->text().trimmed());
    const SaveResult r = store_.save(fields(), mode_ == Mode::Insert);
    if (!r.saved) {
        // On failure the focus goes to the field the store names, and the form stays in its
        // editing mode.
        focus(r.focus);
        return false;
    }
    // Reloading by the returned id shows the stored row and returns to Browse.
    showArticle(r.idArt);
    return true;
}

void TfrmArticle::cancel()
{
    if (mode_ == Mode::Browse)
        return;
    // the stored article again: the one shown before an insert began
    showArticle(mode_ == Mode::Insert ? shownBefore_ : idArt_);
}

void TfrmArticle::find(const QString &code)
{
    // A found article is displayed at once; a missing code gives a message and keeps the current
    // display.
    if (const auto r = store_.findByCode(code)) {
        showRecord(r);
        return;
    }
    ShowMessageWindow(code + QStringLiteral(" : Ce Code Article est introuvable ! "), mkInformation, mbOKOnly);
}

void TfrmArticle::loadPicture(const QString &path)
{
    if (mode_ == Mode::Browse)
        return;
    const auto picture = ArticleStore::readPictureFile(path);
    // A file that cannot be read changes nothing.
    if (!picture)
        return;
    // In Modify the picture goes to the store now, and the label changes only if storing
    // succeeded.
    if (mode_ == Mode::Insert) {
        newPicture_ = picture; // written with the new article
    } else if (!store_.storePicture(idArt_, *picture)) {
        return;
    }
    showPicture(picture->bytes);
}

void TfrmArticle::clearPicture()
{
    if (mode_ == Mode::Browse)
        return;
    if (ShowMessageWindow(QStringLiteral("Voulez-vous, vraiment, supprimer l'image ?"), mkConfirmation, mbYesNo) !=
        mrYes)
        return;
    // In Modify the removal takes effect in the store at once, so a later Cancel does not bring
    // the picture back.
    if (mode_ == Mode::Insert)
        newPicture_.reset();
    else if (!store_.clearPicture(idArt_))
        return;
    showPicture({});
}

void TfrmArticle::editFamilies()
{
    // Families can be edited only while the article is being edited.
    if (mode_ == Mode::Browse)
        return;
    familyEditor_();
    loadFamilies();
}

// ---- keys and closing ---------------------------------------------------------------------

bool TfrmArticle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // The key is consumed, so Enter in these fields only moves the focus to the family list
        // and never reaches the dialog.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            cbFamille_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmArticle::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape cancels the edits while editing and closes the form while browsing, instead of
        // the dialog's own rejection.
        if (mode_ != Mode::Browse)
            GuardDb(s_.dm.connection(), [this] { cancel(); });
        else
            close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmArticle::closeEvent(QCloseEvent *e)
{
    if (mode_ != Mode::Browse) {
        // Starts as Cancel, so if the guarded code does not set an answer, the form stays open.
        int answer = mrCancel;
        GuardDb(s_.dm.connection(), [&] {
            answer = ShowMessageWindow(QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\r"
                                                      "Voulez-vous les enregistrer maintenant ?"),
                                       mkConfirmation, mbYesNoCancel);
            if (answer == mrYes)
                save();
        });
        // Only No closes the form and drops the edits; after a successful Yes the form is back in
        // Browse, so the next close goes through.
        if (answer != mrNo) {
            e->ignore(); // saved or not, the form stays open
            return;
        }
    }
    QDialog::closeEvent(e);
}

void OpenFamilies(CatalogueServices &services, QWidget *parent)
{
    const LookupTableDef families = FamiliesLookup();
    // The write right on the families list is checked against its menu entry.
    const bool mayWrite = VendorCanWrite(services.dm, services.identity, families.menuEntry);
    TfrmListTable list(services.dm, services.identity, mayWrite, services.ini, services.year(), families, parent);
    list.exec();
}

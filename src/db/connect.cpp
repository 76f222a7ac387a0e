/*
 * Lets the user pick a database (a local file or one on a distant server, its folder, dossier and
 * year), test it, create it when it is missing, and switch to it. The constructor builds the form
 * and fills it from ProposeConnection for the database in use and from the ini file's SERVER and
 * IP_ADR keys. Test and OK both go through buildTarget, which turns the form into a ConnectTarget
 * and connection values or shows why it cannot. OK also probes the database and only then hands it
 * to the switcher callback. done writes the server choice and address back to the ini file on both
 * accept and reject.
 */
#include "db/connect.h"

#include "global/busy_cursor.h"
#include "global/infos.h"
#include "global/ini_file.h"
#include "global/messages.h"
#include "global/settings.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Grey hint text placed under a form row; the parent widget owns the label.
QLabel *hintLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #555;"));
    return l;
}

} // namespace

TfrmConnect::TfrmConnect(const DbConnectionValues &current, QString workDir, IniFile &ini, QString fbGeneration,
                         int year, const QString &loginName, bool tactile, Switcher switcher, QWidget *parent)
    : QDialog(parent), current_(current), ini_(ini), fbGeneration_(std::move(fbGeneration)),
      switcher_(std::move(switcher))
{
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connection"));
    auto *root = new QVBoxLayout(this);

    auto *box = new QGroupBox(QStringLiteral("Détails sur la base de données"), this);
    auto *form = new QFormLayout(box);
    cmbServer_ = new QComboBox(box);
    cmbServer_->setObjectName(QStringLiteral("cmbServer"));
    cmbServer_->addItems({QStringLiteral("Local"), QStringLiteral("Distant")});
    form->addRow(QStringLiteral("Serveur : "), cmbServer_);

    edAdrIP_ = new QLineEdit(box);
    edAdrIP_->setObjectName(QStringLiteral("edAdrIP"));
    lAdr_ = new QLabel(QStringLiteral("Adresse : "), box);
    lAdr_->setObjectName(QStringLiteral("lAdr"));
    form->addRow(lAdr_, edAdrIP_);
    form->addRow(QString(), hintLabel(QStringLiteral("L'adresse IP ou le Nom de l'ordinateur ou se trouve la base de "
                                                     "données (ex : 192.168.1.10 ou SERVEUR)"),
                                      box));

    auto *pathRow = new QHBoxLayout;
    edPath_ = new QLineEdit(box);
    edPath_->setObjectName(QStringLiteral("edPath"));
    auto *btnPath = new QPushButton(QStringLiteral("..."), box);
    btnPath->setObjectName(QStringLiteral("btnPath"));
    btnPath->setToolTip(QStringLiteral("Sélectionner le chemin de la base de données"));
    pathRow->addWidget(edPath_);
    pathRow->addWidget(btnPath);
    form->addRow(QStringLiteral("Chemin : "), pathRow);
    form->addRow(QString(), hintLabel(QStringLiteral("Le disque et le dossier ou se trouve la base de données "
                                                     "(ex : /srv/marvek/)"),
                                      box));

    edDossier_ = new QLineEdit(box);
    edDossier_->setObjectName(QStringLiteral("edDossier"));
    edDossier_->setMaxLength(20);
    // capitals as typed
    connect(edDossier_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires only on user edits, so this setText does not trigger it again. The
        // cursor is put back because setText moves it to the end.
        const int pos = edDossier_->cursorPosition();
        edDossier_->setText(t.toUpper());
        edDossier_->setCursorPosition(pos);
    });
    form->addRow(QStringLiteral("Dossier : "), edDossier_);

    cmbExer_ = new QComboBox(box);
    cmbExer_->setObjectName(QStringLiteral("cmbExer"));
    // Each year is stored as its item's data, so findData(proposal.year) can find it. A year
    // outside 2000–2099 makes findData return -1, which leaves no year selected.
    for (int y = 2000; y <= 2099; ++y)
        cmbExer_->addItem(QString::number(y), y);
    form->addRow(QStringLiteral("Exercice : "), cmbExer_);
    root->addWidget(box);

    auto *buttons = new QHBoxLayout;
    auto *btnConnect = new QPushButton(QStringLiteral("Tester"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setToolTip(QStringLiteral("Tester la connection à la base de données indiquée"));
    auto *btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btnConnect);
    // On a touch screen, adds a button that starts the onboard on-screen keyboard as a detached
    // process.
    if (tactile) {
        auto *btnClavier = new QPushButton(QStringLiteral("Clavier"), this);
        btnClavier->setObjectName(QStringLiteral("btnClavier"));
        connect(btnClavier, &QPushButton::clicked, this,
                [] { QProcess::startDetached(QStringLiteral("onboard"), {}); });
        buttons->addWidget(btnClavier);
    }
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btCancel);
    root->addLayout(buttons);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(loginName, status));
    status->addWidget(new QLabel(QString::number(year), status));
    root->addWidget(status);

    connect(cmbServer_, &QComboBox::currentIndexChanged, this, [this] { serverChanged(); });
    connect(btnPath, &QPushButton::clicked, this, [this] { btnPathClick(); });
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Kept as a replaceable function object; btnPathClick treats an empty result as a cancelled
    // choice.
    chooseFolder_ = [](QWidget *p) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("Choisir le chemin de la BDD"));
    };

    // showing: what the database in use proposes, then the settings
    const ConnectProposal proposal = ProposeConnection(current_.path, year);
    edDossier_->setText(proposal.dossier);
    cmbExer_->setCurrentIndex(cmbExer_->findData(proposal.year));
    // The path comes from workDir, not from the proposal.
    edPath_->setText(workDir);
    edAdrIP_->clear();
    // Only a stored value of 1 selects "Distant". Any other value, including the default 0 when
    // the key is absent, selects "Local".
    cmbServer_->setCurrentIndex(ini_.readInteger(kParamSection, QStringLiteral("SERVER"), 0) == 1 ? 1 : 0);
    edAdrIP_->setText(ini_.readString(kParamSection, QStringLiteral("IP_ADR")));
    // Called directly because setting index 0 on a combo already at 0 emits no
    // currentIndexChanged, so the address field would keep its default enabled state.
    serverChanged();
}

void TfrmConnect::serverChanged()
{
    // Index 1 is "Distant"; only then do the address field and its label apply.
    const bool distant = cmbServer_->currentIndex() == 1;
    edAdrIP_->setEnabled(distant);
    lAdr_->setEnabled(distant);
}

ConnectChoice TfrmConnect::choice() const
{
    ConnectChoice c;
    c.distant = cmbServer_->currentIndex() == 1;
    c.address = edAdrIP_->text();
    c.folder = edPath_->text();
    c.dossier = edDossier_->text();
    c.year = cmbExer_->currentData().toInt();
    return c;
}

void TfrmConnect::btnPathClick()
{
    QString folder = chooseFolder_ ? chooseFolder_(this) : QString();
    if (folder.isEmpty())
        return;
    // Keeps a trailing separator, e.g. "/srv/marvek" becomes "/srv/marvek/".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    edPath_->setText(folder);
}

bool TfrmConnect::buildTarget(ConnectTarget *target, DbConnectionValues *values)
{
    // An empty string means the target was built; otherwise it is the message to show. Focus then
    // goes to the field the message is about: the address for a missing server address, the
    // dossier for a bad dossier, and the path for anything else.
    const QString refused = BuildConnectTarget(choice(), target);
    if (!refused.isEmpty()) {
        ShowInformation(refused);
        (refused == kMissingServerAddress ? edAdrIP_ : refused == kBadDossier ? edDossier_ : edPath_)->setFocus();
        return false;
    }
    *values = ValuesForTarget(current_, *target, fbGeneration_);
    return true;
}

void TfrmConnect::btnConnectClick()
{
    ConnectTarget target;
    DbConnectionValues values;
    if (!buildTarget(&target, &values))
        return;
    // Creation is offered only for a local target whose file does not exist. If the user declines,
    // the probe still runs and reports the failure.
    if (target.serverAddress.isEmpty() && !QFileInfo::exists(target.path) &&
        ShowMessageWindow(QStringLiteral("Voulez-vous créer la base de données ?"), mkConfirmation, mbYesNo) == mrYes) {
        BusyCursor busy;
        if (const QString failed = CreateShopDatabase(values); !failed.isEmpty()) {
            ShowMessageWindow(failed, mkError, mbOKOnly);
            return;
        }
    }
    QString failed;
    {
        BusyCursor busy;
        failed = ProbeDatabase(values);
    }
    if (failed.isEmpty())
        ShowInformation(QStringLiteral("Tilo peut se connecter à cette base de données."));
    else
        ShowMessageWindow(failed, mkError, mbOKOnly);
}

void TfrmConnect::btnOkClick()
{
    ConnectTarget target;
    DbConnectionValues values;
    if (!buildTarget(&target, &values))
        return;
    // Unlike Test, declining creation here returns at once, without probing or switching.
    if (target.serverAddress.isEmpty() && !QFileInfo::exists(target.path)) {
        // a mistyped year must not open an empty shop
        if (ShowMessageWindow(QStringLiteral("Voulez-vous créer la base de données ?"), mkConfirmation, mbYesNo) !=
            mrYes)
            return;
        BusyCursor busy;
        if (const QString failed = CreateShopDatabase(values); !failed.isEmpty()) {
            ShowMessageWindow(failed, mkError, mbOKOnly);
            return;
        }
    }
    {
        // the database in use is left only for one that opens
        QString failed;
        {
            BusyCursor busy;
            failed = ProbeDatabase(values);
        }
        if (!failed.isEmpty()) {
            ShowMessageWindow(failed, mkError, mbOKOnly);
            return;
        }
    }
    // With no switcher, or one that returns false, the dialog stays open and current_ keeps the
    // old values.
    if (!switcher_ || !switcher_(values, target))
        return;
    current_ = values;

    TfrmInfos info(this);
    info.pBar()->hide();
    info.lInfos()->setText(QStringLiteral("Vous êtes connecté à la base de données : ") + values.path);
    info.show();
    QEventLoop pause; // what is shown is the message itself, for its time
    QTimer::singleShot(infoPauseMs_, &pause, &QEventLoop::quit);
    // The nested event loop keeps the window painted for infoPauseMs_ milliseconds before the
    // message closes and the dialog is accepted.
    pause.exec();
    info.close();
    accept();
}

void TfrmConnect::done(int r)
{
    // Saved whichever way the dialog closes, so a cancelled dialog still remembers the server
    // choice and the trimmed address.
    ini_.writeInteger(kParamSection, QStringLiteral("SERVER"), cmbServer_->currentIndex());
    ini_.writeString(kParamSection, QStringLiteral("IP_ADR"), edAdrIP_->text().trimmed());
    ini_.save();
    QDialog::done(r);
}

/*
 * Implements a dialog that either writes a backup of the database in use into a chosen folder or
 * replaces that database from a chosen .fbk file, through a BackupRestore tool built on the given
 * gbak program. Both commands share running(), which shows a progress window fed by the tool's
 * progress callback and disables the buttons while the work runs. A restore is prepared first and
 * only then swapped in through the NewSession callback, so the caller decides how the till is
 * logged off and back on around the swap.
 */
#include "db/save_restore.h"

#include "global/busy_cursor.h"
#include "global/messages.h"
#include "global/progress.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmSaveRestore::TfrmSaveRestore(TDM &dm, Role role, int year, QDate today, NewSession newSession, QString gbak,
                                 QWidget *parent)
    : QDialog(parent), dm_(dm), tool_(dm, std::move(gbak)), year_(year), today_(today),
      newSession_(std::move(newSession))
{
    const bool save = role == Role::Save;
    setObjectName(QStringLiteral("frmSaveRestore"));
    setWindowTitle(save ? QStringLiteral("Sauvegarde") : QStringLiteral("Restaure"));
    resize(380, 150);
    auto *root = new QVBoxLayout(this);
    auto *note = new QLabel(save ? QStringLiteral("Sauvegarde de la base de données en cours d'utilisation.")
                                 : QStringLiteral("Restauration de la base de données en cours d'utilisation à "
                                                  "partir d'un fichier de sauvegarde."),
                            this);
    note->setWordWrap(true);
    root->addWidget(note);
    auto *buttons = new QHBoxLayout;
    btnSave_ = new QPushButton(QStringLiteral("&Sauvegarder"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSave_->setToolTip(QStringLiteral("Préparer la sauvegarde"));
    btnRestore_ = new QPushButton(QStringLiteral("&Restaurer"), this);
    btnRestore_->setObjectName(QStringLiteral("btnRestore"));
    btnRestore_->setToolTip(QStringLiteral("Préparer la restauration"));
    btnClose_ = new QPushButton(QStringLiteral("Fermer"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setToolTip(QStringLiteral("Fermer cet écran"));
    // both at the same spot: the role shows one
    btnSave_->setVisible(save);
    btnRestore_->setVisible(!save);
    // The button of the role goes first in the row, the hidden one after it.
    buttons->addWidget(save ? btnSave_ : btnRestore_);
    buttons->addWidget(save ? btnRestore_ : btnSave_);
    buttons->addStretch();
    buttons->addWidget(btnClose_);
    root->addLayout(buttons);
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    root->addWidget(bar);

    connect(btnSave_, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnRestore_, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    // Default choosers open the platform dialogs; setFolderChooser and setFileChooser replace
    // them.
    chooseFolder_ = [](QWidget *p) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("Choisir l'endroit où sauvegarder."));
    };
    chooseFile_ = [](QWidget *p) {
        return QFileDialog::getOpenFileName(p, QString(), QString(), QStringLiteral("fbk files (*.fbk *.FBK)"));
    };
    // A missing utility is only reported; the dialog still opens.
    if (!tool_.utilityFound())
        ShowInformation(kGbakMissing);
}

template <typename F> void TfrmSaveRestore::running(const QString &caption, F &&body)
{
    TfrmProgress progress(this);
    progress.lblProgress()->setText(caption);
    // The gauge counts in thousandths of the total: done 250 of total 1000 sets 250, and a total
    // of 0 sets 0.
    progress.myGauge()->setRange(0, 1000);
    progress.myGauge()->setValue(0);
    tool_.setProgress([&progress](qint64 done, qint64 total) {
        progress.myGauge()->setValue(total > 0 ? int(done * 1000 / total) : 0);
    });
    // All three buttons, Close included, are disabled while body runs.
    for (QPushButton *b : {btnSave_, btnRestore_, btnClose_})
        b->setEnabled(false);
    progress.show();
    {
        BusyCursor busy;
        body();
    }
    progress.hide();
    // The callback holds a reference to the local progress window, so it is cleared before that
    // window goes out of scope.
    tool_.setProgress({});
    for (QPushButton *b : {btnSave_, btnRestore_, btnClose_})
        b->setEnabled(true);
}

void TfrmSaveRestore::btnSaveClick()
{
    // Backups are refused when the tool places the database on another server; an empty folder
    // from a cancelled chooser ends the command too.
    if (tool_.place() == BackupRestore::Place::OtherServer) {
        ShowInformation(kBackupOnServerOnly);
        return;
    }
    const QString folder = chooseFolder_ ? chooseFolder_(this) : QString();
    if (folder.isEmpty())
        return;
    QString written;
    running(QStringLiteral("Sauvegarde en cours ..."), [&] { written = tool_.backup(folder, year_, today_); });
    // An empty path from backup ends the command without a message here and leaves lastBackup_
    // unchanged.
    if (written.isEmpty())
        return;
    lastBackup_ = written;
    ShowInformation(QStringLiteral("La sauvegarde est terminée :\r") + written);
}

void TfrmSaveRestore::btnRestoreClick()
{
    if (tool_.place() == BackupRestore::Place::OtherServer) {
        ShowInformation(kRestoreOnServerOnly);
        return;
    }
    // Three confirmations guard the restore, one before choosing the file and two after; any No
    // ends it with nothing prepared.
    if (ShowMessageWindow(QStringLiteral("Etes-vous sûr de vouloir procéder à la restauration ?"), mkConfirmation,
                          mbYesNo) != mrYes)
        return;
    const QString file = chooseFile_ ? chooseFile_(this) : QString();
    // only the extension is compared in capitals: the path itself is kept as it is
    if (file.isEmpty() || QFileInfo(file).suffix().toUpper() != u"FBK")
        return;
    if (ShowMessageWindow(QStringLiteral("La base de données ne doit pas être en utilisation pendant la "
                                         "restauration.\r\rEtes-vous sûr de vouloir procéder à la restauration ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return;
    if (ShowMessageWindow(QStringLiteral("Toutes les données actuelles seront remplacées par celles contenues dans "
                                         "le fichier sélectionné !") +
                              QStringLiteral("\r\r") + QStringLiteral("Procéder à la restauration ?"),
                          mkConfirmation, mbYesNo) != mrYes)
        return;
    BackupRestore::Prepared prepared;
    bool ready = false;
    // Only the preparation runs under the progress window; the swap happens later, inside the new
    // session.
    running(QStringLiteral("Restauration en cours ..."), [&] { ready = tool_.prepareRestore(file, &prepared); });
    if (!ready)
        return;
    // swapCalled tells whether the session reached the swap: with no NewSession, or one that never
    // calls swap, the prepared copy is discarded here; once swap was called it is not discarded
    // here.
    bool swapCalled = false;
    const bool restored = newSession_ && newSession_([&] {
                              swapCalled = true;
                              return tool_.swapIn(prepared);
                          });
    if (!swapCalled)
        tool_.discard(prepared);
    // The message names the file restored and the aside name under which the replaced database is
    // kept.
    if (restored)
        ShowInformation(QStringLiteral("La restauration est terminée : la base de données a été remplacée par le "
                                       "contenu de ") +
                        file + QStringLiteral(".\rL'ancienne base de données est conservée sous le nom ") +
                        BackupRestore::AsideName(prepared.liveFile) + u'.');
}

#pragma once
// TfrmSaveRestore: the backup ("Sauvegarde") or the restore ("Restaure") of
// the database in use, one role per opening.

#include "db/backup.h"

#include <QDialog>

#include <functional>

class QPushButton;

class TfrmSaveRestore : public QDialog {
    Q_OBJECT
public:
    enum class Role { Save, Restore };
    // Runs `swap` as a new session of the till (logs the vendor off, swaps,
    // logs a vendor in and reloads): true when the restored database is in use.
    using NewSession = std::function<bool(const std::function<bool()> &swap)>;

    // `year`: of the database in use; `today`: the date the backup is named after.
    TfrmSaveRestore(TDM &dm, Role role, int year, QDate today, NewSession newSession, QString gbak = kDefaultGbak,
                    QWidget *parent = nullptr);

    BackupRestore &tool() { return tool_; }
    // The platform's choosers (tests answer them).
    void setFolderChooser(std::function<QString(QWidget *)> f) { chooseFolder_ = std::move(f); }
    void setFileChooser(std::function<QString(QWidget *)> f) { chooseFile_ = std::move(f); }
    // The backup written by the last "Sauvegarder", empty when none.
    const QString &lastBackup() const { return lastBackup_; }

    void btnSaveClick();
    void btnRestoreClick();

private:
    template <typename F> void running(const QString &caption, F &&body);

    TDM &dm_;
    BackupRestore tool_;
    int year_;
    QDate today_;
    NewSession newSession_;
    QString lastBackup_;
    std::function<QString(QWidget *)> chooseFolder_, chooseFile_;
    QPushButton *btnSave_ = nullptr, *btnRestore_ = nullptr, *btnClose_ = nullptr;
};

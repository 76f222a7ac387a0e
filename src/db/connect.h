#pragma once
// TfrmConnect: where the database is (this computer or a server, folder,
// dossier, fiscal year); tests it, creates a missing local one, and hands the
// chosen database to its caller once it opens.

#include "db/connect_rules.h"

#include <QDialog>

#include <functional>

class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmConnect : public QDialog {
    Q_OBJECT
public:
    // Moves the data module to the database chosen (already opened once on a
    // connection of its own): true when it is in use.
    using Switcher = std::function<bool(const DbConnectionValues &values, const ConnectTarget &target)>;

    // `current`: what the data module uses now; `workDir`: the folder
    // proposed; `year`: the current year; `loginName`: the status bar's.
    TfrmConnect(const DbConnectionValues &current, QString workDir, IniFile &ini, QString fbGeneration, int year,
                const QString &loginName, bool tactile, Switcher switcher, QWidget *parent = nullptr);

    // The folder chooser (tests answer it); by default the platform's.
    void setFolderChooser(std::function<QString(QWidget *)> chooser) { chooseFolder_ = std::move(chooser); }
    // How long "Vous êtes connecté ..." stays before the dialog closes.
    void setInfoPause(int ms) { infoPauseMs_ = ms; }

    void btnPathClick();
    void btnConnectClick(); // "Tester"
    void btnOkClick();

    ConnectChoice choice() const;

protected:
    void done(int r) override;

private:
    bool buildTarget(ConnectTarget *target, DbConnectionValues *values);
    void serverChanged();

    DbConnectionValues current_;
    IniFile &ini_;
    QString fbGeneration_;
    Switcher switcher_;
    std::function<QString(QWidget *)> chooseFolder_;
    int infoPauseMs_ = 2000;

    QComboBox *cmbServer_ = nullptr;
    QComboBox *cmbExer_ = nullptr;
    QLineEdit *edAdrIP_ = nullptr;
    QLineEdit *edPath_ = nullptr;
    QLineEdit *edDossier_ = nullptr;
    QLabel *lAdr_ = nullptr;
};

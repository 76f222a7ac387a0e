#pragma once
// TfrmParams: the parameters of this till (section PARAM of TILO.INI). The
// rules are in ParametersCheck and ParametersStore; the window shows them.

#include "settings/parameters.h"

#include <QDialog>

class ColourCombo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TfrmParams : public QDialog {
    Q_OBJECT
public:
    // `settings` and `ini` are the program's live ones; they change only
    // once the file is written. `programFolder` holds the on-screen keyboard.
    TfrmParams(TiloSettings &settings, IniFile &ini, QString programFolder, QWidget *parent = nullptr);

    ParametersForm form() const;
    void btnOKClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildUi();
    void fill(const ParametersForm &f);
    void updateEnabling();

    ParametersStore store_;
    QString programFolder_;

    QTabWidget *pages_ = nullptr;
    QLineEdit *edCodeCaisse = nullptr, *edNbDecQte = nullptr, *edPrefCodeB = nullptr, *edEtiqWidth = nullptr,
              *edEtiqHeight = nullptr;
    QComboBox *cmbLangue = nullptr, *cmbPrintTicket = nullptr, *cmbTypeTicket = nullptr, *cmbCat = nullptr;
    ColourCombo *cmbGridColor = nullptr, *cmbSelectColor = nullptr;
    QSpinBox *edDuree = nullptr, *edTpsAppui = nullptr;
    QLabel *lTpsAppui = nullptr, *lTpsAppuiUnit = nullptr;
    QCheckBox *chkTactile = nullptr, *chkTotRelief = nullptr, *chkPrintToScreen = nullptr, *chkPrintPU = nullptr,
              *chkPrintDesig = nullptr, *chkPrintPV = nullptr, *chkLineReturn = nullptr, *chkHideTaskBar = nullptr,
              *chkHideTaskButton = nullptr;
    QString idPort_;
};

// Shows the window modally over `parent`; true when new settings were written
// (and are now the live ones).
bool RunParams(TiloSettings &settings, IniFile &ini, const QString &programFolder, QWidget *parent);

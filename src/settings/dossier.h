#pragma once
// TfrmDossier: the shop's identity, the single row of FDOS, browsed ("B") or
// modified ("M"). The rules are in ShopFile; the window shows them.

#include "settings/shop_file.h"

#include <QDialog>
#include <QMap>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

struct DossierServices {
    TDM &dm;
    const Identity &identity;
    bool tactile;
    QString programFolder;
    QString oskProgram;
};

class TfrmDossier : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDossier(DossierServices services, QWidget *parent = nullptr);

    enum class Mode { Browse, Modify }; // "B", "M"
    Mode mode() const { return mode_; }
    // Whether the row was written since the window opened.
    bool saved() const { return saved_; }
    QLineEdit *field(const QString &column) const { return fields_.value(column); }
    QAction *menuAction(const QString &name) const;

    void btnModifierClick();
    void btnValiderClick();
    void btnAnnulerClick();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildUi();
    void reload();
    void fill(const ShopRecord &r);
    ShopRecord typed() const;
    void setMode(Mode m);

    DossierServices s_;
    ShopFile file_;
    bool hasRow_ = false;
    bool opened_ = false;
    bool saved_ = false;
    Mode mode_ = Mode::Browse;

    QWidget *pnlFields_ = nullptr;
    QMap<QString, QLineEdit *> fields_; // by column
    QComboBox *cmbWil = nullptr;
    QMap<QString, QPushButton *> buttons_;
    QMenu *menu_ = nullptr;
};

// Shows the window modally over `parent`; true when the row was written.
bool RunDossier(const DossierServices &services, QWidget *parent);

#pragma once
// The record form of a customer or a supplier (TfrmClient, TfrmFour): one
// party shown, created, changed or deleted, in the edit modes "B", "I", "M".
// The rules live in PartyRecords; this window wires them to its fields.

#include "parties/party_records.h"
#include "parties/party_services.h"

#include <QDialog>
#include <QMap>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class PartyFormWindow : public QDialog {
    Q_OBJECT
public:
    PartyFormWindow(PartiesServices &services, const PartyKind &kind, QWidget *parent = nullptr);

    const PartyKind &kind() const { return kind_; }
    // The party to show; set before the form is shown.
    void setCurrentId(int id) { currentId_ = id; }
    int currentId() const { return currentId_; }
    EditMode mode() const { return mode_; }
    QLineEdit *field(const QString &column) const;
    QString statusText(int panel) const;
    QAction *menuAction(const QString &name) const;

    // Commands (buttons, their menu twins and keys land here).
    void btnNouveauClick();
    void btnModifierClick();
    void btnSupprimerClick();
    void btnAnnulerClick();
    // True when the party was saved.
    bool btnEnregistrerClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildUi();
    void showRecord(int id);
    void fill(const PartyRecord &r);
    PartyRecord typed() const;
    void setMode(EditMode m);
    void updateControls();
    void guarded(void (PartyFormWindow::*command)());

    PartiesServices &s_;
    const PartyKind &kind_;
    PartyRecords records_;
    int currentId_ = -1;
    int shownId_ = -1; // the party shown before "Nouveau": "Annuler" goes back to it
    EditMode mode_ = EditMode::Browse;
    bool opened_ = false;

    QWidget *pnlFields_ = nullptr;
    QLineEdit *edCode_ = nullptr; // the supplier's number (read-only)
    QMap<QString, QLineEdit *> fields_;
    QMap<QString, QPushButton *> buttons_;
    QMenu *menu_ = nullptr;
    QList<QLabel *> panels_;
};

#pragma once
// TfrmRaccourcis ("Raccourcis"): creates, changes and deletes one shortcut of
// the counter. The article comes from the article picker.

#include "catalogue/article_picker.h"
#include "catalogue/catalogue_services.h"
#include "catalogue/shortcuts.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmRaccourcis : public QDialog {
    Q_OBJECT
public:
    // Shows the shortcut `idRacc` when it exists.
    TfrmRaccourcis(CatalogueServices &services, ArticlePicker picker, int idRacc, QWidget *parent = nullptr);

    ShortcutMode mode() const { return mode_; }
    // The shortcut shown, -1 when none.
    int currentId() const { return current_.idRacc; }
    QString statusText(int panel) const;

    // Commands.
    void btnNewClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnArticleClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void showRecord(const ShortcutRecord &r);
    void setMode(ShortcutMode m);
    ShortcutRecord onScreen() const;

    CatalogueServices &s_;
    ArticlePicker picker_;
    ShortcutRules rules_;
    ShortcutMode mode_ = ShortcutMode::Browse;
    ShortcutRecord current_; // the stored shortcut the form stands on
    int shownArt_ = -1;
    bool placed_ = false;

    QLineEdit *edID_ART_ = nullptr;
    QLineEdit *edDesig_ = nullptr;
    QComboBox *cbCtrl_ = nullptr;
    QComboBox *cbLetter_ = nullptr;
    QPushButton *btnArticle_ = nullptr;
    QPushButton *btnNew_ = nullptr;
    QPushButton *btnModify_ = nullptr;
    QPushButton *btnDelete_ = nullptr;
    QPushButton *btnSave_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
    QList<QLabel *> status_;
};

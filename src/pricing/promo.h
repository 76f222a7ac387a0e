#pragma once
// TfrmPromo ("Promotions"): the promotions of one article, one shown at a
// time, created, changed and deleted through Promotions.

#include "pricing/pricing_services.h"
#include "pricing/promotions.h"

#include <QDialog>
#include <QList>

#include <vector>

class MoneyEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPromo : public QDialog {
    Q_OBJECT
public:
    // Shows the promotion `idPromo` of article `idArt` (its first one when
    // `idPromo` is not among them). Without an article (-1) the window starts
    // as "Nouveau prix" once shown.
    TfrmPromo(PricingServices &services, int idArt = -1, int idPromo = -1, QWidget *parent = nullptr);

    PricingMode mode() const { return mode_; }
    int articleId() const { return idArt_; }
    // The promotion shown, -1 when none.
    int currentPromoId() const;
    const std::vector<PromoRow> &rows() const { return rows_; }
    QString statusText(int panel) const;

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnFindArtClick();
    void btnDateDClick();
    void btnDateFClick();

    void reject() override; // Escape and the close button: the unsaved-changes question
    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildUi();
    void open();
    void setArticle(int idArt, const QString &desig, Money normalPrice);
    void readArticle(int idArt);
    void reload(int idPromo);
    void showCurrent();
    void setMode(PricingMode mode);
    void pickDate(QLineEdit *field);
    void focusField(const QString &name);

    PricingServices &s_;
    Promotions promotions_;
    PricingMode mode_ = PricingMode::Browse;
    int idArt_ = -1;
    int startPromo_ = -1;
    Money normalPrice_;
    std::vector<PromoRow> rows_;
    int current_ = -1; // index into rows_
    bool opened_ = false;

    QFrame *pnlEdit_ = nullptr;
    QLabel *lDesig_ = nullptr;
    MoneyEdit *lPrix_ = nullptr;
    QLineEdit *edDateD_ = nullptr;
    QLineEdit *edDateF_ = nullptr;
    MoneyEdit *edPrix_ = nullptr;
    QPushButton *btnDateD_ = nullptr;
    QPushButton *btnDateF_ = nullptr;
    QList<QLabel *> panels_;
};

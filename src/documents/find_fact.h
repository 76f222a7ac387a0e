#pragma once
// TfrmFindFact ("Chercher ..."): a document number, or a supplier's invoice
// number; typing into one field greys the other while it holds text.

#include <QDialog>

class QLabel;
class QLineEdit;

class TfrmFindFact : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindFact(const QString &title, QWidget *parent = nullptr);

    // The ticket editor searches by number only: no second field, no coupling.
    void setSecondFieldEnabled(bool enabled);
    QString number() const;
    QString supplierNumber() const;

private:
    void couple();

    QLabel *lNo_;
    QLabel *lNoFour_;
    QLineEdit *edNo_;
    QLineEdit *edNoFour_;
    bool coupled_ = true;
};

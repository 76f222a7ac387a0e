#pragma once
// TfrmGetRacc ("Raccourcis"): the articles that share one shortcut; the
// vendor sends them to the ticket one by one, with a quantity. It stays open
// for further articles.

#include "counter/counter_keys.h"
#include "global/money.h"

#include <QDialog>

#include <functional>

class MoneyEdit;
class QLabel;
class QTableWidget;
class TDM;

class TfrmGetRacc : public QDialog {
    Q_OBJECT
public:
    // Puts a code and a quantity in the sales screen's fields and runs the entry there.
    using Send = std::function<void(const QString &code, Money quantity)>;
    TfrmGetRacc(TDM &dm, ShortcutKey key, Send send, QString programFolder, QString keyboardProgram,
                QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    MoneyEdit *edQte() const { return edQte_; }
    int rowCount() const;

    void btnOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void sendCurrent();
    void showCurrent();
    void toQuantity();

    TDM &dm_;
    ShortcutKey key_;
    Send send_;
    QString programFolder_, keyboardProgram_;
    QTableWidget *grid_;
    QLabel *lDesig_;
    MoneyEdit *edQte_;
    QLabel *pnlEnvoi_;
    std::vector<int> ids_;
};

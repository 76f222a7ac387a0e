#pragma once
// TFrmFact ("Tickets de caisse"): the back-office editor of the till tickets.
// Corrects a ticket's header, adds, changes and deletes its lines (each
// change written at once with the notes amount, the stock and the
// customer's points, in one commit), creates and deletes tickets.

#include "db/list_model.h"
#include "documents/tickets.h"

#include <QDialog>

#include <memory>

class MoneyEdit;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
struct DocumentServices;

class TFrmFact : public QDialog {
    Q_OBJECT
public:
    // Shows the ticket `idFact` (-1: an empty form).
    TFrmFact(DocumentServices &services, int idFact, QWidget *parent = nullptr);
    ~TFrmFact() override;

    QChar mode() const { return mode_; }
    int currentId() const { return id_; }
    // Whether anything was written while the editor was open.
    bool wrote() const { return wrote_; }
    QTableView *lines() const { return grid_; }
    QString statusText(int panel) const;
    Money total() const { return total_; }

    // The commands, as the buttons, menu entries and keys run them.
    void newTicket();
    void modifyTicket();
    void deleteTicket();
    bool save();
    void cancelEdits();
    void findTicket();
    void addLine();
    void modifyLine();
    void deleteLine();
    void chooseCustomer();
    void customerTurnover();
    void pickDate();
    void printReceipt();
    // The standard invoice, or the delivery note.
    void printInvoice(bool deliveryNote);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    void done(int r) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showTicket(int idFact);
    void openLines();
    void setMode(QChar mode);
    void showTotal();
    void showStock();
    int currentLineRow() const;
    void selectLine(int num);
    bool closeQuestion(); // true when the window may close
    void guarded(const std::function<void()> &body);

    DocumentServices &s_;
    TicketBook book_;
    int id_ = -1;
    int shownBefore_ = -1; // the ticket shown when "Nouveau" began
    QChar mode_ = u'B';
    bool wrote_ = false;
    bool placed_ = false;
    bool calendarOpen_ = false;
    Money total_;

    std::unique_ptr<ListQuery> linesQuery_;
    std::unique_ptr<ListModel> linesModel_;

    QLineEdit *edID_Fact_;
    QLineEdit *edDFact_;
    QLineEdit *edID_Client_;
    QLabel *lNomClient_;
    QLineEdit *edNo_Chq_;
    MoneyEdit *edMt_Chq_;
    MoneyEdit *edMt_Esp_;
    QLabel *lMt_Rem_;
    QLabel *lCaisse_;
    QLabel *lVendeur_;
    QPushButton *btnClient_;
    QTableView *grid_;
    QLabel *lTot_;
    QLabel *lStock_;
    QList<QLabel *> status_;
};

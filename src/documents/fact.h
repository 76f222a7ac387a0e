#pragma once
// TFrmFact ("Tickets de caisse"): the back-office editor of the till tickets.
// Corrects a ticket's header, adds, changes and deletes its lines (each
// change written at once with the notes amount, the stock and the
// customer's points, in one commit), creates and deletes tickets.

#include "documents/document_editor.h"
#include "documents/tickets.h"

class MoneyEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmFact : public DocumentEditor {
    Q_OBJECT
public:
    // Shows the ticket `idFact` (-1: an empty form).
    TFrmFact(DocumentServices &services, int idFact, QWidget *parent = nullptr);

    QString statusText(int panel) const;
    Money total() const { return total_; }

    // The commands, as the buttons, menu entries and keys run them.
    void newTicket();
    void modifyTicket();
    void deleteTicket();
    bool save() override;
    void cancelEdits() override;
    void findTicket();
    void deleteLine();
    void chooseCustomer();
    void customerTurnover();
    void pickDate();
    void printReceipt();
    // The standard invoice, or the delivery note.
    void printInvoice(bool deliveryNote);

protected:
    void showDocument(int idFact) override { showTicket(idFact); }
    DocumentContext lineContext() const override;
    void requireWrite() override { book_.requireWrite(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showTicket(int idFact);
    void openLines();
    void setMode(QChar mode);
    void showTotal();

    TicketBook book_;
    int shownBefore_ = -1; // the ticket shown when "Nouveau" began
    Money total_;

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
};

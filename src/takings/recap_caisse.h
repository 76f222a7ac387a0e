#pragma once
// TfrmRecap_Caisse, "Récapitulation": the recorded tickets of one vendor over
// a period of days and hours, their total takings, and the four printouts.
// The checks, the vendor and the selection are RecapRules and RecapPeriod
// (takings/recap_period.h); the list is the program's list model, read in
// its own transaction as the grid scrolls.

#include "counter/counter_params.h"
#include "takings/recap_period.h"

#include <QDialog>

#include <memory>

class IniFile;
class ListModel;
class ListQuery;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class ServerClock;
class TDM;
class TakingsOutput;
struct Identity;

// What the application hands to the recap window; it owns all of it.
struct RecapServices {
    TDM &dm;
    IniFile &ini;
    const Identity &identity;
    const ServerClock &clock;
    ShopIdentity shop;
    bool touchScreen = false; // TACTILE: the "Clavier" button
    QString programFolder;
    QString oskProgram;
    TakingsOutput &output;
};

class TfrmRecap_Caisse : public QDialog {
    Q_OBJECT
public:
    // Reads the vendor's right on mnRecap and the vendors: database errors
    // go to the caller.
    explicit TfrmRecap_Caisse(RecapServices services, QWidget *parent = nullptr);
    ~TfrmRecap_Caisse() override;

    const RecapRules &rules() const { return rules_; }
    RecapInput input() const;
    ListModel *model() const { return model_.get(); }

    // Commands, as the buttons, menus and keys run them.
    void btnOkClick();
    void print(RecapPrintout printout);
    void pickDate(QLineEdit *field);
    void pickTime(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void buildUi();
    void loadVendors();
    bool handleKey(const QKeyEvent &e);
    void refuse(const RecapCheck &check);
    QWidget *fieldOf(RecapField f) const;

    RecapServices s_;
    RecapRules rules_;
    std::unique_ptr<ListQuery> query_; // before the model: the model goes first
    std::unique_ptr<ListModel> model_;
    bool placed_ = false;

    QLineEdit *edDateD = nullptr, *edDateF = nullptr, *edTimeD = nullptr, *edTimeF = nullptr;
    QComboBox *cmbVendor = nullptr;
    QLabel *lVendor = nullptr;
    QTableView *grdRecap = nullptr;
    QLabel *lTotal = nullptr;
    QPushButton *btnOk = nullptr, *btnPrint = nullptr, *btnClose = nullptr, *btnClavier = nullptr;
    QMenu *pmPrint = nullptr, *pmRecap = nullptr;
};

// Opens the recap window modally over `parent`; returns once it is closed.
void RunRecap(RecapServices services, QWidget *parent);

#pragma once
// The list of customers or suppliers (TfrmListClient, TfrmListFour): the
// parties by name with a type-ahead filter, the record form, deletion, the
// printed listing, and, in selection mode, the picker of other windows.

#include "db/list_model.h"
#include "parties/party_records.h"
#include "parties/party_services.h"
#include "parties/pickers.h"
#include "report/report_page.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class PartyFormWindow;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

// Rows drawn the list's way: even rows shaded.
class PartyListModel : public ListModel {
    Q_OBJECT
public:
    using ListModel::ListModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// Colours of the list (Windows colour values).
constexpr qint64 kListEvenRowColor = 16119285;
constexpr qint64 kListSelectionColor = 8388608;

class PartyListWindow : public QDialog {
    Q_OBJECT
public:
    PartyListWindow(PartiesServices &services, const PartyKind &kind, QWidget *parent = nullptr);
    ~PartyListWindow() override;

    const PartyKind &kind() const { return kind_; }
    // Selection mode shows "OK"; OK or a double click closes the list with the
    // current row as the choice.
    void setSelectionMode(bool on);
    bool selectionMode() const { return selection_; }
    // The party to start on (customers); the first row when it is not listed.
    void setPresetId(int id) { presetId_ = id; }
    std::optional<PartyChoice> choice() const { return choice_; }

    QTableView *grid() const { return grid_; }
    PartyListModel &model() { return *model_; }
    int currentRow() const;
    int currentId() const; // -1 when the list is empty
    QString filterText() const { return filter_; }
    QString statusText(int panel) const;
    QAction *menuAction(const QString &name) const;

    // Commands (buttons, menu and keys land here).
    void btnOKClick();
    void btnAjouterModifierClick();
    void btnSupprimerClick();
    void btnImprimerClick();
    void AnnulerFiltreClick();
    void typeAhead(const QString &text);
    void backspace();

protected:
    // The record form of the kind; the list shows it modally.
    virtual std::unique_ptr<PartyFormWindow> makeForm() = 0;
    // Shows the listing (the print preview; tests keep the pages).
    virtual void showListing(const std::function<ReportDocument()> &generate);

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void openList();
    void applyFilter();
    void setFilter(const QString &text);
    void editCurrent();
    // Reads the list again, on `id` when it is still listed, else near `row`.
    void reopen(int row, int id);
    bool goToId(int id);
    void goToRow(int row);
    void showCount();
    void updateButtons();
    void escape();

    PartiesServices &s_;
    const PartyKind &kind_;
    PartyRecords records_;
    ListQuery query_;
    std::unique_ptr<PartyListModel> model_;
    QString filter_;
    bool selection_ = false;
    int presetId_ = -1;
    bool opened_ = false;
    std::optional<PartyChoice> choice_;

    QTableView *grid_ = nullptr;
    QPushButton *btnOK_ = nullptr;
    QPushButton *btnAjouterModifier_ = nullptr;
    QPushButton *btnSupprimer_ = nullptr;
    QPushButton *btnImprimer_ = nullptr;
    QPushButton *btnMenu_ = nullptr;
    QPushButton *btnFermer_ = nullptr;
    QMenu *menu_ = nullptr;
    QList<QLabel *> panels_;
};

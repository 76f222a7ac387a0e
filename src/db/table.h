#pragma once
// TfrmTable: the record window of a lookup table: one label, added or changed.

#include "db/lookup_table.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct Identity;

class TfrmTable : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, Insert, Edit }; // "B", "I", "E"

    // Shows the row of `key` (none: an empty list).
    // `canWrite`: the vendor's write right on the table's menu entry.
    TfrmTable(TDM &dm, const Identity &identity, bool canWrite, LookupTable &table, std::optional<qint64> key,
              QWidget *parent = nullptr);

    Mode mode() const { return mode_; }
    std::optional<qint64> currentKey() const { return key_; }
    QLineEdit *edLib() const { return edLib_; }
    QString statusText(int panel) const;

    // Commands.
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    bool btnSaveClick(); // true when saved
    void btnCancelClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMode(Mode m);
    void showRow();

    TDM &dm_;
    LookupTable &table_;
    bool canWrite_ = false;
    std::optional<qint64> key_;
    Mode mode_ = Mode::Browse;

    QWidget *pnlFields_ = nullptr;
    QLineEdit *edLib_ = nullptr;
    QPushButton *btnNew_ = nullptr, *btnEdit_ = nullptr, *btnDelete_ = nullptr, *btnSave_ = nullptr,
                *btnCancel_ = nullptr;
    QList<QLabel *> status_;
};

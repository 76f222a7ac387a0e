#pragma once
// TfrmSql: the SQL console of the maintenance supervisor. A statement or a
// script typed or loaded, opened into the grid or executed.

#include "db/list_model.h"
#include "db/sql_console.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class TfrmSql : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSql(TDM &dm, QString programFolder, QWidget *parent = nullptr);
    ~TfrmSql() override;

    QPlainTextEdit *memo() const { return Memo1_; }
    QTableView *grid() const { return grid_; }
    ListModel *model() const { return model_.get(); }
    const SqlHistory &history() const { return history_; }
    QString statusText(int panel) const;

    // The file chooser of "Charger un fichier" (tests answer it).
    void setFileChooser(std::function<QString(QWidget *, const QString &folder)> chooser)
    {
        chooseFile_ = std::move(chooser);
    }

    void btnOpenClick();
    void btnExecClick();
    void btnSqlProcClick();
    void btnPriorClick();
    void btnNextClick();
    void loadFile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename F> void timed(F &&body);
    void updateCommands();

    TDM &dm_;
    QString programFolder_;
    SqlConsole console_;
    SqlHistory history_;
    std::unique_ptr<ListModel> model_;
    std::function<QString(QWidget *, const QString &)> chooseFile_;

    QPlainTextEdit *Memo1_ = nullptr;
    QTableView *grid_ = nullptr;
    QPushButton *btnOpen_ = nullptr, *btnExec_ = nullptr, *btnSqlProc_ = nullptr, *btnPrior_ = nullptr,
                *btnNext_ = nullptr;
    QAction *mnOpen_ = nullptr, *mnExec_ = nullptr, *mnProc_ = nullptr;
    QList<QLabel *> status_;
};

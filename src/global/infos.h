/*
 * Declares the information dialog. Callers reach its label and bar through the accessors, and its
 * show and hide handlers manage the application's wait cursor.
 */
#pragma once
// TfrmInfos: stay-on-top information window with an optional progress bar.

#include <QDialog>

class QLabel;
class QProgressBar;

class TfrmInfos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfos(QWidget *parent = nullptr);
    ~TfrmInfos() override;
    QLabel *lInfos() const { return lInfos_; }
    QProgressBar *pBar() const { return pBar_; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QLabel *lInfos_;
    QProgressBar *pBar_;
    bool cursorSet_ = false;
};

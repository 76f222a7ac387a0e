#pragma once
// TfrmProgress: borderless stay-on-top progress window; callers drive it.

#include <QDialog>

class QLabel;
class QProgressBar;

class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);
    QLabel *lblProgress() const { return lblProgress_; }
    QProgressBar *myGauge() const { return gauge_; }

private:
    QLabel *lblProgress_;
    QProgressBar *gauge_;
};

#pragma once
// The start-up splash ("Chargement en cours...") and the about window.

#include <QDialog>
#include <QWidget>

// Never above another window of the program and never taking input: it
// stands aside as soon as another window (the login, a message) is shown,
// so a touch screen always reaches the dialog.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    // Opacity 255, 245, ... 5, letting pending events run after each step.
    // Returns the values set (26 of them).
    QList<int> fade();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};

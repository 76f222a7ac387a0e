#pragma once
// The start-up splash ("Chargement en cours...") and the about window.

#include <QDialog>
#include <QWidget>

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    // Opacity 255, 245, ... 5, letting pending events run after each step.
    // Returns the values set (26 of them).
    QList<int> fade();
};

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};

#pragma once
// TfrmError: the modal message window behind ShowMessageWindow.

#include "global/messages.h"

#include <QDialog>
#include <QSize>

class QLabel;
class QPushButton;

class TfrmError : public QDialog {
    Q_OBJECT
public:
    TfrmError(const QString &text, MsgKind kind, MsgButtons buttons, QWidget *parent = nullptr);

    QLabel *label() const { return lError_; }
    QPushButton *defaultButton() const { return default_; }
    QPushButton *escapeButton() const { return escape_; }

    // Runs the window modally, fades it out and returns the modal result.
    int run();

public slots:
    // Escape and the title bar's close button: the answer of the Escape button.
    void reject() override;

private:
    QLabel *lError_ = nullptr;
    QPushButton *default_ = nullptr;
    QPushButton *escape_ = nullptr;
    int escapeResult_ = mrCancel;
    bool faded_ = false;
};

// Width and height of the average character of a font: the extent of "A".."Z"
// then "a".."z", width divided by 52.
QSize AverageCharSize(const QFont &font);

// Installs TfrmError as the handler of ShowMessageWindow.
void InstallWindowedMessages();

#pragma once
// TfrmFontMargin in its font mode ("Fonte"): the family and the size in whole
// points of a text of the receipt layout editor.

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QPushButton;
class QSpinBox;

struct FontChoice {
    QString family;
    int points = 8;
};

class TfrmFontMargin : public QDialog {
    Q_OBJECT
public:
    // The installed families, with `current`'s own selected even where it is
    // not installed ("Orange LET" on a workstation without it).
    explicit TfrmFontMargin(const FontChoice &current, QWidget *parent = nullptr);

    FontChoice choice() const;

    // "Ok": the choice; "&Annuler" or Escape: nothing.
    static std::optional<FontChoice> ChooseFont(const FontChoice &current, QWidget *parent = nullptr);

private:
    QComboBox *cmbFontName_ = nullptr;
    QSpinBox *seFontSize_ = nullptr;
    QPushButton *btnOk_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
};

#pragma once
// A numeric entry field with a fixed number of decimals. It only accepts what
// can become an exact Money value; an empty field reads as 0.

#include "global/money.h"

#include <QLineEdit>

#include <optional>

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr, int decimals = 2);

    void setDecimals(int decimals);
    int decimals() const { return decimals_; }
    void setAllowNegative(bool allow);

    // The value typed, or nothing when the text is not a number.
    std::optional<Money> value() const;
    Money valueOr(Money fallback) const;
    void setValue(Money v); // written with the field's decimals, no grouping

private:
    void updateValidator();
    int decimals_;
    bool negative_ = false;
};

#pragma once
// TfrmImageDim ("Dimensions"): the size of the favourite tiles.

#include <QDialog>

#include <functional>

class QSpinBox;

class TfrmImageDim : public QDialog {
    Q_OBJECT
public:
    // `apply` receives every accepted change at once (width, height).
    TfrmImageDim(int width, int height, std::function<void(int, int)> apply, QWidget *parent = nullptr);
    QSpinBox *edWidth() const { return width_; }
    QSpinBox *edHeight() const { return height_; }

private:
    QSpinBox *width_;
    QSpinBox *height_;
    std::function<void(int, int)> apply_;
};

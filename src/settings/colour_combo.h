#pragma once
// A drop-down list of colours with their swatches and a last item that opens
// the colour dialog. Values are Windows colour integers (0x00BBGGRR).

#include <QComboBox>

class ColourCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ColourCombo(QWidget *parent = nullptr);

    qint64 colour() const;
    // A colour outside the list gets an item of its own ("Personnalisée").
    void setColour(qint64 value);

private:
    void chooseCustom();
    int addColour(const QString &name, qint64 value, int at = -1);

    int previous_ = 0;
};

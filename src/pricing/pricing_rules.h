#pragma once
// What the promotion and quantity-price rules share: the edit modes of their
// windows, the outcome of a save and the overlap test of two ranges.

#include <QString>

enum class PricingMode : char { Browse = 'B', Insert = 'I', Modify = 'M' };

struct PricingSave {
    enum Status { Saved, Refused, Failed };
    Status status = Failed;
    QString focus; // objectName of the field to focus after a refusal (may be empty)
    int id = -1;   // the row written
};

// The counter includes both ends of a range (BETWEEN): two ranges of one
// article conflict as soon as they share a single day or quantity.
template <class T> bool RangesOverlap(const T &low, const T &high, const T &otherLow, const T &otherHigh)
{
    return low <= otherHigh && high >= otherLow;
}

inline const QString kChooseArticleMessage = QStringLiteral("Veuillez sélectionner un article !");
inline const QString kUnsavedChangesQuestion =
    QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?");

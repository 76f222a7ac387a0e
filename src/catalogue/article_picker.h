#pragma once
// The article picker: the article list opened in selection mode, as the other
// screens of the program (shortcuts, promotions, alternative prices, stock
// movements, inventories) use it. Those screens take the function from the
// application and never include the list's window.

#include "global/money.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct PickedArticle {
    int idArt = -1;
    QString desig;
    QString codeB;
    Money pVente;
};

// Shows the list modally over `parent`; the chosen row, or nothing when the
// user closes it without OK.
using ArticlePicker = std::function<std::optional<PickedArticle>(QWidget *parent)>;

// For callers that read "-1, empty texts and 0" as "nothing picked".
inline PickedArticle PickedOrNone(const std::optional<PickedArticle> &picked)
{
    return picked.value_or(PickedArticle{});
}

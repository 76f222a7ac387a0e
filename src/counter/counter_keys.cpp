/*
 * Turns a key press on the sales screen into one table action, and a Ctrl or Shift letter into a
 * shortcut pair. Neither function touches widgets, so the caller passes focus and field state in
 * KeyContext and acts on the result.
 */
#include "counter/counter_keys.h"

CounterKey CounterKeyAction(int key, Qt::KeyboardModifiers modifiers, const KeyContext &context)
{
    // Only the numeric keypad's *, + and - are actions; the same characters from the main keyboard
    // give None, so they reach the focused field as text.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside the code and quantity fields, Enter is left to the focused control.
        return context.focus == KeyFocus::Other ? CounterKey::None : CounterKey::Ok;
    case Qt::Key_Escape:
        return CounterKey::Escape;
    case Qt::Key_Asterisk:
        return keypad ? CounterKey::FocusQuantity : CounterKey::None;
    case Qt::Key_Plus:
        return keypad ? CounterKey::QuantityPlus : CounterKey::None;
    case Qt::Key_Minus:
        return keypad ? CounterKey::QuantityMinus : CounterKey::None;
    case Qt::Key_F2:
        return CounterKey::Quit;
    case Qt::Key_F3:
        return CounterKey::Search;
    case Qt::Key_F4:
        return CounterKey::Hold;
    case Qt::Key_F5:
        return CounterKey::ChangePrice;
    case Qt::Key_F6:
        return CounterKey::ShortcutList;
    case Qt::Key_F7:
        return CounterKey::Discount;
    case Qt::Key_F8:
        return CounterKey::CancelTicket;
    case Qt::Key_F9:
        return CounterKey::Favourites;
    case Qt::Key_F10:
        return CounterKey::Validate;
    case Qt::Key_F11:
        return CounterKey::ArticleList;
    case Qt::Key_PageUp:
        return CounterKey::FirstLine;
    case Qt::Key_PageDown:
        return CounterKey::LastLine;
    case Qt::Key_Up:
        return CounterKey::PriorLine;
    case Qt::Key_Down:
        return CounterKey::NextLine;
    case Qt::Key_Left:
        return CounterKey::PriorTicket;
    case Qt::Key_Right:
        return CounterKey::NextTicket;
    case Qt::Key_Delete:
        // Delete first empties the focused field and deletes a line only once that field is empty:
        // with focus on Quantity reading 3 it gives ZeroQuantity, and a second press, now at 0,
        // gives DeleteLine.
        if (context.focus == KeyFocus::Code && !context.codeEmpty)
            return CounterKey::ClearCode;
        if (context.focus == KeyFocus::Quantity && !context.quantityZero)
            return CounterKey::ZeroQuantity;
        return CounterKey::DeleteLine;
    default:
        return CounterKey::None;
    }
}

std::optional<ShortcutKey> ShortcutOf(int key, Qt::KeyboardModifiers modifiers, int latinKey)
{
    // Ctrl wins over Shift, so with both held the pair is (0, letter).
    int ctrl = -1;
    if (modifiers.testFlag(Qt::ControlModifier))
        ctrl = 0;
    else if (modifiers.testFlag(Qt::ShiftModifier))
        ctrl = 1;
    if (ctrl < 0)
        return std::nullopt;
    auto letterOf = [](int k) -> int {
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            return k - Qt::Key_A;
        if (k >= 'a' && k <= 'z')
            return k - 'a';
        return -1;
    };
    // Qt key codes and lowercase characters both count, so Ctrl+C gives ShortcutKey{0, 2};
    // latinKey is tried only when the reported key is no Latin letter.
    int letter = letterOf(key);
    if (letter < 0 && latinKey != 0)
        letter = letterOf(latinKey);
    if (letter < 0)
        return std::nullopt;
    return ShortcutKey{ctrl, letter};
}

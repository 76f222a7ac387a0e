#pragma once
// The key table of the sales screen, without widgets: what a key typed on the
// screen does. Ctrl, Shift and Alt make no difference for the keys of the
// table; Ctrl or Shift with a letter is a shortcut lookup.

#include <Qt>

#include <optional>

enum class CounterKey {
    None, // not the table's: the focused control gets it (or the shortcut lookup)
    Ok,   // Enter in an entry field
    Escape,
    FocusQuantity,
    Quit,
    Search,
    Hold,
    ChangePrice,
    Discount,
    CancelTicket,
    ShortcutList,
    Favourites,
    Validate,
    ArticleList,
    FirstLine,
    LastLine,
    PriorLine,
    NextLine,
    PriorTicket,
    NextTicket,
    QuantityPlus,
    QuantityMinus,
    ClearCode,
    ZeroQuantity,
    DeleteLine,
};

enum class KeyFocus { Code, Quantity, Other };

struct KeyContext {
    KeyFocus focus = KeyFocus::Other;
    bool codeEmpty = true;
    bool quantityZero = true; // the quantity field reads 0 (or is empty)
};

CounterKey CounterKeyAction(int key, Qt::KeyboardModifiers modifiers, const KeyContext &context);

// A shortcut of T_RACCOURCIS: modifier (0 Ctrl, 1 Shift) and letter (0 = A).
struct ShortcutKey {
    int ctrl = 0;
    int letter = 0;
    friend bool operator==(const ShortcutKey &, const ShortcutKey &) = default;
};

// The shortcut a key names, if any: Ctrl (else Shift) with a letter. The
// letter is the one Qt reports (the letter printed on the key under the
// desktop's layout); `latinKey`, when not 0, is the Latin letter a
// non-Latin layout gives for the same key.
std::optional<ShortcutKey> ShortcutOf(int key, Qt::KeyboardModifiers modifiers, int latinKey = 0);

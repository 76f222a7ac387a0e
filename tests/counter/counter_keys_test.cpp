// The key table of the sales screen.
#include "counter/counter_keys.h"

#include <gtest/gtest.h>

namespace {

// Checks two pure functions behind the sales screen's keys. CounterKeyAction maps a key, its
// modifiers and a KeyContext to one CounterKey action; the context holds which field has focus,
// whether the code field is empty and whether the quantity is zero. ShortcutOf turns a letter
// typed with Ctrl or Shift into the key of an article shortcut, or gives nothing. Each test is a
// table of rows run in a loop, and SCOPED_TRACE labels a failing check with its row's name.
struct KeyCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    KeyFocus focus;
    bool codeEmpty, qtyZero;
    CounterKey expected;
};

TEST(CounterKeys, TheKeyTable)
{
    using K = CounterKey;
    // KeypadModifier is what separates the keypad's *, + and - (actions) from the main keyboard's
    // (typed as text, giving None).
    const auto none = Qt::NoModifier;
    const auto pad = Qt::KeypadModifier;
    // Only Delete depends on the context. In the code field, a filled field gives ClearCode and an
    // empty one DeleteLine. In the quantity field, a non-zero quantity gives ZeroQuantity and zero
    // gives DeleteLine. Anywhere else it is always DeleteLine. Enter acts only in the code or
    // quantity field. The function keys shown ignore Ctrl, Shift and Alt, while F12 and plain
    // letters give None.
    const KeyCase cases[] = {
        {"Delete in a filled code field empties it", Qt::Key_Delete, none, KeyFocus::Code, false, true, K::ClearCode},
        {"Delete in an empty code field deletes the line", Qt::Key_Delete, none, KeyFocus::Code, true, false,
         K::DeleteLine},
        {"Delete in a quantity field that is not 0 sets 0", Qt::Key_Delete, none, KeyFocus::Quantity, true, false,
         K::ZeroQuantity},
        {"Delete in a quantity field at 0 deletes the line", Qt::Key_Delete, none, KeyFocus::Quantity, false, true,
         K::DeleteLine},
        {"Delete on the grid deletes the line", Qt::Key_Delete, none, KeyFocus::Other, false, false, K::DeleteLine},
        {"keypad * goes to the quantity", Qt::Key_Asterisk, pad, KeyFocus::Code, true, true, K::FocusQuantity},
        {"the main keyboard's * is typed", Qt::Key_Asterisk, none, KeyFocus::Code, true, true, K::None},
        {"keypad +", Qt::Key_Plus, pad, KeyFocus::Code, true, true, K::QuantityPlus},
        {"keypad -", Qt::Key_Minus, pad, KeyFocus::Quantity, true, true, K::QuantityMinus},
        {"the main keyboard's - is typed", Qt::Key_Minus, none, KeyFocus::Quantity, true, true, K::None},
        {"Enter in the code field", Qt::Key_Return, none, KeyFocus::Code, false, true, K::Ok},
        {"keypad Enter in the quantity field", Qt::Key_Enter, pad, KeyFocus::Quantity, false, true, K::Ok},
        {"Enter elsewhere passes", Qt::Key_Return, none, KeyFocus::Other, false, true, K::None},
        {"Escape", Qt::Key_Escape, none, KeyFocus::Other, true, true, K::Escape},
        {"Up", Qt::Key_Up, none, KeyFocus::Code, true, true, K::PriorLine},
        {"Down", Qt::Key_Down, none, KeyFocus::Code, true, true, K::NextLine},
        {"Page Up", Qt::Key_PageUp, none, KeyFocus::Code, true, true, K::FirstLine},
        {"Page Down", Qt::Key_PageDown, none, KeyFocus::Code, true, true, K::LastLine},
        {"Left", Qt::Key_Left, none, KeyFocus::Code, false, true, K::PriorTicket},
        {"Right", Qt::Key_Right, none, KeyFocus::Code, false, true, K::NextTicket},
        {"F2", Qt::Key_F2, none, KeyFocus::Code, true, true, K::Quit},
        {"Ctrl+F2 is F2 for the table", Qt::Key_F2, Qt::ControlModifier, KeyFocus::Code, true, true, K::Quit},
        {"F3", Qt::Key_F3, none, KeyFocus::Code, true, true, K::Search},
        {"Shift+F4 is F4", Qt::Key_F4, Qt::ShiftModifier, KeyFocus::Code, true, true, K::Hold},
        {"F5", Qt::Key_F5, none, KeyFocus::Code, true, true, K::ChangePrice},
        {"F6", Qt::Key_F6, none, KeyFocus::Code, true, true, K::ShortcutList},
        {"F7", Qt::Key_F7, none, KeyFocus::Code, true, true, K::Discount},
        {"F8", Qt::Key_F8, none, KeyFocus::Code, true, true, K::CancelTicket},
        {"F9", Qt::Key_F9, none, KeyFocus::Code, true, true, K::Favourites},
        {"Alt+F10 is F10", Qt::Key_F10, Qt::AltModifier, KeyFocus::Code, true, true, K::Validate},
        {"F11", Qt::Key_F11, none, KeyFocus::Code, true, true, K::ArticleList},
        {"F12 passes", Qt::Key_F12, none, KeyFocus::Code, true, true, K::None},
        {"a letter passes", Qt::Key_A, Qt::ShiftModifier, KeyFocus::Code, true, true, K::None},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The context is rebuilt from each row, so every row is checked on its own.
        EXPECT_EQ(CounterKeyAction(c.key, c.mods, KeyContext{c.focus, c.codeEmpty, c.qtyZero}), c.expected);
    }
}

TEST(CounterKeys, ShortcutLetters)
{
    // latin is the Latin letter a key carries when the layout types something else; 0 means it has
    // none.
    struct C {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        int latin;
        std::optional<ShortcutKey> expected;
    };
    // The first member of ShortcutKey is 0 for Ctrl and 1 for Shift; the second counts letters
    // from A as 0, so Y is 24 and C is 2. With both modifiers Ctrl decides. A digit, Alt alone or
    // no modifier gives no shortcut. For a key outside the Latin letters, only the given Latin
    // letter is used, and without one there is nothing.
    const C cases[] = {
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, 0, ShortcutKey{0, 24}},
        {"Shift+C", Qt::Key_C, Qt::ShiftModifier, 0, ShortcutKey{1, 2}},
        {"Ctrl wins over Shift", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 0, ShortcutKey{0, 0}},
        {"no modifier", Qt::Key_A, Qt::NoModifier, 0, std::nullopt},
        {"Alt alone", Qt::Key_A, Qt::AltModifier, 0, std::nullopt},
        {"a digit", Qt::Key_5, Qt::ControlModifier, 0, std::nullopt},
        {"Arabic layout: the Latin letter of the key", 0x0634, Qt::ControlModifier, 'A', ShortcutKey{0, 0}},
        {"Arabic layout without a Latin letter", 0x0634, Qt::ControlModifier, 0, std::nullopt},
    };
    for (const C &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortcutOf(c.key, c.mods, c.latin), c.expected);
    }
}

} // namespace

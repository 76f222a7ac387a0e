#pragma once
// Every message and question of the program goes through ShowMessageWindow.
// The windowed implementation is installed by the application; tests install
// a scripted responder instead, so no modal window ever blocks a test.

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

enum MsgKind : std::uint8_t {
    mkWarning = 0,
    mkError = 1,
    mkInformation = 2,
    mkConfirmation = 3,
    mkCustom = 4,
};

// Button set bits, in the on-screen order of the message window.
enum MsgButton : std::uint16_t {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using MsgButtons = std::uint16_t;
constexpr MsgButtons mbYesNo = mbYes | mbNo;               // 3
constexpr MsgButtons mbOKOnly = mbOK;                      // 4
constexpr MsgButtons mbYesNoCancel = mbYes | mbNo | mbCancel; // 11

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

struct MessageButtonInfo {
    MsgButton bit;
    const char16_t *name;
    const char16_t *caption;
    int result;
};
// The eleven buttons in table order.
const MessageButtonInfo *MessageButtonTable(int *count);
QString MessageKindCaption(MsgKind kind, const QString &applicationTitle);

// Default button: OK, else Yes, else Retry. Escape button: Cancel, else No, else OK.
// Both return 0 when the set holds none of them.
MsgButton DefaultButton(MsgButtons buttons);
MsgButton EscapeButton(MsgButtons buttons);
int ResultOfButton(MsgButton b);

using MessageHandler = std::function<int(const QString &text, MsgKind kind, MsgButtons buttons)>;
// Installs the handler and returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

int ShowMessageWindow(const QString &text, MsgKind kind, MsgButtons buttons);
void ShowInformation(const QString &text);

// Thrown to end the current user operation silently; the event-loop guard
// swallows it without a further message.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "silent abort"; }
};
inline const QString kDenyWriteMessage = QStringLiteral("Alerte de sécurité : Ecriture non autorisée !");
[[noreturn]] void DenyWrite();

/*
 * Routes every message through one installable handler kept in a function-local static. When none
 * is installed, the text goes to stderr and the result of the default button is returned. kButtons
 * maps each button bit to a name, a caption and a modal result, and ResultOfButton searches it.
 * DenyWrite shows an error and then throws SilentAbort.
 */
#include "global/messages.h"

#include <QtGlobal>

#include <cstdio>

namespace {

// mbHelp maps to mrNone, so ResultOfButton(mbHelp) gives 0.
const MessageButtonInfo kButtons[] = {
    {mbYes, u"Yes", u"&Oui", mrYes},
    {mbNo, u"No", u"&Non", mrNo},
    {mbOK, u"OK", u"OK", mrOk},
    {mbCancel, u"Cancel", u"Annuler", mrCancel},
    {mbAbort, u"Abort", u"&Abandonner", mrAbort},
    {mbRetry, u"Retry", u"&Retenter", mrRetry},
    {mbIgnore, u"Ignore", u"&Ignorer", mrIgnore},
    {mbAll, u"All", u"&Tous", mrAll},
    {mbNoToAll, u"NoToAll", u"Non &pour tout", mrNoToAll},
    {mbYesToAll, u"YesToAll", u"O&ui pour tout", mrYesToAll},
    {mbHelp, u"Help", u"&Aide", mrNone},
};

MessageHandler &handler()
{
    // A function-local static is built on first use, so a handler can be installed during any
    // other static initialisation.
    static MessageHandler h;
    return h;
}

} // namespace

const MessageButtonInfo *MessageButtonTable(int *count)
{
    if (count)
        *count = int(std::size(kButtons));
    return kButtons;
}

QString MessageKindCaption(MsgKind kind, const QString &applicationTitle)
{
    switch (kind) {
    case mkWarning:
        return QStringLiteral("Avertissement");
    case mkError:
        return QStringLiteral("Erreur");
    case mkInformation:
        return QStringLiteral("Information");
    case mkConfirmation:
        return QStringLiteral("Confirmation");
    default:
        return applicationTitle;
    }
}

MsgButton DefaultButton(MsgButtons b)
{
    if (b & mbOK)
        return mbOK;
    if (b & mbYes)
        return mbYes;
    if (b & mbRetry)
        return mbRetry;
    // For a set such as mbAbort | mbIgnore, this returns 0, and ResultOfButton(0) then gives
    // mrNone.
    return MsgButton(0);
}

MsgButton EscapeButton(MsgButtons b)
{
    if (b & mbCancel)
        return mbCancel;
    if (b & mbNo)
        return mbNo;
    if (b & mbOK)
        return mbOK;
    return MsgButton(0);
}

int ResultOfButton(MsgButton b)
{
    for (const auto &info : kButtons)
        if (info.bit == b)
            return info.result;
    return mrNone;
}

MessageHandler SetMessageHandler(MessageHandler h)
{
    // The stored handler is moved out before the new one is moved in, so the caller gets the
    // previous handler back.
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

int ShowMessageWindow(const QString &text, MsgKind kind, MsgButtons buttons)
{
    if (handler())
        return handler()(text, kind, buttons);
    // No window available (command-line tools): print and take the default answer.
    std::fprintf(stderr, "[%s] %s\n", qPrintable(MessageKindCaption(kind, QStringLiteral("Tilo"))),
                 qPrintable(QString(text).replace(u'\r', u'\n')));
    // For example, mbYesNoCancel takes Yes and returns mrYes (6), and mbAbort | mbIgnore returns
    // mrNone.
    return ResultOfButton(DefaultButton(buttons));
}

void ShowInformation(const QString &text)
{
    ShowMessageWindow(text, mkInformation, mbOKOnly);
}

void DenyWrite()
{
    ShowMessageWindow(kDenyWriteMessage, mkError, mbOKOnly);
    // The throw happens after the handler returns, whatever button was chosen.
    throw SilentAbort();
}

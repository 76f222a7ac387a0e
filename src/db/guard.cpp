#include "db/guard.h"

#include "db/firebird/fb.h"
#include "global/messages.h"
#include "global/money.h"

bool GuardDb(const std::function<void()> &body, fb::Connection *rollbackOnFailure)
{
    QString message;
    try {
        body();
        return true;
    } catch (const SilentAbort &) {
    } catch (const fb::Error &e) {
        message = e.message().isEmpty() ? QString::fromLocal8Bit(e.what()) : e.message();
    } catch (const MoneyOverflow &) {
        message = QString::fromUtf16(kOverflowMessage);
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    if (rollbackOnFailure)
        rollbackOnFailure->rollback();
    if (!message.isEmpty())
        ShowMessageWindow(message, mkError, mbOKOnly);
    return false;
}

#include "db/guard.h"

#include "db/dm.h"
#include "db/firebird/fb.h"
#include "global/messages.h"
#include "global/money.h"

#include <optional>

bool GuardDb(fb::Connection &db, const std::function<void()> &body)
{
    // Inside a unit of work (a window opened by a handler that has not
    // committed yet) only this handler's part is undone; elsewhere the
    // transaction holds nothing but what the handler began.
    std::optional<fb::UnitOfWork> part;
    QString message;
    try {
        if (db.inUnitOfWork())
            part.emplace(db);
        body();
        if (part)
            part->release();
        return true;
    } catch (const SilentAbort &) {
    } catch (const fb::CommitInDoubt &) {
        message = kCommitInDoubtMessage;
    } catch (const fb::Error &e) {
        message = e.message().isEmpty() ? QString::fromLocal8Bit(e.what()) : e.message();
    } catch (const MoneyOverflow &) {
        message = QString::fromUtf16(kOverflowMessage);
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    if (part)
        part.reset();
    else
        db.rollback();
    if (!message.isEmpty())
        ShowMessageWindow(message, mkError, mbOKOnly);
    return false;
}

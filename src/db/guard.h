#pragma once
// The one guard of event handlers that touch the database: nothing thrown by
// a handler may cross the Qt event loop.

#include <functional>

namespace fb {
class Connection;
}

inline constexpr const char16_t *kOverflowMessage = u"Le montant dépasse la capacité de calcul !";

// Runs `body`. A database error shows Firebird's message, an overflow or any
// other standard exception its own message, SilentAbort nothing. With a
// connection, a failure also rolls back its open transaction, so that a later
// commit never publishes half of what the handler did. False on failure.
bool GuardDb(const std::function<void()> &body, fb::Connection *rollbackOnFailure = nullptr);

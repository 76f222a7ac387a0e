#pragma once
// The one guard of event handlers that touch the database: nothing thrown by
// a handler may cross the Qt event loop, and nothing a failed handler began
// may reach a later commit.

#include <functional>

namespace fb {
class Connection;
}

inline constexpr const char16_t *kOverflowMessage = u"Le montant dépasse la capacité de calcul !";

// Runs `body`, a handler working on `db`. When it fails, what it began and
// did not commit is rolled back (the connection's open transaction; only the
// handler's own part when it runs inside a unit of work), then a database error shows Firebird's message (a commit
// whose outcome is unknown shows kCommitInDoubtMessage), an overflow or any other standard exception its own message,
// SilentAbort nothing. False on failure.
bool GuardDb(fb::Connection &db, const std::function<void()> &body);

#pragma once
// Database files as a whole: the error of an attach whose file is missing,
// and the removal of a database, on this machine or on its server.

#include "db/firebird/fb.h"

namespace fb {

// The database file named in an attach does not exist (locally or on the server).
class DatabaseMissing : public Error {
    using Error::Error;
};

// Removes the database named by `params` (attached on a handle of its own,
// which must be the only attachment): a file on a server goes the same way
// as a local one. Throws on failure.
void DropDatabase(const ConnectParams &params);

} // namespace fb

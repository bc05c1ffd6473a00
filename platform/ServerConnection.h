#pragma once
// A workstation's connection to the database server can drop under it (server stopped or
// restarted, network cut). The engine then answers every statement with an error until the
// connection is opened again. The dataset layer asks here whether a failed statement lost its
// connection, tells the user in French, and opens the connection again as soon as the server
// answers, so that the program works on without a restart. A cut statement is never run again
// on its own: whether it reached the server is unknown, and the caller keeps the user's edit.
#include <QString>

class QSqlDriver;

namespace ServerConnection {

// Whether the server connection behind this driver is lost (always false for SQLite). A lost
// connection is remembered until it has been opened again.
bool lost(const QSqlDriver* driver);

// Tries to open a lost connection again; true when it is open.
bool reopen(const QSqlDriver* driver);

// Before a statement: a connection remembered as lost is tried again (the server may be back).
void reopenIfLost(const QSqlDriver* driver);

// The message of a statement cut by a lost connection; reopened: whether it could be opened again.
QString message(bool reopened);

} // namespace ServerConnection

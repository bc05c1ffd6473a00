#pragma once
// A workstation's connection to the database server can drop under it (server stopped or
// restarted, network cut). The engine then refuses every statement until the connection is opened
// again. The dataset layer asks here, after a failed statement, whether the connection is gone:
// the user is told so in French, once, instead of the engine's text, and the connection is opened
// again as soon as the server answers, so the program works on without a restart. A cut
// statement is never run again on its own: the caller keeps the user's edit, which the next save
// sends whole.
class QSqlDriver;
class QString;

namespace ServerConnection {

// Before a statement: a server connection found lost earlier is opened again if the server
// answers (it may be back). Never inside a transaction: its earlier statements died with the
// connection, so the rest must not run on a fresh one.
void reopenIfLost(const QSqlDriver* driver);

// After a failed statement: when the server connection behind this driver is gone, tries to open
// it again (outside a transaction) and throws DatasetError with the French message. atCommit: the
// commit itself was cut, so whether it reached the server is unknown. Returns otherwise.
void throwIfLost(const QSqlDriver* driver, bool atCommit = false);

// inTransaction marks the span of its transactions, so that nothing reopens within one.
void setInTransaction(const QSqlDriver* driver, bool open);

// The message of a statement cut by a lost connection; reopened: whether it is open again.
QString message(bool reopened, bool atCommit = false);

} // namespace ServerConnection

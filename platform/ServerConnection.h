#pragma once
// A workstation's connection to the database server can drop under it (server stopped or
// restarted, network cut). The engine then refuses every statement until the connection is opened
// again. The dataset layer asks here, after a failed statement, whether the connection is gone:
// the user is told so in French, once, instead of the engine's text, and the connection is opened
// again as soon as the server answers, so the program works on without a restart. A cut write is
// never run again on its own: the caller keeps the user's edit, which the next save sends whole. A
// cut read outside a transaction runs once more on the connection opened again.
#include <QString>

class QSqlDatabase;
class QSqlError;
class QSqlDriver;

namespace ServerConnection {

// Before a statement: a server connection found lost earlier is opened again if the server
// answers (it may be back). Never inside a transaction: its earlier statements died with the
// connection, so the rest must not run on a fresh one.
void reopenIfLost(const QSqlDriver* driver);

// After a failed statement: when the server connection behind this driver is gone, tries to open
// it again (outside a transaction) and throws DatasetError with the French message. atCommit: the
// commit itself was cut, so whether it reached the server is unknown. Returns otherwise.
// code: the engine's error code of the failed statement, when there is one.
void throwIfLost(const QSqlDriver* driver, bool atCommit = false, const QString& code = QString());

// After a failed read outside a transaction: when the server connection behind this driver is
// gone, opens it again and answers true, so that the caller runs the read once more (a read
// changes nothing). Throws DatasetError with the French message when the server does not answer.
// False when the connection is not the cause, or a transaction is open (throwIfLost tells then).
bool reopenAfterFailedRead(const QSqlDriver* driver, const QString& code = QString());

// Before a command that needs the database: a server connection found lost earlier is opened
// again, and one the server may have dropped meanwhile is tried with a one-row read (which opens it
// again when it was). False when the database cannot be used: a file that is not open, or a server
// that does not answer; why then says so in French, of reading.
bool ready(const QSqlDatabase& db, QString* why);

// How many times the connection was opened again after it was lost (its session's temporary
// tables went each time).
int openings(const QString& connection);

// inTransaction marks the span of its transactions, so that nothing reopens within one.
void setInTransaction(const QSqlDriver* driver, bool open);

// The message of a statement cut by a lost connection; reopened: whether it is open again.
QString message(bool reopened, bool atCommit = false);
// The message of a read that could not run because the server does not answer.
QString readMessage();

} // namespace ServerConnection

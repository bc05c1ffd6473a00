#pragma once
// What a record's edit keeps of the statements run on its connection while the user types (see
// RecordEdit.h): the statement layer tells it of each statement, the dataset layer of what a
// written row must find again when the journal is replayed at Save.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSqlDriver;
class QSqlDatabase;

namespace EditJournal {

// A dataset's update or delete of one row: the row must still be there, and the guarded columns
// still hold what was read, when the journal is replayed; loose: the same write without the guard,
// which the next Save runs once the user was told of the other workstation's change.
struct RowGuard {
    QString table;        // as the engine names it, quoted
    QString tableName;    // as the user reads it
    QString record;       // "NO_PRESC 0303507230027"
    QString keyWhere;     // finds the row by its key
    QVariantList keyValues;
    QStringList columns;  // guarded columns (quoted) and their names
    QStringList names;
    QStringList mine;     // the values this save writes, as text
    QString looseSql;
    QVariantList looseValues;
};

// Before a statement on the connection behind driver: while a record's edit holds it, the journal
// is replayed first in a transaction of its own (nothing to replay for a read of an empty journal).
void beforeStatement(const QSqlDriver* driver, bool write);
// After a write that succeeded: kept in the journal of the edit that holds the connection.
void afterWrite(const QSqlDriver* driver, const QString& sql, const QVariantList& values);
// After a failed statement outside any unit of work: the replaying transaction is undone (on the
// server a failed statement spoils it), the journal left as it was.
void statementFailed(const QSqlDriver* driver);

// The last write kept on db: replayed with these guards, or as this statement instead (an insert
// that names the key the engine gave it, so that every replay makes the same row).
void guardLastWrite(const QSqlDatabase& db, std::shared_ptr<RowGuard> guard);
void replaceLastWrite(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

// An autoincremented key SQLite gave an insert kept in the journal: taken for good when the
// replaying transaction ends (as the server's sequences do), so that no other workstation's row
// takes it before the Save.
void reserveKey(const QSqlDatabase& db, const QString& table, const QVariant& key);

// Whether the statement changes the database (not a read, nor a transaction's own statement).
bool isWrite(const QString& sql);

} // namespace EditJournal

#pragma once
// Where the rows of a record being edited wait for its Save. Each connection of the program gets,
// on first need, an edit connection of its own to the same database. There, each table a record's
// edit writes is shadowed by a temporary view of the same name: the table as stored, with the rows
// the edits added, changed or deleted kept in temporary tables of that connection. Statements of an
// edit run on the edit connection and so read the rows as the edit will store them; nobody else sees
// them, and no row or file of the database is locked meanwhile (SQLite's temporary database and the
// server's temporary tables belong to the one connection). A Save reads the edit's pending rows and
// writes them to the tables as stored, on the base connection.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class QSqlDriver;

namespace EditOverlay {

// The edit connection of base, opened on first use with the same database, settings and text
// functions. Throws DatasetError in French when it cannot be opened.
QSqlDatabase editConnection(const QSqlDatabase& base);
// The name of the base connection whose edit connection this driver is; empty for any other.
QString baseOf(const QSqlDriver* driver);
// base's edit connection when it is open, an invalid one otherwise; whether a connection name is
// an edit connection's, and then the name of its base.
QSqlDatabase connectionOf(const QString& baseName);
bool isEditConnectionName(const QString& name, QString* baseName = nullptr);
// Closes base's edit connection, its pending rows going with it.
void closeFor(const QString& baseName);

// Shadows table on the edit connection (done once per table and connection). False when the table
// has no single-column primary key or is not a table of the database: its writes cannot wait.
bool cover(const QSqlDatabase& edit, const QString& table);
// The tables shadowed now on the edit connection.
QStringList covered(const QSqlDatabase& edit);
// The overlay made anew on an edit connection opened again (its tables are covered on first need);
// markLost: it must be made anew before its next use.
void reset(const QSqlDatabase& edit);
void markLost(const QSqlDatabase& edit);
// A transaction on the edit connection ended: tables covered within one undone are covered anew.
void transactionEnded(const QSqlDatabase& conn, bool committed);
// Whether the overlay was lost with its connection (a server connection opened again since it was
// made); the tables are then covered anew on first need.
bool lost(const QSqlDatabase& edit);

// The edit the shadowing views tag the rows written from now on with.
void tagWrites(const QSqlDatabase& edit, int editId);
// Rows written through the shadowing views so far: their difference around a statement is how
// many rows it changed (SQLite does not count the rows a view's triggers write).
qlonglong writeClock(const QSqlDatabase& edit);

// One pending row of an edit: added (I), changed (U) or deleted (D); values in the table's column
// order, original: the row as stored when the edit first touched it (empty for an added row).
struct Row {
    QString table;
    QStringList columns;
    int key = 0;  // index of the key column
    QVector<bool> yesNo;  // the columns holding yes/no values
    char state = 'U';
    QVariantList values, original;
    qlonglong order = 0;
};
QVector<Row> pending(const QSqlDatabase& edit, int editId);
// The rows of table that edits hold changed or deleted (the edit of each in order), all edits.
QVector<Row> held(const QSqlDatabase& edit, const QString& table, QVector<int>* edits);
// Whether an edit holds rows of table on this edit connection.
bool holdsRowsOf(const QSqlDatabase& edit, const QString& table);
// The next key of table's autoincremented key, for a row written through base's edit connection:
// taken for good, so that no other program's row takes it before the Save.
QVariant nextKey(const QSqlDatabase& base, const QString& table);
// A pending row dropped (another workstation deleted the row it changes; saving again keeps the rest).
void discard(const QSqlDatabase& edit, const Row& row);
// Whether the edit has pending rows.
bool holdsRows(const QSqlDatabase& edit, int editId);
// The edit's pending rows go (its Save wrote them, or its Cancel dropped them); rows: when given,
// all the edit's pending rows, as pending() read them (only their tables are gone through).
void forget(const QSqlDatabase& edit, int editId, const QVector<Row>* rows = nullptr);
// Server: the rows of table that the writes since the last call first read (each row as stored
// when an edit first touched it), in the table's column order. The program keeps them, for the
// overlay made anew on a connection opened again to start from what the user read
// (restoreFirstRead), not from what another workstation stored meanwhile.
QVector<QVariantList> takeFirstRead(const QSqlDatabase& edit, const QString& table);
// On an edit connection opened again, before its writes run again: rows the edit first read, back
// as read and as the edit's own rows unchanged, so that each write finds them as it first did.
void restoreFirstRead(const QSqlDatabase& edit, const QString& table, int editId, const QVector<QVariantList>& rows);
// After a Save refused for another workstation's change: the values stored now become what the
// edit read for these columns of that row, so that saving again knowingly keeps the edit's values.
void adopt(const QSqlDatabase& edit, const Row& row, const QStringList& columns, const QVariantList& stored);

} // namespace EditOverlay

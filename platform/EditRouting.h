#pragma once
// The statement layer's side of records' edits (RecordEdit.h): which connection a statement runs
// on, what a write on the edit connection changed, and the check that keeps a command off the rows
// an edit holds changed.
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

#include "platform/EditOverlay.h"
#include "platform/RecordEdit.h"

namespace EditRouting {

// A row an edit holds changed, watched around a command's write: its columns the edit changed or
// locks, as stored before the write.
struct Watched {
    QString table;
    QStringList keyColumns;
    QVariantList keys;
    QStringList columns;
    RecordEdit::RowName name;
    bool stored = false;
    QVariantList before;
};

struct Target {
    QSqlDatabase db;    // where the statement runs
    bool routed = false;
    int edit = 0;       // the edit it belongs to
    QString table;      // the table a write changes
    qlonglong clock = 0;
    bool checkHeld = false;  // a command's write onto a table whose rows an edit holds changed
    QVector<Watched> watched;
};

// Whether the statement changes rows (INSERT, UPDATE, DELETE), and the table it changes.
bool isWrite(const QString& sql);
QString writeTable(const QString& sql);

// Whether the statements written for db go to its edit connection now.
bool routes(const QSqlDatabase& db);
// Before a statement written for db: where it runs.
Target route(const QSqlDatabase& db, const QString& sql);
// After it ran: the rows it changed (engineCount: what the engine said), kept for the edit.
int afterStatement(const Target& target, const QString& sql, const QVariantList& values, int engineCount);
// A command's write on a table an edit holds rows of: refused (DatasetError in French naming the
// row) when the write itself changed what an edit holds changed; another workstation's change to
// that row before the command is the edit's Save's to meet. Runs within the command's transaction.
void checkCommand(const Target& target);

// The edit connection's pending rows written again when its server connection was opened anew.
void recover(const QSqlDatabase& edit);
// A refused Save adopted the values stored now in these columns of a pending row of base's edit
// connection, or dropped the row (edit: its edit): so too when its writes run again.
void adopted(const QString& base, int edit, const EditOverlay::Row& row, const QStringList& columns,
             const QVariantList& stored);
void dropped(const QString& base, int edit, const EditOverlay::Row& row);

// RecordEdit::readyToSave.
bool readyToSave(const QSqlDatabase& db, QString* why);

// A transaction began or ended on an edit connection: what a write within one undone kept goes.
void transactionBegun(const QSqlDatabase& conn);
void transactionEnded(const QSqlDatabase& conn, bool committed);

} // namespace EditRouting

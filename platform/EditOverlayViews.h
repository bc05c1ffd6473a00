#pragma once
// The views and pending tables that shadow one table on an edit connection (EditOverlay.h), made
// from the engine's own catalogue for SQLite or the server: what the two engines need written
// apart. Names come from the catalogue, values are always bound.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace EditOverlay {
namespace Views {

// What the overlay knows of a shadowed table.
struct Table {
    QString name;        // as the engine names it
    QString label;       // as the program names it (messages)
    QString stored;      // the stored table, qualified and quoted
    QString delta, original;  // the temporary tables of pending rows and of rows as first read
    QString firstRead;   // server: the rows as first read not yet taken by the program
    QStringList columns; // quoted, in the table's order
    QVector<bool> yesNo; // the columns holding yes/no values
    int key = -1;
    bool tentative = false;  // made within a transaction still open: a savepoint may undo it
};


// Columns, key and unique sets of a stored table.
struct Catalogue {
    QStringList columns, defaults;  // defaults: SQL text of each column's default, or empty
    QVector<bool> yesNo;            // the columns holding yes/no values
    int key = -1;
    bool integerKey = false;
    QVector<QStringList> uniques;   // column sets of the other unique indexes
    QString schema;                 // on the server
};

bool postgres(const QSqlDatabase& db);
// A statement of the overlay's own; DatasetError in French when the engine refuses.
void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
QSqlQuery select(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
QString quoted(const QString& name);
// "a", "b" (each prefixed).
QString list(const QStringList& columns, const QString& prefix = QString());

Catalogue sqliteCatalogue(const QSqlDatabase& edit, const QString& table);
Catalogue serverCatalogue(const QSqlDatabase& edit, const QString& table);
// Makes the view of t and its pending tables, filling t's names.
void coverSqlite(const QSqlDatabase& edit, Table& t, const Catalogue& c);
void coverServer(const QSqlDatabase& edit, Table& t, const Catalogue& c);

} // namespace Views
} // namespace EditOverlay

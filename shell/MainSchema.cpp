/*
 * Brings the main database's structure, on SQLite or PostgreSQL, into line with the schema
 * definition. The engine's catalogue is read into Existing: tables with upper-cased column names,
 * primary keys, and indexes. completeStructure compares that with SchemaDefinition and creates
 * tables, adds columns, gives keys and creates indexes, or only reports differences when apply is
 * false. Numbered steps move data and are recorded in a version table; ensure runs each step above
 * the recorded version in its own transaction, then completes whatever the definition still lacks.
 * Inside the file a failed statement throws SchemaError, which the public functions turn into
 * French error text, an empty result or DatasetError.
 */
#include "shell/MainSchema.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "shell/SchemaDefinition.h"

namespace MainSchema {

namespace {

using SchemaDefinition::Column;
using SchemaDefinition::Kind;
using SchemaDefinition::Table;

// A failed statement: the French text shown to the user.
struct SchemaError : std::runtime_error {
    // The QString is kept beside the std::string so callers get the text back without converting
    // it again.
    explicit SchemaError(const QString& text) : std::runtime_error(text.toStdString()), text(text) {}
    QString text;
};

// Names are compared case-insensitively through their upper case: "List_lot" and "LIST_LOT" both
// give "LIST_LOT".
QString key(const QString& name) { return name.toUpper(); }

// Statements without values run as they are: PostgreSQL prepares no DDL.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    // With values the statement is prepared and bound in order; a failed prepare leaves ok false
    // and throws like a failed run.
    QSqlQuery q(db);
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant& v : values) q.addBindValue(v);
        ok = q.exec();
    }
    // The message ends with the statement itself, so the user sees which one failed.
    if (!ok) throw SchemaError(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
}

// Rows are read once from first to last, hence forward-only; unlike exec, the error does not carry
// the statement.
QSqlQuery select(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The binding lambda runs only when prepare succeeded, through the short-circuit of &&.
    const bool ok = values.isEmpty() ? q.exec(sql) : (q.prepare(sql) && [&] {
        for (const QVariant& v : values) q.addBindValue(v);
        return q.exec();
    }());
    if (!ok) throw SchemaError(q.lastError().text());
    return q;
}

// What the database holds now: its tables with their columns and primary key, and its indexes.
struct ExistingTable {
    // The name as the engine spells it, used in later statements; the hash key is its upper case.
    QString name;
    QSet<QString> columns;      // upper case
    QStringList columnOrder;    // as the engine reports them
    // Empty when the table has no primary key, which completeStructure treats as keyless.
    QStringList primaryKey;
};

struct Existing {
    QHash<QString, ExistingTable> tables; // by upper-case name
    QSet<QString> indexes;                // upper case
};

Existing readSqlite(const QSqlDatabase& db)
{
    Existing e;
    QStringList names;
    // The escaped underscore is literal, so only SQLite's internal sqlite_ tables are skipped and
    // a user table such as "sqliteX" is kept.
    QSqlQuery q = select(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (q.next()) names << q.value(0).toString();
    for (const QString& name : names) {
        ExistingTable t;
        t.name = name;
        // A PRAGMA takes no bound value; the name comes from the engine's own catalogue.
        QSqlQuery info = select(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(name).replace('"', "\"\"")));
        while (info.next()) {
            const QString column = info.value(1).toString();
            t.columns.insert(key(column));
            t.columnOrder << column;
            // Column 5 of table_info is the column's position in the primary key, 0 when it is not
            // part of it.
            if (info.value(5).toInt() > 0) t.primaryKey << column;
        }
        e.tables.insert(key(name), t);
    }
    // SQLite's automatic indexes for unique and primary constraints are listed too.
    QSqlQuery ix = select(db, "SELECT name FROM sqlite_master WHERE type = 'index'");
    while (ix.next()) e.indexes.insert(key(ix.value(0).toString()));
    return e;
}

// Three catalogue reads in the current schema: base tables, their columns in declared order, and
// the columns of each PRIMARY KEY constraint; rows of tables not found in the first read, such as
// views, are skipped.
Existing readPostgres(const QSqlDatabase& db)
{
    Existing e;
    QSqlQuery q = select(db, "SELECT table_name FROM information_schema.tables "
                             "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    while (q.next()) {
        ExistingTable t;
        t.name = q.value(0).toString();
        e.tables.insert(key(t.name), t);
    }
    QSqlQuery c = select(db, "SELECT table_name, column_name FROM information_schema.columns "
                             "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position");
    while (c.next()) {
        auto it = e.tables.find(key(c.value(0).toString()));
        if (it == e.tables.end()) continue;
        it->columns.insert(key(c.value(1).toString()));
        it->columnOrder << c.value(1).toString();
    }
    QSqlQuery pk = select(db, "SELECT tc.table_name, k.column_name FROM information_schema.table_constraints tc "
                              "JOIN information_schema.key_column_usage k ON k.constraint_name = tc.constraint_name "
                              "AND k.table_schema = tc.table_schema AND k.table_name = tc.table_name "
                              "WHERE tc.constraint_type = 'PRIMARY KEY' AND tc.table_schema = current_schema()");
    while (pk.next()) {
        auto it = e.tables.find(key(pk.value(0).toString()));
        if (it != e.tables.end()) it->primaryKey << pk.value(1).toString();
    }
    QSqlQuery ix = select(db, "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
    while (ix.next()) e.indexes.insert(key(ix.value(0).toString()));
    return e;
}

Existing readExisting(const QSqlDatabase& db)
{
    // Any connection that is not PostgreSQL is read as SQLite.
    return DbConnection::isPostgres(db) ? readPostgres(db) : readSqlite(db);
}

// The SQL type of a non-key column: a Text of width 40 gives "VARCHAR(40)"; the return after the
// switch covers values outside the enum.
QString sqlType(const Column& c, bool postgres)
{
    switch (c.kind) {
    case Kind::Text: return QStringLiteral("VARCHAR(%1)").arg(c.width);
    case Kind::SmallInt: return QStringLiteral("SMALLINT");
    case Kind::Boolean: return QStringLiteral("SMALLINT DEFAULT 0"); // yes/no: 0 or 1, never unknown on insert
    case Kind::Integer: return QStringLiteral("INTEGER");
    case Kind::Real: return postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case Kind::Date: return postgres ? QStringLiteral("DATE") : QStringLiteral("TEXT"); // "yyyy-MM-dd" on SQLite
    case Kind::Memo: return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString columnDefinition(const Table& t, const Column& c, bool postgres)
{
    // Only the column named as the table's key gets key clauses; every other column,
    // auto-increment or not, gets its plain type.
    if (c.name.compare(t.key, Qt::CaseInsensitive) != 0) return c.name + ' ' + sqlType(c, postgres);
    if (c.autoIncrement)
        return c.name + (postgres ? QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                  : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
    // A key without auto-increment, say an INTEGER named as the key, gives "<name> INTEGER NOT
    // NULL PRIMARY KEY".
    return c.name + ' ' + sqlType(c, postgres) + QStringLiteral(" NOT NULL PRIMARY KEY");
}

QString createTableSql(const Table& t, bool postgres, const QStringList& extraColumns = {})
{
    QStringList parts;
    for (const Column& c : t.columns) parts << columnDefinition(t, c, postgres);
    // Extra columns, already defined text, follow the definition's columns; the table and column
    // names go in unquoted.
    parts << extraColumns;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, parts.join(", "));
}

QString indexName(const Table& t, const SchemaDefinition::Index& index)
{
    // A plain index of List_lot over CLE_SESSION, NO_ACT and NO_PROP is named
    // "ix_list_lot_cle_session_no_act_no_prop", the name step 3 drops.
    return (QString(index.unique ? "ux_" : "ix_") + t.name + '_' + index.columns.join('_')).toLower();
}

// SQLite cannot add a primary key to a table: the table is rebuilt under its definition, keeping
// its rows and the columns the definition does not know.
void rebuildSqliteTable(const QSqlDatabase& db, const Table& t, const ExistingTable& old)
{
    // The old table is kept under "<table>__ancien" until its rows are copied.
    const QString former = t.name + QStringLiteral("__ancien");
    // Names an older database gave its own columns may hold blanks: they are quoted.
    auto quoted = [](QString name) { return '"' + name.replace('"', "\"\"") + '"'; };
    QStringList extra, copied;
    QSqlQuery info = select(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(old.name)));
    while (info.next()) { // the columns as they are now, those added by this pass included
        const QString column = info.value(1).toString();
        copied << quoted(column);
        // A column the definition lacks keeps its declared type, or TEXT when it has none.
        if (!t.column(column))
            extra << quoted(column) + ' ' + (info.value(2).toString().isEmpty() ? QStringLiteral("TEXT") : info.value(2).toString());
    }
    // Rename, create under the definition, copy by column name, then drop: columns the old table
    // lacks, such as a new auto-increment key, get their default or a fresh number. Indexes of the
    // old table go with it.
    exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(old.name), former));
    exec(db, createTableSql(t, false, extra));
    exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(t.name, copied.join(", "), former));
    exec(db, QStringLiteral("DROP TABLE %1").arg(former));
}

// The definition's key must be one of its columns. On PostgreSQL an identity key column the table
// lacks is added, numbering the rows it holds; otherwise the existing column becomes the key.
void giveKey(const QSqlDatabase& db, const Table& t, const ExistingTable& old, bool postgres)
{
    if (!postgres) {
        rebuildSqliteTable(db, t, old);
        return;
    }
    const Column* k = t.column(t.key);
    if (k->autoIncrement && !old.columns.contains(key(k->name)))
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, columnDefinition(t, *k, true)));
    else
        exec(db, QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)").arg(t.name, k->name));
}

// Columns whose absence means something: an older sector table without TENURE applies each of its
// rows whatever the lot's tenure, and an added empty TENURE would match no lot at all. Such a
// column, and the indexes over it, are left out of an existing table that lacks it.
bool absenceMeansSomething(const QString& table, const QString& column)
{
    return table.compare(QLatin1String("SECTEUR"), Qt::CaseInsensitive) == 0
        && column.compare(QLatin1String("TENURE"), Qt::CaseInsensitive) == 0;
}

// A copy of the definition without columns whose absence means something and that the existing
// table lacks, and without indexes over them: a SECTEUR without TENURE keeps both out, while a
// SECTEUR with TENURE gets the definition unchanged.
Table asCompletable(const Table& t, const ExistingTable& existing)
{
    Table adapted = t;
    QSet<QString> left;
    for (const Column& c : t.columns)
        if (!existing.columns.contains(key(c.name)) && absenceMeansSomething(t.name, c.name)) left.insert(key(c.name));
    if (left.isEmpty()) return adapted;
    adapted.columns.erase(std::remove_if(adapted.columns.begin(), adapted.columns.end(),
                                         [&](const Column& c) { return left.contains(key(c.name)); }),
                          adapted.columns.end());
    adapted.indexes.erase(std::remove_if(adapted.indexes.begin(), adapted.indexes.end(),
                                         [&](const SchemaDefinition::Index& index) {
                                             for (const QString& c : index.columns)
                                                 if (left.contains(key(c))) return true;
                                             return false;
                                         }),
                          adapted.indexes.end());
    return adapted;
}

// Brings the structure to the definition: missing tables created, missing columns added, keys
// given, indexes created. Tables the definition does not name are left alone; optional tables
// are completed only when present. With apply false nothing is changed. Answers whether anything
// is (or was) missing.
bool completeStructure(const QSqlDatabase& db, bool apply)
{
    const bool postgres = DbConnection::isPostgres(db);
    // The catalogue is read once; changes made in this pass are not read back.
    const Existing existing = readExisting(db);
    // Set at each difference whether or not apply is true, so a dry run answers whether a real run
    // would change anything.
    bool changed = false;
    for (const Table& defined : SchemaDefinition::tables()) {
        const auto found = existing.tables.constFind(key(defined.name));
        const bool absent = found == existing.tables.constEnd();
        // An optional table is only completed when present; createInOpenTransaction creates those
        // asked for.
        if (absent && defined.optional) continue;
        const Table t = absent ? defined : asCompletable(defined, *found);
        // Only an existing table can be keyless; a created table gets its key from its definition.
        const bool keyless = !absent && found->primaryKey.isEmpty();
        if (absent) {
            changed = true;
            if (apply) exec(db, createTableSql(t, postgres));
        } else {
            for (const Column& c : t.columns) {
                // A keyless table's missing auto-increment column is left to giveKey, which adds
                // it as the key on PostgreSQL or creates it in the rebuilt SQLite table.
                if (found->columns.contains(key(c.name)) || (c.autoIncrement && keyless)) continue;
                changed = true;
                if (apply)
                    exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, c.name + ' ' + sqlType(c, postgres)));
            }
            if (keyless) {
                changed = true;
                if (apply) giveKey(db, t, *found, postgres);
            }
        }
        // A table just created or rebuilt has none of its indexes.
        for (const SchemaDefinition::Index& index : t.indexes) {
            // Indexes are made again for tables created or given a key; on PostgreSQL a keyed
            // table keeps its indexes, which IF NOT EXISTS lets pass.
            if (!absent && !keyless && existing.indexes.contains(key(indexName(t, index)))) continue;
            changed = true;
            if (apply)
                exec(db, QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                             .arg(index.unique ? "UNIQUE " : "", indexName(t, index), t.name, index.columns.join(", ")));
        }
    }
    return changed;
}

// The number is recorded in the version table once apply returns; apply throws SchemaError to
// fail.
struct Step {
    int number;
    const char* description;
    std::function<void(const QSqlDatabase&)> apply;
};

// The numbered steps, in order. A step that moves data goes here; the structure itself follows the
// definition after the steps.
const QVector<Step>& steps()
{
    // Numbers must increase: ensure skips every step numbered at or below the recorded version,
    // and latestVersion takes the last one.
    static const QVector<Step> all = {
        {1, "Tables, colonnes et index de la base principale", [](const QSqlDatabase& db) { completeStructure(db, true); }},
        // The responsible lists gained their "Actif" box: the people already listed stay offered.
        {2, "Colonne ACTIF des listes de choix", [](const QSqlDatabase& db) {
             // The new ACTIF column must exist before the update can set it, so the structure is
             // completed first.
             completeStructure(db, true);
             exec(db, QStringLiteral("UPDATE Liste_choix_dict SET ACTIF = 1"));
         }},
        // The lot lists were kept per workstation run; they are one shared list, rebuilt whole.
        {3, "Listes de lots communes à tous les postes", [](const QSqlDatabase& db) {
             const Existing existing = readExisting(db);
             const auto t = existing.tables.constFind(QStringLiteral("LIST_LOT"));
             // Nothing is done unless LIST_LOT exists with CLE_SESSION; both names are upper case
             // as readExisting stores them.
             if (t == existing.tables.cend() || !t->columns.contains(QStringLiteral("CLE_SESSION"))) return;
             exec(db, QStringLiteral("DELETE FROM List_lot"));
             // The index over CLE_SESSION goes first, as SQLite will not drop a column an index
             // uses.
             exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_list_lot_cle_session_no_act_no_prop"));
             exec(db, QStringLiteral("ALTER TABLE List_lot DROP COLUMN CLE_SESSION"));
         }},
        // The parcel history prints the rate its amount is made from, cents included. A SQLite
        // column keeps them whatever its declared kind.
        {4, "Taux de l'historique de parcelle en dollars et cents", [](const QSqlDatabase& db) {
             // Only PostgreSQL, and only when the table exists.
             if (!DbConnection::isPostgres(db) || !tableExists(db, QStringLiteral("Tmp_rap3"))) return;
             exec(db, QStringLiteral("ALTER TABLE Tmp_rap3 ALTER COLUMN Taux TYPE DOUBLE PRECISION"));
         }},
    };
    return all;
}

void ensureVersionTable(const QSqlDatabase& db)
{
    if (tableExists(db, VersionTable)) return;
    // DATE_APPLIQUEE is 19 characters wide, the length of "yyyy-MM-dd hh:mm:ss".
    exec(db, QStringLiteral("CREATE TABLE %1 (ETAPE INTEGER NOT NULL PRIMARY KEY, DESCRIPTION VARCHAR(255), "
                            "DATE_APPLIQUEE VARCHAR(19))").arg(VersionTable));
}

// Runs fn in one transaction; a failure rolls it back and becomes the French error text.
bool inOneTransaction(const QSqlDatabase& db, const QString& what, const std::function<void()>& fn, QString* error)
{
    // The transaction calls are not const; a copy of QSqlDatabase works on the same connection.
    QSqlDatabase handle = db;
    if (!handle.transaction()) {
        if (error) *error = QStringLiteral("%1 : impossible de commencer la transaction (%2).").arg(what, handle.lastError().text());
        return false;
    }
    // Only SchemaError is caught; a failed commit is thrown into the same rollback and message.
    try {
        fn();
        if (!handle.commit()) throw SchemaError(handle.lastError().text());
    } catch (const SchemaError& e) {
        handle.rollback();
        if (error) *error = QStringLiteral("%1 : %2").arg(what, e.text);
        return false;
    }
    return true;
}

} // namespace

// A failed catalogue read gives an empty list, so tableExists then answers false; names are sorted
// case-insensitively.
QStringList tableNames(const QSqlDatabase& db)
{
    QStringList names;
    try {
        for (const ExistingTable& t : readExisting(db).tables) names << t.name;
    } catch (const SchemaError&) {
        return {};
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QHash<QString, QSet<QString>> tableColumns(const QSqlDatabase& db)
{
    QHash<QString, QSet<QString>> out;
    try {
        // Keys are upper-case table names; a failed read becomes DatasetError.
        for (const ExistingTable& t : readExisting(db).tables) out.insert(key(t.name), t.columns);
    } catch (const SchemaError& e) {
        throw DatasetError(e.text);
    }
    return out;
}

bool tableExists(const QSqlDatabase& db, const QString& table)
{
    // Reads the whole catalogue, columns and indexes included, at each call.
    return tableNames(db).contains(table, Qt::CaseInsensitive);
}

// Compared in lower case on both sides; a failed query answers false.
bool indexExists(const QSqlDatabase& db, const QString& index)
{
    QSqlQuery q(db);
    q.prepare(DbConnection::isPostgres(db)
                  ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND LOWER(indexname) = LOWER(?)")
                  : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND LOWER(name) = LOWER(?)"));
    q.addBindValue(index);
    return q.exec() && q.next();
}

// The highest recorded step; 0 when the table is missing, the query fails or the table is empty,
// as MAX of no rows is NULL.
int version(const QSqlDatabase& db)
{
    if (!tableExists(db, VersionTable)) return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(ETAPE) FROM %1").arg(VersionTable)) || !q.next()) return 0;
    return q.value(0).toInt();
}

// 4 with the steps listed above.
int latestVersion() { return steps().isEmpty() ? 0 : steps().last().number; }

// Each pending step runs with its record in one transaction, so a failed step leaves the version
// at the previous one and runs again next time: at version 2, steps 3 and 4 run. A dry
// completeStructure then decides whether a final transaction is needed.
bool ensure(const QSqlDatabase& db, QString* error)
{
    if (!db.isOpen()) {
        if (error) *error = QStringLiteral("La base de données principale n'est pas ouverte.");
        return false;
    }
    if (!inOneTransaction(db, QStringLiteral("Création de la table des versions"), [&] { ensureVersionTable(db); }, error))
        return false;
    const int current = version(db);
    for (const Step& step : steps()) {
        if (step.number <= current) continue;
        const QString what = QStringLiteral("Mise à jour %1 (%2)").arg(step.number).arg(QString::fromUtf8(step.description));
        const bool ok = inOneTransaction(db, what, [&] {
            step.apply(db);
            exec(db, QStringLiteral("INSERT INTO %1 (ETAPE, DESCRIPTION, DATE_APPLIQUEE) VALUES (?, ?, ?)").arg(VersionTable),
                 {step.number, QString::fromUtf8(step.description),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
        }, error);
        if (!ok) return false;
    }
    // Whatever the definition gained since the last step.
    bool pending = false;
    try {
        pending = completeStructure(db, false);
    } catch (const SchemaError& e) {
        if (error) *error = QStringLiteral("Lecture de la structure : %1").arg(e.text);
        return false;
    }
    if (!pending) return true;
    return inOneTransaction(db, QStringLiteral("Complément de la structure"), [&] { completeStructure(db, true); }, error);
}

// Runs and records every step whatever the version, inside the transaction the caller holds;
// failures leave as DatasetError.
void createInOpenTransaction(const QSqlDatabase& db, const QStringList& optionalTables)
{
    try {
        ensureVersionTable(db);
        for (const Step& step : steps()) {
            step.apply(db);
            exec(db, QStringLiteral("INSERT INTO %1 (ETAPE, DESCRIPTION, DATE_APPLIQUEE) VALUES (?, ?, ?)").arg(VersionTable),
                 {step.number, QString::fromUtf8(step.description),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
        }
        completeStructure(db, true);
        const bool postgres = DbConnection::isPostgres(db);
        for (const QString& name : optionalTables) {
            const Table* t = SchemaDefinition::table(name);
            // Unknown names, tables not optional and tables already present are passed over; new
            // tables take their indexes without IF NOT EXISTS.
            if (!t || !t->optional || tableExists(db, t->name)) continue;
            exec(db, createTableSql(*t, postgres));
            for (const SchemaDefinition::Index& index : t->indexes)
                exec(db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                             .arg(index.unique ? "UNIQUE " : "", indexName(*t, index), t->name, index.columns.join(", ")));
        }
    } catch (const SchemaError& e) {
        throw DatasetError(e.text);
    }
}

// SECTEUR must be in the definition; an existing table answers true without its columns being
// checked.
bool createSecteur(const QSqlDatabase& db, QString* error)
{
    const Table* t = SchemaDefinition::table(QStringLiteral("SECTEUR"));
    if (tableExists(db, t->name)) return true;
    return inOneTransaction(db, QStringLiteral("Création de la table des secteurs"), [&] {
        exec(db, createTableSql(*t, DbConnection::isPostgres(db)));
        for (const SchemaDefinition::Index& index : t->indexes)
            exec(db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(index.unique ? "UNIQUE " : "", indexName(*t, index), t->name, index.columns.join(", ")));
    }, error);
}

} // namespace MainSchema

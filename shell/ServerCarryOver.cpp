/*
 * Copies every table of a SQLite file onto a PostgreSQL database inside one server transaction,
 * then proves the copy by comparing each table's row count and checksum on both sides. carryOver
 * first brings the file's structure up to date and opens a read transaction on the file and a
 * write transaction on the server. It then fixes the server's text formats, lists the file's
 * tables with their column kinds, and refuses a server that already holds data unless replace is
 * set. Next it drops the replaced tables, has the structure code build the server's tables, and
 * adds whatever tables or columns that code did not make. For each table it empties the server's
 * rows, streams the file's rows through COPY, moves the key counter, and reads the rows back for
 * the comparison. Any DatasetError rolls both transactions back and returns the message with no
 * figures.
 */
#include "shell/ServerCarryOver.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <string>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/ErrorText.h"
#include "platform/ServerCopyIn.h"
#include "shell/CarryOverRows.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"

namespace ServerCarryOver {

namespace {

using SchemaDefinition::Kind;
using CarryOverRows::BadValue;
using CarryOverRows::Checksum;
using CarryOverRows::Column;

// One table of the file as it will be copied. definition is null when the structure code does not
// describe the table, and the column kinds then come from the declared SQLite types.
struct Table {
    QString name;
    QVector<Column> columns;
    QStringList keyColumns;      // SQLite primary key, in key order
    const SchemaDefinition::Table* definition = nullptr;
};

// Takes the name by value, so replace edits a copy: a"b becomes "a""b".
QString quotedSqlite(QString name) { return '"' + name.replace('"', QLatin1String("\"\"")) + '"'; }

// Runs without bound values through exec, turning a failure into a DatasetError that carries the
// driver's text. With values it goes through DatasetSql::runPositional and its ? placeholders. The
// query is forward-only, since every caller reads it once.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!q.exec(sql)) throw DatasetError(QStringLiteral("Erreur de la base de données : %1").arg(q.lastError().text()));
    } else {
        DatasetSql::runPositional(q, sql, values);
    }
    return q;
}

// Substring tests on the upper-cased declared type, in order: "BIGINT" gives Integer, "DOUBLE" or
// "NUMERIC(10,2)" gives Real, and "BLOB" sets blob. Any other type keeps Column's default kind.
Column inferred(const QString& name, const QString& declared)
{
    const QString u = declared.toUpper();
    Column c;
    c.name = name;
    if (u.contains(QLatin1String("INT"))) c.kind = Kind::Integer;
    else if (u.contains(QLatin1String("REAL")) || u.contains(QLatin1String("FLOA")) || u.contains(QLatin1String("DOUB")) ||
             u.contains(QLatin1String("NUMERIC")) || u.contains(QLatin1String("DECIMAL")))
        c.kind = Kind::Real;
    else if (u.contains(QLatin1String("BLOB"))) c.blob = true;
    return c;
}

QVector<Table> sourceTables(const QSqlDatabase& source, const Structure& structure)
{
    QStringList names;
    // The escaped underscore keeps LIKE from treating "_" as a wildcard, so only SQLite's own
    // sqlite_ tables are left out.
    QSqlQuery q = run(source, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    while (q.next()) names << q.value(0).toString();
    // The case-insensitive sort makes the copy order the same from run to run.
    names.sort(Qt::CaseInsensitive);
    QVector<Table> tables;
    for (const QString& name : names) {
        Table t;
        t.name = name;
        t.definition = structure.definition(name);
        QMap<int, QString> key;
        // A PRAGMA takes no bound value; the name comes from the engine's own catalogue.
        QSqlQuery info = run(source, QStringLiteral("PRAGMA table_info(%1)").arg(quotedSqlite(name)));
        // In table_info, field 1 is the column name, field 2 the declared type, and field 5 the
        // column's position in the primary key (0 when it is not part of the key).
        while (info.next()) {
            const QString column = info.value(1).toString();
            const SchemaDefinition::Column* defined = t.definition ? t.definition->column(column) : nullptr;
            Column c = inferred(column, info.value(2).toString());
            // A defined column overrides the inferred kind; the width is kept only for text, and
            // the column is never treated as a blob.
            if (defined) {
                c.kind = defined->kind;
                c.width = defined->kind == Kind::Text ? defined->width : 0;
                c.blob = false;
            }
            t.columns << c;
            if (info.value(5).toInt() > 0) key.insert(info.value(5).toInt(), column);
        }
        // QMap orders by key position: pk 2 on "B" and pk 1 on "A" give A, B.
        t.keyColumns = key.values();
        tables << t;
    }
    return tables;
}

QString serverType(const Column& c)
{
    // Blob wins over kind; every integer-like kind, including Boolean, becomes BIGINT, and any
    // other kind becomes TEXT.
    if (c.blob) return QStringLiteral("BYTEA");
    switch (c.kind) {
    case Kind::Integer: case Kind::SmallInt: case Kind::Boolean: return QStringLiteral("BIGINT");
    case Kind::Real: return QStringLiteral("DOUBLE PRECISION");
    default: return QStringLiteral("TEXT");
    }
}

// Tables and columns the structure code did not make (a table an agency added, a column an older
// program gave a table) are made on the server from their SQLite declarations.
void completeServerStructure(const QSqlDatabase& server, const QVector<Table>& tables)
{
    // Server names are compared upper-cased, on both tables and columns, so differences of case
    // between the two engines do not count.
    const QHash<QString, QSet<QString>> present = MainSchema::tableColumns(server);
    for (const Table& t : tables) {
        const QString name = DatasetSql::quoteTable(server, t.name);
        const auto made = present.constFind(t.name.toUpper());
        // A table missing on the server is created with all its columns and the file's primary
        // key.
        if (made == present.constEnd()) {
            QStringList parts;
            for (const Column& c : t.columns) parts << DatasetSql::quoteTable(server, c.name) + ' ' + serverType(c);
            if (!t.keyColumns.isEmpty()) {
                QStringList key;
                for (const QString& k : t.keyColumns) key << DatasetSql::quoteTable(server, k);
                parts << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(", "));
            }
            run(server, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(", ")));
            continue;
        }
        // On an existing table only the missing columns are added; the types of existing columns
        // are never altered.
        for (const Column& c : t.columns)
            if (!made->contains(c.name.toUpper()))
                run(server, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                .arg(name, DatasetSql::quoteTable(server, c.name), serverType(c)));
    }
}

// ---- copy ----

// Copies one table's rows in key order; answers the figures of the source side.
TableFigures copyTable(const QSqlDatabase& source, const QSqlDatabase& server, const Table& t, const Options& options)
{
    TableFigures figures;
    figures.table = t.name;
    QStringList columns;
    for (const Column& c : t.columns) columns << quotedSqlite(c.name);
    QStringList order;
    for (const QString& k : t.keyColumns) order << quotedSqlite(k);
    // A table without a primary key is read in rowid order.
    if (order.isEmpty()) order << QStringLiteral("rowid");
    QSqlQuery count = run(source, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quotedSqlite(t.name)));
    const qlonglong rowsTotal = count.next() ? count.value(0).toLongLong() : 0;

    // SourceQuery exposes the raw sqlite3_stmt, which appendValue reads column by column to write
    // each value as COPY text.
    CarryOverRows::SourceQuery read(source, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                 .arg(columns.join(", "), quotedSqlite(t.name), order.join(", ")));
    sqlite3_stmt* s = read.statement();
    const int width = t.columns.size();
    QStringList serverColumns;
    for (const Column& c : t.columns) serverColumns << DatasetSql::quoteTable(server, c.name);
    ServerCopyIn copy(server, DatasetSql::quoteTable(server, t.name), serverColumns);
    const qlonglong progressEvery = 5000;
    Checksum sum;
    std::string line;
    while (read.next()) {
        line.clear();
        for (int i = 0; i < width; ++i) {
            if (i) line += '\t';
            try {
                CarryOverRows::appendValue(line, s, i, t.columns.at(i));
            } catch (const BadValue& bad) {
                QStringList key;
                for (int k = 0; k < width; ++k)
                    if (t.keyColumns.contains(t.columns.at(k).name)) key << CarryOverRows::valueText(s, k);
                throw DatasetError(QStringLiteral("Table %1, colonne %2%3 : %4.")
                                       .arg(t.name, t.columns.at(i).name,
                                            key.isEmpty() ? QString() : QStringLiteral(" (clé %1)").arg(key.join(", ")),
                                            bad.why));
            }
        }
        line += '\n';
        sum.add(line);
        // Each line is tab-separated and ends with a newline, and the checksum covers exactly the
        // bytes sent.
        copy.addLine(line.data(), line.size());
        ++figures.sourceRows;
        // Progress is reported every 5000 rows below the total, and once more after finish. For
        // 12000 rows this gives 5000, 10000 and 12000; for exactly 10000 rows, 10000 is reported
        // only once.
        if (options.progress && figures.sourceRows % progressEvery == 0 && figures.sourceRows < rowsTotal)
            options.progress(t.name, figures.sourceRows, rowsTotal);
    }
    // finish ends the COPY before the final progress report and before readBack queries the same
    // table.
    copy.finish();
    if (options.progress && figures.sourceRows > 0) options.progress(t.name, figures.sourceRows, rowsTotal);
    figures.sourceChecksum = sum.hex();
    return figures;
}

// The table as the server stores it, read back with COPY … TO STDOUT, each line compared as the
// file's side wrote it.
void readBack(const QSqlDatabase& server, const Table& t, TableFigures* figures)
{
    QStringList columns;
    QVector<bool> real;
    for (const Column& c : t.columns) {
        columns << DatasetSql::quoteTable(server, c.name);
        real << (c.kind == Kind::Real && !c.blob);
    }
    // Without a real column the server's bytes are summed as they arrive. Otherwise serverLine
    // rewrites each line according to which columns are real before it is summed.
    const bool anyReal = real.contains(true);
    Checksum sum;
    std::string line;
    serverCopyOut(server, DatasetSql::quoteTable(server, t.name), columns, [&](const char* bytes, size_t size) {
        ++figures->serverRows;
        if (!anyReal) return sum.add(bytes, size);
        CarryOverRows::serverLine(line, bytes, size, real);
        sum.add(line);
    });
    figures->serverChecksum = sum.hex();
}

// The server's counter of an integer key goes past the highest key copied, and past the highest
// key SQLite ever gave (rows deleted since keep their numbers retired).
void setCounter(const QSqlDatabase& source, const QSqlDatabase& server, const Table& t)
{
    QString keyName;
    // For a described table, only a key marked autoIncrement gets its counter set.
    if (t.definition) {
        const SchemaDefinition::Column* key = t.definition->column(t.definition->key);
        if (!key || !key->autoIncrement) return;
        keyName = key->name;
    } else {
        // A structure that gives no definition: its one integer key, when the server counts it.
        if (t.keyColumns.size() != 1) return;
        for (const Column& c : t.columns)
            if (c.name == t.keyColumns.first() && c.kind == Kind::Integer && !c.blob) keyName = c.name;
        if (keyName.isEmpty()) return;
    }
    qlonglong highest = 0;
    QSqlQuery q = run(source, QStringLiteral("SELECT MAX(%1) FROM %2").arg(quotedSqlite(keyName), quotedSqlite(t.name)));
    if (q.next()) highest = q.value(0).toLongLong();
    // sqlite_sequence is looked for first, since querying it when it does not exist would throw.
    // Its seq wins when it is higher: with MAX 40 and seq 57, highest is 57.
    if (run(source, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")).next()) {
        QSqlQuery seq = run(source, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {t.name});
        if (seq.next()) highest = std::max(highest, seq.value(0).toLongLong());
    }
    // Plain names are lowered to match PostgreSQL's folding of unquoted identifiers, since
    // pg_get_serial_sequence parses its text as an identifier. setval receives max(highest, 1)
    // with is_called set only when highest > 0: after 57 the next value is 58, and for an empty
    // table it is 1.
    const QString table = DatasetSql::isPlainName(t.name) ? t.name.toLower() : quotedSqlite(t.name);
    const QString column = DatasetSql::isPlainName(keyName) ? keyName.toLower() : keyName;
    // No counter on the server (a key the file numbered itself): setval of nothing does nothing.
    run(server, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, ? = 1)"),
        {table, column, std::max<qlonglong>(highest, 1), highest > 0 ? 1 : 0});
}

// Tables of the server that the carry-over replaces: the program's and those of the file.
QStringList replacedTables(const QSqlDatabase& server, const QVector<Table>& tables, const Structure& structure)
{
    QStringList replaced;
    for (const QString& name : MainSchema::tableNames(server)) {
        bool ours = structure.owns(name);
        for (const Table& t : tables) ours = ours || t.name.compare(name, Qt::CaseInsensitive) == 0;
        if (ours) replaced << name;
    }
    return replaced;
}

QString serverLabel(const QSqlDatabase& server)
{
    return QStringLiteral("%1 sur %2").arg(server.databaseName(), server.hostName());
}

// A separate type, so carryOver's catch can set Result::serverNotEmpty for this refusal alone.
struct ServerNotEmpty : DatasetError {
    using DatasetError::DatasetError;
};

// Refuses a server database whose tables of the program hold rows (unless told to replace it).
void checkServerEmpty(const QSqlDatabase& server, const QStringList& replaced, bool replace)
{
    if (replace) return;
    // Owners are checked first, so the most telling refusal names a count of owners.
    const qlonglong owners = ownerCount(server);
    if (owners > 0)
        throw ServerNotEmpty(QStringLiteral("La base de données %1 contient déjà %2 propriétaire(s) : rien n'a été copié.")
                               .arg(serverLabel(server))
                               .arg(owners));
    for (const QString& name : replaced) {
        // The version table is not counted as data.
        if (name.compare(MainSchema::VersionTable, Qt::CaseInsensitive) == 0) continue;
        if (run(server, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quotedSqlite(name))).next())
            throw ServerNotEmpty(QStringLiteral("La base de données %1 contient déjà des données (table %2) : rien n'a été copié.")
                                   .arg(serverLabel(server), name));
    }
}

// The other sessions on the server database, each as its workstation's name (the program's
// sessions carry it) and address; "" when there are none.
QString otherSessions(const QSqlDatabase& server)
{
    // One comma-joined text of the distinct other client sessions. Each is the application name,
    // or "inconnu" when that is empty, followed by the address in parentheses when client_addr is
    // not null. string_agg over no rows gives NULL, which reads as an empty string.
    QSqlQuery q = run(server, QStringLiteral(
        "SELECT string_agg(DISTINCT COALESCE(NULLIF(application_name, ''), 'inconnu') || "
        "COALESCE(' (' || host(client_addr) || ')', ''), ', ') FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"));
    return q.next() ? q.value(0).toString() : QString();
}

// Drops a table that the carry-over replaces. A workstation still working on the database holds
// it (a record's edit keeps views over its tables): that workstation is named, not the server's
// text.
void dropReplaced(const QSqlDatabase& server, const QString& name)
{
    // A failed statement aborts a PostgreSQL transaction. The savepoint lets the failed DROP be
    // rolled back while the carry-over's transaction stays usable for otherSessions.
    run(server, QStringLiteral("SAVEPOINT kd_remplacement"));
    QSqlQuery q(server);
    if (q.exec(QStringLiteral("DROP TABLE %1").arg(quotedSqlite(name)))) {
        run(server, QStringLiteral("RELEASE SAVEPOINT kd_remplacement"));
        return;
    }
    // The server's text is read from this query before the rollback runs further statements.
    const QString serverText = serverErrorText(q.lastError().nativeErrorCode());
    run(server, QStringLiteral("ROLLBACK TO SAVEPOINT kd_remplacement"));
    const QString others = otherSessions(server);
    if (others.isEmpty())
        throw DatasetError(QStringLiteral("La table %1 de la base de données %2 n'a pas pu être remplacée : %3. Rien n'a "
                                          "été copié.").arg(name, serverLabel(server), serverText));
    throw DatasetError(QStringLiteral("La table %1 de la base de données %2 est utilisée par un autre poste : %3. Fermez "
                                      "le programme sur ce poste (une fiche y est peut-être en cours de modification), "
                                      "puis relancez la commande. Rien n'a été copié.")
                           .arg(name, serverLabel(server), others));
}

} // namespace

qlonglong ownerCount(const QSqlDatabase& db)
{
    // Returns 0 instead of failing when the database has no Inf_prod table.
    if (!MainSchema::tableExists(db, QStringLiteral("Inf_prod"))) return 0;
    return queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Inf_prod")).toLongLong();
}

Structure mainDatabase()
{
    Structure s;
    s.update = [](const QSqlDatabase& file, QString* error) { return MainSchema::ensure(file, error); };
    s.create = [](const QSqlDatabase& server, const QStringList& optional) {
        MainSchema::createInOpenTransaction(server, optional);
    };
    s.definition = [](const QString& table) { return SchemaDefinition::table(table); };
    // The version table is owned even though SchemaDefinition does not describe it, so a replace
    // also drops it.
    s.owns = [](const QString& table) {
        return SchemaDefinition::table(table) || table.compare(MainSchema::VersionTable, Qt::CaseInsensitive) == 0;
    };
    return s;
}

Result carryOver(const QSqlDatabase& source, const QSqlDatabase& server, const Options& options, const Structure& structure)
{
    Result result;
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!structure.update(source, &error)) {
        result.error = QStringLiteral("Mise à jour de la base de données %1 : %2").arg(source.databaseName(), error);
        return result;
    }
    // Copies of the handles, because transaction, commit and rollback are not const; the copies
    // share the callers' connections.
    QSqlDatabase sourceHandle = source, serverHandle = server;
    // One reading snapshot of the file, one writing transaction on the server.
    sourceHandle.transaction();
    if (!serverHandle.transaction()) {
        sourceHandle.rollback();
        result.error = QStringLiteral("Impossible de commencer une transaction sur %1 : %2")
                           .arg(serverLabel(server), serverHandle.lastError().text());
        return result;
    }
    try {
        // The read-back compares the server's own text of each row with the one sent: dates, bytes
        // and doubles in the forms the sending side writes (exact doubles), whatever the server's
        // settings; for this transaction only.
        run(server, QStringLiteral("SET LOCAL DateStyle = 'ISO, YMD'"));
        run(server, QStringLiteral("SET LOCAL bytea_output = 'hex'"));
        run(server, QStringLiteral("SET LOCAL extra_float_digits = 3"));
        // Tables are listed before replacedTables, so the file's own tables count as replaced too.
        // The emptiness check comes before any drop, and the drops come before the structure is
        // made.
        const QVector<Table> tables = sourceTables(source, structure);
        const QStringList replaced = replacedTables(server, tables, structure);
        checkServerEmpty(server, replaced, options.replace);
        for (const QString& name : replaced) dropReplaced(server, name);
        QStringList optional;
        // Only optional tables the file actually holds are passed to the structure code.
        for (const Table& t : tables)
            if (t.definition && t.definition->optional) optional << t.name;
        structure.create(server, optional);
        completeServerStructure(server, tables);
        for (const Table& t : tables) {
            if (options.beforeTable) options.beforeTable(t.name);
            // The schema code records its own steps: the file's history replaces them.
            run(server, QStringLiteral("DELETE FROM %1").arg(DatasetSql::quoteTable(server, t.name)));
            TableFigures figures = copyTable(source, server, t, options);
            setCounter(source, server, t);
            readBack(server, t, &figures);
            result.rows += figures.sourceRows;
            result.tables << figures;
            // A difference in either count or checksum throws, so the whole transaction is rolled
            // back.
            if (figures.serverRows != figures.sourceRows || figures.serverChecksum != figures.sourceChecksum)
                throw DatasetError(QStringLiteral("La table %1 diffère sur le serveur après la copie (%2 lignes dans le "
                                                  "fichier, %3 sur le serveur, sommes de contrôle %4 et %5) : rien n'a été copié.")
                                       .arg(t.name)
                                       .arg(figures.sourceRows)
                                       .arg(figures.serverRows)
                                       .arg(QString::fromLatin1(figures.sourceChecksum), QString::fromLatin1(figures.serverChecksum)));
        }
        if (options.beforeCommit) options.beforeCommit();
        if (!options.prepareAs.isEmpty()) {
            // A name of the caller's own letters, digits and underscores: the statement takes no
            // bound value.
            if (!DatasetSql::isPlainName(options.prepareAs))
                throw DatasetError(QStringLiteral("Nom de transaction préparée invalide : %1").arg(options.prepareAs));
            // After PREPARE TRANSACTION the server no longer binds the transaction to this
            // session; committing it or rolling it back is left to the caller.
            run(server, QStringLiteral("PREPARE TRANSACTION '%1'").arg(options.prepareAs));
            result.prepared = true;
        } else if (!serverHandle.commit()) {
            throw DatasetError(QStringLiteral("Impossible d'enregistrer la copie sur %1 : %2")
                                   .arg(serverLabel(server), serverHandle.lastError().text()));
        }
    } catch (const DatasetError& e) {
        // Only DatasetError is caught here; any other exception leaves both transactions to the
        // caller's connections. Rows and figures are cleared, so a failed result never reports a
        // partial copy.
        result.serverNotEmpty = dynamic_cast<const ServerNotEmpty*>(&e) != nullptr;
        serverHandle.rollback();
        sourceHandle.rollback();
        result.error = e.text;
        result.tables.clear();
        result.rows = 0;
        return result;
    }
    // The file was only read, so its transaction ends in a rollback; the elapsed time is recorded
    // only on success.
    sourceHandle.rollback();
    result.ok = true;
    result.milliseconds = clock.elapsed();
    return result;
}

} // namespace ServerCarryOver

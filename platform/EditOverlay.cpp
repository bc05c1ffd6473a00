// The edit connections and their shadowing views (EditOverlay.h). The statements written here are
// the overlay's own: names come from the engine's catalogue, values are always bound.
#include "platform/EditOverlay.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "platform/ServerConnection.h"

namespace EditOverlay {

namespace {

const QString Suffix = QStringLiteral("#fiche");

// What the overlay knows of a shadowed table.
struct Table {
    QString name;        // as the engine names it
    QString label;       // as the program names it (messages)
    QString stored;      // the stored table, qualified and quoted
    QString delta, original;  // the temporary tables of pending rows and of rows as first read
    QStringList columns; // quoted, in the table's order
    int key = -1;
    bool tentative = false;  // made within a transaction still open: a savepoint may undo it
};

struct Overlay {
    QString base;
    QHash<QString, Table> tables;  // by folded name
    int generation = 0;            // the server connection's, when the overlay was made
    bool reserveKeys = false;      // SQLite with its write-ahead log: other programs may write
    int tag = -1;                  // the edit the views tag rows with now (-1: unknown)
};

// One thread uses the connections: the user interface's.
QHash<QString, Overlay>& overlays()
{
    static QHash<QString, Overlay> all;
    return all;
}

bool postgres(const QSqlDatabase& db) { return DatasetSql::isPostgres(db); }

void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (ok && !values.isEmpty()) {
        for (const QVariant& v : values) q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        ServerConnection::throwIfLost(q.driver(), false, q.lastError().nativeErrorCode());
        throw DatasetSql::refusal(q.lastError(), QStringLiteral("Les modifications en cours ne peuvent pas être gardées : "));
    }
}

QSqlQuery select(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (ok) ok = q.exec();
    if (!ok) {
        ServerConnection::throwIfLost(q.driver(), false, q.lastError().nativeErrorCode());
        throw DatasetSql::refusal(q.lastError(), QStringLiteral("Les modifications en cours ne peuvent pas être lues : "));
    }
    return q;
}

QString quoted(const QString& name) { return '"' + QString(name).replace('"', QLatin1String("\"\"")) + '"'; }

// ---------------------------------------------------------------- SQLite

// kaldo_key(table, highest pending key): the next key of an autoincremented table, taken for good
// in the database (sqlite_sequence) so that no other program's row takes it before the Save.
void sqliteKey(sqlite3_context* context, int, sqlite3_value** argv)
{
    const QString& base = *static_cast<const QString*>(sqlite3_user_data(context));
    const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const qlonglong pendingMax = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 0 : sqlite3_value_int64(argv[1]);
    const Overlay& overlay = overlays()[base + Suffix];
    QSqlDatabase db = QSqlDatabase::database(base, false);
    const bool own = !DatasetImpl::transactionOpen(base);
    try {
        if (own && overlay.reserveKeys) run(db, QStringLiteral("BEGIN IMMEDIATE"));
        qlonglong key = pendingMax;
        QSqlQuery used = select(db, QStringLiteral("SELECT MAX(rowid) FROM %1").arg(quoted(table)));
        if (used.next()) key = std::max(key, used.value(0).toLongLong());
        bool listed = false;
        QSqlQuery seq = select(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE LOWER(name) = LOWER(?)"), {table});
        if (seq.next()) {
            listed = true;
            key = std::max(key, seq.value(0).toLongLong());
        }
        ++key;
        if (overlay.reserveKeys) {
            if (listed)
                run(db, QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE LOWER(name) = LOWER(?)"), {key, table});
            else
                run(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, key});
            if (own) run(db, QStringLiteral("COMMIT"));
        }
        sqlite3_result_int64(context, key);
    } catch (const DatasetError& e) {
        if (own && overlay.reserveKeys) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        sqlite3_result_error(context, e.text.toUtf8().constData(), -1);
    }
}

// Columns, key and unique sets of a stored table, from the engine's catalogue.
struct Catalogue {
    QStringList columns, defaults;  // defaults: SQL text of each column's default, or empty
    int key = -1;
    bool integerKey = false;
    QVector<QStringList> uniques;   // column sets of the other unique indexes
    QString schema;                 // on the server
};

Catalogue sqliteCatalogue(const QSqlDatabase& edit, const QString& table)
{
    Catalogue c;
    int keys = 0;
    QSqlQuery info = select(edit, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoted(table)));
    while (info.next()) {
        c.columns << info.value(1).toString();
        c.defaults << (info.value(4).isNull() ? QString() : info.value(4).toString());
        if (info.value(5).toInt() > 0) {
            ++keys;
            c.key = c.columns.size() - 1;
            c.integerKey = info.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    if (keys != 1) c.key = -1;
    QSqlQuery indexes = select(edit, QStringLiteral("PRAGMA main.index_list(%1)").arg(quoted(table)));
    QStringList names;
    while (indexes.next())
        if (indexes.value(2).toInt() == 1 && indexes.value(3).toString() != QLatin1String("pk") && indexes.value(4).toInt() == 0)
            names << indexes.value(1).toString();
    for (const QString& index : names) {
        QStringList columns;
        QSqlQuery parts = select(edit, QStringLiteral("PRAGMA main.index_info(%1)").arg(quoted(index)));
        while (parts.next()) columns << parts.value(2).toString();
        if (!columns.isEmpty() && !columns.contains(QString())) c.uniques << columns;
    }
    return c;
}

Catalogue serverCatalogue(const QSqlDatabase& edit, const QString& table)
{
    Catalogue c;
    // Resolved through the workstation's search path before the view of the same name exists.
    QSqlQuery where = select(edit, QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON "
                                                  "n.oid = c.relnamespace WHERE c.oid = to_regclass(?) AND c.relkind IN ('r', 'p')"),
                             {quoted(table)});
    if (!where.next()) return c;
    c.schema = where.value(0).toString();
    const QString qualified = quoted(c.schema) + '.' + quoted(where.value(1).toString());
    QSqlQuery cols = select(edit, QStringLiteral("SELECT a.attname, pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '', "
                                                 "format_type(a.atttypid, a.atttypmod) FROM pg_attribute a LEFT JOIN pg_attrdef d "
                                                 "ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = ?::regclass "
                                                 "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                            {qualified});
    while (cols.next()) {
        const QString name = cols.value(0).toString();
        c.columns << name;
        QString def = cols.value(1).toString();
        if (cols.value(2).toBool())
            def = QStringLiteral("nextval(pg_get_serial_sequence('%1', '%2'))")
                      .arg(QString(qualified).replace('\'', QLatin1String("''")), QString(name).replace('\'', QLatin1String("''")));
        c.defaults << def;
        if (cols.value(3).toString().contains(QLatin1String("int"))) c.integerKey = true;  // refined below
    }
    c.integerKey = false;
    QSqlQuery idx = select(edit, QStringLiteral("SELECT i.indisprimary, array_to_string(array(SELECT a.attname FROM unnest(i.indkey) "
                                                "WITH ORDINALITY k(n, o) JOIN pg_attribute a ON a.attrelid = i.indrelid AND "
                                                "a.attnum = k.n ORDER BY k.o), ',') FROM pg_index i WHERE i.indrelid = ?::regclass "
                                                "AND i.indisunique AND i.indpred IS NULL AND i.indexprs IS NULL"),
                             {qualified});
    while (idx.next()) {
        const QStringList columns = idx.value(1).toString().split(',', Qt::SkipEmptyParts);
        if (idx.value(0).toBool()) {
            if (columns.size() == 1) c.key = c.columns.indexOf(columns.first());
        } else if (!columns.isEmpty()) {
            c.uniques << columns;
        }
    }
    return c;
}

QString list(const QStringList& columns, const QString& prefix = QString())
{
    QStringList out;
    for (const QString& c : columns) out << prefix + quoted(c);
    return out.join(QStringLiteral(", "));
}

QString equal(const QStringList& columns, const QString& a, const QString& b)
{
    QStringList out;
    for (const QString& c : columns) out << a + quoted(c) + QStringLiteral(" = ") + b + quoted(c);
    return out.join(QStringLiteral(" AND "));
}

void coverSqlite(const QSqlDatabase& edit, Table& t, const Catalogue& c)
{
    const QString name = quoted(t.name);
    const QString k = quoted(c.columns.at(c.key));
    const QString cols = list(c.columns);
    t.delta = QStringLiteral("temp.") + quoted(QStringLiteral("kd_d_") + t.name);
    t.original = QStringLiteral("temp.") + quoted(QStringLiteral("kd_o_") + t.name);
    t.stored = QStringLiteral("main.") + name;
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 WHERE 0").arg(quoted(QStringLiteral("kd_d_") + t.name), t.stored));
    for (const char* extra : {"kd_state TEXT", "kd_edit INTEGER", "kd_seq INTEGER", "kd_order INTEGER"})
        run(edit, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.delta, QLatin1String(extra)));
    run(edit, QStringLiteral("CREATE UNIQUE INDEX temp.%1 ON %2 (%3)").arg(quoted(QStringLiteral("kd_dk_") + t.name), quoted(QStringLiteral("kd_d_") + t.name), k));
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 WHERE 0").arg(quoted(QStringLiteral("kd_o_") + t.name), t.stored));
    run(edit, QStringLiteral("CREATE UNIQUE INDEX temp.%1 ON %2 (%3)").arg(quoted(QStringLiteral("kd_ok_") + t.name), quoted(QStringLiteral("kd_o_") + t.name), k));
    // The stored rows keep their order (a list read without ORDER BY reads as before); added ones follow.
    run(edit, QStringLiteral("CREATE TEMP VIEW %1 AS SELECT %2 FROM (SELECT %3, m.rowid AS kd_order FROM %4 m WHERE NOT EXISTS "
                             "(SELECT 1 FROM %5 d WHERE d.%6 = m.%6) UNION ALL SELECT %2, kd_order FROM %5 WHERE kd_state <> 'D') "
                             "ORDER BY kd_order")
                  .arg(name, cols, list(c.columns, QStringLiteral("m.")), t.stored, t.delta, k));

    // Within a trigger SQLite writes only unqualified names (ours are unique to the temporary schema).
    const QString deltaTable = quoted(QStringLiteral("kd_d_") + t.name);
    const QString originalTable = quoted(QStringLiteral("kd_o_") + t.name);
    const QString ctx = QStringLiteral("(SELECT e FROM temp.kd_ctx)");
    const QString clock = QStringLiteral("(SELECT n FROM temp.kd_clock)");
    const QString tick = QStringLiteral("UPDATE kd_clock SET n = n + 1;");
    const QString added = QStringLiteral("4611686018427387904 + ") + clock;
    const QString mine = QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = OLD.%3)");
    const auto unique = [&](bool update) {
        QString out;
        const QString table = t.name;
        for (const QStringList& set : c.uniques) {
            QStringList names;
            for (const QString& col : set) names << table + '.' + col;
            out += QStringLiteral("SELECT RAISE(ABORT, '%1') WHERE EXISTS (SELECT 1 FROM %2 v WHERE %3%4);")
                       .arg(QStringLiteral("UNIQUE constraint failed: ") + names.join(QStringLiteral(", ")), name,
                            equal(set, QStringLiteral("v."), QStringLiteral("NEW.")),
                            update ? QStringLiteral(" AND v.%1 IS NOT OLD.%1").arg(k) : QString());
        }
        return out;
    };
    const QString keyTaken = QStringLiteral("SELECT RAISE(ABORT, 'UNIQUE constraint failed: %1.%2') WHERE EXISTS "
                                            "(SELECT 1 FROM %3 v WHERE v.%4 = NEW.%4);")
                                 .arg(t.name, c.columns.at(c.key), name, k);
    QStringList newValues;
    for (int i = 0; i < c.columns.size(); ++i) {
        const QString v = QStringLiteral("NEW.") + quoted(c.columns.at(i));
        if (i == c.key && c.integerKey)
            newValues << QStringLiteral("COALESCE(%1, kaldo_key('%2', (SELECT MAX(%3) FROM %4)))")
                             .arg(v, QString(t.name).replace('\'', QLatin1String("''")), k, t.delta);
        else if (!c.defaults.at(i).isEmpty())
            newValues << QStringLiteral("COALESCE(%1, %2)").arg(v, c.defaults.at(i));
        else
            newValues << v;
    }
    const QString into = QStringLiteral("%1 (%2, kd_state, kd_edit, kd_seq, kd_order)").arg(deltaTable, cols);
    const QString keepOriginal = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 = OLD.%4;")
                                     .arg(originalTable, cols, t.stored, k);
    run(edit, QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF INSERT ON %2 BEGIN "
                             "SELECT RAISE(ABORT, 'UNIQUE constraint failed: %3.%4') WHERE NEW.%5 IS NOT NULL AND EXISTS "
                             "(SELECT 1 FROM %2 v WHERE v.%5 = NEW.%5); %6 %7 INSERT INTO %8 VALUES (%9, 'I', %10, %11, %12); END")
                  .arg(quoted(QStringLiteral("kd_i_") + t.name), name, t.name, c.columns.at(c.key), k, unique(false), tick, into,
                       newValues.join(QStringLiteral(", ")))
                  .arg(ctx, clock, added));
    run(edit, QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF UPDATE ON %2 FOR EACH ROW WHEN NEW.%3 IS OLD.%3 BEGIN %4 %5 %6 "
                             "INSERT OR REPLACE INTO %7 VALUES (%8, COALESCE(%9, 'U'), COALESCE(%10, %11), %12, "
                             "COALESCE(%13, (SELECT rowid FROM %14 WHERE %3 = OLD.%3))); END")
                  .arg(quoted(QStringLiteral("kd_u_") + t.name), name, k, unique(true), keepOriginal, tick, into,
                       list(c.columns, QStringLiteral("NEW.")), mine.arg(QStringLiteral("kd_state"), t.delta, k))
                  .arg(mine.arg(QStringLiteral("kd_edit"), t.delta, k), ctx, clock, mine.arg(QStringLiteral("kd_order"), t.delta, k),
                       t.stored));
    // A key changed: the row under its former key goes, under its new one it is added.
    run(edit, QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF UPDATE ON %2 FOR EACH ROW WHEN NEW.%3 IS NOT OLD.%3 BEGIN %4 %5 %6 %7 "
                             "INSERT INTO %8 VALUES (%9, 'I', COALESCE(%10, %11), %12, %13); "
                             "DELETE FROM %14 WHERE %3 = OLD.%3; "
                             "INSERT INTO %8 SELECT %15, 'D', (SELECT kd_edit FROM %14 WHERE %3 = NEW.%3), %12, m.rowid FROM %16 m "
                             "WHERE m.%3 = OLD.%3; END")
                  .arg(quoted(QStringLiteral("kd_r_") + t.name), name, k, keyTaken, unique(true), keepOriginal, tick, into,
                       list(c.columns, QStringLiteral("NEW.")))
                  .arg(mine.arg(QStringLiteral("kd_edit"), t.delta, k), ctx, clock, added, deltaTable,
                       list(c.columns, QStringLiteral("m.")), t.stored));
    run(edit, QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF DELETE ON %2 BEGIN %3 %4 "
                             "INSERT OR REPLACE INTO %5 SELECT %6, 'D', COALESCE(%7, %8), %9, m.rowid FROM %10 m WHERE m.%11 = OLD.%11; "
                             "DELETE FROM %12 WHERE %11 = OLD.%11 AND kd_state = 'I'; END")
                  .arg(quoted(QStringLiteral("kd_x_") + t.name), name, keepOriginal, tick, into, list(c.columns, QStringLiteral("m.")),
                       mine.arg(QStringLiteral("kd_edit"), t.delta, k), ctx, clock)
                  .arg(t.stored, k, deltaTable));
}

void coverServer(const QSqlDatabase& edit, Table& t, const Catalogue& c)
{
    const QString name = quoted(t.name);
    const QString k = quoted(c.columns.at(c.key));
    const QString cols = list(c.columns);
    const QString deltaName = quoted(QStringLiteral("kd_d_") + t.name);
    const QString originalName = quoted(QStringLiteral("kd_o_") + t.name);
    t.stored = quoted(c.schema) + '.' + name;
    t.delta = QStringLiteral("pg_temp.") + deltaName;
    t.original = QStringLiteral("pg_temp.") + originalName;
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2)").arg(deltaName, t.stored));
    run(edit, QStringLiteral("ALTER TABLE %1 ADD COLUMN kd_state CHAR(1), ADD COLUMN kd_edit INTEGER, ADD COLUMN kd_seq BIGINT")
                  .arg(t.delta));
    run(edit, QStringLiteral("CREATE UNIQUE INDEX ON %1 (%2)").arg(t.delta, k));
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2)").arg(originalName, t.stored));
    run(edit, QStringLiteral("CREATE UNIQUE INDEX ON %1 (%2)").arg(t.original, k));
    run(edit, QStringLiteral("CREATE TEMP VIEW %1 AS SELECT %2 FROM %3 m WHERE NOT EXISTS (SELECT 1 FROM %4 d WHERE d.%5 = m.%5) "
                             "UNION ALL SELECT %6 FROM %4 WHERE kd_state <> 'D'")
                  .arg(name, list(c.columns, QStringLiteral("m.")), t.stored, t.delta, k, cols));
    for (int i = 0; i < c.columns.size(); ++i)
        if (!c.defaults.at(i).isEmpty())
            run(edit, QStringLiteral("ALTER VIEW pg_temp.%1 ALTER COLUMN %2 SET DEFAULT %3").arg(name, quoted(c.columns.at(i)), c.defaults.at(i)));

    const QString ctx = QStringLiteral("current_setting('kaldo.edit')::integer");
    const QString clock = QStringLiteral("nextval('pg_temp.kd_clock')");
    const QString view = QStringLiteral("pg_temp.") + name;
    const auto taken = [&](const QStringList& set, const QString& extra) {
        QStringList values;
        for (const QString& col : set) values << QStringLiteral("NEW.") + quoted(col);
        return QStringLiteral("IF EXISTS (SELECT 1 FROM %1 v WHERE %2%3) THEN RAISE EXCEPTION USING ERRCODE = '23505', "
                              "MESSAGE = 'duplicate key value', DETAIL = format('Key (%4)=(%s) already exists.', "
                              "concat_ws(', ', %5)); END IF; ")
            .arg(view, equal(set, QStringLiteral("v."), QStringLiteral("NEW.")), extra, set.join(QStringLiteral(", ")),
                 values.join(QStringLiteral(", ")));
    };
    QString uniques, uniquesElsewhere;
    for (const QStringList& set : c.uniques) {
        uniques += taken(set, QString());
        uniquesElsewhere += taken(set, QStringLiteral(" AND v.%1 IS DISTINCT FROM OLD.%1").arg(k));
    }
    const QString keyTaken = taken({c.columns.at(c.key)}, QString());
    const QString into = QStringLiteral("%1 (%2, kd_state, kd_edit, kd_seq)").arg(t.delta, cols);
    const QString fromNew = list(c.columns, QStringLiteral("NEW."));
    const QString keepOriginal = QStringLiteral("INSERT INTO %1 SELECT %2 FROM %3 m WHERE m.%4 = OLD.%4 ON CONFLICT DO NOTHING; ")
                                     .arg(t.original, list(c.columns, QStringLiteral("m.")), t.stored, k);
    QStringList sets;
    for (const QString& col : c.columns) sets << quoted(col) + QStringLiteral(" = EXCLUDED.") + quoted(col);
    const QString mineEdit = QStringLiteral("(SELECT kd_edit FROM %1 WHERE %2 = OLD.%2)").arg(t.delta, k);

    const auto trigger = [&](const QString& tag, const QString& on, const QString& body, const QString& result) {
        const QString function = QStringLiteral("pg_temp.") + quoted(QStringLiteral("kd_") + tag + '_' + t.name);
        run(edit, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $kd$ BEGIN %2 RETURN %3; END $kd$")
                      .arg(function, body, result));
        run(edit, QStringLiteral("CREATE TRIGGER %1 INSTEAD OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                      .arg(quoted(QStringLiteral("kd_") + tag + '_' + t.name), on, view, function));
    };
    trigger(QStringLiteral("i"), QStringLiteral("INSERT"),
            QStringLiteral("IF NEW.%1 IS NOT NULL THEN %2 END IF; %3 INSERT INTO %4 VALUES (%5, 'I', %6, %7);")
                .arg(k, keyTaken, uniques, into, fromNew, ctx, clock),
            QStringLiteral("NEW"));
    trigger(QStringLiteral("u"), QStringLiteral("UPDATE"),
            QStringLiteral("%1 %2 IF NEW.%3 IS DISTINCT FROM OLD.%3 THEN %4 "
                           "INSERT INTO %5 VALUES (%6, 'I', COALESCE(%7, %8), %9); "
                           "DELETE FROM %10 WHERE %3 = OLD.%3; "
                           "INSERT INTO %5 SELECT %11, 'D', (SELECT kd_edit FROM %10 WHERE %3 = NEW.%3), %9 FROM %12 m WHERE m.%3 = OLD.%3; "
                           "ELSE INSERT INTO %5 VALUES (%6, 'U', %8, %9) ON CONFLICT (%3) DO UPDATE SET %13, kd_seq = EXCLUDED.kd_seq; "
                           "END IF;")
                .arg(uniquesElsewhere, keepOriginal, k, keyTaken, into, fromNew, mineEdit, ctx, clock)
                .arg(t.delta, list(c.columns, QStringLiteral("m.")), t.stored, sets.join(QStringLiteral(", "))),
            QStringLiteral("NEW"));
    trigger(QStringLiteral("x"), QStringLiteral("DELETE"),
            QStringLiteral("%1 IF EXISTS (SELECT 1 FROM %2 m WHERE m.%3 = OLD.%3) THEN "
                           "INSERT INTO %4 SELECT %5, 'D', %6, %7 FROM %2 m WHERE m.%3 = OLD.%3 "
                           "ON CONFLICT (%3) DO UPDATE SET %8, kd_state = 'D', kd_seq = EXCLUDED.kd_seq; "
                           "ELSE DELETE FROM %9 WHERE %3 = OLD.%3; END IF;")
                .arg(keepOriginal, t.stored, k, into, list(c.columns, QStringLiteral("m.")), ctx, clock,
                     sets.join(QStringLiteral(", ")), t.delta),
            QStringLiteral("OLD"));
}

int serverGeneration(const QSqlDatabase& edit) { return ServerConnection::openings(edit.connectionName()); }

void prepareConnection(const QSqlDatabase& edit)
{
    if (postgres(edit)) {
        run(edit, QStringLiteral("CREATE TEMP SEQUENCE IF NOT EXISTS kd_clock"));
        run(edit, QStringLiteral("SELECT set_config('kaldo.edit', '0', false)"));
    } else {
        run(edit, QStringLiteral("PRAGMA temp_store = MEMORY"));
        run(edit, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kd_ctx (e INTEGER)"));
        run(edit, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kd_clock (n INTEGER)"));
        run(edit, QStringLiteral("DELETE FROM temp.kd_ctx"));
        run(edit, QStringLiteral("INSERT INTO temp.kd_ctx (e) VALUES (0)"));
        if (!select(edit, QStringLiteral("SELECT 1 FROM temp.kd_clock")).next())
            run(edit, QStringLiteral("INSERT INTO temp.kd_clock (n) VALUES (0)"));
    }
}

Overlay& overlayOf(const QSqlDatabase& edit)
{
    return overlays()[edit.connectionName()];
}

// Tables covered within a transaction not yet ended: forgotten if it is undone.
QHash<QString, QStringList>& tentative()
{
    static QHash<QString, QStringList> names;
    return names;
}

} // namespace

QSqlDatabase editConnection(const QSqlDatabase& base)
{
    const QString name = base.connectionName() + Suffix;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase edit = QSqlDatabase::database(name, false);
        if (edit.isOpen() || postgres(edit)) return edit;  // a server connection lost is opened again by its statements
    }
    QSqlDatabase edit = QSqlDatabase::cloneDatabase(base, name);
    if (!postgres(base)) {
        edit.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DbConnection::lockWaitMilliseconds()));
    }
    if (!edit.open()) {
        const QString why = edit.lastError().text();
        throw DatasetError(QStringLiteral("La fiche ne peut pas être modifiée : la connexion de ses modifications en cours "
                                          "à %1 ne s'ouvre pas (%2).").arg(DbConnection::describe(base), why));
    }
    Overlay& overlay = overlays()[name];
    overlay = Overlay{};
    overlay.base = base.connectionName();
    if (postgres(base)) {
        // The same tables as the base connection: its search path (a workstation or a test may set one).
        QSqlQuery path = select(base, QStringLiteral("SELECT current_setting('search_path')"));
        if (path.next()) run(edit, QStringLiteral("SELECT set_config('search_path', ?, false)"), {path.value(0)});
        overlay.generation = serverGeneration(edit);
    } else {
        DbConnection::addTextFunctions(edit);
        QSqlQuery mode = select(base, QStringLiteral("PRAGMA journal_mode"));
        overlay.reserveKeys = mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        const QVariant handle = edit.driver()->handle();
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
        static QHash<QString, QString*> names;  // kept for the function's life
        if (!names.contains(name)) names.insert(name, new QString(overlay.base));
        sqlite3_create_function_v2(connection, "kaldo_key", 2, SQLITE_UTF8, names.value(name), sqliteKey, nullptr, nullptr, nullptr);
    }
    prepareConnection(edit);
    return edit;
}

QString baseOf(const QSqlDriver* driver)
{
    if (!driver) return {};
    for (auto it = overlays().constBegin(); it != overlays().constEnd(); ++it)
        if (QSqlDatabase::contains(it.key()) && QSqlDatabase::database(it.key(), false).driver() == driver) return it->base;
    return {};
}

void closeFor(const QString& baseName)
{
    const QString name = baseName + Suffix;
    if (QSqlDatabase::contains(name)) DatasetImpl::rollbackOn(QSqlDatabase::database(name, false));
    overlays().remove(name);
    tentative().remove(name);
    if (!QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase edit = QSqlDatabase::database(name, false);
        edit.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool lost(const QSqlDatabase& edit)
{
    if (!postgres(edit)) return false;
    return overlayOf(edit).generation != serverGeneration(edit);
}

void reset(const QSqlDatabase& edit)
{
    Overlay& overlay = overlayOf(edit);
    overlay.tables.clear();
    tentative().remove(edit.connectionName());
    overlay.generation = -1;  // still lost until it is made again
    overlay.tag = -1;
    prepareConnection(edit);
    overlay.generation = serverGeneration(edit);
}

void markLost(const QSqlDatabase& edit) { overlayOf(edit).generation = -1; }

namespace {

// The overlay with the tables a rollback to a savepoint undid forgotten.
Overlay& checked(const QSqlDatabase& edit)
{
    Overlay& overlay = overlayOf(edit);
    QStringList gone;
    for (auto it = overlay.tables.begin(); it != overlay.tables.end(); ++it) {
        if (!it->tentative) continue;
        const QString check = postgres(edit) ? QStringLiteral("SELECT 1 WHERE to_regclass(?) IS NOT NULL")
                                             : QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?");
        if (!select(edit, check, {postgres(edit) ? it->delta : QStringLiteral("kd_d_") + it->name}).next()) gone << it.key();
    }
    for (const QString& name : gone) overlay.tables.remove(name);
    return overlay;
}

} // namespace

bool cover(const QSqlDatabase& edit, const QString& table)
{
    Overlay& overlay = overlayOf(edit);
    const QString folded = table.toLower();
    // Made within the transaction still open, a rollback to one of its savepoints may have undone it.
    if (overlay.tables.contains(folded) && (!overlay.tables[folded].tentative || checked(edit).tables.contains(folded)))
        return true;
    // The server folds a plain name to lower case, as the program's statements leave it unquoted.
    const QString name = postgres(edit) && DatasetSql::isPlainName(table) ? folded : table;
    const Catalogue c = postgres(edit) ? serverCatalogue(edit, name) : sqliteCatalogue(edit, name);
    if (c.key < 0) {
        static QSet<QString> told;
        if (!told.contains(folded)) {
            told.insert(folded);
            qWarning("Kaldo : la table %s n'a pas de clé : ce qu'une fiche en cours de modification y écrit va "
                     "directement dans la base.", qPrintable(table));
        }
        return false;
    }
    Table t;
    t.name = name;
    t.label = table;
    t.columns = c.columns;
    t.key = c.key;
    if (postgres(edit)) coverServer(edit, t, c);
    else coverSqlite(edit, t, c);
    t.tentative = DatasetImpl::transactionOpen(edit.connectionName());
    overlay.tables.insert(folded, t);
    if (t.tentative) tentative()[edit.connectionName()] << folded;
    return true;
}

QStringList covered(const QSqlDatabase& edit)
{
    QStringList out;
    for (const Table& t : overlayOf(edit).tables) out << t.name;
    return out;
}

void transactionEnded(const QSqlDatabase& conn, bool committed)
{
    const QStringList names = tentative().take(conn.connectionName());
    if (!overlays().contains(conn.connectionName())) return;
    Overlay& overlay = overlays()[conn.connectionName()];
    if (committed) {
        // What a rollback to a savepoint undid is gone, the rest now made for good.
        checked(conn);
        for (const QString& n : names)
            if (overlay.tables.contains(n)) overlay.tables[n].tentative = false;
        return;
    }
    overlay.tag = -1;  // undone with the transaction
    for (const QString& n : names) overlay.tables.remove(n);
}

void tagWrites(const QSqlDatabase& edit, int editId)
{
    Overlay& overlay = overlayOf(edit);
    // Within a transaction a rollback to a savepoint may undo the tag: set it each time there.
    const bool inTransaction = DatasetImpl::transactionOpen(edit.connectionName());
    if (overlay.tag == editId && !inTransaction) return;
    overlay.tag = -1;
    if (postgres(edit)) run(edit, QStringLiteral("SELECT set_config('kaldo.edit', ?, false)"), {QString::number(editId)});
    else run(edit, QStringLiteral("UPDATE temp.kd_ctx SET e = ?"), {editId});
    if (!inTransaction) overlay.tag = editId;
}

qlonglong writeClock(const QSqlDatabase& edit)
{
    QSqlQuery q = select(edit, postgres(edit) ? QStringLiteral("SELECT last_value FROM pg_temp.kd_clock")
                                              : QStringLiteral("SELECT n FROM temp.kd_clock"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

QVector<Row> pending(const QSqlDatabase& edit, int editId)
{
    QVector<Row> out;
    for (const Table& t : checked(edit).tables) {
        const QString cols = list(t.columns);
        const QString k = quoted(t.columns.at(t.key));
        QHash<QString, QVariantList> originals;
        QSqlQuery o = select(edit, QStringLiteral("SELECT %1 FROM %2 o WHERE EXISTS (SELECT 1 FROM %3 d WHERE d.%4 = o.%4 "
                                                  "AND d.kd_edit = ?)").arg(list(t.columns, QStringLiteral("o.")), t.original, t.delta, k),
                             {editId});
        while (o.next()) {
            QVariantList values;
            for (int i = 0; i < t.columns.size(); ++i) values << o.value(i);
            originals.insert(values.at(t.key).toString(), values);
        }
        QSqlQuery d = select(edit, QStringLiteral("SELECT %1, kd_state, kd_seq FROM %2 WHERE kd_edit = ? ORDER BY kd_seq").arg(cols, t.delta),
                             {editId});
        while (d.next()) {
            Row r;
            r.table = t.label;
            r.columns = t.columns;
            r.key = t.key;
            for (int i = 0; i < t.columns.size(); ++i) r.values << d.value(i);
            const QString state = d.value(t.columns.size()).toString();
            r.state = state.isEmpty() ? 'U' : state.at(0).toLatin1();
            r.order = d.value(t.columns.size() + 1).toLongLong();
            r.original = originals.value(r.values.at(t.key).toString());
            out << r;
        }
    }
    std::sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    return out;
}

QVector<Row> held(const QSqlDatabase& edit, const QString& table, QVector<int>* edits)
{
    QVector<Row> out;
    const Table t = checked(edit).tables.value(table.toLower());
    if (t.delta.isEmpty()) return out;
    const QString k = quoted(t.columns.at(t.key));
    QSqlQuery q = select(edit, QStringLiteral("SELECT %1, d.kd_state, d.kd_edit FROM %2 o JOIN %3 d ON d.%4 = o.%4 "
                                              "WHERE d.kd_state <> 'I'")
                                   .arg(list(t.columns, QStringLiteral("o.")), t.original, t.delta, k));
    QHash<QString, int> at;
    while (q.next()) {
        Row r;
        r.table = t.label;
        r.columns = t.columns;
        r.key = t.key;
        for (int i = 0; i < t.columns.size(); ++i) r.original << q.value(i);
        {
            const QString state = q.value(t.columns.size()).toString();
            r.state = state.isEmpty() ? 'U' : state.at(0).toLatin1();
        }
        at.insert(r.original.at(t.key).toString(), out.size());
        out << r;
        if (edits) *edits << q.value(t.columns.size() + 1).toInt();
    }
    QSqlQuery d = select(edit, QStringLiteral("SELECT %1 FROM %2 WHERE kd_state = 'U'").arg(list(t.columns), t.delta));
    while (d.next()) {
        const int i = at.value(d.value(t.key).toString(), -1);
        if (i < 0) continue;
        for (int c = 0; c < t.columns.size(); ++c) out[i].values << d.value(c);
    }
    return out;
}

bool holdsRowsOf(const QSqlDatabase& edit, const QString& table)
{
    const Table t = checked(edit).tables.value(table.toLower());
    return !t.delta.isEmpty() && select(edit, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(t.delta)).next();
}

bool holdsRows(const QSqlDatabase& edit, int editId)
{
    for (const Table& t : checked(edit).tables)
        if (select(edit, QStringLiteral("SELECT 1 FROM %1 WHERE kd_edit = ? LIMIT 1").arg(t.delta), {editId}).next()) return true;
    return false;
}

void forget(const QSqlDatabase& edit, int editId)
{
    for (const Table& t : checked(edit).tables) {
        const QString k = quoted(t.columns.at(t.key));
        run(edit, QStringLiteral("DELETE FROM %1 WHERE kd_edit = ?").arg(t.delta), {editId});
        run(edit, QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 d WHERE d.%3 = %1.%3)").arg(t.original, t.delta, k));
    }
}

QVariant nextKey(const QSqlDatabase& base, const QString& table)
{
    if (postgres(base)) {
        // The server's sequences are never undone nor waited for.
        QSqlDatabase edit = editConnection(base);
        if (!cover(edit, table)) return {};
        const Table t = overlayOf(edit).tables.value(table.toLower());
        QSqlQuery q = select(base, QStringLiteral("SELECT nextval(pg_get_serial_sequence(?, ?))"), {t.stored, t.columns.at(t.key)});
        return q.next() ? q.value(0) : QVariant();
    }
    QSqlDatabase edit = editConnection(base);
    if (!cover(edit, table)) {
        QSqlQuery q = select(edit, QStringLiteral("SELECT kaldo_key(?, NULL)"), {table});
        return q.next() ? q.value(0) : QVariant();
    }
    const Table t = overlayOf(edit).tables.value(table.toLower());
    QSqlQuery q = select(edit, QStringLiteral("SELECT kaldo_key(?, (SELECT MAX(%1) FROM %2))").arg(quoted(t.columns.at(t.key)), t.delta),
                         {t.name});
    return q.next() ? q.value(0) : QVariant();
}

void discard(const QSqlDatabase& edit, const Row& row)
{
    const Table t = overlayOf(edit).tables.value(row.table.toLower());
    if (t.delta.isEmpty()) return;
    const QString k = quoted(t.columns.at(t.key));
    run(edit, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.delta, k), {row.values.value(row.key)});
    run(edit, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.original, k), {row.values.value(row.key)});
}

void adopt(const QSqlDatabase& edit, const Row& row, const QStringList& columns, const QVariantList& stored)
{
    const Table t = overlayOf(edit).tables.value(row.table.toLower());
    if (t.delta.isEmpty() || columns.isEmpty()) return;
    QStringList sets;
    for (const QString& c : columns) sets << quoted(c) + QStringLiteral(" = ?");
    run(edit, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(t.original, sets.join(QStringLiteral(", ")), quoted(t.columns.at(t.key))),
        stored + QVariantList{row.values.at(row.key)});
}

} // namespace EditOverlay

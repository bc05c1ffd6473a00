// The shadowing views of an edit connection, for SQLite and for the server (EditOverlayViews.h).
#include "platform/EditOverlayViews.h"

#include <QSqlDriver>
#include <QSqlError>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/ServerConnection.h"

namespace EditOverlay {
namespace Views {

namespace {

// The order (kd_order) of the rows an edit adds on SQLite: after every stored row, whose order is
// its rowid (SQLite gives rowids below 2^62 in practice), in the order they were added.
constexpr qint64 AddedRowsFirstOrder = qint64(1) << 62;

// Joins one "a.col = b.col" test per column with AND: for columns {x, y}, "v." and "NEW." it gives
// v."x" = NEW."x" AND v."y" = NEW."y". A NULL on either side makes its test unknown, so a unique
// check built on it never matches a row with a NULL in the set, as with a unique index.
QString equal(const QStringList& columns, const QString& a, const QString& b)
{
    QStringList out;
    for (const QString& c : columns) out << a + quoted(c) + QStringLiteral(" = ") + b + quoted(c);
    return out.join(QStringLiteral(" AND "));
}

} // namespace

bool postgres(const QSqlDatabase& db) { return DatasetSql::isPostgres(db); }

// Without values the text is executed as it stands; with values it is prepared and they are bound
// in order to its ? marks. On failure, ServerConnection::throwIfLost gets the driver and native
// error code before the refusal, with its French prefix, is thrown.
void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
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

// Always prepares, even without values, and reads forward only. Values are bound whatever prepare
// gave, and the query runs only after a successful prepare. It comes back before its first row, so
// callers step it with next().
QSqlQuery select(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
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

// Wraps the name in double quotes and doubles any inside: a"b becomes "a""b". Table and column
// names enter the generated SQL through it.
QString quoted(const QString& name) { return '"' + QString(name).replace('"', QLatin1String("\"\"")) + '"'; }



// table_info gives name (1), declared type (2), default expression text (4, empty here when NULL)
// and primary-key position (5). A positive position marks a key column. key ends at the last such
// column and is set to -1 unless there is exactly one, so a composite key, or none, leaves -1.
// integerKey needs the declared type to read INTEGER in any case: INT does not count.
Catalogue sqliteCatalogue(const QSqlDatabase& edit, const QString& table)
{
    Catalogue c;
    int keys = 0;
    QSqlQuery info = select(edit, QStringLiteral("PRAGMA main.table_info(%1)").arg(quoted(table)));
    while (info.next()) {
        c.columns << info.value(1).toString();
        c.defaults << (info.value(4).isNull() ? QString() : info.value(4).toString());
        c.yesNo << DatasetSql::isYesNoType(info.value(2).toString());
        if (info.value(5).toInt() > 0) {
            ++keys;
            c.key = c.columns.size() - 1;
            c.integerKey = info.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    if (keys != 1) c.key = -1;
    // index_list gives name (1), unique (2), origin (3) and partial (4). Kept: unique indexes not
    // made for the primary key and without a WHERE clause, since a partial index binds only some
    // rows.
    QSqlQuery indexes = select(edit, QStringLiteral("PRAGMA main.index_list(%1)").arg(quoted(table)));
    QStringList names;
    while (indexes.next())
        if (indexes.value(2).toInt() == 1 && indexes.value(3).toString() != QLatin1String("pk") && indexes.value(4).toInt() == 0)
            names << indexes.value(1).toString();
    for (const QString& index : names) {
        QStringList columns;
        // index_info gives each column's name at 2. An indexed expression has no name and comes
        // back empty, so an index with one is left out: equal columns cannot test it.
        QSqlQuery parts = select(edit, QStringLiteral("PRAGMA main.index_info(%1)").arg(quoted(index)));
        while (parts.next()) columns << parts.value(2).toString();
        if (!columns.isEmpty() && !columns.contains(QString())) c.uniques << columns;
    }
    return c;
}

// to_regclass resolves the quoted name through the search path and gives NULL when there is no
// such relation. A missing name, or a relation that is neither a plain nor a partitioned table
// (relkind r or p), returns the catalogue as constructed, with no columns.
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
    // Columns in attnum order, without system or dropped ones: the name, the default expression as
    // text, whether it is an identity column, and whether it is boolean.
    QSqlQuery cols = select(edit, QStringLiteral("SELECT a.attname, pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '', "
                                                 "a.atttypid = 'boolean'::regtype "
                                                 "FROM pg_attribute a LEFT JOIN pg_attrdef d "
                                                 "ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = ?::regclass "
                                                 "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                            {qualified});
    while (cols.next()) {
        const QString name = cols.value(0).toString();
        c.columns << name;
        QString def = cols.value(1).toString();
        // An identity column has no pg_attrdef default, so it gets one drawing from its sequence,
        // with single quotes doubled for the literals. For column id of table t in schema public:
        // nextval(pg_get_serial_sequence('"public"."t"', 'id')).
        if (cols.value(2).toBool())
            def = QStringLiteral("nextval(pg_get_serial_sequence('%1', '%2'))")
                      .arg(QString(qualified).replace('\'', QLatin1String("''")), QString(name).replace('\'', QLatin1String("''")));
        c.defaults << def;
        c.yesNo << cols.value(3).toBool();
    }
    // Each unique index without predicate or expressions, with its column names in index order
    // joined by commas. The primary key sets key only when it has one column; other unique indexes
    // go to uniques.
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

// list({a, b}, "m.") gives m."a", m."b".
QString list(const QStringList& columns, const QString& prefix)
{
    QStringList out;
    for (const QString& c : columns) out << prefix + quoted(c);
    return out.join(QStringLiteral(", "));
}


// Needs c.key to name a column. SQLite looks an unqualified name up in temp before main, so the
// edit connection's statements reach the temp view, while t.stored (main.) still reaches the
// table. kd_d_ holds at most one pending row per key, with its state, the edit holding it, the
// clock of its last write and its list order. kd_o_ holds the row as stored when first touched. In
// the view, a pending row of a key hides the stored one, and a 'D' row shows nothing.
void coverSqlite(const QSqlDatabase& edit, Table& t, const Catalogue& c)
{
    const QString name = quoted(t.name);
    const QString k = quoted(c.columns.at(c.key));
    const QString cols = list(c.columns);
    t.delta = QStringLiteral("temp.") + quoted(QStringLiteral("kd_d_") + t.name);
    t.original = QStringLiteral("temp.") + quoted(QStringLiteral("kd_o_") + t.name);
    t.stored = QStringLiteral("main.") + name;
    // CREATE TABLE AS with WHERE 0 copies the column names and no row, constraint or default, so
    // only the key index added next constrains the pending rows.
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
    // The edit comes from temp.kd_ctx and the clock from temp.kd_clock when each trigger runs.
    // tick advances the clock once per written row, so every later clock read in the same body
    // gets the same value.
    const QString ctx = QStringLiteral("(SELECT e FROM temp.kd_ctx)");
    const QString clock = QStringLiteral("(SELECT n FROM temp.kd_clock)");
    const QString tick = QStringLiteral("UPDATE kd_clock SET n = n + 1;");
    // An added row's order is 2^62 plus the clock, for example 4611686018427387904 + 7 after the
    // seventh write. This places it after every stored rowid, in the order of adding.
    const QString added = QString::number(AddedRowsFirstOrder) + QStringLiteral(" + ") + clock;
    // Reads a column of the pending row already held under OLD's key. It is NULL when there is
    // none, and the COALESCEs then fall back to the values of a first write.
    const QString mine = QStringLiteral("(SELECT %1 FROM %2 WHERE %3 = OLD.%3)");
    // Adds one RAISE(ABORT) per unique set when a row visible through the view already has NEW's
    // values for it. On update, the row being changed is excluded by its OLD key. The message
    // follows SQLite's own unique-index wording, and since the view holds pending rows, a value
    // freed by a pending delete counts as free.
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
    // The same refusal, for a new key already visible through the view, whether stored or pending.
    const QString keyTaken = QStringLiteral("SELECT RAISE(ABORT, 'UNIQUE constraint failed: %1.%2') WHERE EXISTS "
                                            "(SELECT 1 FROM %3 v WHERE v.%4 = NEW.%4);")
                                 .arg(t.name, c.columns.at(c.key), name, k);
    QStringList newValues;
    // A view gives no defaults, so a column left out of an INSERT arrives as NULL, and COALESCE
    // then gives it its default. An integer key left NULL gets kaldo_key's value, from the table
    // name (single quotes doubled) and the greatest pending key.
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
    // Copies the stored row of OLD's key into kd_o_. With kd_o_'s key index, OR IGNORE keeps the
    // first copy, so the original stays the row as first touched. A row that exists only as added
    // copies nothing.
    const QString keepOriginal = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 = OLD.%4;")
                                     .arg(originalTable, cols, t.stored, k);
    // Insert: a given key already visible is refused before the unique sets are checked. The row
    // then goes to kd_d_ as 'I' under the current edit, ordered after every stored row.
    run(edit, QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF INSERT ON %2 BEGIN "
                             "SELECT RAISE(ABORT, 'UNIQUE constraint failed: %3.%4') WHERE NEW.%5 IS NOT NULL AND EXISTS "
                             "(SELECT 1 FROM %2 v WHERE v.%5 = NEW.%5); %6 %7 INSERT INTO %8 VALUES (%9, 'I', %10, %11, %12); END")
                  .arg(quoted(QStringLiteral("kd_i_") + t.name), name, t.name, c.columns.at(c.key), k, unique(false), tick, into,
                       newValues.join(QStringLiteral(", ")))
                  .arg(ctx, clock, added));
    // Update keeping the key: INSERT OR REPLACE swaps the pending row of that key for NEW's
    // values. State, edit and order come from the replaced row if there is one, so an added row
    // stays 'I'. Otherwise they are 'U', the current edit and the stored rowid, which keeps the
    // row's place in the list. In the key-change trigger next, the new row goes in before the old
    // pending row is deleted, so the 'D' row can read its edit from it; since tick ran once, both
    // share kd_seq.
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
    // Delete: a stored row becomes a 'D' row with its stored values and rowid, keeping any edit
    // already holding it. A row that is only added has no stored row, so nothing is inserted, and
    // the final DELETE drops its 'I' row entirely.
    run(edit, QStringLiteral("CREATE TEMP TRIGGER %1 INSTEAD OF DELETE ON %2 BEGIN %3 %4 "
                             "INSERT OR REPLACE INTO %5 SELECT %6, 'D', COALESCE(%7, %8), %9, m.rowid FROM %10 m WHERE m.%11 = OLD.%11; "
                             "DELETE FROM %12 WHERE %11 = OLD.%11 AND kd_state = 'I'; END")
                  .arg(quoted(QStringLiteral("kd_x_") + t.name), name, keepOriginal, tick, into, list(c.columns, QStringLiteral("m.")),
                       mine.arg(QStringLiteral("kd_edit"), t.delta, k), ctx, clock)
                  .arg(t.stored, k, deltaTable));
}

// pg_temp is searched before the path's schemas for relations unless the path places it elsewhere,
// so an unqualified name finds the temporary view. t.stored names the table by schema. kd_d_ has
// no order column, so the view has no ORDER BY.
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
    // LIKE copies column names, types and NOT NULL constraints, but no default or index; the key
    // indexes are added next.
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2)").arg(deltaName, t.stored));
    run(edit, QStringLiteral("ALTER TABLE %1 ADD COLUMN kd_state CHAR(1), ADD COLUMN kd_edit INTEGER, ADD COLUMN kd_seq BIGINT")
                  .arg(t.delta));
    run(edit, QStringLiteral("CREATE UNIQUE INDEX ON %1 (%2)").arg(t.delta, k));
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2)").arg(originalName, t.stored));
    run(edit, QStringLiteral("CREATE UNIQUE INDEX ON %1 (%2)").arg(t.original, k));
    // The rows first read since the program last took them (takeFirstRead): it keeps them too, for
    // a connection lost and opened again to get them back.
    t.firstRead = QStringLiteral("pg_temp.") + quoted(QStringLiteral("kd_n_") + t.name);
    run(edit, QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2)").arg(quoted(QStringLiteral("kd_n_") + t.name), t.stored));
    run(edit, QStringLiteral("CREATE TEMP VIEW %1 AS SELECT %2 FROM %3 m WHERE NOT EXISTS (SELECT 1 FROM %4 d WHERE d.%5 = m.%5) "
                             "UNION ALL SELECT %6 FROM %4 WHERE kd_state <> 'D'")
                  .arg(name, list(c.columns, QStringLiteral("m.")), t.stored, t.delta, k, cols));
    // A view column can carry a default here, so an INSERT through the view that leaves a column
    // out gives NEW the table's default, and an identity column its sequence's next value.
    for (int i = 0; i < c.columns.size(); ++i)
        if (!c.defaults.at(i).isEmpty())
            run(edit, QStringLiteral("ALTER VIEW pg_temp.%1 ALTER COLUMN %2 SET DEFAULT %3").arg(name, quoted(c.columns.at(i)), c.defaults.at(i)));

    // Each occurrence of nextval takes a new value of the temporary sequence. The key-change
    // branch below therefore gives its 'I' row and its 'D' row different kd_seq values, the 'D'
    // one later.
    const QString ctx = QStringLiteral("current_setting('kaldo.edit')::integer");
    const QString clock = QStringLiteral("nextval('pg_temp.kd_clock')");
    const QString view = QStringLiteral("pg_temp.") + name;
    // Refuses NEW when a row visible through the view has its values for the set (with extra
    // added). It uses SQLSTATE 23505, the server's unique_violation, and a detail in the server's
    // format, such as Key (a, b)=(1, x) already exists.; concat_ws leaves NULLs out.
    const auto taken = [&](const QStringList& set, const QString& extra) {
        QStringList values;
        for (const QString& col : set) values << QStringLiteral("NEW.") + quoted(col);
        return QStringLiteral("IF EXISTS (SELECT 1 FROM %1 v WHERE %2%3) THEN RAISE EXCEPTION USING ERRCODE = '23505', "
                              "MESSAGE = 'duplicate key value', DETAIL = format('Key (%4)=(%s) already exists.', "
                              "concat_ws(', ', %5)); END IF; ")
            .arg(view, equal(set, QStringLiteral("v."), QStringLiteral("NEW.")), extra, set.join(QStringLiteral(", ")),
                 values.join(QStringLiteral(", ")));
    };
    // uniques serves inserts. uniquesElsewhere serves updates and leaves out the row being
    // updated, found by its OLD key.
    QString uniques, uniquesElsewhere;
    for (const QStringList& set : c.uniques) {
        uniques += taken(set, QString());
        uniquesElsewhere += taken(set, QStringLiteral(" AND v.%1 IS DISTINCT FROM OLD.%1").arg(k));
    }
    const QString keyTaken = taken({c.columns.at(c.key)}, QString());
    const QString into = QStringLiteral("%1 (%2, kd_state, kd_edit, kd_seq)").arg(t.delta, cols);
    const QString fromNew = list(c.columns, QStringLiteral("NEW."));
    // The row as read is the one the statement matched (OLD), never read again here: under read
    // committed a second read would see another workstation's commit that landed meanwhile, which
    // the Save's guard would then take for what the user read. OLD comes from the stored table
    // only when the edit holds no row of that key yet.
    const QString keepOriginal = QStringLiteral("WITH kept AS (INSERT INTO %1 (%2) SELECT %3 WHERE NOT EXISTS (SELECT 1 FROM "
                                                "%4 d WHERE d.%5 = OLD.%5) ON CONFLICT DO NOTHING RETURNING %2) "
                                                "INSERT INTO %6 (%2) SELECT %2 FROM kept; ")
                                     .arg(t.original, cols, list(c.columns, QStringLiteral("OLD.")), t.delta, k, t.firstRead);
    // For ON CONFLICT: each column takes the proposed row's value (EXCLUDED) when a pending row of
    // that key already exists.
    QStringList sets;
    for (const QString& col : c.columns) sets << quoted(col) + QStringLiteral(" = EXCLUDED.") + quoted(col);
    const QString mineEdit = QStringLiteral("(SELECT kd_edit FROM %1 WHERE %2 = OLD.%2)").arg(t.delta, k);

    // Each tag makes a plpgsql function in pg_temp and an INSTEAD OF row trigger on the view, both
    // named kd_<tag>_<table>. Returning NEW or OLD rather than NULL makes the server count the row
    // as handled.
    const auto trigger = [&](const QString& tag, const QString& on, const QString& body, const QString& result) {
        const QString function = QStringLiteral("pg_temp.") + quoted(QStringLiteral("kd_") + tag + '_' + t.name);
        run(edit, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $kd$ BEGIN %2 RETURN %3; END $kd$")
                      .arg(function, body, result));
        run(edit, QStringLiteral("CREATE TRIGGER %1 INSTEAD OF %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                      .arg(quoted(QStringLiteral("kd_") + tag + '_' + t.name), on, view, function));
    };
    // Insert: the key check runs only for a non-NULL key; then come the unique sets, then an 'I'
    // row under the current edit.
    trigger(QStringLiteral("i"), QStringLiteral("INSERT"),
            QStringLiteral("IF NEW.%1 IS NOT NULL THEN %2 END IF; %3 INSERT INTO %4 VALUES (%5, 'I', %6, %7);")
                .arg(k, keyTaken, uniques, into, fromNew, ctx, clock),
            QStringLiteral("NEW"));
    // Update: keepOriginal runs before either branch. With the key changed, the new row goes in as
    // 'I' under the old row's edit, or else the current one. The old pending row is deleted, and a
    // 'D' row with the stored values follows only if a stored row has the old key. With the same
    // key, the upsert changes only values and kd_seq, so an existing row keeps its kd_state and
    // kd_edit.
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
    // Delete: a stored row becomes, or stays, a 'D' row with the stored values and a new kd_seq,
    // keeping its edit. A row that was only added has no stored row, so its pending row is simply
    // deleted.
    trigger(QStringLiteral("x"), QStringLiteral("DELETE"),
            QStringLiteral("%1 IF EXISTS (SELECT 1 FROM %2 m WHERE m.%3 = OLD.%3) THEN "
                           "INSERT INTO %4 SELECT %5, 'D', %6, %7 FROM %2 m WHERE m.%3 = OLD.%3 "
                           "ON CONFLICT (%3) DO UPDATE SET %8, kd_state = 'D', kd_seq = EXCLUDED.kd_seq; "
                           "ELSE DELETE FROM %9 WHERE %3 = OLD.%3; END IF;")
                .arg(keepOriginal, t.stored, k, into, list(c.columns, QStringLiteral("m.")), ctx, clock,
                     sets.join(QStringLiteral(", ")), t.delta),
            QStringLiteral("OLD"));
}

} // namespace Views
} // namespace EditOverlay

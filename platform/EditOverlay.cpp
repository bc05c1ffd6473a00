// The edit connections and their shadowing views (EditOverlay.h). The statements written here are
// the overlay's own: names come from the engine's catalogue, values are always bound.
//
// The overlay's own names, on the edit connection only: kd_d_<table> holds an edit's pending rows
// (kd_state I/U/D, kd_edit: the edit, kd_seq: their order), kd_o_<table> the rows as first read;
// kd_n_<table> (server) those not yet taken by the program (kept for a connection lost);
// kd_ctx (SQLite) or the setting kaldo.edit (server) tells the views which edit writes now, and
// kd_clock counts the rows the views wrote (SQLite does not count a view's triggers' writes).
#include "platform/EditOverlay.h"
#include "platform/EditOverlayViews.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/Dataset.h"
#include "platform/DatasetPrivate.h"
#include "platform/DatasetSql.h"
#include "platform/DbConnection.h"
#include "platform/ErrorText.h"
#include "platform/HeldEditState.h"
#include "platform/RecordEdit.h"
#include "platform/ServerConnection.h"
#include "platform/ServerOpening.h"
#include "platform/WaitNotice.h"

namespace EditOverlay {

using namespace Views;

namespace {

const QString Suffix = QStringLiteral("#fiche");

// How long a row added waits for another program's write to the file before its key's reservation
// is refused, and after how long the wait is said: other programs' saves are short, but a loaded
// machine may hold one for seconds (one second was not enough).
constexpr int KeyWaitMilliseconds = 30000;
constexpr int KeyWaitShownAfterMilliseconds = 2000;

// What an edit connection holds.
struct Overlay {
    QString base;
    QHash<QString, Table> tables;  // by folded name
    int generation = 0;            // the server connection's, when the overlay was made
    bool reserveKeys = false;      // SQLite with its write-ahead log: other programs may write
    int tag = -1;                  // the edit the views tag rows with now (-1: unknown)
    QSet<QString> written;         // folded names of the tables written since their rows were last all gone
    QString file;                  // SQLite: the file it was opened on, and that file's identity
    quint64 fileId = 0;
    QHash<QString, QSqlQuery> pendingReads;  // SQLite: each table's read of an edit's rows, prepared once
};

// A SQLite file's identity: another file put in its place (a copy restored) is another database.
quint64 fileIdentity(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return (quint64(st.st_dev) << 40) ^ quint64(st.st_ino);
}

// One thread uses the connections: the user interface's.
QHash<QString, Overlay>& overlays()
{
    static QHash<QString, Overlay> all;
    return all;
}

// The edit connections' drivers, and the name of each one's base connection.
QHash<const QSqlDriver*, QString>& editDrivers()
{
    static QHash<const QSqlDriver*, QString> drivers;
    return drivers;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    return *static_cast<sqlite3* const*>(handle.constData());
}

// What a row added is told when another program has held the file's write lock for longer than
// any of its saves lasts: the record being edited is named, nothing typed goes, the user saves
// again later.
QString keyNotReserved()
{
    QString what = QStringLiteral("Ce que vous avez saisi n'a pas pu être gardé");
    const HeldEditState::Edit* e = HeldEditState::editById(HeldEditState::currentEdit());
    if (e && e->record) {
        Dataset& record = *e->record;
        QVariantMap values;
        for (const QString& name : record.fieldNames()) values.insert(name, record.field(name).value());
        const RecordEdit::RowName name = RecordEdit::rowName(record.updateTable(), values);
        what = QStringLiteral("%1 n'a pas pu être %2").arg(name.capitalized(), name.agree(QStringLiteral("gardé")));
    }
    return QStringLiteral("%1 : un autre programme enregistre dans la base de données depuis plus de %2 secondes. "
                          "Rien de ce que vous avez saisi n'est perdu : enregistrez de nouveau dans un moment ; si "
                          "l'attente se répète, fermez le programme qui garde la base ouverte en écriture.")
        .arg(what)
        .arg(KeyWaitMilliseconds / 1000);
}

// The wait for another program's write before a row added takes its key: as long as such a write
// lasts, even on a busy machine, said to the user past a few seconds.
struct KeyWait {
    QElapsedTimer clock;
    WaitNotice::Scope notice;
};

int waitForWriter(void* data, int)
{
    auto* wait = static_cast<KeyWait*>(data);
    const qint64 waited = wait->clock.elapsed();
    if (waited >= KeyWaitMilliseconds) return 0;
    if (waited >= KeyWaitShownAfterMilliseconds)
        wait->notice.tell(QStringLiteral("Un autre programme enregistre dans la base de données : attente de la fin "
                                         "de son enregistrement…"));
    wait->notice.waiting();
    sqlite3_sleep(waited < 100 ? 2 : 20);
    return 1;
}

// kaldo_key(table, highest pending key): the next key of an autoincremented table, taken for good
// in the database (sqlite_sequence) so that no other program's row takes it before the Save. The
// reservation waits for another program's write as long as one lasts, then is refused, saying why.
void sqliteKey(sqlite3_context* context, int, sqlite3_value** argv)
{
    const QString& base = *static_cast<const QString*>(sqlite3_user_data(context));
    const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const qlonglong pendingMax = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 0 : sqlite3_value_int64(argv[1]);
    const Overlay& overlay = overlays()[base + Suffix];
    QSqlDatabase db = QSqlDatabase::database(base, false);
    const bool own = !DatasetImpl::transactionOpen(base);
    try {
        if (own && overlay.reserveKeys) {
            sqlite3* handle = handleOf(db);
            KeyWait wait;
            wait.clock.start();
            sqlite3_busy_handler(handle, waitForWriter, &wait);
            const int begun = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_busy_timeout(handle, DbConnection::lockWaitMilliseconds());
            if (begun != SQLITE_OK) {
                const QString text = (begun & 0xFF) == SQLITE_BUSY || (begun & 0xFF) == SQLITE_LOCKED
                                         ? keyNotReserved()
                                         : QStringLiteral("Le numéro de la nouvelle ligne ne peut pas être réservé : %1.")
                                               .arg(sqliteErrorText(begun));
                sqlite3_result_error(context, text.toUtf8().constData(), -1);
                return;
            }
        }
        qlonglong key = pendingMax;
        QSqlQuery used = select(db, QStringLiteral("SELECT MAX(rowid) FROM %1").arg(quoted(table)));
        if (used.next()) key = std::max(key, used.value(0).toLongLong());
        // Only an AUTOINCREMENT table has a counter to reserve in; any other takes MAX + 1.
        const bool counted = select(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                                       "AND LOWER(name) = LOWER(?) AND UPPER(sql) LIKE '%AUTOINCREMENT%'"),
                                    {table}).next();
        bool listed = false;
        if (counted) {
            QSqlQuery seq = select(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE LOWER(name) = LOWER(?)"), {table});
            if (seq.next()) {
                listed = true;
                key = std::max(key, seq.value(0).toLongLong());
            }
        }
        ++key;
        if (overlay.reserveKeys && counted) {
            if (listed)
                run(db, QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE LOWER(name) = LOWER(?)"), {key, table});
            else
                run(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, key});
        }
        if (own && overlay.reserveKeys) run(db, QStringLiteral("COMMIT"));
        sqlite3_result_int64(context, key);
    } catch (const DatasetError& e) {
        if (own && overlay.reserveKeys) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        sqlite3_result_error(context, e.text.toUtf8().constData(), -1);
    }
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

// Makes the overlay of an edit connection just opened: its settings, functions and own tables.
void makeOverlay(const QSqlDatabase& base, const QSqlDatabase& edit);

} // namespace

QSqlDatabase editConnection(const QSqlDatabase& base)
{
    const QString name = base.connectionName() + Suffix;
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase edit = QSqlDatabase::database(name, false);
            // A server connection lost is opened again by its statements; one never made whole
            // (its opening refused) is made anew.
            if (postgres(edit) && overlays().contains(name)) return edit;
            // A SQLite edit connection stays open between edits, while its base is the same file.
            const Overlay& kept = overlays()[name];
            if (edit.isOpen() && kept.file == base.databaseName() && kept.fileId == fileIdentity(kept.file)) return edit;
        }
        closeFor(base.connectionName());
    }
    QSqlDatabase edit = QSqlDatabase::cloneDatabase(base, name);
    if (!postgres(base)) {
        edit.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DbConnection::lockWaitMilliseconds()));
    }
    if (!edit.open()) {
        const ServerOpening::Refusal refused =
            postgres(base) ? ServerOpening::of(edit) : ServerOpening::Refusal{true, edit.lastError().text().trimmed()};
        closeFor(base.connectionName());
        // The server away (stopped, restarting): said as of any save then, the edit kept whole.
        if (!refused.answering) throw DatasetError(ServerConnection::message(false));
        throw DatasetError(QStringLiteral("La fiche ne peut pas être modifiée : la connexion de ses modifications en cours "
                                          "à %1 ne s'ouvre pas (%2).")
                               .arg(DbConnection::describe(base), refused.why));
    }
    try {
        makeOverlay(base, edit);
    } catch (...) {
        closeFor(base.connectionName());  // never left half made: the next use opens it anew
        throw;
    }
    return edit;
}

namespace {

void makeOverlay(const QSqlDatabase& base, const QSqlDatabase& edit)
{
    const QString name = edit.connectionName();
    Overlay& overlay = overlays()[name];
    overlay = Overlay{};
    overlay.base = base.connectionName();
    editDrivers().insert(edit.driver(), overlay.base);
    if (postgres(base)) {
        // The same tables as the base connection: its search path (a workstation or a test may set one).
        // The base may have been dropped by a server restart since its last use: a read, it is
        // opened again and run once more, as any read, rather than refuse the user's first write.
        const QString current = QStringLiteral("SELECT current_setting('search_path')");
        QSqlQuery path(base);
        if (!path.exec(current) && ServerConnection::reopenAfterFailedRead(base.driver(), path.lastError().nativeErrorCode()))
            path = QSqlQuery(base), path.exec(current);
        if (!path.isActive()) {
            ServerConnection::throwIfLost(base.driver(), false, path.lastError().nativeErrorCode());
            throw DatasetSql::refusal(path.lastError(), QStringLiteral("Les modifications en cours ne peuvent pas être lues : "));
        }
        if (path.next()) run(edit, QStringLiteral("SELECT set_config('search_path', ?, false)"), {path.value(0)});
        overlay.generation = serverGeneration(edit);
    } else {
        DbConnection::addTextFunctions(edit);
        overlay.file = base.databaseName();
        overlay.fileId = fileIdentity(overlay.file);
        QSqlQuery mode = select(base, QStringLiteral("PRAGMA journal_mode"));
        overlay.reserveKeys = mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        sqlite3* connection = handleOf(edit);
        static QHash<QString, QString*> names;  // kept for the function's life
        if (!names.contains(name)) names.insert(name, new QString(overlay.base));
        sqlite3_create_function_v2(connection, "kaldo_key", 2, SQLITE_UTF8, names.value(name), sqliteKey, nullptr, nullptr, nullptr);
    }
    prepareConnection(edit);
}

} // namespace

QSqlDatabase connectionOf(const QString& baseName)
{
    const QString name = baseName + Suffix;
    return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
}

bool isEditConnectionName(const QString& name, QString* baseName)
{
    if (!name.endsWith(Suffix)) return false;
    if (baseName) *baseName = name.chopped(Suffix.size());
    return true;
}

QString baseOf(const QSqlDriver* driver)
{
    // Asked before every statement: the edit connections' drivers are kept as they open (a
    // connection opened again keeps its driver).
    const auto it = driver ? editDrivers().constFind(driver) : editDrivers().constEnd();
    if (it == editDrivers().constEnd()) return {};
    // A connection removed elsewhere may have left its driver's address to another one.
    const QString name = it.value() + Suffix;
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).driver() == driver) return it.value();
    editDrivers().erase(it);
    return {};
}

void closeFor(const QString& baseName)
{
    const QString name = baseName + Suffix;
    if (QSqlDatabase::contains(name)) DatasetImpl::rollbackOn(QSqlDatabase::database(name, false));
    if (QSqlDatabase::contains(name)) editDrivers().remove(QSqlDatabase::database(name, false).driver());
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
    overlay.written.clear();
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

// The tables that may hold rows of an edit: only those written since their rows were last all
// gone, so that a Save costs its own rows whatever the tables earlier edits wrote.
QVector<Table> writtenTables(const QSqlDatabase& edit)
{
    Overlay& overlay = checked(edit);
    QVector<Table> out;
    for (auto it = overlay.tables.cbegin(); it != overlay.tables.cend(); ++it)
        if (overlay.written.contains(it.key())) out << it.value();
    return out;
}

} // namespace

bool cover(const QSqlDatabase& edit, const QString& table)
{
    Overlay& overlay = overlayOf(edit);
    const QString folded = table.toLower();
    // Made within the transaction still open, a rollback to one of its savepoints may have undone it.
    if (overlay.tables.contains(folded) && (!overlay.tables[folded].tentative || checked(edit).tables.contains(folded))) {
        overlay.written.insert(folded);
        return true;
    }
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
    t.yesNo = c.yesNo;
    t.key = c.key;
    if (postgres(edit)) coverServer(edit, t, c);
    else coverSqlite(edit, t, c);
    t.tentative = DatasetImpl::transactionOpen(edit.connectionName());
    overlay.tables.insert(folded, t);
    overlay.written.insert(folded);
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

namespace {

// An edit's rows of one table, in their order. On SQLite the statement is kept prepared between
// Saves (a wide table's column list costs more to prepare than its rows to read); one that no
// longer runs is prepared anew.
QSqlQuery pendingRows(const QSqlDatabase& edit, const Table& t, int editId)
{
    const QString sql = QStringLiteral("SELECT %1, kd_state, kd_seq FROM %2 WHERE kd_edit = ? ORDER BY kd_seq").arg(list(t.columns), t.delta);
    if (postgres(edit)) return select(edit, sql, {editId});
    QSqlQuery& kept = overlayOf(edit).pendingReads[t.label.toLower()];
    if (kept.isActive() || kept.lastQuery() != sql || kept.driver() != edit.driver()) {
        kept = QSqlQuery(edit);
        kept.setForwardOnly(true);
        if (!kept.prepare(sql)) return select(edit, sql, {editId});
    }
    kept.bindValue(0, editId);
    if (!kept.exec()) {
        kept = QSqlQuery();
        return select(edit, sql, {editId});
    }
    return kept;
}

} // namespace

QVector<Row> pending(const QSqlDatabase& edit, int editId)
{
    QVector<Row> out;
    for (const Table& t : writtenTables(edit)) {
        const int first = out.size();
        bool stored = false;  // a row changes or deletes a stored one: its row as read is wanted
        QSqlQuery d = pendingRows(edit, t, editId);
        while (d.next()) {
            Row r;
            r.table = t.label;
            r.columns = t.columns;
            r.yesNo = t.yesNo;
            r.key = t.key;
            for (int i = 0; i < t.columns.size(); ++i) r.values << d.value(i);
            const QString state = d.value(t.columns.size()).toString();
            r.state = state.isEmpty() ? 'U' : state.at(0).toLatin1();
            r.order = d.value(t.columns.size() + 1).toLongLong();
            stored = stored || r.state != 'I';
            out << r;
        }
        d.finish();  // the statement kept holds no read open
        if (!stored) continue;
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
        for (int i = first; i < out.size(); ++i) out[i].original = originals.value(out.at(i).values.at(t.key).toString());
    }
    // The stored rows in one order, by table and key, whatever the order the edit changed them in:
    // two Saves changing the same rows lock them alike and never wait on each other in a circle.
    // The rows added, which no other Save locks, follow in the order they were added.
    const auto keyLess = [](const QVariant& a, const QVariant& b) {
        bool numbers = false, both = false;
        const qlonglong x = a.toLongLong(&numbers), y = b.toLongLong(&both);
        return numbers && both ? x < y : a.toString() < b.toString();
    };
    std::sort(out.begin(), out.end(), [&](const Row& a, const Row& b) {
        if ((a.state == 'I') != (b.state == 'I')) return b.state == 'I';
        if (a.state == 'I') return a.order < b.order;
        const int tables = a.table.compare(b.table, Qt::CaseInsensitive);
        if (tables != 0) return tables < 0;
        return keyLess(a.values.value(a.key), b.values.value(b.key));
    });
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
        r.yesNo = t.yesNo;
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
    for (const Table& t : writtenTables(edit))
        if (select(edit, QStringLiteral("SELECT 1 FROM %1 WHERE kd_edit = ? LIMIT 1").arg(t.delta), {editId}).next()) return true;
    return false;
}

void forget(const QSqlDatabase& edit, int editId, const QVector<Row>* rows)
{
    QSet<QString> tables, changedStored;
    if (rows)
        for (const Row& r : *rows) {
            tables.insert(r.table.toLower());
            if (r.state != 'I') changedStored.insert(r.table.toLower());
        }
    for (const Table& t : writtenTables(edit)) {
        const QString folded = t.label.toLower();
        if (rows && !tables.contains(folded)) continue;
        const QString k = quoted(t.columns.at(t.key));
        run(edit, QStringLiteral("DELETE FROM %1 WHERE kd_edit = ?").arg(t.delta), {editId});
        if (!rows || changedStored.contains(folded))
            run(edit, QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 d WHERE d.%3 = %1.%3)").arg(t.original, t.delta, k));
        if (!select(edit, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(t.delta)).next()) overlayOf(edit).written.remove(folded);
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
    QSqlQuery q(edit);
    q.setForwardOnly(true);
    bool ok = false;
    if (!cover(edit, table)) {
        ok = q.prepare(QStringLiteral("SELECT kaldo_key(?, NULL)"));
        q.addBindValue(table);
    } else {
        const Table t = overlayOf(edit).tables.value(table.toLower());
        ok = q.prepare(QStringLiteral("SELECT kaldo_key(?, (SELECT MAX(%1) FROM %2))").arg(quoted(t.columns.at(t.key)), t.delta));
        q.addBindValue(t.name);
    }
    // The function's refusal (SQLite's plain error) says in French what could not be done; the
    // engine's own failure is said here.
    if (!ok || !q.exec()) {
        const QSqlError error = q.lastError();
        const int code = error.nativeErrorCode().toInt();
        if (ok && code == SQLITE_ERROR) throw DatasetError(error.databaseText());
        throw DatasetError(QStringLiteral("Le numéro de la nouvelle ligne (table %1) ne peut pas être réservé : %2.")
                               .arg(table, sqliteErrorText(code)));
    }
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

QVector<QVariantList> takeFirstRead(const QSqlDatabase& edit, const QString& table)
{
    QVector<QVariantList> out;
    const Table t = overlayOf(edit).tables.value(table.toLower());
    if (t.firstRead.isEmpty()) return out;
    QSqlQuery q = select(edit, QStringLiteral("DELETE FROM %1 RETURNING %2").arg(t.firstRead, list(t.columns)));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < t.columns.size(); ++i) row << q.value(i);
        out << row;
    }
    return out;
}

void restoreFirstRead(const QSqlDatabase& edit, const QString& table, int editId, const QVector<QVariantList>& rows)
{
    if (rows.isEmpty() || !cover(edit, table)) return;
    const Table t = overlayOf(edit).tables.value(table.toLower());
    QStringList marks;
    for (int i = 0; i < t.columns.size(); ++i) marks << QStringLiteral("?");
    const QString cols = list(t.columns), values = marks.join(QStringLiteral(", "));
    // Kept once per key: a later write of the same rows found them read already.
    const QString asRead = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
                               .arg(t.original, cols, values);
    const QString asOwn = QStringLiteral("INSERT INTO %1 (%2, kd_state, kd_edit, kd_seq) VALUES (%3, 'U', ?, "
                                         "nextval('pg_temp.kd_clock')) ON CONFLICT DO NOTHING")
                              .arg(t.delta, cols, values);
    for (const QVariantList& row : rows) {
        run(edit, asRead, row);
        run(edit, asOwn, row + QVariantList{editId});
    }
}

} // namespace EditOverlay

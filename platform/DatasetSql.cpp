#include "platform/DatasetSql.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/DatasetPrivate.h"
#include "platform/EditOverlay.h"
#include "platform/EditRouting.h"
#include "platform/ServerConnection.h"

namespace DatasetSql {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Index just past the quoted part that starts at i (', " or [), doubled quotes included.
int skipQuoted(const QString& sql, int i)
{
    const QChar open = sql.at(i);
    const QChar close = open == '[' ? QChar(']') : open;
    int j = i + 1;
    while (j < sql.size()) {
        if (sql.at(j) == close) {
            if (close != ']' && j + 1 < sql.size() && sql.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return j;
}

} // namespace

DatasetError refusal(const QSqlError& error, const QString& prefix)
{
    const QString code = error.nativeErrorCode();
    if (isContention(DatasetError(QString(), code))) {
        // SQLite locks its whole file: the other program may be writing anything.
        if (code.size() < 5)
            return DatasetError(QStringLiteral("L'enregistrement n'a pas pu aboutir : un autre programme écrit dans la base "
                                               "de données en ce moment. Rien n'a été écrit ; recommencez dans un instant."),
                                code);
        return DatasetError(QStringLiteral("L'enregistrement n'a pas pu aboutir : d'autres postes de travail modifient "
                                           "les mêmes données au même moment. Rien n'a été écrit ; recommencez dans "
                                           "un instant."),
                            code);
    }
    // The server's lock timeout: another workstation holds the row for longer than a save lasts.
    if (code == QLatin1String("55P03")) {
        static const QRegularExpression relation(QStringLiteral("relation \"([^\"]+)\""));
        const QRegularExpressionMatch m = relation.match(error.databaseText());
        const QString table = m.hasMatch() ? QStringLiteral(" (table %1)").arg(m.captured(1)) : QString();
        return DatasetError(QStringLiteral("Ces données%1 sont en cours d'enregistrement sur un autre poste de travail : "
                                           "rien n'a été écrit ; recommencez dans un instant.")
                                .arg(table),
                            code);
    }
    // SQLite's read-only refusal: the file was opened for reading only (another workstation
    // writes it through a share).
    bool number = false;
    const int sqlite = code.size() < 5 ? code.toInt(&number) : 0;
    if (number && (sqlite & 0xFF) == 8)
        return DatasetError(QStringLiteral("La base de données est ouverte en lecture seule sur ce poste : rien n'a été "
                                           "enregistré."),
                            code);
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return DatasetError(prefix + text, code);
}

Statement positional(const QString& sql)
{
    Statement out;
    out.text.reserve(sql.size());
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"' || c == '[') {
            const int end = skipQuoted(sql, i);
            out.text += sql.midRef(i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < sql.size() && sql.at(i + 1) == ':') {
            out.text += QLatin1String("::");
            i += 2;
        } else if (c == ':' && i + 1 < sql.size() && isNameStart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < sql.size() && isNameChar(sql.at(j))) ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            out.text += '?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

bool isPostgres(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }

QVariant toDb(const QSqlDatabase& db, const QVariant& value) { return toDb(isPostgres(db), value); }

QVariant toDb(bool postgres, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QVariant();
    switch (value.type()) {
    case QVariant::Bool:
        return value.toBool() ? 1 : 0;
    case QVariant::Date:
        if (!postgres) return Formats::date(value.toDate());
        return value;
    case QVariant::DateTime: {
        if (postgres) return value;
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? Formats::date(dt.date()) : Formats::dateTime(dt);
    }
    default:
        return value;
    }
}

bool findParam(const QVariantMap& values, const QString& name, QVariant* value)
{
    auto it = values.constFind(name);
    if (it == values.constEnd()) {
        for (it = values.constBegin(); it != values.constEnd(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) break;
    }
    if (it == values.constEnd()) return false;
    *value = it.value();
    return true;
}

namespace {

// A statement that only reads, which may run again on a connection opened anew.
bool isRead(const QString& sql)
{
    const QStringRef start = sql.midRef(0, 16).trimmed();
    return start.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
           start.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}

} // namespace

namespace {

// The connection a query was made for: the base connection when the query ran on its edit
// connection last time.
QSqlDatabase intendedFor(const QSqlQuery& query)
{
    static QHash<const QSqlDriver*, QString> names;
    const QSqlDriver* driver = query.driver();
    QString name = names.value(driver);
    if (name.isEmpty() || !QSqlDatabase::contains(name) || QSqlDatabase::database(name, false).driver() != driver) {
        name.clear();
        for (const QString& n : QSqlDatabase::connectionNames())
            if (QSqlDatabase::database(n, false).driver() == driver) {
                name = n;
                break;
            }
        names.insert(driver, name);
    }
    const QString base = EditOverlay::baseOf(driver);
    return QSqlDatabase::database(base.isEmpty() ? name : base, false);
}

// Rows the last write on each connection changed (a view's triggers are not counted by SQLite).
QHash<const QSqlDriver*, int>& affected()
{
    static QHash<const QSqlDriver*, int> rows;
    return rows;
}

} // namespace

int rowsAffected(const QSqlQuery& query) { return affected().value(query.driver(), query.numRowsAffected()); }

namespace {

// The row a statement waited for in vain, by connection, as the server's refusal names it ("while
// updating tuple (0,5) in relation "banque_f""): the sessions holding that row are the ones to name.
struct LockWait {
    QString tuple, relation;
};

QHash<QString, LockWait>& lockWaits()
{
    static QHash<QString, LockWait> waits;
    return waits;
}

void noteLockWait(const QSqlDatabase& db, const QSqlError& error)
{
    if (error.nativeErrorCode() != QLatin1String("55P03")) return;
    static const QRegularExpression row(
        QStringLiteral("while (?:updating|deleting|locking) tuple (\\(\\d+,\\d+\\)) in relation \"([^\"]+)\""));
    const QRegularExpressionMatch m = row.match(error.databaseText());
    if (m.hasMatch()) lockWaits().insert(db.connectionName(), {m.captured(1), m.captured(2)});
    else lockWaits().remove(db.connectionName());
}

} // namespace

DatasetError namingHolders(const QSqlDatabase& db, const DatasetError& error)
{
    if (error.code != QLatin1String("55P03") || !isPostgres(db) || DatasetImpl::transactionOpen(db.connectionName())) return error;
    // Each workstation's sessions carry their name (DbConnection). The row waited for names the
    // transaction that holds it (its xmax), whose session alone blocked this one: the session
    // holding that transaction and the table is named, any role's. A wait the server did not tie
    // to a row (a whole table), or a holder gone since, names nobody: "un autre poste" stays.
    const LockWait wait = lockWaits().take(db.connectionName());
    if (wait.relation.isEmpty()) return error;
    QSqlQuery q(db);
    const QString relation = QLatin1Char('"') + QString(wait.relation).replace('"', QLatin1String("\"\"")) + QLatin1Char('"');
    const bool ok = q.prepare(QStringLiteral(
                        "SELECT string_agg(DISTINCT a.application_name, ', ') FROM pg_locks x "
                        "JOIN pg_stat_activity a ON a.pid = x.pid WHERE x.locktype = 'transactionid' AND x.granted "
                        "AND x.pid <> pg_backend_pid() AND a.application_name <> '' "
                        "AND x.transactionid = (SELECT xmax FROM %1 WHERE ctid = ?::tid) "
                        "AND EXISTS (SELECT 1 FROM pg_locks r WHERE r.pid = x.pid AND r.locktype = 'relation' AND r.granted "
                        "AND r.relation = to_regclass(quote_ident(?)))").arg(relation));
    q.addBindValue(wait.tuple);
    q.addBindValue(wait.relation);
    if (!ok || !q.exec() || !q.next() || q.value(0).toString().isEmpty()) return error;
    QString text = error.text;
    text.replace(QStringLiteral("sur un autre poste de travail"), QStringLiteral("sur le poste %1").arg(q.value(0).toString()));
    return DatasetError(text, error.code);
}

void runPositional(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    // A statement that belongs to a record's edit runs on its edit connection (EditRouting.h).
    const QSqlDatabase intended = intendedFor(query);
    const EditRouting::Target target = EditRouting::route(intended, sql);
    if (target.checkHeld && DatasetImpl::depthOf(intended.connectionName()) == 0) {
        // A command's write checked against the rows an edit holds: within a transaction of its own.
        inTransaction(intended, [&] { runPositional(query, sql, values); });
        return;
    }
    if (query.driver() != target.db.driver()) {
        const bool forwardOnly = query.isForwardOnly();
        const QSql::NumericalPrecisionPolicy precision = query.numericalPrecisionPolicy();
        query = QSqlQuery(target.db);
        query.setForwardOnly(forwardOnly);
        query.setNumericalPrecisionPolicy(precision);
    }
    DatasetImpl::beforeStatement(target.db);
    ServerConnection::reopenIfLost(query.driver());
    const bool postgres = query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    auto execute = [&](bool again) {
        if (values.isEmpty()) return query.exec(sql);
        // The server prepares the statement itself: a lost connection may show here already.
        // A query that last prepared this very statement without an error runs it again as it
        // is: a dataset posting a run of like rows prepares its insert once. Not on a server,
        // whose statements go with a connection lost and opened again.
        const bool prepared = !postgres && !again && query.lastQuery() == sql &&
                              query.lastError().type() == QSqlError::NoError;
        if (!prepared && !query.prepare(sql)) return false;
        for (const QVariant& v : values) query.addBindValue(toDb(postgres, v));
        return query.exec();
    };
    bool ok = execute(false);
    // A read cut by a lost connection (the server restarted) runs once more on the connection
    // opened again: a search or a list simply works once the server answers.
    if (!ok && isRead(sql) &&
        ServerConnection::reopenAfterFailedRead(query.driver(), query.lastError().nativeErrorCode())) {
        // On an edit connection the edits' writes run again first, for the read to see them.
        if (target.routed) EditRouting::recover(target.db);
        ok = execute(true);
    }
    if (!ok) {
        const QSqlError error = query.lastError();
        ServerConnection::throwIfLost(query.driver(), false, error.nativeErrorCode());
        noteLockWait(target.db, error);
        throw namingHolders(target.db, refusal(error));
    }
    if (EditRouting::isWrite(sql)) {
        affected().insert(query.driver(), EditRouting::afterStatement(target, sql, values, query.numRowsAffected()));
        EditRouting::checkCommand(target);
    }
}

void run(QSqlQuery& query, const QString& sql, const QVariantMap& values)
{
    const Statement st = positional(sql);
    QVariantList bound;
    bound.reserve(st.names.size());
    for (const QString& name : st.names) {
        QVariant v;
        if (!findParam(values, name, &v))
            throw DatasetError(QStringLiteral("Le paramètre %1 de la requête n'a pas de valeur.").arg(name));
        bound << v;
    }
    runPositional(query, st.text, bound);
}

QSqlRecord columns(const QSqlDatabase& db, const QString& table)
{
    const QString name = isPostgres(db) && isPlainName(table) ? table.toLower() : table;
    ServerConnection::reopenIfLost(db.driver());
    QSqlRecord record = db.record(name);
    // The engine answers an empty record for a connection lost under it as for a missing table.
    if (record.isEmpty() && ServerConnection::reopenAfterFailedRead(db.driver())) record = db.record(name);
    return record;
}

QString quoteColumn(const QString& column)
{
    QString name = column;
    name.replace('"', QLatin1String("\"\""));
    return '"' + name + '"';
}

QString quoteTable(const QSqlDatabase& db, const QString& table)
{
    QString name = table;
    if (isPlainName(name) && isPostgres(db)) name = name.toLower();
    return quoteColumn(name);
}

QString firstFromTable(const QString& sql)
{
    int depth = 0;
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"' || c == '[') {
            i = skipQuoted(sql, i);
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && isNameStart(c) && (i == 0 || !isNameChar(sql.at(i - 1)))) {
            int j = i;
            while (j < sql.size() && isNameChar(sql.at(j))) ++j;
            if (sql.midRef(i, j - i).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
                while (j < sql.size() && (sql.at(j).isSpace() || sql.at(j) == '(')) ++j;
                if (j >= sql.size()) return {};
                if (sql.at(j) == '[' || sql.at(j) == '"') {
                    const int end = skipQuoted(sql, j);
                    return sql.mid(j + 1, end - j - 2);
                }
                int k = j;
                while (k < sql.size() && (isNameChar(sql.at(k)) || sql.at(k) == '.')) ++k;
                return sql.mid(j, k - j);
            }
            i = j;
            continue;
        }
        ++i;
    }
    return {};
}

bool isYesNoType(const QString& declared)
{
    const QString u = declared.toUpper();
    return u.contains(QLatin1String("BOOL")) || u == QLatin1String("BIT") || u.contains(QLatin1String("YESNO"));
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || !isNameStart(name.at(0))) return false;
    for (QChar c : name)
        if (!isNameChar(c)) return false;
    return true;
}

} // namespace DatasetSql

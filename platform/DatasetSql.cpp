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
    if (code == QLatin1String("55P03"))
        return DatasetError(QStringLiteral("Ces données sont en cours d'enregistrement sur un autre poste de travail : "
                                           "rien n'a été écrit ; recommencez dans un instant."),
                            code);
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

// The rows a statement waited for in vain, by connection, as the statement itself names them (the
// server's refusal says which row only in its own words, in its own language): its table, and the
// condition that finds its rows with the values bound to it. The sessions holding those rows are
// the ones to name.
struct LockWait {
    QString from;   // the table as the statement names it, its alias included
    QString table;  // the table alone
    QString where;  // empty: the statement's rows cannot be told apart (an insert, a join)
    QVariantList values;
};

QHash<QString, LockWait>& lockWaits()
{
    static QHash<QString, LockWait> waits;
    return waits;
}

struct Word {
    int start, end;
};

// The words of the statement outside quotes and parentheses, and where each "?" stands.
void topLevelWords(const QString& sql, QVector<Word>* words, QVector<int>* marks)
{
    int depth = 0;
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"' || c == '[') {
            const int end = skipQuoted(sql, i);
            if (depth == 0 && c != '\'') words->append({i, end});  // a quoted name
            i = end;
            continue;
        }
        if (c == '?') marks->append(i);
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (isNameStart(c) && (i == 0 || !isNameChar(sql.at(i - 1)))) {
            int j = i;
            while (j < sql.size() && (isNameChar(sql.at(j)) || sql.at(j) == '.')) ++j;
            if (depth == 0) words->append({i, j});
            i = j;
            continue;
        }
        ++i;
    }
}

LockWait lockedRowsOf(const QString& sql, const QVariantList& values)
{
    QVector<Word> words;
    QVector<int> marks;
    topLevelWords(sql, &words, &marks);
    const auto word = [&](int n) { return n < words.size() ? sql.mid(words[n].start, words[n].end - words[n].start).toUpper() : QString(); };
    const auto find = [&](const QStringList& any, int from) {
        for (int n = from; n < words.size(); ++n)
            if (any.contains(word(n))) return n;
        return int(words.size());
    };
    int tableWord = -1, fromEnds = -1;
    const QString verb = word(0);
    if (verb == QLatin1String("UPDATE")) {
        tableWord = word(1) == QLatin1String("ONLY") ? 2 : 1;
        fromEnds = find({QStringLiteral("SET")}, tableWord);
    } else if (verb == QLatin1String("DELETE") || verb == QLatin1String("SELECT")) {
        tableWord = find({QStringLiteral("FROM")}, 1) + 1;
        if (tableWord < words.size() && word(tableWord) == QLatin1String("ONLY")) ++tableWord;
        fromEnds = find({QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("FOR"),
                         QStringLiteral("RETURNING"), QStringLiteral("GROUP")},
                        tableWord);
    } else if (verb == QLatin1String("INSERT")) {
        tableWord = find({QStringLiteral("INTO")}, 1) + 1;
    }
    LockWait wait;
    if (tableWord < 0 || tableWord >= words.size()) return wait;
    wait.table = sql.mid(words[tableWord].start, words[tableWord].end - words[tableWord].start);
    if (fromEnds < 0) return wait;
    const int fromEnd = fromEnds < words.size() ? words[fromEnds].start : sql.size();
    wait.from = sql.mid(words[tableWord].start, fromEnd - words[tableWord].start).trimmed();
    // One table alone: its rows are the condition's.
    if (wait.from.contains(QLatin1Char(',')) || find({QStringLiteral("JOIN")}, tableWord) < fromEnds) return wait;
    const int where = find({QStringLiteral("WHERE")}, tableWord);
    if (where >= words.size()) return wait;
    const int whereEnd = find({QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("FOR"), QStringLiteral("RETURNING"),
                               QStringLiteral("GROUP")},
                              where);
    const int start = words[where].end;
    const int end = whereEnd < words.size() ? words[whereEnd].start : sql.size();
    int before = 0, within = 0;
    for (int m : marks) {
        if (m < start) ++before;
        else if (m < end) ++within;
    }
    if (before + within > values.size()) return wait;
    wait.where = sql.mid(start, end - start).trimmed();
    wait.values = values.mid(before, within);
    return wait;
}

void noteLockWait(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const QSqlError& error)
{
    if (error.nativeErrorCode() != QLatin1String("55P03")) return;
    const LockWait wait = lockedRowsOf(sql, values);
    if (wait.table.isEmpty()) lockWaits().remove(db.connectionName());
    else lockWaits().insert(db.connectionName(), wait);
}

} // namespace

DatasetError namingHolders(const QSqlDatabase& db, const DatasetError& error)
{
    if (error.code != QLatin1String("55P03") || !isPostgres(db) || DatasetImpl::transactionOpen(db.connectionName())) return error;
    // Each workstation's sessions carry their name (DbConnection). The rows waited for name the
    // transactions that hold them (their xmax), whose sessions alone blocked this one: the sessions
    // holding such a transaction and a lock to write the table are named, any role's. Rows the
    // statement does not tell apart (an insert's) name the sessions writing the table. A wait whose
    // holder has gone since names nobody: "un autre poste" stays.
    const LockWait wait = lockWaits().take(db.connectionName());
    if (wait.table.isEmpty()) return error;
    QSqlQuery q(db);
    QString sql = QStringLiteral(
        "SELECT string_agg(DISTINCT a.application_name, ', ') FROM pg_locks x "
        "JOIN pg_stat_activity a ON a.pid = x.pid WHERE x.locktype = 'transactionid' AND x.granted "
        "AND x.pid <> pg_backend_pid() AND a.application_name <> '' "
        "AND EXISTS (SELECT 1 FROM pg_locks r WHERE r.pid = x.pid AND r.locktype = 'relation' AND r.granted "
        "AND r.mode <> 'AccessShareLock' AND r.relation = to_regclass(?))");
    // The statement's own condition, as it ran: a text of the program, never typed by the user.
    if (!wait.where.isEmpty())
        sql += QStringLiteral(" AND x.transactionid = ANY (ARRAY(SELECT xmax FROM %1 WHERE %2))").arg(wait.from, wait.where);
    const bool ok = q.prepare(sql);
    q.addBindValue(wait.table);
    for (const QVariant& v : wait.values) q.addBindValue(toDb(true, v));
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
        noteLockWait(target.db, sql, values, error);
        DatasetError refused = refusal(error);
        // The table waited for, as the statement names it (the server's text is in its language).
        if (refused.code == QLatin1String("55P03") && lockWaits().contains(target.db.connectionName())) {
            QString name = lockWaits().value(target.db.connectionName()).table;
            name.remove(QLatin1Char('"'));
            const QString table = QStringLiteral("Ces données (table %1) sont").arg(name);
            refused = DatasetError(QString(refused.text).replace(QStringLiteral("Ces données sont"), table), refused.code);
        }
        throw namingHolders(target.db, refused);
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

#include "platform/ServerCopyIn.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <postgresql/libpq-fe.h>

#include "platform/Dataset.h"

namespace {

constexpr int SendSize = 1 << 20;  // bytes per message to the server

// COPY's text format: backslash, tab, newline and carriage return escaped; nothing else.
void appendText(QByteArray& out, const QByteArray& utf8)
{
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

void appendValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.type()) {
    case QVariant::Int: case QVariant::LongLong: case QVariant::UInt: case QVariant::ULongLong:
        out += QByteArray::number(v.toLongLong());
        break;
    case QVariant::Bool: out += v.toBool() ? '1' : '0'; break;
    case QVariant::Double: out += QByteArray::number(v.toDouble(), 'g', 17); break;  // every bit kept
    case QVariant::Date: out += v.toDate().toString(Qt::ISODate).toLatin1(); break;
    case QVariant::DateTime: out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1(); break;
    case QVariant::ByteArray: out += "\\\\x" + v.toByteArray().toHex(); break;  // bytea's hex form, its backslash escaped
    default: appendText(out, v.toString().toUtf8());
    }
}

} // namespace

ServerCopyIn::ServerCopyIn(const QSqlDatabase& server, const QString& table, const QStringList& columns) : table_(table)
{
    const QVariant handle = server.driver() ? server.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        throw DatasetError(QStringLiteral("Copie de la table %1 : la connexion n'est pas celle d'un serveur PostgreSQL.").arg(table));
    connection_ = *static_cast<PGconn* const*>(handle.constData());
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult* result = PQexec(connection_, sql.constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    const QString error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (!started) throw DatasetError(QStringLiteral("Copie de la table %1 : %2").arg(table, error));
    open_ = true;
    buffer_.reserve(SendSize + 64 * 1024);
}

ServerCopyIn::~ServerCopyIn()
{
    if (!open_) return;
    PQputCopyEnd(connection_, "copie abandonnée");
    while (PGresult* result = PQgetResult(connection_)) PQclear(result);
}

void ServerCopyIn::addRow(const QVector<QVariant>& values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (i) buffer_ += '\t';
        appendValue(buffer_, values.at(i));
    }
    buffer_ += '\n';
    if (buffer_.size() >= SendSize) send();
}

void ServerCopyIn::send()
{
    if (!buffer_.isEmpty() && PQputCopyData(connection_, buffer_.constData(), buffer_.size()) != 1)
        fail(QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    buffer_.clear();
}

void ServerCopyIn::finish()
{
    send();
    open_ = false;
    if (PQputCopyEnd(connection_, nullptr) != 1) {
        open_ = true;  // the destructor abandons it
        fail(QString::fromUtf8(PQerrorMessage(connection_)).trimmed());
    }
    QString error;
    while (PGresult* result = PQgetResult(connection_)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    if (!error.isEmpty()) fail(error);
}

void ServerCopyIn::fail(const QString& what)
{
    throw DatasetError(QStringLiteral("Copie de la table %1 : %2").arg(table_, what));
}

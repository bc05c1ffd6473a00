/*
 * Streams rows into a server table with COPY FROM STDIN and reads one back with COPY TO STDOUT, on
 * the libpq connection taken from a QSqlDatabase driver's handle. The constructor starts the copy,
 * and addLine gathers preformatted lines into a buffer sent once it passes SendSize. finish
 * flushes the rest, ends the copy and drains the server's results. open_ tells the destructor
 * whether the copy still has to be abandoned.
 */
#include "platform/ServerCopyIn.h"

#include <QSqlDriver>
#include <postgresql/libpq-fe.h>

#include "platform/Dataset.h"

namespace {

// Lines are gathered up to this size before one PQputCopyData call. The buffer reserves 64 KiB
// more, so a last line usually fits without regrowth.
constexpr size_t SendSize = 1 << 20;  // bytes per message to the server

// The server's connection behind a QSqlDatabase, so that COPY runs within its transaction.
PGconn* connectionOf(const QSqlDatabase& server, const QString& table)
{
    const QVariant handle = server.driver() ? server.driver()->handle() : QVariant();
    // The handle's type name is checked before its data is read as a PGconn pointer, so a
    // connection of another driver throws instead of being misread.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        throw DatasetError(QStringLiteral("Copie de la table %1 : la connexion n'est pas celle d'un serveur PostgreSQL.").arg(table));
    return *static_cast<PGconn* const*>(handle.constData());
}

QString serverError(PGconn* connection) { return QString::fromUtf8(PQerrorMessage(connection)).trimmed(); }

} // namespace

void ServerCopyIn::appendText(std::string& out, const char* text, size_t size)
{
    // The server writes backslash and the controls below as two-character escapes, every other
    // byte as it is; runs without any are appended whole.
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x20 up, except backslash, and control bytes without a named escape stay in
        // the current run. For example, a tab inside a<TAB>b appends a, then backslash and t, then
        // b.
        if (c >= 0x20 && c != '\\') continue;
        char escaped = 0;
        switch (c) {
        case '\\': escaped = '\\'; break;
        case '\b': escaped = 'b'; break;
        case '\f': escaped = 'f'; break;
        case '\n': escaped = 'n'; break;
        case '\r': escaped = 'r'; break;
        case '\t': escaped = 't'; break;
        case '\v': escaped = 'v'; break;
        default: continue;
        }
        out.append(text + start, i - start);
        out += '\\';
        out += escaped;
        start = i + 1;
    }
    out.append(text + start, size - start);
}

ServerCopyIn::ServerCopyIn(const QSqlDatabase& server, const QString& table, const QStringList& columns) : table_(table)
{
    connection_ = connectionOf(server, table);
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult* result = PQexec(connection_, sql.constData());
    // Status and message are read before PQclear frees the result, so the error text survives and
    // nothing leaks when it throws.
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
    // A non-null error message makes the server fail the copy instead of keeping its rows. The
    // results are then drained so the connection can take its next command.
    PQputCopyEnd(connection_, "copie abandonnée");
    while (PGresult* result = PQgetResult(connection_)) PQclear(result);
}

void ServerCopyIn::addLine(const char* line, size_t size)
{
    buffer_.append(line, size);
    if (buffer_.size() >= SendSize) send();
}

void ServerCopyIn::send()
{
    if (!buffer_.empty() && PQputCopyData(connection_, buffer_.data(), int(buffer_.size())) != 1) fail(serverError(connection_));
    buffer_.clear();  // keeps its capacity
}

void ServerCopyIn::finish()
{
    send();
    // Cleared first so that a failure once the end was sent does not make the destructor send a
    // second end.
    open_ = false;
    if (PQputCopyEnd(connection_, nullptr) != 1) {
        open_ = true;  // the destructor abandons it
        fail(serverError(connection_));
    }
    QString error;
    // Every result is drained even after an error, and only the first error is kept, so the
    // connection is left ready.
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

void serverCopyOut(const QSqlDatabase& server, const QString& table, const QStringList& columns,
                   const std::function<void(const char* line, size_t size)>& row)
{
    PGconn* connection = connectionOf(server, table);
    const QByteArray sql = QStringLiteral("COPY %1 (%2) TO STDOUT").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult* result = PQexec(connection, sql.constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_OUT;
    QString error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (!started) throw DatasetError(QStringLiteral("Lecture de la table %1 : %2").arg(table, error));
    char* line = nullptr;
    int size = 0;
    // With 0 the call waits for each line. It returns -1 at the copy's end and -2 on failure, and
    // the failure's text is then taken from the connection.
    while ((size = PQgetCopyData(connection, &line, 0)) > 0) {
        row(line, size_t(size));
        PQfreemem(line);
    }
    if (size == -2) error = serverError(connection);
    while (PGresult* end = PQgetResult(connection)) {
        if (PQresultStatus(end) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(end)).trimmed();
        PQclear(end);
    }
    if (!error.isEmpty()) throw DatasetError(QStringLiteral("Lecture de la table %1 : %2").arg(table, error));
}

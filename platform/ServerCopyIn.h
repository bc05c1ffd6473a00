#pragma once
// Rows poured into one server table with COPY … FROM STDIN, on the connection (and within the
// transaction) a QSqlDatabase already holds: the fastest road into the server, many times faster
// than bound INSERTs, whose values the Qt driver writes into the statement's text one by one.
// Values arrive already in the server's form: null, integer, double, date, text or bytes.
#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

struct pg_conn;

class ServerCopyIn {
public:
    // Starts the COPY; throws DatasetError (French) when the server refuses it. table and columns
    // are quoted names.
    ServerCopyIn(const QSqlDatabase& server, const QString& table, const QStringList& columns);
    // A COPY left unfinished (an exception on the way) is abandoned: the server refuses it, and
    // the connection's transaction, then failed, can be rolled back.
    ~ServerCopyIn();
    ServerCopyIn(const ServerCopyIn&) = delete;
    ServerCopyIn& operator=(const ServerCopyIn&) = delete;

    void addRow(const QVector<QVariant>& values);
    // Ends the COPY; throws DatasetError with the server's message when it refuses the rows.
    void finish();

private:
    void send();
    [[noreturn]] void fail(const QString& what);

    pg_conn* connection_ = nullptr;
    QString table_;
    QByteArray buffer_;
    bool open_ = false;
};

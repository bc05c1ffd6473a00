#pragma once
// Rows poured into one server table with COPY … FROM STDIN, on the connection (and within the
// transaction) a QSqlDatabase already holds: the fastest road into the server, many times faster
// than bound INSERTs, whose values the Qt driver writes into the statement's text one by one.
// Rows arrive as whole lines already in COPY's text form (addLine): the caller formats its own.
#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <string>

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

    // One row in COPY's text form, its newline included.
    void addLine(const char* line, size_t size);
    // Ends the COPY; throws DatasetError with the server's message when it refuses the rows.
    void finish();

    // A text value in COPY's text form, escaped exactly as the server escapes it when it writes a
    // COPY … TO STDOUT: the same value gives the same bytes both ways.
    static void appendText(std::string& out, const char* text, size_t size);

private:
    void send();
    [[noreturn]] void fail(const QString& what);

    pg_conn* connection_ = nullptr;
    QString table_;
    std::string buffer_;
    bool open_ = false;
};

// Every row of a table as the server writes it with COPY … TO STDOUT (text form), one line (its
// newline included) per call, on the connection and within the transaction server holds; row must
// not throw (the connection would be left in the middle of the COPY). Throws DatasetError (French)
// when the server refuses.
void serverCopyOut(const QSqlDatabase& server, const QString& table, const QStringList& columns,
                   const std::function<void(const char* line, size_t size)>& row);

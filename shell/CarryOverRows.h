#pragma once
// The rows a carry-over takes from the SQLite file to the server, as lines of COPY's text form.
// The line sent is what the file's side of the checksum reads; the server's own COPY text of the
// stored row is what its side reads: both compare the same bytes, so that the check reads every
// row once on each side without making a Qt value of any. The server writes doubles in its own
// (equally exact) form: serverLine writes those again as the file's side does.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <string>

#include "shell/SchemaDefinition.h"

struct sqlite3;
struct sqlite3_stmt;

namespace CarryOverRows {

// A column as the server stores it: the definition's kind and width for the program's columns,
// else the kind the SQLite declaration suggests (width 0: no limit).
struct Column {
    QString name;
    SchemaDefinition::Kind kind = SchemaDefinition::Kind::Text;
    int width = 0;
    bool blob = false;
};

// The file is read through SQLite's own interface, on the connection (and in the reading snapshot)
// Qt holds: each value's bytes go straight into COPY's text form, where Qt's driver would make a
// QVariant, and mostly a QString, of every one.
class SourceQuery {
public:
    // Throws DatasetError (French).
    SourceQuery(const QSqlDatabase& source, const QString& sql);
    ~SourceQuery();
    SourceQuery(const SourceQuery&) = delete;
    SourceQuery& operator=(const SourceQuery&) = delete;

    bool next();
    sqlite3_stmt* statement() const { return statement_; }

private:
    [[noreturn]] void fail();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// A value the server would refuse; why: French, for the user.
struct BadValue {
    QString why;
};

// Value i of the statement's row in COPY's text form, as the server stores it in column c;
// throws BadValue (the engine's own message would be no help to the user).
void appendValue(std::string& out, sqlite3_stmt* s, int i, const Column& c);

// Value i of the statement's row as text, for messages.
QString valueText(sqlite3_stmt* s, int i);

// A line the server wrote (COPY … TO STDOUT), with the doubles of the columns marked real written
// again as appendValue writes them.
void serverLine(std::string& out, const char* line, size_t size, const QVector<bool>& real);

// The sum of the rows' digests: equal for equal sets of rows, whatever their order.
class Checksum {
public:
    void add(const char* bytes, size_t size);
    void add(const std::string& line) { add(line.data(), line.size()); }
    QByteArray hex() const;

private:
    quint64 high_ = 0, low_ = 0;
};

} // namespace CarryOverRows

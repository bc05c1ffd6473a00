#pragma once
// Values of a query's current row by column name, the names found once and then read by position:
// building the query's record for every value costs more than most computations on the values.
#include <QByteArray>
#include <QHash>
#include <QLatin1String>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cstring>

class QueryColumns {
public:
    // After the query was executed (the names are those of its result).
    explicit QueryColumns(const QSqlQuery& query) : record_(query.record()) {}
    // Invalid when the result has no such column. Found by the name's text: a name built in a
    // temporary may share its address with another name.
    QVariant operator()(const QSqlQuery& query, const char* name)
    {
        const QByteArray key = QByteArray::fromRawData(name, int(std::strlen(name)));
        auto it = index_.constFind(key);
        if (it == index_.constEnd()) it = index_.insert(QByteArray(name), record_.indexOf(QLatin1String(name)));
        return query.value(*it);
    }

private:
    QSqlRecord record_;
    QHash<QByteArray, int> index_;
};

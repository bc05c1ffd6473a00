#pragma once
// Values of a query's current row by column name, the names found once and then read by position:
// building the query's record for every value costs more than most computations on the values.
#include <QHash>
#include <QLatin1String>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

class QueryColumns {
public:
    // After the query was executed (the names are those of its result).
    explicit QueryColumns(const QSqlQuery& query) : record_(query.record()) {}
    // Invalid when the result has no such column.
    QVariant operator()(const QSqlQuery& query, const char* name)
    {
        auto it = index_.constFind(name);
        if (it == index_.constEnd()) it = index_.insert(name, record_.indexOf(QLatin1String(name)));
        return query.value(*it);
    }

private:
    QSqlRecord record_;
    QHash<const char*, int> index_;
};

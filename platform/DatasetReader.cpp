// Keeping a whole result costs mostly its allocations: one string per text cell when every cell
// went through a QString of its own. Here a text already seen in its column is found from the
// engine's own bytes and its shared copy reused.
#include "platform/DatasetReader.h"

#include <QHash>
#include <QSqlError>
#include <QSqlResult>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "platform/Dataset.h"

namespace DatasetImpl {
namespace {

[[noreturn]] void fail(const QString& message)
{
    throw DatasetError(QStringLiteral("Erreur de la base de données : %1").arg(message));
}

// The texts of one column, keyed by their UTF-8 bytes in a small open-addressing table (read for
// nearly every cell, so kept flat). A column stops sharing once it has shown too many different
// values to gain from it (keys, free text).
class ColumnTexts {
public:
    static constexpr int MaxShared = 2048;

    QVariant fromUtf8(const char* data, int size)
    {
        if (!sharing) return QString::fromUtf8(data, size);
        if (buckets.empty()) {
            buckets.assign(Buckets, -1);
            entries.reserve(MaxShared);
        }
        const uint hash = qHashBits(data, size_t(size));
        size_t slot = hash & (Buckets - 1);
        for (int e; (e = buckets[slot]) >= 0; slot = (slot + 1) & (Buckets - 1)) {
            const Entry& entry = entries[size_t(e)];
            if (entry.hash == hash && entry.size == size && memcmp(arena.data() + entry.offset, data, size_t(size)) == 0)
                return QVariant(entry.text);
        }
        const QString text = QString::fromUtf8(data, size);
        if (int(entries.size()) < MaxShared) {
            buckets[slot] = int(entries.size());
            entries.push_back({hash, int(arena.size()), size, text});
            arena.append(data, size_t(size));
        } else {
            sharing = false;
            decltype(buckets)().swap(buckets);
            decltype(entries)().swap(entries);
        }
        return QVariant(text);
    }

    QVariant shared(const QVariant& value)
    {
        if (!sharing || value.type() != QVariant::String || value.isNull()) return value;
        const QByteArray bytes = value.toString().toUtf8();
        return fromUtf8(bytes.constData(), bytes.size());
    }

private:
    static constexpr size_t Buckets = 2 * MaxShared;  // at most half full: short probes
    struct Entry {
        uint hash;
        int offset, size;  // the bytes in arena
        QString text;
    };
    bool sharing = true;
    std::vector<int> buckets;  // entry index, -1 when free
    std::vector<Entry> entries;
    std::string arena;
};

void rowFromQuery(const QSqlQuery& query, int dataCount, RowStore& rows, QVector<ColumnTexts>& texts)
{
    QVariant* cells = rows.append();
    for (int i = 0; i < dataCount; ++i) cells[i] = texts[i].shared(query.value(i));
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0) return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

// One cell as the Qt SQLite driver would give it, so that both ways of reading agree.
QVariant sqliteValue(sqlite3_stmt* stmt, int i, QSql::NumericalPrecisionPolicy precision, ColumnTexts& texts)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        if (precision == QSql::LowPrecisionInt32) return sqlite3_column_int(stmt, i);
        if (precision == QSql::LowPrecisionInt64) return qlonglong(sqlite3_column_int64(stmt, i));
        return sqlite3_column_double(stmt, i);
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QByteArray(data, sqlite3_column_bytes(stmt, i));
    }
    default: {
        const char* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int size = sqlite3_column_bytes(stmt, i);
        if (!data) {
            if (sqlite3_errcode(sqlite3_db_handle(stmt)) == SQLITE_NOMEM) fail(QStringLiteral("mémoire insuffisante"));
            return QString(QLatin1String(""));
        }
        return texts.fromUtf8(data, size);
    }
    }
}

} // namespace

void readRows(QSqlQuery& query, int dataCount, RowStore& rows)
{
    QVector<ColumnTexts> texts(dataCount);
    sqlite3_stmt* stmt = sqliteStatement(query);
    // The driver has already stepped to the first row when the statement ran: that row comes
    // through the query; the statement then goes on from it (when the result is empty the driver
    // has reset the statement, which must then not be stepped again).
    if (query.next()) rowFromQuery(query, dataCount, rows, texts);
    else stmt = nullptr;
    if (!stmt) {
        while (query.next()) rowFromQuery(query, dataCount, rows, texts);
        if (query.lastError().isValid()) fail(query.lastError().text());
        return;
    }
    const QSql::NumericalPrecisionPolicy precision = query.numericalPrecisionPolicy();
    for (;;) {
        const int status = sqlite3_step(stmt);
        if (status == SQLITE_DONE) break;
        if (status != SQLITE_ROW) {
            sqlite3_reset(stmt);
            fail(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))));
        }
        QVariant* cells = rows.append();
        for (int i = 0; i < dataCount; ++i) cells[i] = sqliteValue(stmt, i, precision, texts[i]);
    }
    sqlite3_reset(stmt);  // releases the read lock at once, as the driver does at the end
}

} // namespace DatasetImpl

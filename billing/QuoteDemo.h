#pragma once
// The quote database of the demonstration data root: category items and a few quotes.
#include <QSqlDatabase>
#include <QString>

namespace QuoteDemo {
// Creates <dataRoot>/MDB/Bd1_be.mdb beside the main database main; false with a French message.
bool create(const QString& dataRoot, const QSqlDatabase& main, QString* error = nullptr);
} // namespace QuoteDemo

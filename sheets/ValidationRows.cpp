/*
 * Reads dataset values by column name and turns them into display text or whole numbers. A missing
 * column raises a French DatasetError instead of giving an empty value. current reads through the
 * dataset's current-value access, and at reads a given row by position. text and toWhole work on
 * any QVariant these return.
 */
#include "sheets/ValidationRows.h"

#include <QDate>
#include <QDateTime>

#include "platform/Dataset.h"
#include "platform/Formats.h"

namespace ValidationRows {

static int columnIndex(const Dataset& ds, const QString& column)
{
    const int index = ds.fieldIndex(column);
    if (index < 0)
        throw DatasetError(QStringLiteral("Le champ %1 est introuvable dans %2.")
                               .arg(column, ds.name().isEmpty() ? ds.tableName() : ds.name()));
    return index;
}

QVariant current(const Dataset& ds, const QString& column)
{
    // The index is discarded; the call only makes a missing column throw before ds.value is asked.
    columnIndex(ds, column);
    return ds.value(column);
}

QVariant at(const Dataset& ds, int row, const QString& column)
{
    return ds.valueAt(row, columnIndex(ds, column));
}

QString text(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) return {};
    switch (value.type()) {
    case QVariant::Double: return Formats::number(value.toDouble());
    case QVariant::Date: return Formats::date(value.toDate());
    case QVariant::DateTime: return Formats::date(value.toDateTime().date());
    case QVariant::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

qlonglong toWhole(const QVariant& value, bool* ok)
{
    if (value.isNull() || !value.isValid()) {
        if (ok) *ok = true;
        return 0;
    }
    bool good = false;
    // E.g. " 12 " gives 12. "12.6" fails here: a Double value then falls back to rounding (12.6
    // gives 13), while a text value leaves ok false and returns 0.
    qlonglong n = value.toString().trimmed().toLongLong(&good);
    if (!good && value.type() == QVariant::Double) {
        n = qRound64(value.toDouble());
        good = true;
    }
    if (ok) *ok = good;
    return good ? n : 0;
}

} // namespace ValidationRows

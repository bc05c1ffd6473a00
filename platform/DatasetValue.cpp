/*
 * Reads a stored value of any engine type as text, as a number, as a truth value, as a comparison
 * or as a lookup key. Text is the common ground: same and key fall back on text, and truth tries
 * number first, which also parses strings through Formats::toNumber.
 */
#include "platform/DatasetValue.h"

#include <QDateTime>

#include "platform/Formats.h"

namespace DatasetValue {

bool isNull(const QVariant& value) { return !value.isValid() || value.isNull(); }

bool isNumeric(const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
        return true;
    default:
        // Float and Short have no QVariant::Type enumerator, so they are matched by their
        // QMetaType ids.
        return int(value.type()) == int(QMetaType::Float) || int(value.type()) == int(QMetaType::Short);
    }
}

QString text(const QVariant& value)
{
    if (isNull(value)) return QString();
    switch (value.type()) {
    case QVariant::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        return value.toString();
    case QVariant::Double:
        return Formats::number(value.toDouble());
    case QVariant::Date:
        return Formats::date(value.toDate());
    case QVariant::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight prints as a date alone, so it gives the same text as the
        // plain date of that day.
        return dt.time() == QTime(0, 0) ? Formats::date(dt.date()) : Formats::dateTime(dt);
    }
    case QVariant::ByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        if (int(value.type()) == int(QMetaType::Float)) return Formats::number(value.toDouble());
        return value.toString();
    }
}

double number(const QVariant& value, bool* ok)
{
    if (ok) *ok = false;
    if (isNull(value)) return 0.0;
    if (isNumeric(value) || value.type() == QVariant::Bool) {
        if (ok) *ok = true;
        return value.toDouble();
    }
    // Only strings are parsed; any other type, a date for instance, gives 0 with ok false.
    if (value.type() == QVariant::String) return Formats::toNumber(value.toString(), ok);
    return 0.0;
}

bool truth(const QVariant& value)
{
    if (isNull(value)) return false;
    if (value.type() == QVariant::Bool) return value.toBool();
    bool ok = false;
    const double n = number(value, &ok);
    // Numeric text decides by value, so "0" is false and "-1" is true before the word list is
    // consulted.
    if (ok) return n != 0.0;
    static const QStringList yes = {"true", "vrai", "oui", "o", "yes", "y", "t"};
    return yes.contains(value.toString().trimmed(), Qt::CaseInsensitive);
}

static bool isDate(const QVariant& v) { return v.type() == QVariant::Date || v.type() == QVariant::DateTime; }

bool same(const QVariant& a, const QVariant& b)
{
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn) return an && bn;
    if ((isNumeric(a) || a.type() == QVariant::Bool) && (isNumeric(b) || b.type() == QVariant::Bool))
        return a.toDouble() == b.toDouble();
    if (isDate(a) || isDate(b)) return text(a) == text(b);
    // The isNumeric check keeps the number 12 apart from the text "12", though both print "12".
    return text(a) == text(b) && isNumeric(a) == isNumeric(b);
}

QString key(const QVariant& value, bool caseInsensitive)
{
    // A null value gets a one-character key instead of the empty string, so it stays apart from
    // empty text, whose key is "".
    if (isNull(value)) return QStringLiteral("\x01");
    const QString t = text(value);
    return caseInsensitive ? t.toCaseFolded() : t;
}

} // namespace DatasetValue

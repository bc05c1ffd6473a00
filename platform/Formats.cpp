/*
 * Turns numbers, dates and times into text and back under a single set of rules: a "." decimal
 * point, blanks between thousands, ISO dates and "hh:mm" or "hh:mm:ss" times. fixed() makes the
 * base text of a double, groupThousands() adds the blanks, and grouped(), significant(),
 * quantity() and currency() build on those two. The date and time helpers give an empty text for
 * an invalid value. toNumber() and toDate() read back what a user typed or what was stored.
 */
#include "platform/Formats.h"

#include <QRegularExpression>
#include <cmath>

void SetProgramFormatSettings()
{
    // Makes the C locale, without its grouping separator, the default, so a default QLocale writes
    // 1234.5 as "1234.5".
    QLocale locale(QLocale::C);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}

namespace Formats {

QString fixed(double value, int decimals)
{
    // A negative zero compares equal to 0.0, so this assignment replaces it with a positive zero.
    if (value == 0.0) value = 0.0; // no "-0.00"
    QString text = QString::number(value, 'f', decimals);
    // A small negative value that rounds to zero still keeps its sign: -0.001 with 2 decimals
    // reads "-0.00". It has no digit from 1 to 9, so the "-" is dropped here.
    if (text.startsWith('-') && text.count(QRegularExpression("[1-9]")) == 0) text.remove(0, 1);
    return text;
}

QString groupThousands(QString text)
{
    // The sign is taken off first so that it does not count as a digit when the groups are placed.
    const bool negative = text.startsWith('-');
    if (negative) text.remove(0, 1);
    int point = text.indexOf('.');
    if (point < 0) point = text.size();
    // Works from the decimal point toward the left. For "1234567.50", point is 7: a blank goes in
    // at 4 ("1234 567.50"), then at 1 ("1 234 567.50"). Stopping at i > 0 keeps a blank from ever
    // leading the text.
    for (int i = point - 3; i > 0; i -= 3) text.insert(i, ' ');
    return negative ? "-" + text : text;
}

QString grouped(double value, int decimals) { return groupThousands(fixed(value, decimals)); }

QString grouped(const Decimal& value, int decimals) { return groupThousands(value.toString(decimals)); }

QString quantity(const Decimal& value)
{
    const QString exact = value.toString();
    const int point = exact.indexOf('.');
    // Counts the decimals written in the exact text: "3.5" holds 1 and shows "3.50", "18.255"
    // holds 3, and "1.23456" is cut to 3.
    const int held = point < 0 ? 0 : exact.size() - point - 1;
    return grouped(value, qBound(2, held, 3));
}

QString number(double value)
{
    // Also catches -0.0, which would otherwise be written as "-0".
    if (value == 0.0) return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString significant(double value, int precision, int decimals)
{
    // Zero, infinities, NaN and a precision that is not positive skip the rounding to significant
    // digits.
    if (!std::isfinite(value) || value == 0.0 || precision <= 0) return grouped(value, decimals);
    // Through the shortest decimal text, so that 2.675 rounds as written and not as stored.
    const double rounded = QString::number(value, 'g', precision).toDouble();
    return grouped(rounded, decimals);
}

QString currency(double value) { return currency(Decimal::fromDouble(value)); }

QString currency(const Decimal& amount) { return grouped(amount, 2) + QStringLiteral(" $"); }

QString date(const QDate& d) { return d.isValid() ? d.toString(DateFormat) : QString(); }

QString longDate(const QDate& d)
{
    if (!d.isValid()) return {};
    static const char* const months[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                         "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    // The first of the month is written "1er", as in "1er mars 2025".
    const QString day = d.day() == 1 ? QStringLiteral("1er") : QString::number(d.day());
    // Month indexes start at 1 and the table at 0, hence the minus one.
    return QStringLiteral("%1 %2 %3").arg(day, QString::fromUtf8(months[d.month() - 1])).arg(d.year());
}

QString time(const QTime& t, bool withSeconds)
{
    return t.isValid() ? t.toString(withSeconds ? LongTimeFormat : ShortTimeFormat) : QString();
}

QString dateTime(const QDateTime& dt)
{
    return dt.isValid() ? date(dt.date()) + ' ' + time(dt.time(), true) : QString();
}

QString messageDateTime(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") + time(dt.time(), true)
                        : QString();
}

double toNumber(const QString& text, bool* ok)
{
    QString cleaned = text.trimmed();
    // Both kinds of blank count as thousands separators and are dropped, so "1 234,5" becomes
    // "1234.5". A text with both separators, such as "1,234.5", becomes "1.234.5" and does not
    // read.
    cleaned.remove(' ');
    cleaned.remove(QChar(0x00A0));
    cleaned.replace(',', '.');
    bool good = false;
    const double value = cleaned.isEmpty() ? 0.0 : cleaned.toDouble(&good);
    // An empty text returns 0 with ok false. A text that reads as infinite also sets ok to false.
    if (ok) *ok = good && std::isfinite(value);
    return good ? value : 0.0;
}

QDate toDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    // Only the first ten characters are tried against the two date forms, so "2024-05-03 10:00"
    // still gives its date. After that, the whole text is tried as an ISO date-time.
    QDate d = QDate::fromString(t.left(10), DateFormat);
    if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate).date();
    return d;
}

QDate toDate(const QVariant& value)
{
    switch (value.type()) {
    case QVariant::Date: return value.toDate();
    case QVariant::DateTime: return value.toDateTime().date();
    // A null value gives an invalid date, and any other type goes through its text.
    default: return value.isNull() ? QDate() : toDate(value.toString());
    }
}

} // namespace Formats

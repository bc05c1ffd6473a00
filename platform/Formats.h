#pragma once
// Program-wide formats: decimal ".", thousands " ", dates "yyyy-MM-dd", times "hh:mm" and
// "hh:mm:ss", currency "$" with 2 decimals. Every conversion between numbers or dates and
// text goes through here.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include "platform/Decimal.h"

// Sets the program-wide formats (the C locale's number rules with the program's separators).
void SetProgramFormatSettings();

namespace Formats {

inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString ShortTimeFormat = QStringLiteral("hh:mm");
inline const QString LongTimeFormat = QStringLiteral("hh:mm:ss");

// Fixed decimals, "." separator, no thousands separator (as FloatToStrF ffFixed).
QString fixed(double value, int decimals);
// Fixed decimals with " " between thousands (as FormatFloat "#,##0.00").
QString grouped(double value, int decimals);
// Shortest text that reads back as the value, "." separator (as FloatToStr).
QString number(double value);
// Rounded to `precision` significant digits first, then shown as grouped() with the decimals
// (map areas: 5 digits and 2 decimals, so 12.3456 ha reads "12.35" and 123 456.7 "123 460.00").
QString significant(double value, int precision, int decimals);
// Blanks between the thousands of a number's fixed text ("-1234567.50" gives "-1 234 567.50").
QString groupThousands(QString fixedText);
// A decimal value with fixed decimals (an exact half to the even neighbour) and blanks between
// thousands: the form of areas, rates and quantities on printed documents.
QString grouped(const Decimal& value, int decimals);
// A works line's quantity (hectares, thousands of plants) with the decimals it holds, two at least
// and three at most, so that a printed line multiplies out: "3.50", "18.255", "1 234.50".
QString quantity(const Decimal& value);
// Money: "1 234.50 $", rounded to the cent, an exact half to the even cent as its decimal value
// reads (2.675 gives "2.68 $").
QString currency(double value);
QString currency(const Decimal& amount);

QString date(const QDate& date);
// The date of a letter: "13 décembre 2024", "1er mars 2025".
QString longDate(const QDate& date);
QString time(const QTime& time, bool withSeconds = false);
QString dateTime(const QDateTime& dateTime);
// A moment told in a message, in the French form: "14/12/2026 à 19:59:50".
QString messageDateTime(const QDateTime& dateTime);

// Reads "12.5", " 12.5 ", "1 234.5" or "12,5" (a comma is taken as the decimal separator).
// ok is false for an empty or non-numeric text.
double toNumber(const QString& text, bool* ok = nullptr);
// Reads "yyyy-MM-dd" (also "yyyy/MM/dd" and ISO date-times); invalid date when it cannot.
QDate toDate(const QString& text);
// Any stored date value (QDate, QDateTime or text) as a date.
QDate toDate(const QVariant& value);

} // namespace Formats

#pragma once
// What a user types into a number or date box or cell, read as the program's users write it: a
// decimal comma as often as a point, dates by hand in either of two forms. Every editor of the
// program reads typed values through here (the dataset does when a text reaches a number or date
// column), so that "12,5" is 12.5 everywhere and never 125.
#include <QDate>
#include <QString>
#include <optional>

#include "platform/Decimal.h"

namespace TypedInput {

// A typed number: one decimal mark, a comma or a point ("12,5", "12.5"); blanks only between
// groups of three digits ("1 250,5"); an optional sign; no exponent. With decimals >= 0, more
// decimals than that are refused (0: whole numbers only). Nothing, and the French reason in
// problem, when the text is not such a number; an empty text is no number either.
std::optional<Decimal> number(const QString& text, QString* problem = nullptr, int decimals = -1);

// number, for a figure that cannot be below zero (a count, a height, a width): a negative number is
// refused too, with its French reason.
std::optional<Decimal> nonNegativeNumber(const QString& text, QString* problem = nullptr, int decimals = -1);

// What a field of figures holds, declared once for its table column (many figures sit in text
// columns): whatever editor types into the field, what is typed is read by figure() with it.
struct Figure {
    enum class Kind { Number, Whole, Percent };
    Kind kind = Kind::Number;
    bool negative = false;  // a figure below zero means something there (a longitude)
    int decimals = -1;      // at most that many decimals, -1 any (a whole number has none)
    int digits = 0;         // at most that many digits before the decimals (the width of the file
                            // that carries the figure away), 0 WidestFigure
};

// The widest figure a field takes when its rule names no width: nine digits before the decimals
// fit a whole-number column on either engine (a 32-bit integer), fifteen significant digits in all
// are what a real column keeps exactly. Wider is a slip of the fingers, refused rather than stored
// as another number.
constexpr int WidestFigure = 9;
constexpr int ExactDigits = 15;

// A typed figure read by its field's rule: number() with the rule's decimals, a negative figure
// refused unless the rule takes one, a percent above 100, a figure wider than the rule's digits
// (WidestFigure by default) or with more than ExactDigits significant digits refused; the French
// reason in problem.
std::optional<Decimal> figure(const QString& text, const Figure& rule, QString* problem = nullptr);

// The years a typed date may fall in: "0026" is a slip of the fingers, never a year of the records.
constexpr int FirstYear = 1900;
constexpr int LastYear = 2100;
// Whether a year lies in that range: every year the program reads from a user (a date, an invoice
// number's year) goes through it.
constexpr bool isPlausibleYear(int year) { return year >= FirstYear && year <= LastYear; }

// A typed whole date: "2026-12-13" (year-month-day) or "13/12/2026" (day/month/year), the day and
// month on one or two digits, the year on four, from FirstYear to LastYear. Nothing, and the French
// reason in problem, for another form, a day the calendar does not have ("31/02/2026") or a year
// out of that range ("01/01/0026").
std::optional<QDate> date(const QString& text, QString* problem = nullptr);

// Whether text has one of the two forms date reads, whatever its day, month and year: such a text
// is a typed date, to be refused with date's reason rather than read in another form.
bool hasDateForm(const QString& text);

// The text a text column receives: a number written with a decimal comma gets the point, the
// form the column's other rows hold ("4,75" gives "4.75"); any other text as typed. For a value
// whose column holds figures only (a map layer's attribute of numbers): a box of words keeps its
// text as typed.
QString text(const QString& typed);

// Whether a key typed into a box of figures may stay there for the box's rule to read: every
// character but a letter. A figure box drops letters as they are typed; a slash or any other
// mark goes in, so that a date or a stray mark is refused whole when the box is left, never
// silently made into another number ("13/12/2026" is not 13122026).
bool keyMayBeFigure(const QString& key);

} // namespace TypedInput

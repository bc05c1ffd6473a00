/*
 * Turns program column values into the values written to the forest exchange files' fields. Each
 * of the three tables lists a file field kind, the program column kinds it accepts and the rule
 * that joins them. ruleOf picks the first entry matching both kinds, and apply converts one value
 * by that rule, so callers resolve a rule once and apply it to every record. isEmpty, isZero,
 * isYes and text give the shared reading of blanks, zeros, yes/no flags and dates, and
 * removalPercent, zoning and permit each derive one field from its source.
 */
#include "billing/ForestConversions.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <cmath>

#include "platform/Rounding.h"

namespace ForestConversions {

using K = FieldKind;
using T = DbfField::Kind;

// Each target and source pair appears at most once here, so ruleOf's first match is the only
// match; a plain Text column matches no entry and writes nothing.
const QVector<Entry>& prescriptionTable()
{
    static const QVector<Entry> table = {
        {T::SmallInteger, {K::SmallInteger, K::Integer, K::Real}, Rule::Integer},
        {T::SmallInteger, {K::WideText}, Rule::IntegerFromText},
        {T::Integer, {K::Integer}, Rule::Integer},
        {T::Integer, {K::WideText}, Rule::IntegerFromText},
        {T::Real, {K::Real}, Rule::Number},
        {T::Real, {K::WideText}, Rule::NumberFromText},
        {T::Text, {K::WideText, K::Real, K::Integer, K::SmallInteger}, Rule::Text},
    };
    return table;
}

// No WideText source appears in this table, so ruleOf never turns a species rule into Code.
const QVector<Entry>& speciesTable()
{
    static const QVector<Entry> table = {
        {T::SmallInteger, {K::SmallInteger, K::Real}, Rule::Integer},
        {T::Integer, {K::Integer}, Rule::Integer},
        {T::Real, {K::Real, K::SmallInteger, K::Integer}, Rule::Number},
        {T::Text, {K::Text}, Rule::Text},
    };
    return table;
}

// Text sources into a number field go by ZeroOrAsIs, and only this table accepts a Date column,
// written as yyyy-MM-dd text.
const QVector<Entry>& reportTable()
{
    static const QVector<Entry> table = {
        {T::SmallInteger, {K::SmallInteger, K::Integer, K::Real}, Rule::Integer},
        {T::SmallInteger, {K::WideText}, Rule::ZeroOrAsIs},
        {T::Integer, {K::Integer, K::SmallInteger, K::Real}, Rule::Integer},
        {T::Integer, {K::WideText}, Rule::IntegerFromText},
        {T::Real, {K::Real, K::Integer, K::SmallInteger}, Rule::Number},
        {T::Real, {K::WideText, K::Text}, Rule::ZeroOrAsIs},
        {T::Text, {K::WideText, K::Integer, K::SmallInteger, K::Real, K::Date}, Rule::Text},
    };
    return table;
}

namespace {

// The value as a number; ok false when it is not one (an empty value is not one either).
double number(const QVariant& value, bool* ok)
{
    if (value.isNull()) {
        *ok = false;
        return 0;
    }
    // Text is trimmed before parsing, so " 3.5 " gives 3.5 and a blank text fails.
    if (value.type() == QVariant::String) return value.toString().trimmed().toDouble(ok);
    if (value.type() == QVariant::Bool) {
        *ok = true;
        return value.toBool() ? 1 : 0;
    }
    return value.toDouble(ok);
}

} // namespace

bool isEmpty(const QVariant& value) { return value.isNull() || value.toString().trimmed().isEmpty(); }

bool isZero(const QVariant& value)
{
    bool ok = false;
    const double n = number(value, &ok);
    return ok && n == 0;
}

bool isYes(const QVariant& value)
{
    if (value.isNull()) return false;
    if (value.type() == QVariant::Bool) return value.toBool();
    // Any other value that is not text, such as an integer 2 or a double -1, is yes exactly when
    // it is nonzero.
    if (value.type() != QVariant::String) return value.toDouble() != 0;
    static const QStringList yes = {"O", "OUI", "T", "TRUE", "Y", "1", "-1"};
    return yes.contains(value.toString().trimmed().toUpper());
}

QString text(const QVariant& value)
{
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString();
}

std::optional<Rule> ruleOf(const QVector<Entry>& table, DbfField::Kind target, FieldKind source, bool expCode)
{
    // Code replaces Text only for a WideText source with expCode set; every other match returns
    // the table's rule unchanged.
    for (const Entry& e : table)
        if (e.target == target && e.sources.contains(source))
            return e.rule == Rule::Text && expCode && source == K::WideText ? Rule::Code : e.rule;
    return std::nullopt;
}

Value convert(const QVector<Entry>& table, DbfField::Kind target, FieldKind source, const QVariant& value,
              bool expCode)
{
    const std::optional<Rule> rule = ruleOf(table, target, source, expCode);
    return rule ? apply(*rule, value) : Value();
}

Value apply(Rule rule, const QVariant& value)
{
    Value out;
    // Every path through apply writes, so write stays true even when ok turns false; -99 is the
    // number fields' mark for no value.
    out.write = true;
    const double none = -99;
    bool ok = false;
    switch (rule) {
    case Rule::Integer:
    case Rule::Number: {
        // Emptiness is checked before parsing: under Integer, "" gives 0, "0" gives -99, "3.7"
        // gives 4 and "abc" gives ok false.
        if (isEmpty(value)) {
            out.value = 0;
            break;
        }
        const double n = number(value, &ok);
        if (!ok) {
            out.ok = false;
            break;
        }
        if (n == 0) out.value = none;
        else if (rule == Rule::Integer) out.value = qlonglong(Rounding::halfEven(n, 0));
        else out.value = n;
        break;
    }
    case Rule::IntegerFromText:
    case Rule::NumberFromText: {
        // Zero is tested first and isZero accepts any numeric text, so "0.0" gives -99 under both
        // rules, while "12.5" fails toLongLong and leaves 0 with ok false.
        if (isZero(value)) {
            out.value = none;
            break;
        }
        if (isEmpty(value)) {
            out.value = 0;
            break;
        }
        const QString t = value.toString().trimmed();
        if (rule == Rule::IntegerFromText) {
            const qlonglong n = t.toLongLong(&ok);
            out.value = n;
        } else {
            const double n = t.toDouble(&ok);
            out.value = n;
        }
        out.ok = ok;
        break;
    }
    case Rule::ZeroOrAsIs:
        out.value = isZero(value) ? QVariant(none) : value;
        break;
    case Rule::Text:
        out.value = value.isNull() ? QVariant() : QVariant(text(value));
        break;
    case Rule::Code: {
        const QString t = value.toString();
        const int colon = t.indexOf(QLatin1Char(':'));
        // "12: Pine" gives "12"; nothing is trimmed, so "12 : Pine" gives "12 ".
        out.value = colon < 0 ? t : t.left(colon);
        break;
    }
    }
    return out;
}

QVariant removalPercent(const QVariant& surftHa, const QVariant& surftRes)
{
    const double ha = surftHa.toDouble();
    if (ha == 0) return QVariant();
    // With ha 10 and res 7.5, (2.5 / 10) × 100 gives 25. A res equal to ha gives 0, which is
    // written as -99. A blank or non-numeric ha reads as 0 and returns null.
    const double p = Rounding::halfEven((ha - surftRes.toDouble()) / ha * 100, 0);
    return p != 0 ? QVariant(qlonglong(p)) : QVariant(qlonglong(-99));
}

QString zoning(const QString& zone)
{
    static const QStringList white = {"Blanche", "Blanc", "B: blanc", "B:blanc", "B : blanc",
                                      "B:Blanc", "B : Blanc", "B: Blanc", "B:Blanche"};
    static const QStringList green = {"Verte", "Vert", "V: vert", "V:vert", "V : vert", "V : Vert", "V: Vert", "V:Verte"};
    // Matching is exact and case-sensitive with no trimming, so "VERTE" gives empty.
    if (white.contains(zone)) return QStringLiteral("B");
    if (green.contains(zone)) return QStringLiteral("V");
    return QString();
}

QString permit(const QString& nomRecl)
{
    const int open = nomRecl.indexOf(QLatin1Char('('));
    const int close = nomRecl.indexOf(QLatin1Char(')'));
    // close is the first ")" anywhere, so "a)b(c)" gives empty while "Permis (1234)" gives "1234".
    if (open < 0 || close <= open) return QString();
    return nomRecl.mid(open + 1, close - open - 1);
}

} // namespace ForestConversions

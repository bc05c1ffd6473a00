#pragma once
// How a program column becomes a field of a forest exchange file. The province names the pairs in
// its field dictionary; what is written depends only on the kind of the file's field and the kind
// of the program's column, by one table per file: foretpre (prescriptions), volstpre (species rows)
// and foretrap (execution reports). "No value" in a number field is -99.
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

#include "platform/DbfReader.h"
#include "sheets/ProvincialValidationContext.h"

namespace ForestConversions {

enum class Rule {
    Integer,          // 0 → -99; empty → 0; otherwise a whole number (a decimal rounded half to even)
    IntegerFromText,  // 0 → -99; empty → 0; otherwise the text read as a whole number
    Number,           // 0 → -99.0; empty → 0; otherwise the number
    NumberFromText,   // 0 → -99.0; empty → 0.0; otherwise the text read as a number
    ZeroOrAsIs,       // 0 → -99; otherwise the value as it stands, for the file's field to convert
    Text,             // the value as text (dates yyyy-mm-dd)
    Code,             // the text before its first ":", the whole text without one
};

struct Entry {
    DbfField::Kind target;
    QVector<FieldKind> sources;
    Rule rule;
};

// The three tables. In foretpre a wide text with the dictionary's Exp_code goes by Code instead.
const QVector<Entry>& prescriptionTable();
const QVector<Entry>& speciesTable();
const QVector<Entry>& reportTable();

struct Value {
    bool write = false;  // false: the pair is not in the table, nothing is written
    bool ok = true;      // false: the value does not convert (the row's guard reports it)
    QVariant value;
};

// The rule of a pair, found once for every record of a run; none when the pair is not in the
// table (nothing is written).
std::optional<Rule> ruleOf(const QVector<Entry>& table, DbfField::Kind target, FieldKind source, bool expCode = false);
// The value a rule writes.
Value apply(Rule rule, const QVariant& value);

// The value to write into a field of kind target from a column of kind source.
Value convert(const QVector<Entry>& table, DbfField::Kind target, FieldKind source, const QVariant& value,
              bool expCode = false);

// The value compares equal to the number 0 (a text "0" does, an empty value does not).
bool isZero(const QVariant& value);
// Null, or a text blank once trimmed.
bool isEmpty(const QVariant& value);
// A yes/no value: true, a nonzero number, or "O", "OUI", "T", "TRUE", "Y", "1", "-1" in any case.
bool isYes(const QVariant& value);
// The value as the files take a text: dates as yyyy-mm-dd.
QString text(const QVariant& value);

// The removal percentage of a species row: Round((ha - res) / ha × 100), -99 when that is 0;
// null when ha is 0 (the field is then left as it is).
QVariant removalPercent(const QVariant& surftHa, const QVariant& surftRes);

// ZONAGE from the prescription's ZONE: "B", "V", or empty (exact spellings only).
QString zoning(const QString& zone);

// The text between the first "(" and the first ")" after it; empty without both.
QString permit(const QString& nomRecl);

} // namespace ForestConversions

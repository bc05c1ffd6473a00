#pragma once
// What a template's field prints, written in its data source: a column as it is, or a column in
// one of the program-wide forms, or a total of a column. Every template goes through here, so a
// form is defined once:
//
//   Total1                        the column, numbers and dates as the program writes them
//   monnaie(Total1)               money: "5 467.50 $"
//   nombre(Superficie, 2)         fixed decimals, blanks between thousands: "1 234.50"
//   quantite(Superficie)          a works quantity with the decimals it holds, 2 to 3: "18.255"
//   somme(Total1)                 the total of the column over every row of the report
//   somme(Superficie, NO_ACT, NO_PROP)
//                                 the total over the current group: the rows next to the current
//                                 one that share its NO_ACT and NO_PROP (the template's groups)
//
//   somme(Mont_tra1 + Mont_tra2)  inside a form or a total, columns may be added
//   premier(Superficie, NO_PEUP, LOT)
//                                 the value on the first of the rows next to each other that share
//                                 NO_PEUP and LOT, empty on the others: a stand that has a row per
//                                 work counts once in somme(premier(Superficie, NO_PEUP, LOT), NO_PROP)
//
// They nest: monnaie(somme(Total1, NO_PROP)). Totals are exact decimal sums, rounded once by the
// form that prints them. A column may be another pipeline's ("BDEPipeline2.TOT_TECH").
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

// The rows an expression reads.
class FieldRows {
public:
    virtual ~FieldRows() = default;
    virtual int rowCount() const = 0;
    // The stored value of a column at a row; invalid when the name means nothing.
    virtual QVariant raw(int row, const QString& column) const = 0;
};

class FieldExpression {
public:
    // nullptr when text is a plain column name (no form, no total).
    static std::shared_ptr<const FieldExpression> parse(const QString& text);

    // The value at row. Forms answer text; a plain column answers its stored value.
    QVariant evaluate(const FieldRows& rows, int row) const;

    // Every column the expression reads, group columns included.
    QStringList columns() const;

private:
    enum class Kind { Column, Money, Number, Quantity, Sum, Add, First };
    // An argument: an expression, a sum of columns joined by "+", or a column.
    static std::shared_ptr<const FieldExpression> argument(const QString& text);

    Kind kind_ = Kind::Column;
    QString column_;                             // Kind::Column
    std::shared_ptr<const FieldExpression> arg_; // Money, Number, Sum
    QVector<std::shared_ptr<const FieldExpression>> terms_; // Kind::Add
    int decimals_ = 0;                           // Kind::Number
    QStringList groups_;                         // Kind::Sum, Kind::First
};

// Each text parsed once for a data source.
class FieldExpressions {
public:
    // nullptr for a plain column name.
    const FieldExpression* find(const QString& text);
private:
    QHash<QString, std::shared_ptr<const FieldExpression>> parsed_;
};

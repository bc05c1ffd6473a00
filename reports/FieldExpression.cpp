/*
 * Reads a field's text into a tree of FieldExpression nodes and evaluates it row by row over a
 * FieldRows source. parse accepts the five named forms and returns nullptr for any other text.
 * argument reads a form's first argument: "+"-joined terms become an Add node, a nested form
 * becomes its own node, and any other text becomes a Column leaf. evaluate recurses down the tree,
 * so totals and additions stay exact Decimal texts until a Money, Number or Quantity node formats
 * them. FieldExpressions caches each parsed text, including a nullptr result.
 */
#include "reports/FieldExpression.h"

#include <optional>

#include "platform/Decimal.h"
#include "platform/Formats.h"

namespace {

// "monnaie(x)" → {"monnaie", ["x"]}; arguments split on the commas outside parentheses.
bool splitCall(const QString& text, QString* name, QStringList* args)
{
    // Example: somme(A, B) gives the name somme and the arguments A and B. A text with no name
    // before "(" or not ending in ")" is not a call.
    const int open = text.indexOf('(');
    if (open <= 0 || !text.endsWith(')')) return false;
    *name = text.left(open).trimmed().toLower();
    // The text between the first "(" and the last ")". For a(x) + b(y), the inside is x) + b(y,
    // which drops below depth zero and is refused.
    const QString inside = text.mid(open + 1, text.size() - open - 2);
    args->clear();
    int depth = 0, start = 0;
    for (int i = 0; i < inside.size(); ++i) {
        const QChar c = inside.at(i);
        if (c == '(') ++depth;
        else if (c == ')' && --depth < 0) return false;
        else if (c == ',' && depth == 0) {
            args->append(inside.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    // Unbalanced parentheses, or an empty argument as in somme(A,), refuse the call.
    if (depth != 0) return false;
    args->append(inside.mid(start).trimmed());
    for (const QString& a : *args)
        if (a.isEmpty()) return false;
    return true;
}

std::optional<Decimal> numberOf(const QVariant& value)
{
    // A null or invalid value is no number; any other value is left to Decimal::fromVariant.
    if (value.isNull() || !value.isValid()) return std::nullopt;
    return Decimal::fromVariant(value);
}

// Group keys compare trimmed, so "12 " and "12" fall in the same group.
QString keyText(const QVariant& value) { return value.toString().trimmed(); }

// Splits on the "+" outside parentheses; one piece when there is none.
QStringList splitTerms(const QString& text)
{
    QStringList terms;
    int depth = 0, start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only a "+" at depth zero splits: A + somme(B + C) gives A and somme(B + C). Empty pieces
        // are kept, so "A +" gives A and an empty term.
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == '+' && depth == 0) {
            terms << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    terms << text.mid(start).trimmed();
    return terms;
}

} // namespace

std::shared_ptr<const FieldExpression> FieldExpression::argument(const QString& text)
{
    const QStringList terms = splitTerms(text);
    // Each term is read again as an argument, so a term may itself be a form. An empty term or a
    // term that cannot be read refuses the whole sum.
    if (terms.size() > 1) {
        auto sum = std::make_shared<FieldExpression>();
        sum->kind_ = Kind::Add;
        for (const QString& term : terms) {
            auto parsed = term.isEmpty() ? nullptr : argument(term);
            if (!parsed) return nullptr;
            sum->terms_ << parsed;
        }
        return sum;
    }
    // A form is tried first. Any other text becomes a column name, even one with a parenthesis
    // that parse cannot read.
    if (auto inner = parse(text)) return inner;
    auto column = std::make_shared<FieldExpression>();
    column->column_ = text;
    return column;
}

std::shared_ptr<const FieldExpression> FieldExpression::parse(const QString& input)
{
    const QString text = input.trimmed();
    // Text without "(" is a plain column, given as nullptr.
    if (!text.contains('(')) return nullptr;
    QString name;
    QStringList args;
    if (!splitCall(text, &name, &args)) return nullptr;
    auto e = std::make_shared<FieldExpression>();
    if (name == QLatin1String("monnaie") && args.size() == 1) {
        e->kind_ = Kind::Money;
    } else if (name == QLatin1String("nombre") && args.size() == 2) {
        bool ok = false;
        // nombre's second argument is its decimals, an integer from 0 to 6.
        e->decimals_ = args.at(1).toInt(&ok);
        if (!ok || e->decimals_ < 0 || e->decimals_ > 6) return nullptr;
        e->kind_ = Kind::Number;
    } else if (name == QLatin1String("quantite") && args.size() == 1) {
        e->kind_ = Kind::Quantity;
    } else if (name == QLatin1String("somme") && !args.isEmpty()) {
        e->kind_ = Kind::Sum;
        // The arguments after the first are the group columns; with none, the total covers every
        // row.
        e->groups_ = args.mid(1);
    } else if (name == QLatin1String("premier") && args.size() >= 2) {
        e->kind_ = Kind::First;
        e->groups_ = args.mid(1);
    } else {
        return nullptr;
    }
    // If the first argument cannot be read, the whole form is refused.
    e->arg_ = argument(args.first());
    if (!e->arg_) return nullptr;
    return e;
}

QVariant FieldExpression::evaluate(const FieldRows& rows, int row) const
{
    switch (kind_) {
    // A plain column answers its stored value, unformatted.
    case Kind::Column: return rows.raw(row, column_);
    case Kind::Add: {
        Decimal total;
        bool any = false;
        for (const auto& term : terms_)
            if (const std::optional<Decimal> n = numberOf(term->evaluate(rows, row))) {
                total += *n;
                any = true;
            }
        // Terms that give no number are left out. When no term gives one, the sum is invalid
        // rather than zero.
        return any ? QVariant(total.toString()) : QVariant();
    }
    case Kind::Money:
    case Kind::Number:
    case Kind::Quantity: {
        const QVariant value = arg_->evaluate(rows, row);
        // A missing or blank value prints as an empty text, not as zero.
        if (value.isNull() || !value.isValid() || value.toString().trimmed().isEmpty()) return QString();
        const std::optional<Decimal> number = numberOf(value);
        if (!number) return value.toString(); // a text that is no number prints as it is
        if (kind_ == Kind::Money) return Formats::currency(*number);
        // A quantity is rounded half to even at 6 decimals before Formats::quantity writes it.
        if (kind_ == Kind::Quantity) return Formats::quantity(number->roundedHalfEven(6));
        return Formats::grouped(*number, decimals_);
    }
    case Kind::First: {
        // Row 0 and out-of-range rows answer the value. Another row answers invalid when all its
        // group keys equal those of the row above. Keys 1, 1, 2 give a value, invalid, then a
        // value.
        if (row > 0 && row < rows.rowCount()) {
            bool same = true;
            for (const QString& g : groups_)
                if (keyText(rows.raw(row, g)) != keyText(rows.raw(row - 1, g))) same = false;
            if (same) return {};
        }
        return arg_->evaluate(rows, row);
    }
    case Kind::Sum: {
        // Without groups, or when row is out of range, the total covers every row.
        int first = 0, last = rows.rowCount() - 1;
        if (!groups_.isEmpty() && row >= 0 && row < rows.rowCount()) {
            QStringList keys;
            for (const QString& g : groups_) keys << keyText(rows.raw(row, g));
            auto sameGroup = [&](int r) {
                for (int i = 0; i < groups_.size(); ++i)
                    if (keyText(rows.raw(r, groups_.at(i))) != keys.at(i)) return false;
                return true;
            };
            // The group grows both ways from row while the neighbouring rows share every key. For
            // keys 1, 1, 2, 1, row 1 gives rows 0 to 1.
            first = last = row;
            while (first > 0 && sameGroup(first - 1)) --first;
            while (last + 1 < rows.rowCount() && sameGroup(last + 1)) ++last;
        }
        // No number at all (a column of the works table without a work) totals to nothing.
        Decimal total;
        bool any = false;
        for (int r = first; r <= last; ++r)
            if (const std::optional<Decimal> n = numberOf(arg_->evaluate(rows, r))) {
                total += *n;
                any = true;
            }
        // The exact sum comes back as text, and the enclosing form formats it.
        return any ? QVariant(total.toString()) : QVariant();
    }
    }
    return {};
}

QStringList FieldExpression::columns() const
{
    if (kind_ == Kind::Column) return {column_};
    if (kind_ == Kind::Add) {
        QStringList list;
        for (const auto& term : terms_) list += term->columns();
        return list;
    }
    // Forms and totals give their argument's columns, then their group columns; duplicates are
    // kept.
    QStringList list = arg_->columns();
    list += groups_;
    return list;
}

const FieldExpression* FieldExpressions::find(const QString& text)
{
    auto it = parsed_.constFind(text);
    // A text not seen before is parsed and stored, nullptr included, so each text is parsed once.
    // The pointer stays valid while this object holds the node.
    if (it == parsed_.cend()) it = parsed_.insert(text, FieldExpression::parse(text));
    return it.value().get();
}

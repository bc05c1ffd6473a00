/*
 * Turns a condition typed in the dialogs into a parameterised SQL fragment whose field names are
 * checked against the statement's tables. tokens splits the text, Parser descends through or, and,
 * not and predicate, resolving each name through Schema and binding each literal as a "?" value.
 * Quoted texts compared with date or number columns are converted to those types, and an empty
 * text also takes in NULL fields. tablesOf supplies the aliases from a statement's last FROM part,
 * and order checks an ORDER BY list the same way. Every refusal goes through refuse, and length,
 * depth, term and value limits bound the work.
 */
#include "reports/ConditionParser.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Formats.h"
#include "platform/NameOrder.h"
#include "platform/TypedInput.h"
#include "shell/SchemaDefinition.h"

namespace ConditionParser {

using ConditionText::Bound;

namespace {

// Every refusal shares this prefix; being noreturn lets resolve and the parser's checks end
// without a return value.
[[noreturn]] void refuse(const QString& why)
{
    throw DatasetError(QStringLiteral("La condition ne peut pas être utilisée : %1").arg(why));
}

// Only a name bracketed at both ends loses its brackets, e.g. " [Action] " becomes "Action".
QString stripBrackets(QString name)
{
    name = name.trimmed();
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    return name;
}

// ---- Columns of the statement's tables --------------------------------------------------------

struct Column {
    QString text;      // as written in the condition, checked
    // At most one of the three flags is set; a column of another type, such as a boolean, has none
    // and is compared as written.
    bool isText = false;
    bool isDate = false;
    bool isNumber = false;
};

// SQLite keeps the main database's dates as text: the schema tells them apart.
Column columnOf(const QString& ref, const QString& table, const QSqlField& field)
{
    const QVariant::Type type = field.type();
    // A column counts as a date either by its driver type or by the schema, which covers dates
    // that SQLite stores as text.
    const bool date = type == QVariant::Date || type == QVariant::DateTime
                      || SchemaDefinition::columnKind(table, field.name()) == SchemaDefinition::Kind::Date;
    const bool number = !date && (type == QVariant::Double || type == QVariant::Int || type == QVariant::LongLong ||
                                  type == QVariant::UInt || type == QVariant::ULongLong);
    // The column's text is the reference as the condition wrote it, so the SQL keeps the user's
    // alias and spelling.
    return {ref, type == QVariant::String && !date, date, number};
}

class Schema {
public:
    Schema(const Tables& tables, const QSqlDatabase& db) : tables_(tables), db_(db) {}

    // "P.Nom_prod" looks up alias P, without case, and its field in that table's columns; an
    // unknown alias or field is refused. A bare name goes to the first table in FROM order that
    // has the field, e.g. No_act in the L list resolves in Inf_prod before Inf_prop.
    Column resolve(const QString& ref)
    {
        const int dot = ref.indexOf('.');
        const QString field = dot < 0 ? ref : ref.mid(dot + 1);
        if (dot >= 0) {
            const QString alias = ref.left(dot);
            for (const Table& t : tables_)
                if (t.alias.compare(alias, Qt::CaseInsensitive) == 0) {
                    const QSqlRecord& r = record(t.name);
                    const int i = r.indexOf(field);
                    if (i < 0)
                        refuse(QStringLiteral("le champ « %1 » n'existe pas dans la table %2.").arg(ref, t.name));
                    return columnOf(ref, t.name, r.field(i));
                }
            refuse(QStringLiteral("« %1 » ne désigne aucune table de cette liste.").arg(alias));
        }
        for (const Table& t : tables_) {
            const QSqlRecord& r = record(t.name);
            const int i = r.indexOf(field);
            if (i >= 0) return columnOf(ref, t.name, r.field(i));
        }
        refuse(QStringLiteral("le champ « %1 » n'existe dans aucune table de cette liste.").arg(ref));
    }

private:
    // Columns are read once per table for the life of this Schema, which is one parse or one order
    // call.
    const QSqlRecord& record(const QString& table)
    {
        auto it = records_.find(table);
        if (it == records_.end()) {
            it = records_.insert(table, DatasetSql::columns(db_, table));
        }
        return *it;
    }

    Tables tables_;
    QSqlDatabase db_;
    QHash<QString, QSqlRecord> records_;
};

// ---- Tokens -----------------------------------------------------------------------------------

enum class Kind { Name, Text, Number, Date, Open, Close, Comma, Compare, End };

// at is the token's position in the source, used to quote the text near an error.
struct Token {
    Kind kind = Kind::End;
    QString text; // the name, the value without quotes, the operator
    int at = 0;
};

QList<Token> tokens(const QString& s)
{
    QList<Token> out;
    const int n = s.size();
    int i = 0;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == '_'; };
    auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.at = i;
        // Either quote opens a text that only the same quote closes; a doubled quote inside stands
        // for one, e.g. "a""b" gives a"b.
        if (c == '"' || c == '\'') {
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        t.text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                t.text += s[j++];
            }
            if (!closed) refuse(QStringLiteral("un guillemet n'est pas fermé (%1).").arg(s.mid(i, 40)));
            t.kind = Kind::Text;
            i = j + 1;
        } else if (c == '#') {
            const int close = s.indexOf('#', i + 1);
            if (close < 0) refuse(QStringLiteral("une date n'est pas fermée par « # » (%1).").arg(s.mid(i, 20)));
            t.kind = Kind::Date;
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c.isDigit() || (c == '-' && i + 1 < n && s[i + 1].isDigit()
                                   && (out.isEmpty() || out.back().kind == Kind::Compare
                                       || out.back().kind == Kind::Open || out.back().kind == Kind::Comma))) {
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == '.')) ++j;
            // Right after a comparison, "25,5" is a number with a decimal comma; in a list of
            // values ("IN (25,5)") the comma parts two values.
            const bool compared = !out.isEmpty() && out.back().kind == Kind::Compare;
            // "= 25.5,3" keeps 25.5 alone because the digits already hold a dot; a run such as
            // "1.2.3" is taken whole and refused later as not a number.
            if (compared && j + 1 < n && s[j] == ',' && s[j + 1].isDigit() && !s.mid(i, j - i).contains('.')) {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            t.kind = Kind::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (isNameStart(c) || c == '[') {
            // A name, optionally table.field; brackets may surround either part.
            int j = i;
            // At most two parts, table and field, each bracketed or plain, e.g. "[Action].No_act"
            // becomes "Action.No_act"; a second dot is left over and refused as a character.
            for (int part = 0; part < 2; ++part) {
                if (j < n && s[j] == '[') {
                    const int close = s.indexOf(']', j);
                    if (close < 0) refuse(QStringLiteral("un crochet n'est pas fermé (%1).").arg(s.mid(i, 30)));
                    t.text += stripBrackets(s.mid(j, close - j + 1));
                    j = close + 1;
                } else if (j < n && isNameStart(s[j])) {
                    const int from = j;
                    while (j < n && isNamePart(s[j])) ++j;
                    t.text += s.mid(from, j - from);
                } else {
                    refuse(QStringLiteral("un nom de champ est incomplet (%1).").arg(s.mid(i, 30)));
                }
                if (part == 0 && j < n && s[j] == '.') {
                    t.text += '.';
                    ++j;
                } else {
                    break;
                }
            }
            static const QRegularExpression plain(QStringLiteral("^[\\w]+(\\.[\\w]+)?$"));
            // The name goes into the statement as text, so a bracketed part holding spaces or
            // other signs is refused here; only word characters and one dot pass.
            if (!plain.match(t.text).hasMatch())
                refuse(QStringLiteral("le nom « %1 » n'est pas un nom de champ.").arg(t.text));
            t.kind = Kind::Name;
            i = j;
        } else if (c == '(' || c == ')' || c == ',') {
            t.kind = c == '(' ? Kind::Open : c == ')' ? Kind::Close : Kind::Comma;
            t.text = c;
            ++i;
        } else if (c == '=' || c == '<' || c == '>') {
            t.kind = Kind::Compare;
            t.text = c;
            ++i;
            // Two-character operators are <>, <= and >=; "!=" is refused at "!", and "=<" becomes
            // two comparison tokens.
            if (i < n && ((c == '<' && (s[i] == '>' || s[i] == '=')) || (c == '>' && s[i] == '='))) t.text += s[i++];
        } else {
            refuse(QStringLiteral("le caractère « %1 » n'est pas permis (%2).").arg(c).arg(s.mid(i, 30)));
        }
        out << t;
    }
    // The End token at the text's length lets peek read past the last real token without leaving
    // the list.
    Token end;
    end.at = n;
    out << end;
    return out;
}

QString rightTrimmed(QString value)
{
    while (!value.isEmpty() && value.back().isSpace()) value.chop(1);
    return value;
}

// ---- Grammar ----------------------------------------------------------------------------------
//   or := and { OR and }      and := not { AND not }      not := NOT not | "(" or ")" | predicate
//   predicate := operand ( compare operand | [NOT] IN "(" values ")" | IS [NOT] NULL | [NOT] LIKE text )
// Each NOT and each parenthesis nests one level deeper; the descent stops at MaxDepth so that a
// hostile file cannot exhaust the stack. The builder's conditions stay within a few levels; SQLite
// refuses a statement nested beyond about 90.
constexpr int MaxDepth = 64;

struct Operand {
    Bound sql;
    bool column = false;
    bool textColumn = false;
    bool dateColumn = false;
    bool numberColumn = false;
    // Set only for quoted texts; asDate and asNumber clear it once they turn the text into a date
    // or a number.
    bool textValue = false; // a quoted text: compared through UPPER when the column is text
};

class Parser {
public:
    Parser(const QString& source, Schema& schema, const QSqlDatabase& db)
        : source_(source), tokens_(tokens(source)), schema_(schema), db_(db)
    {
    }

    Bound condition()
    {
        Bound b = orExpression();
        // The whole text must be read, e.g. "A = 1 B" is refused at B.
        if (peek().kind != Kind::End) unexpected();
        return b;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    // At the End token the position stays, so reading again keeps giving End.
    Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool keyword(const char* word) const
    {
        // Keywords are names compared without case, so a quoted "AND" stays a text value.
        return peek().kind == Kind::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool accept(const char* word)
    {
        if (!keyword(word)) return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void unexpected() const
    {
        if (peek().kind == Kind::End) refuse(QStringLiteral("elle se termine trop tôt."));
        refuse(QStringLiteral("« %1 » est inattendu à cet endroit (%2).")
                   .arg(peek().kind == Kind::Text ? '"' + peek().text + '"' : peek().text,
                        source_.mid(peek().at, 30).trimmed()));
    }
    void expect(Kind kind)
    {
        if (peek().kind != kind) unexpected();
        ++pos_;
    }

    Bound orExpression()
    {
        Bound b = andExpression();
        while (accept("OR")) {
            // AND binds tighter by the grammar and the output keeps the source order with no added
            // parentheses, so SQL reads the same precedence.
            b += QStringLiteral(" OR ");
            b += andExpression();
        }
        return b;
    }

    Bound andExpression()
    {
        Bound b = notExpression();
        while (accept("AND")) {
            b += QStringLiteral(" AND ");
            b += notExpression();
        }
        return b;
    }

    // One level of NOT or parentheses, for as long as the parse of what it holds lasts.
    class Deeper {
    public:
        // The level is released by the destructor, even when the nested parse throws.
        explicit Deeper(int& depth) : depth_(depth)
        {
            if (++depth_ > MaxDepth)
                refuse(QStringLiteral("elle imbrique plus de %1 niveaux de parenthèses ou de « NOT ».").arg(MaxDepth));
        }
        ~Deeper() { --depth_; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
    private:
        int& depth_;
    };

    Bound notExpression()
    {
        if (accept("NOT")) {
            const Deeper level(depth_);
            // "NOT NOT A = 1" is written back as "NOT NOT …", one level per NOT.
            return Bound{QStringLiteral("NOT "), {}} + notExpression();
        }
        if (peek().kind == Kind::Open) {
            const Deeper level(depth_);
            ++pos_;
            // The parentheses are copied into the output so the grouping typed is the grouping
            // run.
            Bound b{QStringLiteral("("), {}};
            b += orExpression();
            expect(Kind::Close);
            b += QStringLiteral(")");
            return b;
        }
        return predicate();
    }

    static bool isReserved(const QString& word)
    {
        // These words cannot be field names; True and False are handled before this check.
        static const QStringList words{"AND", "OR", "NOT", "IN", "IS", "NULL", "LIKE", "SELECT"};
        return words.contains(word.toUpper());
    }

    Operand operand()
    {
        const Token t = peek();
        Operand o;
        switch (t.kind) {
        case Kind::Name: {
            if (t.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                || t.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                // True and False are bound as booleans in the database's form rather than compared
                // as names.
                o.sql = {QStringLiteral("?"), {DatasetSql::toDb(db_, t.text.toUpper() == QLatin1String("TRUE"))}};
                break;
            }
            if (isReserved(t.text)) unexpected();
            const Column c = schema_.resolve(t.text);
            o.sql.text = c.text;
            o.column = true;
            o.textColumn = c.isText;
            o.dateColumn = c.isDate;
            o.numberColumn = c.isNumber;
            break;
        }
        case Kind::Text: {
            // "" is bound as '' (never NULL): orNull adds the fields left NULL.
            const QString value = rightTrimmed(t.text);
            // "AB  " binds "AB"; a text of blanks only binds the empty text.
            o.sql = {QStringLiteral("?"), {value.isEmpty() ? ConditionText::emptyText() : value}};
            o.textValue = true;
            break;
        }
        case Kind::Number: {
            bool whole = false;
            // A whole number binds as a 64-bit integer; anything else, such as "25,5", is read by
            // TypedInput::number and binds as a double.
            const qlonglong w = t.text.toLongLong(&whole);
            // "25.5" and "25,5" alike
            const std::optional<Decimal> fraction = whole ? std::optional<Decimal>() : TypedInput::number(t.text);
            const bool ok = whole || fraction.has_value();
            const double d = fraction ? fraction->toDouble() : 0;
            if (!ok) refuse(QStringLiteral("« %1 » n'est pas un nombre.").arg(t.text));
            o.sql = {QStringLiteral("?"), {whole ? QVariant(w) : QVariant(d)}};
            break;
        }
        case Kind::Date: {
            const QVariant d = ConditionText::literalDate(t.text);
            if (!d.isValid()) refuse(QStringLiteral("la date « #%1# » est illisible.").arg(t.text));
            o.sql = {QStringLiteral("?"), {DatasetSql::toDb(db_, d)}};
            break;
        }
        default:
            unexpected();
        }
        // Every literal of the whole condition counts, True and False included; fields do not.
        if (!o.column && ++values_ > MaxValues)
            refuse(QStringLiteral("elle compte plus de %1 valeurs : partagez-la entre plusieurs listes.")
                       .arg(Formats::grouped(MaxValues, 0)));
        // The token is consumed only once the operand is built.
        ++pos_;
        return o;
    }

    // A text typed against a date column is a date, typed as the date editors take it: compared as
    // text, "13/12/2022" would come after every date of the 2000s.
    // An empty text stays: it stands for no date, as for the text columns.
    void asDate(Operand& o) const
    {
        // Only a non-empty quoted text converts; a number or a #date# against a date column is
        // bound as it was.
        if (!o.textValue || isEmptyText(o)) return;
        const QString typed = o.sql.values.value(0).toString();
        QString problem;
        const std::optional<QDate> d = TypedInput::date(typed, &problem);
        if (!d) refuse(problem);
        o.sql.values = {DatasetSql::toDb(db_, *d)};
        o.textValue = false;
    }

    // A text typed against a number column is a number, typed as the boxes take it ("25,5" or
    // "25.5"): the server would refuse the text in English, SQLite compare it as text. An empty
    // text stays for = and <>, which find the fields left empty.
    void asNumber(Operand& o, const QString& op) const
    {
        if (!o.textValue) return;
        if (isEmptyText(o) && (op == QLatin1String("=") || op == QLatin1String("<>"))) return;
        const QString typed = o.sql.values.value(0).toString();
        const std::optional<Decimal> n = TypedInput::number(typed);
        if (!n)
            refuse(QStringLiteral("« %1 » n'est pas un nombre : écrivez-le avec une virgule ou un point pour les "
                                  "décimales (25,5 ou 25.5).").arg(typed));
        o.sql.values = {n->toDouble()};
        o.textValue = false;
    }

    // A text column compared with a text: both sides without case, the column without its blanks.
    static Bound compared(const Operand& o, bool folded)
    {
        // e.g. L.Lot = "ab" becomes UPPER(RTRIM(L.Lot)) = UPPER(?); a number or another kind of
        // column stays as it is.
        if (!folded) return o.sql;
        if (o.column && o.textColumn) return Bound{"UPPER(RTRIM(" + o.sql.text + "))", o.sql.values};
        if (o.textValue) return Bound{QStringLiteral("UPPER(?)"), o.sql.values};
        return o.sql;
    }

    static bool isEmptyText(const Operand& o)
    {
        // One bound value that reads as empty, after the trimming done in operand.
        return o.textValue && o.sql.values.size() == 1 && o.sql.values.first().toString().isEmpty();
    }

    // An empty text also finds the fields left empty (NULL): the lists cannot tell them apart, and
    // the dialogs end every list with "" to take in the lines that have no value.
    static Bound orNull(const Bound& comparison, const Operand& column)
    {
        // e.g. L.Lot = "" becomes (UPPER(RTRIM(L.Lot)) = UPPER(?) OR L.Lot IS NULL).
        return Bound{QStringLiteral("("), {}} + comparison + Bound{" OR " + column.sql.text + " IS NULL)", {}};
    }

    Bound predicate()
    {
        // Each predicate counts once, however it is negated or nested.
        if (++terms_ > MaxTerms)
            refuse(QStringLiteral("elle compte plus de %1 comparaisons : partagez-la entre plusieurs listes.")
                       .arg(MaxTerms));
        Operand left = operand();
        if (accept("IS")) {
            const bool negated = accept("NOT");
            if (!accept("NULL")) unexpected();
            // "5 IS NULL" is refused: only a field can be tested for NULL.
            if (!left.column) refuse(QStringLiteral("« Is Null » doit suivre un champ."));
            return left.sql + Bound{negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"), {}};
        }
        // NOT here must be followed by IN or LIKE; "A NOT = 1" is refused below.
        const bool negated = accept("NOT");
        if (accept("IN")) {
            if (!left.column) refuse(QStringLiteral("« IN » doit suivre un champ."));
            expect(Kind::Open);
            QList<Operand> items;
            bool anyText = false;
            bool emptyDate = false;
            while (true) {
                // True and False are names too, so they are refused inside a list.
                if (peek().kind == Kind::Name) unexpected(); // values only: no field, no sub-select
                items << operand();
                // Each item of a date or number list is converted as for "=", so an unreadable
                // item refuses the whole condition.
                if (left.dateColumn || left.numberColumn) {
                    if (left.dateColumn)
                        asDate(items.back());
                    else
                        asNumber(items.back(), QStringLiteral("="));
                    // "" in a list of dates or numbers: the rows without a value
                    if (isEmptyText(items.back())) {
                        items.removeLast();
                        emptyDate = true;
                    }
                }
                anyText = anyText || items.back().textValue;
                if (peek().kind == Kind::Comma) {
                    ++pos_;
                    continue;
                }
                expect(Kind::Close);
                break;
            }
            // D IN ("") becomes D IS NULL, and D NOT IN ("") becomes D IS NOT NULL.
            if (emptyDate && items.isEmpty())
                return left.sql + Bound{negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"), {}};
            // UPPER applies only when the column is text and at least one item is quoted; numeric
            // items in that list are compared as they are.
            const bool folded = left.textColumn && anyText;
            Bound b = compared(left, folded);
            b += negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (");
            bool empty = false;
            for (int i = 0; i < items.size(); ++i) {
                if (i) b += QStringLiteral(", ");
                b += compared(items[i], folded);
                empty = empty || isEmptyText(items[i]);
            }
            b += QStringLiteral(")");
            // With "" taken out, IN adds the rows left NULL; NOT IN keeps them out with IS NOT
            // NULL, since SQL NOT IN alone would not settle them.
            if (emptyDate) return negated ? Bound{QStringLiteral("("), {}} + b + Bound{" AND " + left.sql.text + " IS NOT NULL)", {}}
                                          : orNull(b, left);
            // For a text column only IN with an empty item adds the NULL rows; NOT IN with one
            // does not.
            return !negated && left.textColumn && empty ? orNull(b, left) : b;
        }
        if (accept("LIKE")) {
            // The pattern must be a quoted text right after LIKE.
            if (!left.column || peek().kind != Kind::Text) refuse(QStringLiteral("« LIKE » compare un champ à un texte."));
            Operand pattern = operand();
            QString p = pattern.sql.values.first().toString();
            // The dialogs' wildcards become SQL's, e.g. "AB*" becomes "AB%" and "A?C" becomes
            // "A_C".
            p.replace('*', '%');
            p.replace('?', '_');
            pattern.sql.values = {p};
            return compared(left, left.textColumn) + Bound{negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "), {}}
                   + compared(pattern, left.textColumn);
        }
        if (negated) unexpected();
        // Without IS, IN or LIKE a comparison operator must follow.
        if (peek().kind != Kind::Compare) {
            if (peek().kind == Kind::End) refuse(QStringLiteral("une comparaison manque après « %1 ».").arg(left.sql.text));
            unexpected();
        }
        const QString op = next().text;
        Operand right = operand();
        // Two literals, such as 1 = 1, are refused: one side must be a field.
        if (!left.column && !right.column) refuse(QStringLiteral("une comparaison doit porter sur un champ."));
        // Each side converts to the type of a date or number column on the other side, whichever
        // side the column is on.
        if (left.dateColumn) asDate(right);
        if (right.dateColumn) asDate(left);
        if (left.numberColumn) asNumber(right, op);
        if (right.numberColumn) asNumber(left, op);
        // A number compared with a text column is read as text, as the old engine did.
        for (Operand* o : {&right, &left}) {
            const Operand& other = o == &right ? left : right;
            // e.g. L.Lot = 12 binds the text "12"; a #date# compared with a text column becomes
            // text the same way.
            if (!o->column && !o->textValue && other.textColumn && o->sql.values.size() == 1
                && o->sql.values.first().type() != QVariant::String)
                o->sql.values = {o->sql.values.first().toString()};
        }
        // A date or number field compared with "" tests NULL instead, = as IS NULL and <> as IS
        // NOT NULL.
        for (const auto& [column, value] : {std::pair<const Operand*, const Operand*>{&left, &right}, {&right, &left}})
            if ((column->dateColumn || column->numberColumn) && isEmptyText(*value) &&
                (op == QLatin1String("=") || op == QLatin1String("<>")))
                return column->sql + Bound{op == QLatin1String("=") ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"), {}};
        const bool folded = (left.textColumn && right.textValue) || (right.textColumn && left.textValue);
        const Bound b = compared(left, folded) + Bound{' ' + op + ' ', {}} + compared(right, folded);
        // Only = on a text column takes in the NULL fields; <> "" does not.
        if (op == QLatin1String("=") && left.textColumn && isEmptyText(right)) return orNull(b, left);
        if (op == QLatin1String("=") && right.textColumn && isEmptyText(left)) return orNull(b, right);
        return b;
    }

    QString source_;
    QList<Token> tokens_;
    // pos_ indexes tokens_; depth_ counts open NOT and parenthesis levels, terms_ the predicates
    // and values_ the literals read so far.
    int pos_ = 0;
    int depth_ = 0;
    int terms_ = 0;
    int values_ = 0;
    Schema& schema_;
    QSqlDatabase db_;
};

// The condition without the "AND" that opens the works dialogs' clauses; true in *dropped when
// there was one.
QString withoutOpeningAnd(const QString& condition, bool* dropped)
{
    // The word boundary keeps a field such as ANDRE at the start from losing its first three
    // letters.
    static const QRegularExpression opening(QStringLiteral("^\\s*AND\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = opening.match(condition);
    *dropped = m.hasMatch();
    return m.hasMatch() ? condition.mid(m.capturedEnd()) : condition;
}

} // namespace

// "FROM Inf_prod P, [Action] A WHERE …" gives (Inf_prod, P) and (Action, A); an item without an
// alias uses its name as alias. Only the last FROM counts, cut at its WHERE, and JOIN pieces are
// split with their ON part dropped.
Tables tablesOf(const QString& statement)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(QStringLiteral("\\b(LEFT|RIGHT|INNER|OUTER|CROSS|FULL)?\\s*(OUTER\\s+)?JOIN\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression on(QStringLiteral("\\bON\\b"), QRegularExpression::CaseInsensitiveOption);
    const int start = statement.lastIndexOf(from);
    if (start < 0) return {};
    // Skips the four letters of FROM.
    QString part = statement.mid(start + 4);
    const int end = part.indexOf(where);
    if (end >= 0) part = part.left(end);
    Tables out;
    for (const QString& item : part.split(',')) {
        for (QString piece : item.split(join)) {
            const int o = piece.indexOf(on);
            if (o >= 0) piece = piece.left(o);
            const QStringList words = piece.simplified().split(' ', Qt::SkipEmptyParts);
            if (words.isEmpty()) continue;
            const QString name = stripBrackets(words[0]);
            out << Table{name, words.size() > 1 ? words[1] : name};
        }
    }
    return out;
}

Bound parse(const QString& condition, const Tables& tables, const QSqlDatabase& db)
{
    // The limit applies to the raw text, before the opening AND is dropped.
    if (condition.size() > MaxLength)
        refuse(QStringLiteral("elle compte plus de %1 caractères.").arg(Formats::grouped(MaxLength, 0)));
    bool opened = false;
    const QString text = withoutOpeningAnd(condition, &opened);
    // A blank condition adds nothing, but an "AND" with nothing after it is refused.
    if (text.trimmed().isEmpty()) {
        if (opened) refuse(QStringLiteral("« AND » doit relier deux comparaisons."));
        return {};
    }
    Schema schema(tables, db);
    // The parentheses keep an OR of the condition from reaching across the AND joins of the
    // statement it is appended to.
    Bound b{QStringLiteral("("), {}};
    b += Parser(text, schema, db).condition();
    b += QStringLiteral(")");
    return b;
}

// "P.Nom_prod DESC, L.No_prop" gives the name order of P.Nom_prod followed by " DESC", then
// "L.No_prop" as typed. An empty item, such as after a trailing comma, fails the pattern and is
// refused.
QString order(const QString& order, const Tables& tables, const QSqlDatabase& db)
{
    static const QRegularExpression item(QStringLiteral("^\\s*(\\w+(\\.\\w+)?)(\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    Schema schema(tables, db);
    QStringList out;
    for (const QString& i : order.split(',')) {
        const QRegularExpressionMatch m = item.match(i);
        if (!m.hasMatch())
            throw DatasetError(QStringLiteral("L'ordre demandé « %1 » n'est pas une liste de champs.").arg(order));
        // Resolving only checks that the field exists in the tables; its result is not used.
        schema.resolve(m.captured(1));
        // A name column in the order French readers expect, as every list of names.
        const QString column = m.captured(1);
        // A field whose last part starts with NOM, without case, takes the name order; any other
        // item is kept as typed, trimmed.
        const bool name = column.section(QLatin1Char('.'), -1).startsWith(QLatin1String("NOM"), Qt::CaseInsensitive);
        out << (name ? NameOrder::by(column) + m.captured(3) : i.trimmed());
    }
    return out.join(QStringLiteral(", "));
}

} // namespace ConditionParser

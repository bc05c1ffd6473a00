/*
 * Parses a filter text once into a tree of nodes, then tests that tree against each row. tokenize
 * splits the text into names, quoted text, #dates#, numbers and operator symbols. Parser descends
 * by precedence (OR over AND over NOT and parentheses over single conditions) and throws
 * DatasetError at the first token it cannot place. The parsed tree holds field names only, so bind
 * has to give each condition its column index and Boolean flag before matches means anything,
 * since an unbound condition has column -1 and never matches.
 */
#include "platform/DatasetFilter.h"

#include <QRegularExpression>

#include "platform/Dataset.h"
#include "platform/DatasetValue.h"
#include "platform/Formats.h"

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like, IsNull, IsNotNull };
enum class Kind { Or, And, Not, Condition };
enum class LiteralKind { Null, Number, Text, Date };

struct Token {
    enum Type { Name, Text, Number, Date, Symbol, End } type;
    QString text;
};

// Every parse failure reports the whole filter text, never the token or position that failed.
[[noreturn]] void syntaxError(const QString& filter)
{
    throw DatasetError(QStringLiteral("Le filtre « %1 » n'est pas valide.").arg(filter));
}

QVector<Token> tokenize(const QString& s)
{
    QVector<Token> out;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == '\'' || c == '"') {
            QString text;
            int j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) syntaxError(s);
                if (s.at(j) == c) {
                    // A doubled quote inside the text stands for one quote, so 'L''Heureux' yields
                    // the text L'Heureux.
                    if (j + 1 < s.size() && s.at(j + 1) == c) {
                        text += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += s.at(j);
            }
            out.append({Token::Text, text});
            i = j + 1;
        } else if (c == '#') {
            const int j = s.indexOf('#', i + 1);
            if (j < 0) syntaxError(s);
            out.append({Token::Date, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == '[') {
            const int j = s.indexOf(']', i + 1);
            if (j < 0) syntaxError(s);
            out.append({Token::Name, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c.isDigit() || ((c == '-' || c == '+' || c == '.') && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            int j = i + 1;
            while (j < s.size() && (s.at(j).isDigit() || s.at(j) == '.')) ++j;
            out.append({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == '_') {
            int j = i + 1;
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == '_' || s.at(j) == '.')) ++j;
            out.append({Token::Name, s.mid(i, j - i)});
            i = j;
        } else if (c == '<' || c == '>' || c == '!' || c == '=') {
            int j = i + 1;
            if (j < s.size() && (s.at(j) == '=' || (c == '<' && s.at(j) == '>'))) ++j;
            out.append({Token::Symbol, s.mid(i, j - i)});
            i = j;
        } else if (c == '(' || c == ')') {
            out.append({Token::Symbol, QString(c)});
            ++i;
        } else {
            syntaxError(s);
        }
    }
    // The End token lets peek read one token past the input without going out of range.
    out.append({Token::End, QString()});
    return out;
}

// Keywords are Name tokens compared without regard to case, so "and", "And" and "AND" all join
// conditions.
bool isWord(const Token& t, const char* word)
{
    return t.type == Token::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// One node type serves for every level: Or and And hold two or more children, Not holds one, and
// Condition holds none and uses the fields below.
struct DatasetFilter::Node {
    Kind kind = Kind::Condition;
    std::vector<std::unique_ptr<Node>> children;
    // condition
    QString field;
    // Stays -1 until bind ties the field name to a column; eval then treats the condition as
    // false.
    int column = -1;
    bool boolean = false;
    Op op = Op::Eq;
    LiteralKind literal = LiteralKind::Null;
    double number = 0;
    QString text;        // case-folded
    QDate date;
    // Compiled once at parse time for LIKE, so no pattern is built per row.
    QRegularExpression like;

    bool eval(const QVariant* row, int size) const;
    bool compare(const QVariant& v) const;
};

namespace {

// Recursive-descent parser over the token list, with pos_ as the index of the next unread token.
class Parser {
public:
    Parser(const QString& text) : source_(text), tokens_(tokenize(text)) {}

    std::unique_ptr<DatasetFilter::Node> parse()
    {
        auto node = orExpr();
        if (peek().type != Token::End) syntaxError(source_);
        return node;
    }

private:
    const Token& peek() const { return tokens_.at(pos_); }
    Token take() { return tokens_.at(pos_++); }
    bool takeSymbol(const char* symbol)
    {
        if (peek().type == Token::Symbol && peek().text == QLatin1String(symbol)) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool takeWord(const char* word)
    {
        if (isWord(peek(), word)) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Builds a node of the given kind only when the joining word follows the first operand, so
    // "A=1" stays a bare condition while "A=1 OR B=2 OR C=3" becomes one Or node with three
    // children instead of nested pairs.
    std::unique_ptr<DatasetFilter::Node> joined(Kind kind, const char* word,
                                                std::unique_ptr<DatasetFilter::Node> (Parser::*next)())
    {
        auto first = (this->*next)();
        if (!isWord(peek(), word)) return first;
        auto node = std::make_unique<DatasetFilter::Node>();
        node->kind = kind;
        node->children.push_back(std::move(first));
        while (takeWord(word)) node->children.push_back((this->*next)());
        return node;
    }

    std::unique_ptr<DatasetFilter::Node> orExpr() { return joined(Kind::Or, "OR", &Parser::andExpr); }
    std::unique_ptr<DatasetFilter::Node> andExpr() { return joined(Kind::And, "AND", &Parser::unary); }

    // NOT binds tighter than AND and may repeat ("NOT NOT A=1"). Parentheses restart at orExpr,
    // which lets a group hold OR inside an AND.
    std::unique_ptr<DatasetFilter::Node> unary()
    {
        if (takeWord("NOT")) {
            auto node = std::make_unique<DatasetFilter::Node>();
            node->kind = Kind::Not;
            node->children.push_back(unary());
            return node;
        }
        if (takeSymbol("(")) {
            auto node = orExpr();
            if (!takeSymbol(")")) syntaxError(source_);
            return node;
        }
        return condition();
    }

    // A condition is a field name followed either by IS [NOT] NULL or by one operator and exactly
    // one literal.
    std::unique_ptr<DatasetFilter::Node> condition()
    {
        auto node = std::make_unique<DatasetFilter::Node>();
        if (peek().type != Token::Name) syntaxError(source_);
        node->field = take().text;
        if (takeWord("IS")) {
            node->op = takeWord("NOT") ? Op::IsNotNull : Op::IsNull;
            if (!takeWord("NULL")) syntaxError(source_);
            return node;
        }
        const Token op = take();
        // LIKE arrives as a Name token, so it is checked before the test that requires a Symbol.
        if (isWord(op, "LIKE")) node->op = Op::Like;
        else if (op.type != Token::Symbol) syntaxError(source_);
        else if (op.text == "=") node->op = Op::Eq;
        else if (op.text == "<>" || op.text == "!=") node->op = Op::Ne;
        else if (op.text == "<") node->op = Op::Lt;
        else if (op.text == ">") node->op = Op::Gt;
        else if (op.text == "<=") node->op = Op::Le;
        else if (op.text == ">=") node->op = Op::Ge;
        else syntaxError(source_);

        const Token value = take();
        if (value.type == Token::Number) {
            bool ok = false;
            node->number = value.text.toDouble(&ok);
            if (!ok) syntaxError(source_);
            node->literal = LiteralKind::Number;
        } else if (value.type == Token::Text) {
            node->literal = LiteralKind::Text;
            node->text = value.text.toCaseFolded();
        } else if (value.type == Token::Date) {
            node->literal = LiteralKind::Date;
            node->date = Formats::toDate(value.text.trimmed());
            if (!node->date.isValid()) syntaxError(source_);
        } else if (isWord(value, "NULL")) {
            node->literal = LiteralKind::Null;
        } else if (isWord(value, "TRUE") || isWord(value, "FALSE")) {
            node->literal = LiteralKind::Number;
            node->number = isWord(value, "TRUE") ? 1 : 0;
        } else {
            syntaxError(source_);
        }
        // LIKE accepts only a quoted text. The text is regex-escaped, then the escaped asterisk is
        // turned back into ".*", and the whole pattern is anchored; 'Dup*' thus becomes "Dup.*"
        // and matches the whole cell "Dupont" in any case, across line breaks too.
        if (node->op == Op::Like) {
            if (node->literal != LiteralKind::Text) syntaxError(source_);
            QString pattern = QRegularExpression::escape(node->text);
            pattern.replace(QLatin1String("\\*"), QLatin1String(".*")).replace(QLatin1String("%"), QLatin1String(".*"));
            node->like = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
        }
        return node;
    }

    QString source_;
    QVector<Token> tokens_;
    int pos_ = 0;
};

// Maps an operator to the comparison on two values of one type; LIKE and the null tests fall to
// false here.
template <typename T>
bool ordered(Op op, const T& a, const T& b)
{
    switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Gt: return a > b;
    case Op::Le: return a <= b;
    case Op::Ge: return a >= b;
    default: return false;
    }
}

} // namespace

// The checks run in order: the null tests first, then a NULL literal (only = and <> can hold),
// then a null cell, which fails every other operator, <> included. So "Ville <> 'Paris'" drops
// rows whose Ville is null.
bool DatasetFilter::Node::compare(const QVariant& v) const
{
    const bool null = DatasetValue::isNull(v);
    if (op == Op::IsNull) return null;
    if (op == Op::IsNotNull) return !null;
    if (literal == LiteralKind::Null) return op == Op::Eq ? null : op == Op::Ne ? !null : false;
    if (null) return false;
    switch (literal) {
    case LiteralKind::Number: {
        // For a Boolean column, = and <> compare truth rather than number, so a cell stored as -1
        // satisfies "= 1"; ordering operators still compare numbers.
        if (boolean && (op == Op::Eq || op == Op::Ne))
            return ordered(op, DatasetValue::truth(v), number != 0.0);
        bool ok = false;
        const double n = DatasetValue::number(v, &ok);
        // A cell that cannot be read as a number fails every operator.
        return ok && ordered(op, n, number);
    }
    case LiteralKind::Date: {
        const QDate d = Formats::toDate(v);
        return d.isValid() && ordered(op, d, date);
    }
    default:
        break;
    }
    // A quoted text that reads as a date is compared as a date against a date cell. LIKE skips
    // this step and matches the cell's text instead.
    if (v.type() == QVariant::Date || v.type() == QVariant::DateTime) {
        const QDate d = Formats::toDate(v);
        const QDate lit = Formats::toDate(text);
        if (lit.isValid() && op != Op::Like) return ordered(op, d, lit);
    }
    const QString t = DatasetValue::text(v);
    if (op == Op::Like) return like.match(t).hasMatch();
    // The case-insensitive compare gives a sign that is tested against 0: cell "b" against text
    // 'A' gives a positive value, so ">" holds.
    return ordered(op, t.compare(text, Qt::CaseInsensitive), 0);
}

// And and Or stop at the first child that settles the result; a condition whose column lies
// outside the row's size cells is false.
bool DatasetFilter::Node::eval(const QVariant* row, int size) const
{
    switch (kind) {
    case Kind::Or:
        for (const auto& c : children)
            if (c->eval(row, size)) return true;
        return false;
    case Kind::And:
        for (const auto& c : children)
            if (!c->eval(row, size)) return false;
        return true;
    case Kind::Not:
        return !children.front()->eval(row, size);
    case Kind::Condition:
        return column >= 0 && column < size && compare(row[column]);
    }
    return false;
}

// A blank or whitespace-only text leaves root_ null, so matches keeps every row and bind does
// nothing.
DatasetFilter::DatasetFilter(const QString& text)
{
    if (!text.trimmed().isEmpty()) root_ = Parser(text).parse();
}

DatasetFilter::~DatasetFilter() = default;

// Calling this again overwrites every condition's column and Boolean flag, which rebinds the tree
// after the columns change.
void DatasetFilter::bind(const std::function<int(const QString&)>& column, const std::function<bool(int)>& isBoolean)
{
    // Held in a std::function so that the lambda can call itself through its reference capture.
    std::function<void(Node&)> walk = [&](Node& node) {
        for (auto& c : node.children) walk(*c);
        if (node.kind != Kind::Condition) return;
        node.column = column(node.field);
        if (node.column < 0)
            throw DatasetError(QStringLiteral("Le champ %1 du filtre est introuvable.").arg(node.field));
        node.boolean = isBoolean(node.column);
    };
    if (root_) walk(*root_);
}

bool DatasetFilter::matches(const QVariant* row, int size) const { return !root_ || root_->eval(row, size); }

/*
 * Turns the dialogs' condition texts into statement fragments whose literals become bound values.
 * bind reads the text in one pass, moving each quoted text and each #date# into Bound::values and
 * leaving "?" in Bound::text. inList builds an IN test the same way from items that quotedItems
 * reads out of a double-quoted list. Bound's += and + join text and values together, so the "?"
 * marks stay in the order of their values. replaceStateClause and withoutProgrammeClauses edit the
 * raw condition before it is bound, and they skip matches inside quoted values by counting the
 * quotes before them.
 */
#include "reports/ConditionText.h"

#include <QDate>
#include <QRegularExpression>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/TypedInput.h"

namespace ConditionText {

// Both parts are appended, so the other fragment's "?" marks keep their values, which follow this
// fragment's.
Bound& Bound::operator+=(const Bound& other)
{
    text += other.text;
    values += other.values;
    return *this;
}

// This adds no value, so more must hold no "?" of its own.
Bound& Bound::operator+=(const QString& more)
{
    text += more;
    return *this;
}

// left is taken by value, so the sum is built on a copy and neither operand changes.
Bound operator+(Bound left, const Bound& right)
{
    left += right;
    return left;
}

QStringList quotedItems(const QString& list)
{
    // A doubled quote inside an item stands for one (the dialogs double a quote of a description).
    QStringList items;
    int i = 0;
    while (true) {
        // Text outside quotes, commas included, is skipped: the next item starts at the next
        // quote.
        const int open = list.indexOf('"', i);
        if (open < 0) break;
        // Starting from emptyText keeps an item "" bound as '' rather than NULL.
        QString item = emptyText();
        int j = open + 1;
        bool closed = false;
        // Example: "PS","A""B","" gives PS, A"B and an empty item.
        for (; j < list.size(); ++j) {
            if (list[j] != '"') {
                item += list[j];
            } else if (j + 1 < list.size() && list[j + 1] == '"') {
                item += '"';
                ++j;
            } else {
                closed = true;
                break;
            }
        }
        // An item whose quote is never closed ends the reading and is dropped, along with anything
        // after it.
        if (!closed) break;
        items << item;
        i = j + 1;
    }
    return items;
}

// Items compare whole and exactly, with blanks on the right, so an item "PS " does not match "PS".
bool hasItem(const QString& list, const QString& item) { return quotedItems(list).contains(item); }

QString emptyText()
{
    // Not QString(): a null string is bound as NULL, which no '' of a column equals.
    return QStringLiteral("");
}

namespace {

// The word before position end (letters only), upper case.
QString previousWord(const QString& text, int end)
{
    // Steps back over blanks and then over letters. In Nom like "A*" with end at the quote, this
    // gives LIKE.
    int j = end - 1;
    while (j >= 0 && text[j].isSpace()) --j;
    const int last = j;
    while (j >= 0 && text[j].isLetter()) --j;
    return text.mid(j + 1, last - j).toUpper();
}

QString likePattern(QString value)
{
    // Example: AB* becomes AB% and ?X becomes _X.
    value.replace('*', '%');
    value.replace('?', '_');
    return value;
}

} // namespace

QVariant literalDate(const QString& text)
{
    // The formats are tried in order, and the first one that reads a valid date decides. That date
    // is still refused when its year is not plausible.
    for (const char* format : {"yyyy-MM-dd", "MM/dd/yyyy", "M/d/yyyy", "yyyy/MM/dd"}) {
        const QDate d = QDate::fromString(text.trimmed(), QString::fromLatin1(format));
        if (d.isValid()) return TypedInput::isPlausibleYear(d.year()) ? QVariant(d) : QVariant();
    }
    return {};
}

Bound bind(const QString& condition, const QSqlDatabase& db)
{
    Bound out;
    const int n = condition.size();
    int i = 0;
    // Quotes, # and [ start a value or a name; every other character is copied as it stands.
    while (i < n) {
        const QChar c = condition[i];
        if (c == '"' || c == '\'') {
            QString value = emptyText();
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (condition[j] == c) {
                    // A doubled quote of the same kind is one quote in the value. The other kind
                    // of quote is plain text inside it.
                    if (j + 1 < n && condition[j + 1] == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += condition[j++];
            }
            if (!closed)
                throw DatasetError(QStringLiteral("La condition contient un guillemet qui n'est pas fermé : %1")
                                       .arg(condition.mid(i, 40)));
            while (!value.isEmpty() && value.back().isSpace()) value.chop(1);
            // The word before the opening quote decides whether * and ? turn into LIKE wildcards.
            // Blanks on the right are already gone at this point.
            if (previousWord(condition, i) == QLatin1String("LIKE")) value = likePattern(value);
            out.text += '?';
            out.values << value;
            i = j + 1;
        } else if (c == '#') {
            // A missing closing # leaves the date invalid, and the condition is refused.
            const int close = condition.indexOf('#', i + 1);
            const QVariant date = close > 0 ? literalDate(condition.mid(i + 1, close - i - 1)) : QVariant();
            if (!date.isValid())
                throw DatasetError(QStringLiteral("La condition contient une date illisible : %1").arg(condition.mid(i, 20)));
            out.text += '?';
            // The date is bound in the form DatasetSql::toDb gives for db.
            out.values << DatasetSql::toDb(db, date);
            i = close + 1;
        } else if (c == '[') {
            const int close = condition.indexOf(']', i + 1);
            if (close < 0) throw DatasetError(QStringLiteral("La condition contient un crochet qui n'est pas fermé."));
            // A bracketed name stays in the text as a name, quoted for db, and is not bound as a
            // value.
            out.text += DatasetSql::quoteTable(db, condition.mid(i + 1, close - i - 1));
            i = close + 1;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

Bound inList(const QString& column, const QStringList& items)
{
    Bound out;
    out.text = column + QStringLiteral(" in (");
    // An empty list gives in (NULL), which matches no row, because a comparison with NULL is never
    // true.
    if (items.isEmpty()) out.text += QStringLiteral("NULL");
    bool empty = false;
    // Example: column T.Code with items "AB " and "" gives (T.Code in (?, ?) OR T.Code IS NULL),
    // bound to AB and ''.
    for (int i = 0; i < items.size(); ++i) {
        out.text += i ? QStringLiteral(", ?") : QStringLiteral("?");
        QString item = items[i];
        while (!item.isEmpty() && item.back().isSpace()) item.chop(1);
        // Items lose their blanks on the right, as bind's values do. A single blank item turns the
        // test into the OR form below.
        empty = empty || item.isEmpty();
        out.values << (item.isEmpty() ? emptyText() : item);
    }
    out.text += ')';
    // An empty item stands for the value left empty, whichever way it was left: '' or NULL.
    if (empty) out.text = QStringLiteral("(%1 OR %2 IS NULL)").arg(out.text, column);
    return out;
}

QString replaceStateClause(const QString& condition, const QString& clause)
{
    // Matches Etat, with an optional prefix such as T., followed by in, <> or =. The \b before
    // Etat keeps a name that only ends in Etat from matching.
    static const QRegularExpression state(QStringLiteral("(\\b\\w+\\.)?\\bEtat\\s*(in\\b|<>|=)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The first state clause outside quoted values.
    int from = 0;
    while (true) {
        const QRegularExpressionMatch m = state.match(condition, from);
        if (!m.hasMatch()) break;
        const int at = m.capturedStart();
        // A match counts only when an even number of each kind of quote comes before it. The
        // clause then replaces the match and all that follows it.
        if (condition.left(at).count('"') % 2 == 0 && condition.left(at).count('\'') % 2 == 0)
            return condition.left(at) + clause;
        from = m.capturedEnd();
    }
    const QString trimmed = condition.trimmed();
    // Without a state clause, the clause is joined with a blank when the condition is empty or
    // ends in AND or WHERE, and with AND otherwise.
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1String("AND"), Qt::CaseInsensitive)
        || trimmed.endsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
        return condition + ' ' + clause;
    return condition + QStringLiteral(" AND ") + clause;
}

QString withoutProgrammeClauses(const QString& condition)
{
    // The leading \s* takes the blanks before AND, so removing a clause does not leave them
    // behind.
    static const QRegularExpression programme(QStringLiteral("\\s*\\bAND\\s+(\\w+\\.)?Program\\s+in\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = condition;
    int from = 0;
    while (true) {
        const QRegularExpressionMatch m = programme.match(out, from);
        if (!m.hasMatch()) break;
        const int at = m.capturedStart();
        const QString before = out.left(at);
        // A match that falls inside a quoted value is skipped.
        if (before.count('"') % 2 != 0 || before.count('\'') % 2 != 0) {
            from = m.capturedEnd();
            continue;
        }
        // The closing parenthesis outside the list's quoted items.
        int end = m.capturedEnd();
        QChar quote;
        // Scans to the ")" that closes the list, ignoring any ")" inside a quoted item.
        for (; end < out.size(); ++end) {
            const QChar ch = out.at(end);
            if (!quote.isNull()) {
                if (ch == quote) quote = QChar();
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == ')') {
                break;
            }
        }
        // Removes from the blanks before AND through the ")". When there is no ")", the rest of
        // the text goes.
        out.remove(at, std::min<int>(end + 1, out.size()) - at);
        // The search resumes at the same place, because the following text has moved there; a
        // clause that comes right after is removed too.
        from = at;
    }
    return out;
}

} // namespace ConditionText

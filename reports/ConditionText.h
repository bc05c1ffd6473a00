#pragma once
// Condition texts as the dialogs write them ("T.Code_int in (\"AB \",\"\") AND Nom_prod = \"L'Heureux\"")
// and the double-quoted lists of the works report dialog ("\"PS\",\"PE\","). Quoted items are values:
// they leave the text and are bound, so that a name holding a quote works and nothing typed can
// change what the statement does. Shared by every caller that hands a condition to a statement.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace ConditionText {

// A statement fragment with "?" in place of its values, and the values in order.
struct Bound {
    QString text;
    QVariantList values;
    Bound& operator+=(const Bound& other);
    Bound& operator+=(const QString& text);
};
Bound operator+(Bound left, const Bound& right);

// The items of a list of double-quoted values separated by commas, without their quotes; empty
// items (the dialogs close their lists with "") are kept. Blanks on the right of an item are kept.
QStringList quotedItems(const QString& list);
// Whether the list holds the item exactly (a whole item, not a piece of one).
bool hasItem(const QString& list, const QString& item);
// An empty text that is bound as '' (a null QString is bound as NULL).
QString emptyText();

// The condition with its literals bound: "…" and '…' (a doubled quote inside stands for one), and
// #yyyy-mm-dd# or #mm/dd/yyyy# dates. Text values lose their blanks on the right (the query
// builder pads them to the field width). After LIKE, the wildcards * and ? become % and _.
// [Name] becomes a portable quoted name. Throws DatasetError with a French message when a quote
// is left open.
Bound bind(const QString& condition, const QSqlDatabase& db);

// A #…# date of a condition (yyyy-mm-dd, mm/dd/yyyy or yyyy/mm/dd), a QDate; invalid when the
// calendar lacks the day or its year is out of the range typed dates take.
QVariant literalDate(const QString& text);

// " in (?, ?, …)" over items (one "?" per item, an empty list giving "in (NULL)"). An empty item
// takes in the rows whose column is '' or NULL alike: "(<column> in (…, ?) OR <column> IS NULL)".
Bound inList(const QString& column, const QStringList& items);

// The condition with its works-line state clause ("Etat in (…)", "Etat <> …", "Etat = …", with or
// without a table prefix) and everything after it replaced by clause; without a state clause the
// clause is added with AND.
QString replaceStateClause(const QString& condition, const QString& clause);

// The condition without its programme clauses ("AND Program in (…)", with or without a table
// prefix): for statements over works lines that carry no programme (executed, invoiced).
QString withoutProgrammeClauses(const QString& condition);

} // namespace ConditionText

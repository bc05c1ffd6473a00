#pragma once
// The main database's tables described as data: every table with its columns (name, kind, text
// width), its row key and its indexes. The DDL of both engines is generated from it
// (MainSchema), and code that needs the kind of a main-database column without asking the engine
// (the provincial validation, the dataset catalogue's yes/no fields) reads it here.
//
// Names keep the case the program has always used ("Inf_prod", "NO_ACT"); lookups ignore case.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "platform/TypedInput.h"

namespace SchemaDefinition {

enum class Kind { Text, SmallInt, Integer, Real, Date, Boolean, Memo };

struct Column {
    QString name;
    Kind kind = Kind::Text;
    int width = 0;            // characters, for Text only
    bool autoIncrement = false;
    // What a column of figures holds, whatever its kind (many figures sit in text columns): every
    // editor of the column reads what is typed by it (SchemaFigures.cpp declares them).
    std::optional<TypedInput::Figure> figure;
};

struct Index {
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    QString key;              // primary key column: a natural key of the table or the integer ID
    bool optional = false;    // created only on request (Secteur), completed when present
    QVector<Column> columns;  // in table order, the key included
    QVector<Index> indexes;

    const Column* column(const QString& name) const; // ignoring case, nullptr when absent
    QStringList columnNames() const;
};

// Every table, in creation order.
const QVector<Table>& tables();
// A table by name ignoring case, or nullptr.
const Table* table(const QString& name);
// Kind of a column; false in found (and Text) when the table or column is unknown.
Kind columnKind(const QString& table, const QString& column, bool* found = nullptr);
// The yes/no columns of a table (stored as SMALLINT 0/1).
QStringList booleanColumns(const QString& table);
// The date columns of a table (text yyyy-MM-dd on SQLite).
QStringList dateColumns(const QString& table);
// The columns of figures of a table, each with the rule what is typed into it is read by.
QHash<QString, TypedInput::Figure> figureColumns(const QString& table);
// The column names that are yes/no in every table that has them, for queries whose tables are
// only known when they run.
QStringList unambiguousBooleanColumns();

// The integer row key given to tables that have no natural key.
inline const QString RowKey = QStringLiteral("ID");
// The column that keys a work table's rows to the run of the program that wrote them
// (Global_v::Cle_session), so that one workstation never empties another's rows.
inline const QString SessionKey = QStringLiteral("CLE_SESSION");
// The print-job key of the report work tables.
inline const QString PrintJobKey = QStringLiteral("RGUID");
// The 26 species codes of the stand inventory.
const QStringList& speciesCodes();

// The column list notation of the table of tables, exposed for its tests: names separated by
// blanks, each with an optional kind after ":" (T<n> text of n characters, T text of 255, S small
// integer, I integer, R real, D date, B yes/no, M memo; text of 255 when omitted). "{a-b}" in a
// name numbers it from a to b; "(A# B#){a-b}" repeats a group slot by slot with # the number;
// "{SP}" in place of a range runs over the species codes. Throws std::invalid_argument on a
// malformed list.
QVector<Column> parseColumns(const QString& notation);

} // namespace SchemaDefinition

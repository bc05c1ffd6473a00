#pragma once
// "Contains this text" on a name column, ignoring letter case and accents, on SQLite and
// PostgreSQL alike: "lévesque", "LEVESQUE" and "Lévesque" all find "Lévesque, Denis", "d'anjou"
// finds "D'Anjou, Jean". The typed text is bound as a parameter (as a pattern where each letter
// stands for its upper- and lower-case, accented or not, forms); "%", "_", "*" and the like are
// plain characters. The owner search of the selection dialog and of the search tree both use it.
//
//   const NameFilter::Condition c = NameFilter::contains(db, "NOM_PROD", text, "Pnom");
//   ds.setSql("SELECT * FROM Inf_prod WHERE " + c.sql + " ORDER BY NOM_PROD");
//   ds.setParam(c.param, c.value);
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace NameFilter {

struct Condition {
    QString sql;    // "<column> GLOB :<param>" or "<column> ~ :<param>"
    QString param;  // the parameter's name, without ":"
    QVariant value; // the pattern to bind
};

// column: a column name the program writes (never typed text). An empty text keeps every row
// whose column is not null.
Condition contains(const QSqlDatabase& db, const QString& column, const QString& text,
                   const QString& param = QStringLiteral("Pnom"));

// The patterns themselves (engines: SQLite GLOB, PostgreSQL regular expression).
QString globPattern(const QString& text);
QString regexPattern(const QString& text);

} // namespace NameFilter

#pragma once
// What the provincial validators need besides the record's datasets: the main database, the
// connection name under which an agency's validation database is opened, and the kinds of the
// program's columns. The validators take it explicitly so that they run on fixture databases.
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Kinds of columns as the field-dictionary tests tell them apart. The main database keeps its
// texts as WideText; Text is the single-byte text of the provincial dBASE files.
enum class FieldKind { Text, WideText, SmallInteger, Integer, Real, Date, Boolean, Memo, Unknown };

using ColumnKindFn = std::function<FieldKind(const QString& table, const QString& column)>;

// The kind of a main-database column from the schema's catalogue (texts are WideText); Unknown
// for a column the catalogue does not hold.
FieldKind mainDatabaseColumnKind(const QString& table, const QString& column);

struct ProvincialValidationContext {
    QSqlDatabase main;              // Municipa, U_cadast, Agence, Programme, Travaux
    QString validationConnection;   // e.g. the data module's ADOConnection_SIGGA
    ColumnKindFn columnKind;        // kind of a main-database column
};

enum class ValidationOutcome {
    Valid,    // no error (warnings may remain)
    Invalid,  // errors listed
    Stopped,  // the agency or its provincial folder is unusable: the message was shown
};

// The two result texts: each message followed by a carriage return.
struct ValidationTexts {
    QString errors;
    QString warnings;
    void error(const QString& message) { errors += message + QLatin1Char('\r'); }
    void warning(const QString& message, int returns = 1)
    {
        warnings += QStringLiteral("Avertissement - ") + message + QString(returns, QLatin1Char('\r'));
    }
};

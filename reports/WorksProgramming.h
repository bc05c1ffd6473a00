#pragma once
// The works programming window's update: the chosen works lines get a programme, optionally a
// budget envelope, and their programmed units, and become prescribed ("PS"). Every line is updated
// in one transaction with bound values; the units are checked before anything changes.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace WorksProgramming {

struct Line {
    QString noPresc;   // empty for a planned line (state "PG", no prescription yet)
    QString idProp;    // the lot of a planned line
    QString codeInt;
    QVariant superfP;  // the prescribed area, the programmed units by default
};

struct Choice {
    QString programme;  // "Programmation :"
    QString envelope;   // "Enveloppe budgétaire:", left as it is when empty
    QString units;      // "Unités programmées": 0 gives each line its prescribed area
};

// The programmed units typed, or an empty QVariant with a French message in *error when the
// text is not a number (a comma or a point as decimal separator).
QVariant parseUnits(const QString& text, QString* error);

// Updates every line, or none: a bad units text is refused before anything changes (false and
// *error); a database failure throws DatasetError and leaves every line as it was.
// Kept as the lines have always been programmed: a planned line updates every line of its lot
// with the same works code.
bool apply(const QSqlDatabase& db, const QList<Line>& lines, const Choice& choice, QString* error);

} // namespace WorksProgramming

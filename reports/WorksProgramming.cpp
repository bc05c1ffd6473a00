/*
 * Applies the works programming window's choice to the chosen lines of Banque_t. parseUnits turns
 * the typed units into a number, accepting a comma as decimal separator. apply then runs one
 * UPDATE per line, setting the programme, state PS, the envelope when one was chosen, and the
 * programmed units, all inside one inTransaction call. A line is matched by prescription and works
 * code, or, when it has no prescription, by lot and works code.
 */
#include "reports/WorksProgramming.h"

#include <QSqlQuery>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"

namespace WorksProgramming {

QVariant parseUnits(const QString& text, QString* error)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (ok) return value;
    if (error)
        *error = QStringLiteral("Les unités programmées doivent être un nombre (« %1 ») : aucune ligne n'a été "
                                "modifiée.")
                     .arg(text);
    return {};
}

bool apply(const QSqlDatabase& db, const QList<Line>& lines, const Choice& choice, QString* error)
{
    const QVariant units = parseUnits(choice.units, error);
    // A bad units text returns false before the transaction starts, so no line changes.
    if (!units.isValid()) return false;
    // Units of 0, for example typed as "0,0", give each line its own prescribed area instead.
    const bool byArea = units.toDouble() == 0.0;
    const QString table = DatasetSql::quoteTable(db, QStringLiteral("Banque_t"));
    QString set = QStringLiteral("UPDATE %1 SET Program = ?, Etat = ?").arg(table);
    if (!choice.envelope.isEmpty()) set += QStringLiteral(", Env_budget = ?");
    set += QStringLiteral(", S_program = ?");

    inTransaction(db, [&] {
        QSqlQuery q(db);
        for (const Line& line : lines) {
            QVariantList values{choice.programme, QStringLiteral("PS")};
            if (!choice.envelope.isEmpty()) values << choice.envelope;
            // Values are added in the order of the placeholders: programme, state, then the
            // envelope if any, then the units, then the two WHERE keys.
            values << (byArea ? line.superfP : units);
            QString sql = set;
            if (!line.noPresc.isEmpty()) {
                sql += QStringLiteral(" WHERE NO_PRESC = ? AND Code_int = ?");
                values << line.noPresc << line.codeInt;
            } else {
                sql += QStringLiteral(" WHERE ID_PROP = ? AND Code_int = ?");
                values << line.idProp << line.codeInt;
            }
            DatasetSql::runPositional(q, sql, values);
        }
    });
    return true;
}

} // namespace WorksProgramming

/*
 * Builds the SQL text and bound values of the window's two lists and opens them into Dataset
 * objects. byState serves both prescriptions (alias P, person in RESP) and reports (alias R,
 * person in RESP_EX), and byNumberOf does the same for the number search. run() closes,
 * re-parameterises and reopens a list, and shows any database error itself. Number searches try
 * the exact statement before the case-insensitive one.
 */
#include "documents/TechnicalSearch.h"

#include "platform/Dataset.h"
#include "platform/Messages.h"

namespace TechnicalSearch {

// Declared ahead so that runByNumber, defined below, can call it.
bool run(Dataset& list, const Statement& statement);

namespace {

const QString PrescriptionColumns = QStringLiteral("SELECT P.NO_PRESC, P.DATE_PRESC, P.PNO_PARC FROM Inf_pres P ");
const QString ReportColumns = QStringLiteral("SELECT R.NO_PRESC, R.NO_RAP, R.DATE_EXC, R.IMPRIMEE FROM Inf_rap R ");

// Old records may hold -1 for yes and nothing at all for no.
QString stateTest(const QString& alias, int state)
{
    // State 0 keeps any nonzero flag, -1 included. Every other state keeps 0 and NULL, so a record
    // whose flag was never set lists as not printed.
    return state == 0 ? QStringLiteral("%1.IMPRIMEE <> 0").arg(alias)
                      : QStringLiteral("(%1.IMPRIMEE = 0 OR %1.IMPRIMEE IS NULL)").arg(alias);
}

Statement byState(const QString& select, const QString& alias, const QString& personColumn, const QString& order,
                  int state, const QString& person)
{
    Statement s;
    s.sql = select + QStringLiteral("WHERE ") + stateTest(alias, state);
    if (!person.isEmpty()) {
        // The column is trimmed and both sides upper-cased, but the typed value is not trimmed. A
        // column "ab " matches "AB", while a typed "ab " matches nothing.
        s.sql += QStringLiteral(" AND UPPER(TRIM(%1.%2)) = UPPER(:person)").arg(alias, personColumn);
        s.values.insert(QStringLiteral("person"), person);
    }
    s.sql += QStringLiteral(" ORDER BY ") + order;
    return s;
}

Statement byNumberOf(const QString& select, const QString& alias, const QString& order, const QString& number,
                     bool anyCase)
{
    // Equality, not a prefix search: a 15-character input is compared by its first 13 characters
    // only.
    const QString test = anyCase ? QStringLiteral("UPPER(%1.NO_PRESC) = UPPER(:number)") : QStringLiteral("%1.NO_PRESC = :number");
    return {select + QStringLiteral("WHERE ") + test.arg(alias) + QStringLiteral(" ORDER BY ") + order,
            {{QStringLiteral("number"), number.left(13)}}};
}

// The number as typed first, which the key's index finds at once; then without regard to case.
void runByNumber(Dataset& list, const Statement& exact, const Statement& anyCase)
{
    // The case-insensitive pass runs only when the exact one opened and found no row. An error in
    // the first, already shown, ends the search.
    if (run(list, exact) && list.recordCount() == 0) run(list, anyCase);
}

} // namespace

Statement prescriptionsByState(int state, const QString& person)
{
    return byState(PrescriptionColumns, QStringLiteral("P"), QStringLiteral("RESP"), QStringLiteral("P.NO_PRESC"),
                   state, person);
}

Statement reportsByState(int state, const QString& person)
{
    return byState(ReportColumns, QStringLiteral("R"), QStringLiteral("RESP_EX"),
                   QStringLiteral("R.NO_PRESC, R.NO_RAP"), state, person.left(20));
}

Statement prescriptionsByNumber(const QString& number, bool anyCase)
{
    return byNumberOf(PrescriptionColumns, QStringLiteral("P"), QStringLiteral("P.NO_PRESC"), number, anyCase);
}

Statement reportsByNumber(const QString& number, bool anyCase)
{
    return byNumberOf(ReportColumns, QStringLiteral("R"), QStringLiteral("R.NO_PRESC, R.NO_RAP"), number, anyCase);
}

bool run(Dataset& list, const Statement& statement)
{
    list.close();
    list.setSql(statement.sql);
    // Parameters are cleared first, so a person bound by an earlier statement never lingers into
    // one without a person.
    list.clearParams();
    for (auto it = statement.values.constBegin(); it != statement.values.constEnd(); ++it)
        list.setParam(it.key(), it.value());
    try {
        list.open();
        return true;
    } catch (const DatasetError& e) {
        // Only DatasetError is caught. The list is closed again so its grid shows nothing rather
        // than stale rows.
        list.close();
        Messages::show(QStringLiteral("La recherche n'a pas pu se faire : %1").arg(e.text));
        return false;
    }
}

void byStateAndPerson(Dataset& prescriptions, Dataset& reports, int state, const QString& person)
{
    // The two searches are independent: a failed prescription search still runs the report search.
    run(prescriptions, prescriptionsByState(state, person));
    run(reports, reportsByState(state, person));
}

void byNumber(Dataset& prescriptions, Dataset& reports, const QString& number)
{
    prescriptions.close();
    if (number.isEmpty()) return;
    runByNumber(prescriptions, prescriptionsByNumber(number, false), prescriptionsByNumber(number, true));
    runByNumber(reports, reportsByNumber(number, false), reportsByNumber(number, true));
}

} // namespace TechnicalSearch

#pragma once
// The searches of the technical reports print window: prescriptions and execution reports by
// printed state and responsible person, or by prescription number, run into the two list queries
// the window's grids show. Person and number are bound values compared without regard to case;
// a flag never set counts as not printed.
#include <QString>
#include <QVariantMap>

class Dataset;

namespace TechnicalSearch {

struct Statement {
    QString sql;
    QVariantMap values;
};

// state: 0 "Imprimé(e)s"; any other index, none included, "Non imprimé(e)s". An empty person
// lists every document in that state. Reports compare only the person's first 20 characters.
Statement prescriptionsByState(int state, const QString& person);
Statement reportsByState(int state, const QString& person);
// The first 13 characters of the number, whatever the printed state; exactly as typed, or
// without regard to case.
Statement prescriptionsByNumber(const QString& number, bool anyCase);
Statement reportsByNumber(const QString& number, bool anyCase);

// Closes the dataset and reopens it on the statement. A database error is told to the user in
// French and leaves the list closed; answers whether it opened.
bool run(Dataset& list, const Statement& statement);

// "Rechercher" beside the person: both lists.
void byStateAndPerson(Dataset& prescriptions, Dataset& reports, int state, const QString& person);
// "Rechercher" beside the number: the number as typed, else without regard to case. An empty
// number closes the prescription list and leaves the report list as it is.
void byNumber(Dataset& prescriptions, Dataset& reports, const QString& number);

} // namespace TechnicalSearch

#pragma once
// The lot list of a property ("9, 12, 13") and the sums of its lots' areas, for every property or
// for chosen ones, and the shared table List_lot rebuilt from them. The lot lists of the catalogue,
// the selection dialog and the management plan read what the last rebuild wrote.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace LotLists {

struct Property {
    QString act, prop;
    QString lots;  // its lots in number order, separated by ", "
    double a = 0, b = 0, r = 0, t = 0, p = 0; // sums of Sup_a, Sup_b, Sup_r, Sup_t, Sup_p
};

struct Key {
    QString act, prop;
};

// Lots in number order ("9, 9A, 13, 48"), separated by ", ", nothing after the last.
QString join(QStringList lots);

// Every property when keys is null, else the chosen ones; in the order of No_act, No_prop.
// Throws DatasetError.
QVector<Property> compute(const QSqlDatabase& db, const QVector<Key>* keys = nullptr);

// Rebuilds List_lot in one transaction: a reader sees the previous lists until the new ones are
// all written, and a failure leaves the previous lists. Answers the number of properties listed.
// Throws DatasetError.
int rebuild(const QSqlDatabase& db);

} // namespace LotLists

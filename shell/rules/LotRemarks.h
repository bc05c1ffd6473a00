#pragma once
// A lot has one remarks row (Mem_prop, keyed by owner and property number). The remarks an owner
// got while it had no lot carry no property number; they are the first lot's, which takes them
// when it is added. Where they meet remarks already under the lot's keys, the two become one row,
// each text kept, the older first: nothing typed is lost and the lot's page shows all of it.
//
//   LotRemarks::gather(db, "0042", "01");   // within the lot's insert, with the keys it is saved with
#include <QSqlDatabase>
#include <QString>

namespace LotRemarks {

// Whether a row's property number counts as none (NULL, empty or blanks).
QString lotlessCondition();

// The owner's lotless remarks and those under (noAct, noProp) gathered into one row under those
// keys: each text column joined in the order the rows were written (a blank line between two
// texts, a text already there not repeated), each other column the lot's own value, else the
// lotless one's. Rows
// of the owner's other lots and of other owners stay as they are. Returns the rows gathered.
int gather(const QSqlDatabase& db, const QString& noAct, const QString& noProp);

// The texts of two rows meeting, as gather joins them.
QString joined(const QString& first, const QString& second);

} // namespace LotRemarks

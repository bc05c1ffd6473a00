#pragma once
// The pick lists of the dictionary table Liste_choix_dict, as the windows' lists show them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace PickLists {

// The descriptions of one dictionary ("TENURE", "ENV_BUDG"…), ordered by description. Throws
// DatasetError.
QStringList descriptions(const QSqlDatabase& db, const QString& dictionary);
// What a grid's pick list offers: an empty entry first (to clear the cell), then the descriptions;
// nothing when the dictionary cannot be read, the cell then taking any typed text.
QStringList choices(const QSqlDatabase& db, const QString& dictionary);

} // namespace PickLists

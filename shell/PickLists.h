#pragma once
// The pick lists of the dictionary table Liste_choix_dict, as the windows' lists show them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace PickLists {

// The descriptions of one dictionary ("TENURE", "ENV_BUDG"…), ordered by description. Throws
// DatasetError.
QStringList descriptions(const QSqlDatabase& db, const QString& dictionary);
// What a record keeps of a dictionary item chosen in a sheet's box: its code, as the records,
// the transfers and the lists read it. A tenure is its first three characters ("4A1 Producteur
// individuel" gives "4A1"); an item written "code - meaning" is the part before " - " ("B - 61 à
// 80 %" gives "B"); any other item is kept whole.
QString code(const QString& dictionary, const QString& description);

// What a grid's pick list offers: an empty entry first (to clear the cell), then the descriptions;
// nothing when the dictionary cannot be read, the cell then taking any typed text.
QStringList choices(const QSqlDatabase& db, const QString& dictionary);

} // namespace PickLists

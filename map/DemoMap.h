#pragma once
// The map of a demonstration data root: lots, stands, prescribed parcels and executed works as
// shapefiles in MTM zone 8, keyed by the demonstration records, and the project Defaut.ttkgp
// that opens them, all under <data root>/Projet/. Needs the map library (GisApplication).
#include <QSqlDatabase>
#include <QString>

namespace DemoMap {

inline constexpr int Zone = 8;

// Reads the lots (Inf_prop), stands (Inf_peup), prescriptions (Inf_pres) and executed works
// (Banque_f, Banque_h) of db and lays them out on a grid, each polygon as large as its record says
// (lot SUP_T, stand SUPERF, works SUPERFICIE): each lot a block, its stands strips of it, a
// prescription's parcel the lot's first stand and its works inside the parcel. Writes
// Config_gis.ini (zone 8) in the data root when there is none. False with a French message.
bool create(const QString& dataRoot, const QSqlDatabase& db, QString* error = nullptr);

} // namespace DemoMap

#pragma once
// Layer roles: each vector layer whose table carries one of the nine key fields plays that key's
// role (lots, stands, prescribed parcels, executed works, ...). The scan works on plain layer
// descriptions so that it runs without the map library.
#include <QList>
#include <QString>
#include <QStringList>

namespace LayerRoles {

struct LayerInfo {
    QString name;
    bool raster = false;   // raster or web-map layer: takes no role
    bool visible = true;
    QStringList fields;    // attribute field names, in field order
};

struct Result {
    QString lot, peuplement, prescription, travaux, paf, paie, tco, ppmv, lotReforme;
    bool rasterActif = false;
    // One message per role found on more than one layer (lot, stand, parcels, works, plan).
    QStringList messages;
};

// Layers in drawing order, bottom first: when several layers carry the same key, the upper one
// (the later in that order) plays the role.
Result scan(const QList<LayerInfo>& layers);

// The role key field among a layer's fields (as the layer spells it), empty when it has none.
QString keyFieldOf(const QStringList& fields);

// Stores the role names and Raster_actif in the program-wide state.
void apply(const Result& result);

} // namespace LayerRoles

#pragma once
// The geomatic validation and export of a loaded invoice, without a screen: each contract-bound
// line must point to an executed-works polygon of the map, and the export copies every line's
// polygons into Export_<invoice number>.shp. The works layer comes from the map's role; one key
// index serves a whole run.
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include "billing/AdministrativeValidation.h"
#include "billing/TransferSelection.h"

class QgsVectorLayer;

class GeomaticTransfer {
public:
    // works: the executed-works layer (null when the map has none).
    GeomaticTransfer(const QSqlDatabase& main, QgsVectorLayer* works) : main_(main), works_(works) {}

    // The rows to append to the rejection list: the line's 1-based position, its prescription,
    // "Lien géomatique vide" or "Lien géomatique incorrect", and its report number (in nomProd).
    // False with a French message when no invoice with lines is loaded. Throws DatasetError.
    bool validate(const TransferSelection& selection, QVector<Rejection>* rows, QString* error) const;

    struct Outcome {
        bool written = false;
        QString path;        // the shapefile
        QString layerName;   // its name on the map, Export_<number>.shp
        int polygons = 0;
        QString message;     // the closing message or the reason nothing was written
    };
    // Writes Export_<number>.shp into folder (the number made safe for a file name), replacing an
    // older one; epsg: 32180 + the map's MTM zone.
    Outcome exportPolygons(const TransferSelection& selection, const QString& folder, int epsg) const;

private:
    bool usable(const TransferSelection& selection, QString* error) const;
    QSqlDatabase main_;
    QgsVectorLayer* works_;
};

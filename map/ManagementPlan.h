#pragma once
// The management plan's map work without a screen: the plan layer Paf_temp/Temp_paf.shp of the
// project folder, its clip on the eco-forest map, its update from a drawn polygon, the automatic
// numbering of its strata, its annotations, setting it aside and recovering it, the theme
// converted into a plan, and the PPMV clip and legend. Every change of the plan files goes
// through the replace step: a failure leaves them as they were.
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include <qgsfeature.h>

#include "map/MapEditing.h"
#include "map/OwnLayerFiles.h"

class ConfigGis;
class QgsVectorLayer;

namespace ManagementPlan {

inline const QString LayerName = QStringLiteral("Temp_paf.shp");
// Said where a command needs the plan layer and the map has none: with the commands that load one.
inline const QString NoPlanLayer = QStringLiteral(
    "Vous devez charger une couche de plan de gestion : créez-la par « Plan de gestion » > « Préparation du "
    "plan d'aménagement » > « Création de la couche de base », ou reprenez un plan par « Plan de gestion » > "
    "« Récupérer un plan mis de côté ».");

// <project folder>Paf_temp/Temp_paf.shp
QString planPath(const QString& projectFolder);
QgsFields planFields();

// CreateNewPaf: the plan files made anew, with the first polygon when there is one.
bool create(const QString& projectFolder, int epsg, const QgsGeometry& first, QString* error = nullptr);

// The base (the plan's first polygon) is replaced by its pieces on every eco-forest polygon it
// meets, each with that polygon's four codes.
MapEditing::Outcome clipEcoForest(QgsVectorLayer* plan, QgsVectorLayer* ecoForest);

// Every stratum the selected polygon meets is trimmed (keeping its values) and the polygon is
// added. A stratum wholly inside the polygon stays, under it.
MapEditing::Outcome updateFromPolygon(QgsVectorLayer* plan, const QgsGeometry& selected);

// The first number typed by the user: a whole number, else a French message.
std::optional<int> firstNumber(const QString& text, QString* error = nullptr);
// The numbers of the strata (feature id → No_peup): strata ordered by the centroid's X (west
// first) or Y (north first), numbers compared as numbers, equal coordinates sharing a number,
// "XX" under 500 square metres.
QHash<qint64, QString> numbers(QgsVectorLayer* plan, int first, bool byX);
MapEditing::Outcome number(QgsVectorLayer* plan, int first, bool byX);

// One annotation point per part of every stratum over 1000 square metres, carrying its number
// and the plan font's colour and size, in the annotation layer's fields.
QgsFeatureList annotationPoints(QgsVectorLayer* plan, const QgsFields& annotationFields, const ConfigGis& settings);

// Set aside into folder: the plan's files, then the annotations (a file layer saved, an
// in-memory one written to <folder>/Paf_temp/Temp_anno.shp). Answers the message to show. A
// folder where these files would replace those of a layer among own is refused.
QString setAside(const QString& projectFolder, const QString& folder, QgsVectorLayer* annotations,
                 const OwnLayerFiles& own = OwnLayerFiles());
inline const QString SetAsideDone = QStringLiteral("Mise de coté effectué avec succès !!!");
inline const QString SetAsideFailed = QStringLiteral("Mise de coté non effectué !!!");
// Recovery: the plan files of sourceFolder copied in place of the current plan, all or none.
bool recover(const QString& projectFolder, const QString& sourceFolder, QString* error = nullptr);

// The active theme made the plan: its polygons with No_peup and the four codes, read before the
// plan is replaced (so the plan converted into itself keeps its strata).
bool convertTheme(QgsVectorLayer* theme, const QString& projectFolder, int epsg, QString* error = nullptr);

// The in-memory layer "Clip_ppmp_p": the union of the plan with ZONAGE "1", then its pieces on
// every PPMV polygon, with their ZONAGE.
std::unique_ptr<QgsVectorLayer> ppmvClip(QgsVectorLayer* plan, QgsVectorLayer* ppmv);

// The PPMV legend: the layer's style as XML in one file, written whole or not at all.
bool saveLegend(QgsVectorLayer* layer, const QString& file, QString* error = nullptr);
bool applyLegend(QgsVectorLayer* layer, const QString& file, QString* error = nullptr);

} // namespace ManagementPlan

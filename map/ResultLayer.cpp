/*
 * Builds the report catalogue's result layer in three calls that must come in order.
 * CreateNewResultat writes an empty polygon shapefile in the project folder and puts it on top of
 * the map. AddPolyToResultat records which shapes of a searched layer each key finds. SaveResultat
 * reads those shapes and writes one polygon per shape, tagged with its key. The run's searches,
 * their wanted ids and the found keys are shared member state, emptied at each new layer and at
 * each save.
 */
#include "map/ResultLayer.h"

#include <QDir>
#include <QFile>

#include <qgscoordinatereferencesystem.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectorlayer.h>

#include "map/KeyIndex.h"
#include "map/LayerReplace.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"

namespace {

// SaveResultat writes only Id_result, by index 2, so it must stay the third field. The shown code
// leaves Area and Perimeter null.
QgsFields resultFields()
{
    QgsFields fields;
    fields.append(QgsField(QStringLiteral("Area"), QVariant::Double, QStringLiteral("Real"), 16, 8));
    fields.append(QgsField(QStringLiteral("Perimeter"), QVariant::Double, QStringLiteral("Real"), 16, 8));
    fields.append(QgsField(QStringLiteral("Id_result"), QVariant::String, QStringLiteral("String"), 15));
    return fields;
}

} // namespace

ResultLayer::ResultLayer(MapWorkspace& workspace, std::function<QString()> projectFolder)
    : workspace_(workspace), projectFolder_(std::move(projectFolder))
{
}

ResultLayer::~ResultLayer() = default;

QString ResultLayer::path() const
{
    return QDir(projectFolder_()).filePath(LayerName);
}

void ResultLayer::fail(const QString& message)
{
    if (report) report(message);
}

void ResultLayer::CreateNewResultat(const QString&)
{
    // A new layer starts a new run: searches and keys of an unsaved earlier run are dropped.
    // running_ goes back to false if the file cannot be made or read.
    if (forgetShapes) forgetShapes();
    searchOf_.clear();
    searches_.clear();
    found_.clear();
    running_ = true;
    // The old layer leaves the map before its file is rewritten at the same path.
    workspace_.removeLayer(LayerName);
    const QString file = path();
    QString error;
    const int epsg = workspace_.mapEpsg();
    // A map with no EPSG code (0 or less) gives the file a default-constructed, invalid coordinate
    // system.
    const QgsCoordinateReferenceSystem crs =
        epsg > 0 ? QgsCoordinateReferenceSystem(QStringLiteral("EPSG:%1").arg(epsg)) : QgsCoordinateReferenceSystem();
    if (!LayerReplace::create(file, resultFields(), QgsWkbTypes::Polygon, crs, {}, &error)) {
        running_ = false;
        fail(error);
        return;
    }
    auto* layer = new QgsVectorLayer(file, LayerName, QStringLiteral("ogr"));
    if (!layer->isValid()) {
        delete layer;
        running_ = false;
        fail(QStringLiteral("Le fichier %1 ne peut pas être lu comme thème.").arg(file));
        return;
    }
    MapStyles::PolygonStyle style;
    style.outline = Qt::black;
    style.outlineWidthPt = 0.26;
    style.fill = QColor(0, 128, 0);
    MapStyles::apply(layer, style);
    workspace_.addLayerOnTop(layer);
}

void ResultLayer::AddPolyToResultat(const QString& Le_champ_to_search, const QString& Le_id,
                                    const QString& Le_shp_to_search)
{
    QgsVectorLayer* source = workspace_.vectorLayer(Le_shp_to_search);
    if (!source || !workspace_.vectorLayer(LayerName) || !running_) return;
    // Layer and field names are uppercased, so Peup.shp/NOM and PEUP.SHP/nom share one search and
    // one key index. The newline keeps the two names apart.
    const QString key = Le_shp_to_search.toUpper() + QLatin1Char('\n') + Le_champ_to_search.toUpper();
    auto known = searchOf_.constFind(key);
    if (known == searchOf_.cend()) {
        known = searchOf_.insert(key, searches_.size());
        // The key index is built only at the first key of a layer and field in the run; later keys
        // look up in it.
        searches_.append({source, KeyIndex::build(source, Le_champ_to_search), {}});
    }
    Search& search = searches_[*known];
    const QVector<qint64> shapes = search.index.ids(Le_id);
    // A key that finds no shape leaves nothing behind. A key added twice is recorded twice and its
    // shapes are written twice, while wanted, a set, reads each shape once.
    if (shapes.isEmpty()) return;
    for (qint64 id : shapes) search.wanted.insert(id);
    found_.append({*known, Le_id, shapes});
}

void ResultLayer::SaveResultat()
{
    QgsVectorLayer* result = workspace_.vectorLayer(LayerName);
    // The run's state is taken out and the members emptied before anything can fail, so the next
    // run starts empty even when the result layer is gone. clear() makes them empty whatever the
    // move left.
    const QVector<Search> searches = std::move(searches_);
    const QVector<Found> found = std::move(found_);
    searchOf_.clear();
    searches_.clear();
    found_.clear();
    if (!result) return;
    // The shapes of each searched layer in one request: a request per key costs the file reader
    // more than reading the shapes.
    QVector<QHash<qint64, QgsGeometry>> shapes(searches.size());
    for (int s = 0; s < searches.size(); ++s) {
        // A searched layer deleted since (its QPointer is null) is skipped; its keys then find no
        // geometry below.
        if (!searches.at(s).layer || searches.at(s).wanted.isEmpty()) continue;
        QgsFeatureRequest request(searches.at(s).wanted);
        request.setNoAttributes();
        QgsFeatureIterator it = searches.at(s).layer->getFeatures(request);
        QgsFeature feature;
        shapes[s].reserve(searches.at(s).wanted.size());
        while (it.nextFeature(feature)) shapes[s].insert(feature.id(), feature.geometry());
    }
    LayerEdit edit;
    const QgsFields fields = result->fields();
    for (const Found& f : found)
        for (qint64 id : f.shapes) {
            const auto geometry = shapes.at(f.search).constFind(id);
            // A shape id the index gave but the layer no longer returns is skipped.
            if (geometry == shapes.at(f.search).cend()) continue;
            QgsFeature feature(fields);
            feature.setGeometry(*geometry);
            // Index 2 is Id_result in resultFields. Features are written in the order the keys
            // were added.
            feature.setAttribute(2, f.id);
            edit.added << feature;
        }
    QString error;
    // All features go in one edit; a failure is told through report, not returned.
    if (!LayerReplace::apply(result, edit, &error)) fail(error);
}

// The folder is read from Global_v::Path_projet at each call, so the result file follows whichever
// project is open at the run.
ResultLayerHolder::ResultLayerHolder(MapWorkspace& workspace, QObject* parent)
    : QObject(parent), layer(workspace, [] { return Global_v::Path_projet; })
{
}

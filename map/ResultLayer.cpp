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
    if (forgetShapes) forgetShapes();
    indexes_.clear();
    pending_ = std::make_unique<LayerEdit>();
    workspace_.removeLayer(LayerName);
    const QString file = path();
    QString error;
    const int epsg = workspace_.mapEpsg();
    const QgsCoordinateReferenceSystem crs =
        epsg > 0 ? QgsCoordinateReferenceSystem(QStringLiteral("EPSG:%1").arg(epsg)) : QgsCoordinateReferenceSystem();
    if (!LayerReplace::create(file, resultFields(), QgsWkbTypes::Polygon, crs, {}, &error)) {
        pending_.reset();
        fail(error);
        return;
    }
    auto* layer = new QgsVectorLayer(file, LayerName, QStringLiteral("ogr"));
    if (!layer->isValid()) {
        delete layer;
        pending_.reset();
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
    QgsVectorLayer* result = workspace_.vectorLayer(LayerName);
    if (!source || !result || !pending_) return;
    const QString key = Le_shp_to_search.toUpper() + QLatin1Char('\n') + Le_champ_to_search.toUpper();
    auto index = indexes_.find(key);
    if (index == indexes_.end()) index = indexes_.insert(key, KeyIndex::build(source, Le_champ_to_search));
    const QVector<qint64> ids = index->ids(Le_id);
    if (ids.isEmpty()) return;
    QgsFeatureRequest request(QgsFeatureIds(ids.cbegin(), ids.cend()));
    request.setNoAttributes();
    QgsFeatureIterator it = source->getFeatures(request);
    const QgsFields fields = result->fields();
    QgsFeature found;
    while (it.nextFeature(found)) {
        QgsFeature feature(fields);
        feature.setGeometry(found.geometry());
        feature.setAttribute(2, Le_id);
        pending_->added << feature;
    }
}

void ResultLayer::SaveResultat()
{
    QgsVectorLayer* result = workspace_.vectorLayer(LayerName);
    if (!result) return;
    QString error;
    const LayerEdit edit = pending_ ? *pending_ : LayerEdit();
    pending_ = std::make_unique<LayerEdit>();
    indexes_.clear();
    if (!LayerReplace::apply(result, edit, &error)) fail(error);
}

ResultLayerHolder::ResultLayerHolder(MapWorkspace& workspace, QObject* parent)
    : QObject(parent), layer(workspace, [] { return Global_v::Path_projet; })
{
}

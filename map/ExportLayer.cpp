#include "map/ExportLayer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <memory>

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransformcontext.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsfields.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/StagedShapefile.h"

namespace {

QgsFields toFields(const QVector<ExportFieldSets::Field>& set)
{
    QgsFields fields;
    for (const ExportFieldSets::Field& f : set) {
        switch (f.kind) {
        case ExportFieldSets::Kind::Character:
            fields.append(QgsField(f.name, QVariant::String, QStringLiteral("String"), f.width));
            break;
        case ExportFieldSets::Kind::Float:
            // The writer counts the decimal point on top of the length it is given.
            fields.append(QgsField(f.name, QVariant::Double, QStringLiteral("Real"),
                                   f.decimals > 0 ? f.width - 1 : f.width, f.decimals));
            break;
        case ExportFieldSets::Kind::Date:
            fields.append(QgsField(f.name, QVariant::Date, QStringLiteral("Date")));
            break;
        }
    }
    return fields;
}

// A number fits its dBASE field when its whole part does: decimals that do not fit are dropped by
// the writer ("1200.0" in a field of 6 with 3 decimals), a whole part that does not would be cut.
QString misfit(const QVector<ExportFieldSets::Field>& set, const QVariantMap& values)
{
    for (const ExportFieldSets::Field& f : set) {
        if (f.kind != ExportFieldSets::Kind::Float) continue;
        const QVariant v = values.value(f.name);
        if (v.isNull()) continue;
        const QString whole = QString::number(qint64(std::trunc(v.toDouble())));
        if (whole.size() > f.width)
            return QStringLiteral("La valeur %1 du champ %2 dépasse sa largeur de %3 caractères")
                .arg(v.toDouble(), 0, 'f', f.decimals).arg(f.name).arg(f.width);
    }
    return {};
}

} // namespace

ExportLayer::ExportLayer(const QString& folder, const QString& id, const QVector<ExportFieldSets::Field>& fields,
                         int epsg)
    : folder_(folder), id_(id), fields_(fields), epsg_(epsg)
{
}

QString ExportLayer::fileName() const { return QStringLiteral("Export_%1.shp").arg(id_); }

QString ExportLayer::path() const { return QDir(folder_).filePath(fileName()); }

void ExportLayer::add(QgsVectorLayer* source, qint64 fid, const QVariantMap& values)
{
    pending_.append({source, fid, values});
}

bool ExportLayer::save(QString* error)
{
    // The polygons of every source, read in one request per source layer.
    QHash<QgsVectorLayer*, QHash<qint64, QgsGeometry>> geometries;
    QHash<QgsVectorLayer*, QgsFeatureIds> wanted;
    for (const Pending& p : pending_) wanted[p.source].insert(p.fid);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        QgsFeatureRequest request;
        request.setFilterFids(it.value());
        request.setNoAttributes();
        QgsFeatureIterator features = it.key()->getFeatures(request);
        QgsFeature feature;
        auto& byId = geometries[it.key()];
        while (features.nextFeature(feature)) byId.insert(feature.id(), feature.geometry());
    }

    const QgsFields fields = toFields(fields_);
    cut_.clear();
    QHash<QString, int> columns; // value name → field, looked up once per name rather than per line
    QgsFeatureList features;
    features.reserve(pending_.size());
    for (const Pending& p : pending_) {
        const QHash<qint64, QgsGeometry>& byId = geometries[p.source];
        const auto found = byId.constFind(p.fid);
        if (found == byId.constEnd()) {
            if (error) *error = QStringLiteral("Le polygone %1 de la couche %2 est introuvable ; le fichier %3 n'a pas été écrit.")
                                    .arg(p.fid).arg(p.source->name(), path());
            return false;
        }
        const QString tooWide = misfit(fields_, p.values);
        if (!tooWide.isEmpty()) {
            if (error) *error = tooWide + QStringLiteral(" ; le fichier %1 n'a pas été écrit.").arg(path());
            return false;
        }
        QgsFeature feature(fields);
        feature.setGeometry(found.value());
        for (auto v = p.values.cbegin(); v != p.values.cend(); ++v) {
            auto column = columns.constFind(v.key());
            if (column == columns.constEnd()) column = columns.insert(v.key(), fields.lookupField(v.key()));
            if (column.value() < 0) continue;
            // A text longer than its field is cut to the field, as a dBASE table holds it (a works
            // code of the catalogue may be longer than the recipients' field), and told.
            const int width = fields_.at(column.value()).kind == ExportFieldSets::Kind::Character
                                  ? fields_.at(column.value()).width : 0;
            if (width > 0 && v.value().type() == QVariant::String && v.value().toString().size() > width) {
                feature.setAttribute(column.value(), v.value().toString().left(width));
                ++cut_[v.key()];
            } else {
                feature.setAttribute(column.value(), v.value());
            }
        }
        features << feature;
    }

    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("windows-1252");
    options.layerName = QFileInfo(path()).completeBaseName();
    const QgsCoordinateReferenceSystem crs(QStringLiteral("EPSG:%1").arg(epsg_));
    return StagedShapefile::write(path(), [&](const QString& staged, QString* why) {
        QString newFile, newLayer;
        std::unique_ptr<QgsVectorFileWriter> writer(QgsVectorFileWriter::create(
            staged, fields, QgsWkbTypes::Polygon, crs, QgsCoordinateTransformContext(), options,
            QgsFeatureSink::SinkFlags(), &newFile, &newLayer));
        if (writer->hasError() != QgsVectorFileWriter::NoError) {
            *why = writer->errorMessage();
            return false;
        }
        if (!writer->addFeatures(features)) {
            *why = writer->errorMessage();
            return false;
        }
        writer.reset(); // closes the files
        return true;
    }, error);
}

QString ExportLayer::cutNotice() const
{
    if (cut_.isEmpty()) return {};
    QStringList parts;
    int total = 0;
    for (auto it = cut_.cbegin(); it != cut_.cend(); ++it) {
        parts << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
        total += it.value();
    }
    return QStringLiteral("%1 texte(s) coupé(s) à la largeur de leur champ : %2.").arg(total).arg(parts.join(QStringLiteral(", ")));
}

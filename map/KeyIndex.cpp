#include "map/KeyIndex.h"

#include <QFileInfo>
#include <QTextCodec>
#include <cmath>

#include <gdal.h>
#include <ogr_api.h>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

namespace {

template <typename Source>
void readKeys(Source& source, int column, QHash<QString, QVector<qint64>>& keys)
{
    QgsFeatureRequest request;
    request.setFlags(QgsFeatureRequest::NoGeometry);
    request.setSubsetOfAttributes(QgsAttributeList{column});
    QgsFeatureIterator it = source.getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature)) {
        const QVariant value = feature.attribute(column);
        if (value.isNull()) continue;
        keys[KeyIndex::keyText(value)].append(feature.id());
    }
}

// The key column of a plain shapefile read straight through OGR, every other column and the
// geometry ignored: the map library builds a feature, an attribute vector and a variant for each
// of the layer's rows, which over a works layer of 100 000 polygons costs more than the export
// that needs the keys. Taken only where it gives what the map library gives: a shapefile on disk
// that is neither filtered nor being edited, a text field of the file itself, and its texts decoded
// as the layer decodes them (the program never overrides a layer's encoding, so OGR recodes the
// same files for both). False, with nothing read, where any of that does not hold.
bool readShapefileKeys(QgsVectorLayer* layer, int column, QHash<QString, QVector<qint64>>& keys)
{
    if (layer->providerType() != QLatin1String("ogr") || !layer->subsetString().isEmpty() || layer->isEditable()
        || !layer->dataProvider())
        return false;
    const QString path = layer->source().section(QLatin1Char('|'), 0, 0);
    if (QFileInfo(path).suffix().compare(QLatin1String("shp"), Qt::CaseInsensitive) != 0 || !QFileInfo(path).isFile())
        return false;
    const QgsFields& fields = layer->fields();
    if (fields.fieldOrigin(column) != QgsFields::OriginProvider || fields.at(column).type() != QVariant::String)
        return false;
    // The codec the layer decodes with; an encoding that only OGR knows is left to the map library.
    QTextCodec* codec = QTextCodec::codecForName(layer->dataProvider()->encoding().toLatin1());
    if (!codec) return false;

    GDALDatasetH dataset = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!dataset) return false;
    OGRLayerH file = GDALDatasetGetLayerCount(dataset) == 1 ? GDALDatasetGetLayer(dataset, 0) : nullptr;
    OGRFeatureDefnH definition = file ? OGR_L_GetLayerDefn(file) : nullptr;
    const int ogrColumn = definition ? OGR_FD_GetFieldIndex(definition, fields.at(column).name().toUtf8().constData()) : -1;
    // Recoded to UTF-8 by OGR, the layer decodes through UTF-8; raw bytes, through its own codec.
    const bool recoded = file && OGR_L_TestCapability(file, OLCStringsAsUTF8);
    if (ogrColumn < 0 || OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, ogrColumn)) != OFTString
        || (recoded && codec->mibEnum() != 106)) {
        GDALClose(dataset);
        return false;
    }
    QVector<QByteArray> ignoredNames;
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        if (i != ogrColumn) ignoredNames << QByteArray(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i)));
    ignoredNames << QByteArrayLiteral("OGR_GEOMETRY") << QByteArrayLiteral("OGR_STYLE");
    QVector<const char*> ignored;
    for (const QByteArray& name : ignoredNames) ignored << name.constData();
    ignored << nullptr;
    OGR_L_SetIgnoredFields(file, ignored.data());
    OGR_L_ResetReading(file);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(file)) {
        if (OGR_F_IsFieldSetAndNotNull(feature, ogrColumn)) {
            const char* raw = OGR_F_GetFieldAsString(feature, ogrColumn);
            const QString text = recoded ? QString::fromUtf8(raw) : codec->toUnicode(raw);
            keys[text.trimmed()].append(OGR_F_GetFID(feature));
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return true;
}

} // namespace

KeyIndex KeyIndex::build(QgsVectorLayer* layer, const QString& field)
{
    KeyIndex index;
    if (!layer || !layer->isValid()) return index;
    const int column = layer->fields().lookupField(field);
    if (column < 0) return index;
    index.field_ = layer->fields().at(column).name();
    index.valid_ = true;
    if (!readShapefileKeys(layer, column, index.keys_)) readKeys(*layer, column, index.keys_);
    return index;
}

KeyIndex KeyIndex::build(QgsAbstractFeatureSource& source, int column, const QString& fieldName)
{
    KeyIndex index;
    if (column < 0) return index;
    index.field_ = fieldName;
    index.valid_ = true;
    readKeys(source, column, index.keys_);
    return index;
}

QVector<qint64> KeyIndex::ids(const QString& key) const
{
    return keys_.value(key.trimmed());
}

QString KeyIndex::keyText(const QVariant& value)
{
    if (value.type() == QVariant::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
    }
    return value.toString().trimmed();
}

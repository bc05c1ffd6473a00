#include "map/KeyIndex.h"

#include <cmath>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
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

} // namespace

KeyIndex KeyIndex::build(QgsVectorLayer* layer, const QString& field)
{
    KeyIndex index;
    if (!layer || !layer->isValid()) return index;
    const int column = layer->fields().lookupField(field);
    if (column < 0) return index;
    index.field_ = layer->fields().at(column).name();
    index.valid_ = true;
    readKeys(*layer, column, index.keys_);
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

#include "map/KeyIndex.h"

#include <cmath>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectorlayer.h>

KeyIndex KeyIndex::build(QgsVectorLayer* layer, const QString& field)
{
    KeyIndex index;
    if (!layer || !layer->isValid()) return index;
    const int column = layer->fields().lookupField(field);
    if (column < 0) return index;
    index.field_ = layer->fields().at(column).name();
    index.valid_ = true;
    QgsFeatureRequest request;
    request.setFlags(QgsFeatureRequest::NoGeometry);
    request.setSubsetOfAttributes(QgsAttributeList{column});
    QgsFeatureIterator it = layer->getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature)) {
        const QVariant value = feature.attribute(column);
        if (value.isNull()) continue;
        index.keys_[keyText(value)].append(feature.id());
    }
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

/*
 * Applies the copy rule by field name. attributes fills a list the size of the target's fields,
 * leaving the first value empty, and copy wraps that list and the given geometry in a new feature.
 */
#include "map/CopyRule.h"

#include <qgsfeature.h>
#include <qgsfields.h>
#include <qgsgeometry.h>

namespace CopyRule {

QgsAttributes attributes(const QgsFeature& source, const QgsFields& target)
{
    // All values start null, and the loop starts at 1, so the first field stays null.
    QgsAttributes values(target.count());
    const QgsFields from = source.fields();
    for (int i = 1; i < target.count(); ++i) {
        int column = from.lookupField(target.at(i).name());
        // A feature made without fields keeps the layer's order: same place, same field.
        if (column < 0 && from.isEmpty() && i < source.attributes().size()) column = i;
        // A column beyond the source's values leaves the target value null.
        if (column >= 0 && column < source.attributes().size()) values[i] = source.attribute(column);
    }
    return values;
}

QgsFeature copy(const QgsFeature& source, const QgsFields& target, const QgsGeometry& geometry)
{
    QgsFeature feature(target);
    feature.setAttributes(attributes(source, target));
    feature.setGeometry(geometry);
    return feature;
}

} // namespace CopyRule

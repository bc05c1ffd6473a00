#pragma once
// The attribute copy rule of shapes made from another one (cut pieces, merges, parts, filled
// holes, islets, converted shapes): every field of the new shape except the first receives the
// source's value of the field of the same name (case ignored); the first field — the record key
// that gives the shape its identity — stays empty, so that two shapes never claim one record by
// accident.
class QgsAttributes;
class QgsFeature;
class QgsFields;
class QgsGeometry;

namespace CopyRule {

// The values of a new shape with the target's fields, made from the source feature.
QgsAttributes attributes(const QgsFeature& source, const QgsFields& target);
// A new feature with the target's fields, the given geometry and the copied values.
QgsFeature copy(const QgsFeature& source, const QgsFields& target, const QgsGeometry& geometry);

} // namespace CopyRule

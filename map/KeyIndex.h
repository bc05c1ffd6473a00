#pragma once
// Where the features of one key are: key text → feature ids of a layer, read once per run so that
// looking up thousands of keys never scans the layer again and never pastes a key into a filter
// (a key such as "L'ÎLE" is just a string to compare).
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

class QgsAbstractFeatureSource;
class QgsVectorLayer;

class KeyIndex {
public:
    KeyIndex() = default;
    // Reads the field (found without regard to case) of every feature, geometries left out.
    // An index of a missing layer or field is empty and not valid.
    static KeyIndex build(QgsVectorLayer* layer, const QString& field);
    // The same from a snapshot of a layer, so that it can be read in another thread; column is
    // the field's index in the layer, fieldName its name.
    static KeyIndex build(QgsAbstractFeatureSource& source, int column, const QString& fieldName);

    // The features whose key equals the text, in the layer's order; keys are compared trimmed.
    QVector<qint64> ids(const QString& key) const;
    bool contains(const QString& key) const { return keys_.contains(key.trimmed()); }
    bool isValid() const { return valid_; }
    // Number of distinct keys.
    int size() const { return keys_.size(); }
    const QString& field() const { return field_; }

    // The key text of a stored value: numbers without a useless ".0", texts trimmed.
    static QString keyText(const QVariant& value);

private:
    QHash<QString, QVector<qint64>> keys_;
    QString field_;
    bool valid_ = false;
};

#pragma once
// Where the features of one key are: key text → feature ids of a layer, read once per run so that
// looking up thousands of keys never scans the layer again and never pastes a key into a filter
// (a key such as "L'ÎLE" is just a string to compare).
#include <QString>
#include <QStringView>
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
    bool contains(const QString& key) const { return find(QStringView(key).trimmed()) >= 0; }
    bool isValid() const { return valid_; }
    // Number of distinct keys.
    int size() const { return keys_.size(); }
    const QString& field() const { return field_; }

    // The key text of a stored value: numbers without a useless ".0", texts trimmed.
    static QString keyText(const QVariant& value);

    // Adds a feature under its key, already trimmed (the readers' own step); reserve: room for as
    // many keys, when the reader knows how many features come.
    void add(QStringView key, qint64 id);
    void reserve(int keys);

private:
    // Flat tables instead of a hash of lists: a works layer has about as many keys as features, and
    // one string, one list and one node allocated (then freed) per key cost more than reading them.
    struct Key {
        int offset, length; // of its text in text_
        uint hash;
        int first, last;    // its first and last feature in ids_, chained through next_
    };
    int find(QStringView key) const; // the key's position in keys_, -1 when absent
    int find(QStringView key, uint hash) const;

    QString text_;          // every key's text, one after the other
    QVector<Key> keys_;
    QVector<int> slots_;    // open addressing over keys_, -1 free; a power of two, at most half full
    QVector<qint64> ids_;
    QVector<int> next_;     // of each entry of ids_, the next of the same key, -1 at the end
    QString field_;
    bool valid_ = false;
};

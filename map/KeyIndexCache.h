#pragma once
// Key indexes kept between searches: the first search of a layer's field reads the field once, the
// next ones only look the key up. The fields searched from the records can be read ahead, in
// another thread, as soon as the map knows its layers, so that even the first search is quick; the
// features' bounding boxes likewise, for picks. An index is dropped as soon as its layer's data may have changed
// (an edit, a save, a rollback, a new source or filter) or its files were rewritten on disk by
// another workstation, so a search never answers from stale keys.
#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <future>
#include <memory>

#include "map/KeyIndex.h"

class QgsSpatialIndex;
class QgsVectorLayer;

class KeyIndexCache {
public:
    KeyIndexCache() = default;
    KeyIndexCache(const KeyIndexCache&) = delete;
    KeyIndexCache& operator=(const KeyIndexCache&) = delete;
    ~KeyIndexCache();

    // The index of the layer's field, read now when none is kept or the kept one is stale.
    const KeyIndex& index(QgsVectorLayer* layer, const QString& field);
    // Starts reading the layer's field in another thread, unless its index is kept and fresh or
    // already being read. A missing layer or field is no fault: nothing is read.
    void prefetch(QgsVectorLayer* layer, const QString& field);

    // The bounding boxes of the layer's features, for picks, kept and read ahead in the same way.
    // Null while they are still being read or none are kept (reading then starts): the caller
    // asks the layer itself, so a pick never waits for the read.
    std::shared_ptr<const QgsSpatialIndex> boxes(QgsVectorLayer* layer);
    void prefetchBoxes(QgsVectorLayer* layer);

private:
    struct Entry {
        QPointer<QgsVectorLayer> layer;
        KeyIndex index;
        QDateTime written;  // the layer file's modification time when read
        qint64 size = -1;   // and its size
        std::shared_ptr<bool> stale;
        QVector<QMetaObject::Connection> connections;
        std::shared_ptr<std::future<KeyIndex>> reading; // set while read ahead in another thread
        std::shared_ptr<const QgsSpatialIndex> boxes;   // the boxes entry's
        std::shared_ptr<std::future<std::shared_ptr<const QgsSpatialIndex>>> readingBoxes;
    };
    static void disconnect(Entry& entry);
    // A new entry for the layer's field, watching the layer; its index is still to be read.
    Entry& watch(const QString& key, QgsVectorLayer* layer);
    bool fresh(const Entry& entry, QgsVectorLayer* layer) const;

    QHash<QString, Entry> entries_;
};

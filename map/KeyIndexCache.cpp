/*
 * Keeps one entry per layer and field, and one per layer for feature boxes, in a hash. Each entry
 * watches its layer's change signals through a shared stale flag and is stamped with the attribute
 * file's time and size. prefetch and prefetchBoxes start a read of a layer snapshot with
 * std::async and park the future in the entry; index collects that future and waits if needed,
 * while boxes takes it only once it is ready. An entry answers only while fresh (same live layer,
 * flag unset, stamp unchanged); otherwise watch resets it and the read starts again.
 */
#include "map/KeyIndexCache.h"

#include <QFileInfo>
#include <chrono>

#include <qgsfeaturerequest.h>
#include <qgsspatialindex.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerfeatureiterator.h>

namespace {

// The file holding the layer's attributes: for a shapefile the .dbf beside it, else the source
// file itself; empty when the layer is not a file.
QFileInfo attributeFile(QgsVectorLayer* layer)
{
    // The source may carry options after a bar: "/data/roads.shp|layername=roads" gives
    // "/data/roads.shp". A source that is no file on disk yields an empty QFileInfo, so its stamp
    // stays empty.
    const QString path = layer->source().section(QLatin1Char('|'), 0, 0);
    QFileInfo source(path);
    if (!source.isFile()) return QFileInfo();
    if (source.suffix().compare(QLatin1String("shp"), Qt::CaseInsensitive) == 0) {
        // Tries the lowercase, then the uppercase extension; when neither exists, the .shp itself
        // is stamped below.
        for (const QString& suffix : {QStringLiteral("dbf"), QStringLiteral("DBF")}) {
            QFileInfo dbf(source.path() + QLatin1Char('/') + source.completeBaseName() + QLatin1Char('.') + suffix);
            if (dbf.isFile()) return dbf;
        }
    }
    return source;
}

} // namespace

KeyIndexCache::~KeyIndexCache()
{
    // The connections would otherwise outlive the cache; each lambda holds only its shared flag,
    // never the entry.
    for (Entry& entry : entries_) disconnect(entry);
}

void KeyIndexCache::disconnect(Entry& entry)
{
    for (const QMetaObject::Connection& connection : entry.connections) QObject::disconnect(connection);
    entry.connections.clear();
}

namespace {

// The field is lowercased, so "NOM" and "nom" share one entry, as KeyIndex::build finds the field
// without regard to case.
QString entryKey(QgsVectorLayer* layer, const QString& field) { return layer->id() + QLatin1Char('\n') + field.toLower(); }
// The boxes' entry: no field can bear that name.
QString boxesKey(QgsVectorLayer* layer) { return layer->id() + QStringLiteral("\n\n"); }

struct Stamp {
    QDateTime written;
    qint64 size = -1;
};

Stamp stampOf(QgsVectorLayer* layer)
{
    const QFileInfo file = attributeFile(layer);
    // A layer of no file gets a null time and size -1 on every call, so its stamps always match
    // and only the signals can make its entry stale.
    if (file.filePath().isEmpty()) return {};
    return {file.lastModified(), file.size()};
}

} // namespace

bool KeyIndexCache::fresh(const Entry& entry, QgsVectorLayer* layer) const
{
    const Stamp now = stampOf(layer);
    // entry.layer is a QPointer, so a deleted layer reads as null and never equals the live layer
    // passed in.
    return entry.layer == layer && !*entry.stale && entry.written == now.written && entry.size == now.size;
}

KeyIndexCache::Entry& KeyIndexCache::watch(const QString& key, QgsVectorLayer* layer)
{
    auto found = entries_.find(key);
    // Without this, each new watch of the same key would add seven more connections on the layer.
    if (found != entries_.end()) disconnect(*found);
    Entry& entry = entries_[key];
    const Stamp stamp = stampOf(layer);
    entry.layer = layer;
    entry.written = stamp.written;
    entry.size = stamp.size;
    entry.index = KeyIndex();
    entry.reading.reset();
    entry.boxes.reset();
    entry.readingBoxes.reset();
    // A new flag for each watch, so signals connected for an earlier watch can only set the
    // abandoned flag.
    entry.stale = std::make_shared<bool>(false);
    // Whatever may change a key or a feature id makes the index stale; the flag outlives the
    // cache if the layer does, so a late signal never touches freed memory.
    const std::shared_ptr<bool> stale = entry.stale;
    const auto drop = [stale] { *stale = true; };
    entry.connections = {
        QObject::connect(layer, &QgsMapLayer::dataChanged, layer, drop),
        QObject::connect(layer, &QgsVectorLayer::layerModified, layer, drop),
        QObject::connect(layer, &QgsVectorLayer::afterCommitChanges, layer, drop),
        QObject::connect(layer, &QgsVectorLayer::afterRollBack, layer, drop),
        QObject::connect(layer, &QgsVectorLayer::subsetStringChanged, layer, drop),
        QObject::connect(layer, &QgsMapLayer::dataSourceChanged, layer, drop),
        QObject::connect(layer, &QgsVectorLayer::updatedFields, layer, drop),
    };
    return entry;
}

void KeyIndexCache::prefetch(QgsVectorLayer* layer, const QString& field)
{
    if (!layer || !layer->isValid()) return;
    const int column = layer->fields().lookupField(field);
    if (column < 0) return;
    const QString key = entryKey(layer, field);
    auto found = entries_.find(key);
    // A read already under way is enough, fresh or not, so repeated prefetches during one read
    // never start a second read.
    if (found != entries_.end() && (found->reading || fresh(*found, layer))) return;
    Entry& entry = watch(key, layer);
    // A snapshot of the layer taken here, read there: the layer itself stays in this thread.
    auto source = std::make_shared<QgsVectorLayerFeatureSource>(layer);
    // The field's own spelling in the layer, not the caller's letter case.
    const QString name = layer->fields().at(column).name();
    entry.reading = std::make_shared<std::future<KeyIndex>>(
        std::async(std::launch::async, [source, column, name] { return KeyIndex::build(*source, column, name); }));
}

const KeyIndex& KeyIndexCache::index(QgsVectorLayer* layer, const QString& field)
{
    // Static, so the reference returned for a null layer stays valid.
    static const KeyIndex none;
    if (!layer) return none;
    const QString key = entryKey(layer, field);
    auto found = entries_.find(key);
    if (found != entries_.end() && found->reading) {
        // get() blocks until the background read ends. The result then goes through the same
        // freshness test, so a layer changed during the read is read again right here.
        found->index = found->reading->get();
        found->reading.reset();
    }
    if (found != entries_.end() && fresh(*found, layer)) return found->index;
    Entry& entry = watch(key, layer);
    // Read synchronously in this thread when nothing fresh is kept.
    entry.index = KeyIndex::build(layer, field);
    return entry.index;
}

void KeyIndexCache::prefetchBoxes(QgsVectorLayer* layer)
{
    if (!layer || !layer->isValid() || !layer->isSpatial()) return;
    const QString key = boxesKey(layer);
    auto found = entries_.find(key);
    if (found != entries_.end() && (found->readingBoxes || fresh(*found, layer))) return;
    Entry& entry = watch(key, layer);
    auto source = std::make_shared<QgsVectorLayerFeatureSource>(layer);
    entry.readingBoxes = std::make_shared<std::future<std::shared_ptr<const QgsSpatialIndex>>>(
        std::async(std::launch::async, [source]() -> std::shared_ptr<const QgsSpatialIndex> {
            QgsFeatureRequest request;
            // The boxes need only geometries, so attributes are left out of the read.
            request.setNoAttributes();
            return std::make_shared<const QgsSpatialIndex>(source->getFeatures(request));
        }));
}

std::shared_ptr<const QgsSpatialIndex> KeyIndexCache::boxes(QgsVectorLayer* layer)
{
    if (!layer) return nullptr;
    auto found = entries_.find(boxesKey(layer));
    if (found != entries_.end() && found->readingBoxes) {
        // A zero wait only polls the future: a pick never blocks on the read and gets null until
        // the read is done.
        if (found->readingBoxes->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        found->boxes = found->readingBoxes->get();
        found->readingBoxes.reset();
    }
    // A finished read that is already stale is discarded; prefetchBoxes then starts another, and
    // null is returned meanwhile.
    if (found != entries_.end() && found->boxes && fresh(*found, layer)) return found->boxes;
    prefetchBoxes(layer);
    return nullptr;
}

#include "map/KeyIndexCache.h"

#include <QFileInfo>

#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

namespace {

// The file holding the layer's attributes: for a shapefile the .dbf beside it, else the source
// file itself; empty when the layer is not a file.
QFileInfo attributeFile(QgsVectorLayer* layer)
{
    const QString path = layer->source().section(QLatin1Char('|'), 0, 0);
    QFileInfo source(path);
    if (!source.isFile()) return QFileInfo();
    if (source.suffix().compare(QLatin1String("shp"), Qt::CaseInsensitive) == 0) {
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
    for (Entry& entry : entries_) disconnect(entry);
}

void KeyIndexCache::disconnect(Entry& entry)
{
    for (const QMetaObject::Connection& connection : entry.connections) QObject::disconnect(connection);
    entry.connections.clear();
}

const KeyIndex& KeyIndexCache::index(QgsVectorLayer* layer, const QString& field)
{
    static const KeyIndex none;
    if (!layer) return none;
    const QString key = layer->id() + QLatin1Char('\n') + field.toLower();
    const QFileInfo file = attributeFile(layer);
    const QDateTime written = file.filePath().isEmpty() ? QDateTime() : file.lastModified();
    const qint64 size = file.filePath().isEmpty() ? -1 : file.size();

    auto found = entries_.find(key);
    if (found != entries_.end() && found->layer == layer && !*found->stale && found->written == written &&
        found->size == size)
        return found->index;

    if (found != entries_.end()) disconnect(*found);
    Entry& entry = entries_[key];
    entry.layer = layer;
    entry.written = written;
    entry.size = size;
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
    entry.index = KeyIndex::build(layer, field);
    return entry.index;
}

#include "map/LayerFileState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include <qgsproviderregistry.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include "map/LayerFiles.h"
#include "map/LayerRewrites.h"
#include "map/LayerTexts.h"
#include "map/LayerWriteLock.h"
#include "platform/Formats.h"

namespace LayerFileState {

namespace {

const char* const StateProperty = "kaldoFileState";
const char* const ShapesProperty = "kaldoShapesRead";
const char* const RewritesProperty = "kaldoRewrites";

QString part(const QString& shp, const char* extension)
{
    const QFileInfo info(shp);
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + QLatin1String(extension));
}

// Each part's size, modification time to the nanosecond and file number: a swap puts new files
// in place (new numbers), an edit in place changes the time.
QString stateOf(const QString& shp)
{
    QString state;
    for (const char* extension : {"shp", "shx", "dbf", "cpg"}) {
        struct stat s {};
        if (::stat(QFile::encodeName(part(shp, extension)).constData(), &s) != 0) {
            state += QStringLiteral("-;");
            continue;
        }
        state += QStringLiteral("%1:%2.%3:%4;")
                     .arg(qint64(s.st_size))
                     .arg(qint64(s.st_mtim.tv_sec))
                     .arg(qint64(s.st_mtim.tv_nsec))
                     .arg(quint64(s.st_ino));
    }
    return state;
}

// The shapes the index lists (-1 without one).
qint64 shapesOf(const QString& shp)
{
    const QFileInfo shx(part(shp, "shx"));
    return shx.exists() ? qMax<qint64>(0, (shx.size() - 100) / 8) : -1;
}

} // namespace

QString shapefileOf(const QgsVectorLayer* layer)
{
    if (!layer || layer->providerType() != QLatin1String("ogr")) return {};
    const QString path = QgsProviderRegistry::instance()
                             ->decodeUri(layer->providerType(), layer->source())
                             .value(QStringLiteral("path"))
                             .toString();
    return LayerFiles::kindOf(path) == LayerFiles::Kind::Shapefile ? QFileInfo(path).absoluteFilePath() : QString();
}

void opened(QgsVectorLayer* layer)
{
    const QString shp = shapefileOf(layer);
    if (shp.isEmpty()) return;
    if (layer->isValid()) LayerTexts::readInItsCodePage(layer, shp);
    if (!LayerFiles::damage(shp).isEmpty()) layer->setReadOnly(true);
    remember(layer);
}

void remember(QgsVectorLayer* layer)
{
    const QString shp = shapefileOf(layer);
    if (shp.isEmpty()) return;
    layer->setProperty(StateProperty, stateOf(shp));
    layer->setProperty(ShapesProperty, shapesOf(shp));
}

Check check(QgsVectorLayer* layer, QString* why)
{
    const QString shp = shapefileOf(layer);
    if (shp.isEmpty()) return Check::Writable;
    const QString damage = LayerFiles::damage(shp);
    if (!damage.isEmpty() || layer->readOnly()) {
        if (why)
            *why = QStringLiteral("Le thème %1 est endommagé%2 : il est ouvert en lecture seule et aucun outil ne le "
                                  "modifie, pour ne pas perdre les formes que ses fichiers gardent. Refaites le fichier SHP "
                                  "(avec son index .shx et sa table .dbf) depuis son origine, puis rouvrez la carte.")
                       .arg(layer->name(), damage.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(damage));
        return Check::Damaged;
    }
    if (!layer->property(StateProperty).isValid()) {
        remember(layer);
        return Check::Writable;
    }
    if (layer->property(StateProperty).toString() == stateOf(shp)) return Check::Writable;
    if (why) {
        const qint64 read = layer->property(ShapesProperty).toLongLong(), now = shapesOf(shp);
        const QString shapes = read == now ? QStringLiteral("%1 forme(s), comme à sa lecture").arg(now)
                                           : QStringLiteral("%1 forme(s) au lieu de %2 à sa lecture").arg(now).arg(read);
        *why = QStringLiteral("Le thème %1 a été modifié par un autre poste depuis que ce poste l'a lu (fichiers "
                              "enregistrés le %2 ; %3) : votre modification n'a pas été enregistrée, pour ne pas effacer "
                              "celle de l'autre poste. Le thème a été relu tel qu'il est maintenant : refaites votre "
                              "modification.")
                   .arg(layer->name(), Formats::dateTime(QFileInfo(part(shp, "dbf")).lastModified()), shapes);
    }
    return Check::ChangedElsewhere;
}

bool mayWrite(QgsVectorLayer* layer, QString* why)
{
    const Check checked = check(layer, why);
    if (checked == Check::ChangedElsewhere) reread(layer);
    return checked == Check::Writable;
}

Writing::Writing(QgsVectorLayer* layer)
{
    if (!mayWrite(layer, &refusal_)) return;
    lock_ = LayerWriteLock::forShapefile(shapefileOf(layer));
    if (!lock_) return;
    if (!lock_->held()) refusal_ = lock_->refusal();
    else mayWrite(layer, &refusal_);
}

Writing::~Writing() = default;

int rewrites(const QgsVectorLayer* layer) { return layer ? layer->property(RewritesProperty).toInt() : 0; }

void countRewrite(QgsVectorLayer* layer) { layer->setProperty(RewritesProperty, rewrites(layer) + 1); }

void reread(QgsVectorLayer* layer)
{
    if (!layer) return;
    countRewrite(layer);
    if (layer->isEditable()) layer->rollBack();
    layer->dataProvider()->reloadData();
    remember(layer);
    layer->updateExtents(true);
    layer->triggerRepaint();
    emit LayerRewrites::instance().rewritten(layer->name());
    emit LayerRewrites::instance().reread(layer->name());
}

} // namespace LayerFileState

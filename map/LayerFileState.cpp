#include "map/LayerFileState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sys/stat.h>

#include <qgsproviderregistry.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include "map/LayerFiles.h"
#include "map/LayerRewrites.h"
#include "map/LayerTexts.h"
#include "map/LayerWriteLock.h"
#include "platform/FileSetSwap.h"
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
    // Read while another program swapped its files, it is read again once they are whole; while
    // that program still holds them, what was read is not judged (a later check reads it again).
    const std::unique_ptr<LayerWriteLock> lock = LayerWriteLock::forShapefile(shp);
    const bool mixedPerhaps = lock->waited(), whole = lock->held() || !lock->busy();
    if (mixedPerhaps && lock->held() && layer->isValid() && layer->dataProvider()) {
        const QFileInfo info(shp);
        FileSetSwap::recover(info.absolutePath(), info.completeBaseName());
        layer->dataProvider()->reloadData();
    }
    if (layer->isValid()) LayerTexts::readInItsCodePage(layer, shp);
    if (whole && !LayerFiles::damage(shp).isEmpty()) layer->setReadOnly(true);
    remember(layer);
}

void remember(QgsVectorLayer* layer)
{
    const QString shp = shapefileOf(layer);
    if (shp.isEmpty()) return;
    layer->setProperty(StateProperty, stateOf(shp));
    layer->setProperty(ShapesProperty, shapesOf(shp));
}

namespace {

// Why a layer another program changed is not written; shapesNow < 0 when its files may be half-way
// through that program's swap (their count would mean nothing).
QString changedText(const QgsVectorLayer* layer, const QString& shp, qint64 shapesRead, qint64 shapesNow)
{
    const QString shapes = shapesNow < 0 ? QString()
                           : shapesRead == shapesNow
                               ? QStringLiteral(" ; %1 forme(s), comme à sa lecture").arg(shapesNow)
                               : QStringLiteral(" ; %1 forme(s) au lieu de %2 à sa lecture").arg(shapesNow).arg(shapesRead);
    // Half-way through a swap, some parts are set aside: the time of those left is then not said.
    const QFileInfo table(part(shp, "dbf")), info(shp);
    const bool whole = table.exists() && info.exists() && QFileInfo::exists(part(shp, "shx")) &&
                       FileSetSwap::interrupted(info.absolutePath(), info.completeBaseName()).isEmpty();
    QString when = whole ? QStringLiteral("fichiers enregistrés le %1").arg(Formats::messageDateTime(table.lastModified())) : QString();
    if (when.isEmpty() && !shapes.isEmpty()) when = shapes.mid(3);
    else when += shapes;
    return QStringLiteral("Le thème %1 a été modifié par un autre poste depuis que ce poste l'a lu%2 : votre modification "
                          "n'a pas été enregistrée, pour ne pas effacer celle de l'autre poste.")
        .arg(layer->name(), when.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(when));
}

} // namespace

Check check(QgsVectorLayer* layer, QString* why)
{
    const QString shp = shapefileOf(layer);
    if (shp.isEmpty()) return Check::Writable;
    // Files half-way through a swap (under way, or interrupted) are not damaged: they are read
    // again once whole.
    const QFileInfo info(shp);
    const bool swapping = !FileSetSwap::interrupted(info.absolutePath(), info.completeBaseName()).isEmpty();
    const QString damage = swapping ? QString() : LayerFiles::damage(shp);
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
    if (why) *why = changedText(layer, shp, layer->property(ShapesProperty).toLongLong(), -1);
    return Check::ChangedElsewhere;
}

void rereadChanged(QgsVectorLayer* layer, QString* why)
{
    const QString shp = shapefileOf(layer);
    const qint64 shapesRead = layer->property(ShapesProperty).toLongLong();
    QString notes;
    const bool read = reread(layer, &notes);
    if (!why) return;
    *why = changedText(layer, shp, shapesRead, read ? layer->property(ShapesProperty).toLongLong() : -1);
    if (read) *why += QStringLiteral(" Le thème a été relu tel qu'il est maintenant : refaites votre modification.");
    if (!notes.isEmpty()) *why += QLatin1Char(' ') + notes;
}

QStringList catchUp(const QList<QgsMapLayer*>& layers)
{
    QStringList told;
    QHash<QString, bool> staging;  // by folder: whether a swap left or under way has a folder there
    for (QgsMapLayer* l : layers) {
        auto* layer = qobject_cast<QgsVectorLayer*>(l);
        const QString shp = shapefileOf(layer);
        // A layer being edited keeps what the user does to it; one never noted is noted at its check.
        if (shp.isEmpty() || layer->isEditable() || !layer->property(StateProperty).isValid()) continue;
        const QFileInfo info(shp);
        const QString folder = info.absolutePath();
        if (!staging.contains(folder))
            staging.insert(folder, !QDir(folder).entryList({QStringLiteral(".kaldo-*")}, QDir::Dirs | QDir::Hidden |
                                                           QDir::NoDotAndDotDot).isEmpty());
        if (layer->property(StateProperty).toString() == stateOf(shp) &&
            (!staging.value(folder) || FileSetSwap::interrupted(folder, info.completeBaseName()).isEmpty()))
            continue;
        QString notes;
        // Another program's swap still under way: read at a later click, once whole.
        if (reread(layer, &notes, false) && !notes.isEmpty()) told << notes;
    }
    return told;
}

bool mayWrite(QgsVectorLayer* layer, QString* why)
{
    const Check checked = check(layer, why);
    if (checked == Check::ChangedElsewhere) rereadChanged(layer, why);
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

bool Writing::stillHeld(QString* why) const { return !lock_ || lock_->stillHeld(why); }

int rewrites(const QgsVectorLayer* layer) { return layer ? layer->property(RewritesProperty).toInt() : 0; }

void countRewrite(QgsVectorLayer* layer) { layer->setProperty(RewritesProperty, rewrites(layer) + 1); }

bool reread(QgsVectorLayer* layer, QString* why, bool waitForLock)
{
    if (!layer) return false;
    // Never half-way through another program's swap: its lock is waited for, and a swap that a
    // program left unfinished when it ended is finished first, as a start does.
    const QString shp = shapefileOf(layer);
    const std::unique_ptr<LayerWriteLock> lock =
        LayerWriteLock::forShapefile(shp, waitForLock ? LayerWriteLock::waitMilliseconds : 0);
    if (lock && !lock->held() && lock->busy()) {
        if (why)
            *why = QStringLiteral("Le thème %1 est en cours d'écriture par %2 : il n'a pas été relu et reste affiché tel que "
                                  "ce poste l'a lu ; réessayez dans un instant.").arg(layer->name(), lock->holder());
        return false;
    }
    if (!shp.isEmpty()) {
        const QFileInfo info(shp);
        const QStringList finished = FileSetSwap::recover(info.absolutePath(), info.completeBaseName());
        const QString unfinished = FileSetSwap::interrupted(info.absolutePath(), info.completeBaseName());
        if (!unfinished.isEmpty()) {
            if (why)
                *why = QStringLiteral("Le thème %1 n'a pas été relu : %2 ; il reste affiché tel que ce poste l'a lu.")
                           .arg(layer->name(), unfinished);
            return false;
        }
        if (why) *why = finished.join(QLatin1Char(' '));
    }
    countRewrite(layer);
    if (layer->isEditable()) layer->rollBack();
    layer->dataProvider()->reloadData();
    remember(layer);
    layer->updateExtents(true);
    layer->triggerRepaint();
    emit LayerRewrites::instance().rewritten(layer->name());
    emit LayerRewrites::instance().reread(layer->name());
    return true;
}

} // namespace LayerFileState

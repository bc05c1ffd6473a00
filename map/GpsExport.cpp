/*
 * Writes the shapes as one GPX track in the folder, then copies it to the first receiver that
 * GpsReceiver::find returns, reporting each stage in the outcome.
 */
#include "map/GpsExport.h"

#include <QDir>

#include "map/GpsFiles.h"
#include "map/GpsReceiver.h"

namespace GpsExport {

Outcome send(const QString& folder, int epsg, const QVector<QVector<QPointF>>& shapes, const QString& prefix,
             const QStringList& mounts)
{
    Outcome o;
    o.path = QDir(folder).filePath(FileName);
    // A cancelled prefix question leaves the track unnamed.
    const QString name = prefix.isNull() ? QString() : prefix + QStringLiteral("1");
    // On failure the message is writeGpxTrack's reason and written stays false; with no receiver
    // the file stays written but is not sent.
    if (!GpsFiles::writeGpxTrack(o.path, epsg, shapes, name, &o.message)) return o;
    o.written = true;
    const auto receiver = GpsReceiver::find(mounts);
    if (!receiver) {
        o.message = NoReceiver;
        return o;
    }
    if (!GpsFiles::copyInto(o.path, QDir(receiver->gpxFolder).filePath(FileName), &o.message)) return o;
    o.sent = true;
    o.message = Sent;
    return o;
}

} // namespace GpsExport

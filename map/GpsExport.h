#pragma once
// Shapes sent to a receiver: QZgarmin.gpx written in the per-user folder as one track with one
// segment per shape, then copied into the receiver's Garmin/GPX folder when one is plugged in.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace GpsExport {

inline const QString FileName = QStringLiteral("QZgarmin.gpx");
inline const QString Sent = QStringLiteral("Fichier transferré sur le GARMIN ");
inline const QString NoReceiver = QStringLiteral("Aucun Garmin détecté");

struct Outcome {
    bool written = false;  // QZgarmin.gpx written
    bool sent = false;     // copied to a receiver
    QString path;          // the file written
    QString message;
};

// shapes: each shape's vertices (all its parts, in order) in the map's EPSG. The track is named
// prefix + "1" (unnamed when prefix is null).
Outcome send(const QString& folder, int epsg, const QVector<QVector<QPointF>>& shapes, const QString& prefix,
             const QStringList& mounts);

} // namespace GpsExport

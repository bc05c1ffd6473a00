#pragma once
// GPS files through GDAL/OGR: GPX tracks and waypoints read in degrees, the two import layers
// written in NAD83 / MTM, and the track sent back to a receiver written as GPX. WGS 84 is taken
// in longitude, latitude order on both sides of every conversion.
#include <QDate>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVector>
#include <functional>

#include "map/GpsTextFile.h"

namespace GpsFiles {

struct Track {
    QString date;                    // "yyyy-mm-dd hh:mm:ss" of its first point, empty without time
    QVector<QVector<QPointF>> parts; // longitude, latitude
};

struct Data {
    QVector<Track> tracks;
    QVector<GpsTextFile::Waypoint> waypoints;
    int skipped = 0; // text records whose coordinates could not be read
};

// "Récupérer tout", or the "Du" and "Au" dates compared with the first ten characters of a time;
// an empty date (invalid) leaves that side open.
struct DateFilter {
    bool all = true;
    QDate from, to;
    bool passes(const QString& time) const;
};

// Adds the named waypoints and the tracks of a GPX file that pass the filter (a track's date is
// its first point's time); points whose coordinates cannot be read are skipped and counted in
// data->skipped. False with a French reason when the file cannot be read (nothing added then).
bool readGpx(const QString& path, const DateFilter& filter, Data* data, QString* error);

// What writing the import layers cut: texts longer than their field, by field.
struct Written {
    QMap<QString, int> cut;
    QString cutNotice() const;  // French, for the closing message; empty when nothing was cut
};

// Writes <folder>/Recup_garmin.shp (track lines) and Recup_garmin_p.shp (waypoints) in the
// given EPSG, texts in Windows-1252 cut to their fields' widths. Both are written in a staging
// folder with, when archiveAs is not 0, a copy of the previous pair under that number
// (GpsArchive); then all of them replace the previous pair together (FileSetSwap): a failure or
// a crash at any step leaves the previous layers, or the new ones and the archive, whole.
bool writeImportLayers(const QString& folder, int epsg, const Data& data, QString* error, Written* written = nullptr,
                       int archiveAs = 0);

// Writes one GPX track named name, one segment per part (parts in the map's EPSG), through a
// temporary name beside path.
bool writeGpxTrack(const QString& path, int epsg, const QVector<QVector<QPointF>>& parts, const QString& name,
                   QString* error);

// Copies a file over target through a temporary name in the target's folder.
bool copyInto(const QString& source, const QString& target, QString* error);

} // namespace GpsFiles

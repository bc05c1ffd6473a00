#pragma once
// The older text export of the receivers, FileOut.txt: one record per line, fields by character
// position. Track records make the parts of one line, waypoint records make points; coordinates
// stay in degrees (longitude, latitude), west longitudes negative.
#include <QPointF>
#include <QString>
#include <QVector>

namespace GpsTextFile {

struct Waypoint {
    QPointF position; // longitude, latitude
    QString number;   // WPT_NO
    QString date;     // DATE_W: "2009-05-15 10:22:31"
    QString code;     // CODE_W
};

struct Content {
    QVector<QVector<QPointF>> parts; // the track line's parts
    QVector<Waypoint> waypoints;
    int skipped = 0;                 // records whose coordinates could not be read
};

// A coordinate field: digits, "." and "-" only; false for anything else or an empty field.
bool readCoordinate(const QString& field, double* value);
// "MAI" → "05"; any other text stays as it is.
QString monthNumber(const QString& abbreviation);

Content parse(const QStringList& lines);
// Reads the file (Windows code page); false with a French reason when it cannot be read.
bool read(const QString& path, Content* content, QString* error);

} // namespace GpsTextFile

/*
 * Writes two demonstration GPS files for a lot given in projected coordinates. fix turns fractions
 * of the lot rectangle into WGS84 latitude and longitude. The walk and the waypoints are built
 * once, then written first as fixed-column Windows-1252 text, then as GPX. Both files go through
 * save, and a failure on the text file returns before the GPX is written.
 */
#include "map/DemoGps.h"

#include <QDir>
#include <QSaveFile>
#include <QTextCodec>

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransform.h>
#include <qgsproject.h>

namespace DemoGps {

namespace {

struct Fix {
    double lat = 0, lon = 0;
};

// A text of fields placed at 1-based character positions.
QString record(const QList<QPair<int, QString>>& fields)
{
    QString line;
    for (const auto& f : fields) {
        if (line.size() < f.first - 1) line += QString(f.first - 1 - line.size(), ' ');
        line.replace(f.first - 1, f.second.size(), f.second);
    }
    return line;
}

// Seven decimals, in degrees.
QString degrees(double value) { return QString::number(value, 'f', 7); }

bool save(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // The file is committed only after every byte was written, so a failed write leaves any
    // earlier file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    if (error) *error = QStringLiteral("Le fichier de démonstration %1 n'a pas pu être écrit.").arg(QDir::toNativeSeparators(path));
    return false;
}

} // namespace

bool write(const QString& dataRoot, int epsg, double x, double y, double width, double height, QString* error)
{
    // From the map's EPSG to WGS84, using the project's transform context.
    const QgsCoordinateTransform toWgs84(QgsCoordinateReferenceSystem(QStringLiteral("EPSG:%1").arg(epsg)),
                                         QgsCoordinateReferenceSystem(QStringLiteral("EPSG:4326")), QgsProject::instance());
    // fx and fy are fractions of the width and height from the lower-left corner; latitude comes
    // from the transformed y and longitude from x.
    auto fix = [&](double fx, double fy) {
        const QgsPointXY p = toWgs84.transform(QgsPointXY(x + fx * width, y + fy * height));
        return Fix{p.y(), p.x()};
    };
    // Two segments walked 20 m inside the lot's outline, and two waypoints at its corners.
    const double inX = 20 / width, inY = 20 / height;
    // The first segment runs along the bottom edge from the lower-left corner and up the right
    // side; the second comes back along the top and down the left side, closing the loop.
    const QList<QList<Fix>> segments{
        {fix(inX, inY), fix(0.5, inY), fix(1 - inX, inY), fix(1 - inX, 0.5), fix(1 - inX, 1 - inY)},
        {fix(1 - inX, 1 - inY), fix(0.5, 1 - inY), fix(inX, 1 - inY), fix(inX, 0.5), fix(inX, inY)}};
    struct Waypoint {
        QString number, code;
        Fix at;
        QString time;
    };
    // Waypoints sit exactly on the lower-left and upper-right corners, not inset like the walk.
    const QList<Waypoint> waypoints{{QStringLiteral("001"), QStringLiteral("BORNE"), fix(0, 0), QStringLiteral("09:12")},
                                    {QStringLiteral("002"), QStringLiteral("CHEMIN"), fix(1, 1), QStringLiteral("10:47")}};

    // The text export: west longitudes written positive, the date as day-month-year.
    QStringList text{QStringLiteral("N  New Track Log Start")};
    for (int s = 0; s < segments.size(); ++s) {
        // The log start line opens the first segment, so the segment marker goes only between
        // segments.
        if (s > 0) text << QStringLiteral("N  New Track Segment Start");
        for (const Fix& f : segments.at(s))
            text << record({{1, QStringLiteral("T")}, {5, degrees(f.lat)}, {17, degrees(-f.lon)}});
    }
    for (const Waypoint& w : waypoints)
        text << record({{1, QStringLiteral("W")}, {4, w.number}, {21, degrees(w.at.lat)}, {33, degrees(-w.at.lon)},
                        {70, QStringLiteral("14-MAI-23")}, {80, w.time}, {87, w.code}});
    const QString project = QDir(dataRoot).filePath(QStringLiteral("Projet"));
    const QString garmin = QDir(dataRoot).filePath(QStringLiteral("Garmin"));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(project) || !QDir().mkpath(garmin)) {
        if (error) *error = QStringLiteral("Impossible de créer les répertoires de démonstration de %1").arg(dataRoot);
        return false;
    }
    // CR LF line ends, encoded as Windows-1252.
    if (!save(QDir(project).filePath(QStringLiteral("FileOut.txt")),
              QTextCodec::codecForName("Windows-1252")->fromUnicode(text.join(QStringLiteral("\r\n")) + "\r\n"), error))
        return false;

    // The same walk as GPX 1.1: a track is dated by its first point.
    QString gpx = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<gpx version=\"1.1\" creator=\"kaldo_demo\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
    // Here longitudes keep their sign, unlike in the text export.
    for (const Waypoint& w : waypoints)
        gpx += QStringLiteral("  <wpt lat=\"%1\" lon=\"%2\"><time>2023-05-14T%3:00Z</time><name>%4</name><sym>%5</sym></wpt>\n")
                   .arg(degrees(w.at.lat), degrees(w.at.lon), w.time, w.number, w.code);
    gpx += QStringLiteral("  <trk><name>Releve demo</name>\n");
    // Track point times run 09:15, 09:18, 09:21 and so on across both segments: the ten points end
    // at 09:42, each minute padded to two digits.
    int minute = 0;
    for (const QList<Fix>& segment : segments) {
        gpx += QStringLiteral("    <trkseg>\n");
        for (const Fix& f : segment)
            gpx += QStringLiteral("      <trkpt lat=\"%1\" lon=\"%2\"><time>2023-05-14T09:%3:00Z</time></trkpt>\n")
                       .arg(degrees(f.lat), degrees(f.lon)).arg(15 + 3 * minute++, 2, 10, QChar('0'));
        gpx += QStringLiteral("    </trkseg>\n");
    }
    gpx += QStringLiteral("  </trk>\n</gpx>\n");
    // Encoded as UTF-8, matching the XML declaration.
    return save(QDir(garmin).filePath(QStringLiteral("Releve_demo.gpx")), gpx.toUtf8(), error);
}

} // namespace DemoGps

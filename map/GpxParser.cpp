/*
 * Reads a GPX document with a streaming XML reader. Reader checks that the root is gpx, then reads
 * each wpt and trk child and skips every other element, converting point attributes through
 * position() and times through timeText(). What it gathers goes into a Data local to parse() and
 * is appended to the caller's only when the whole document was read without error. Every refusal
 * sets a French reason, taken from xmlProblem() for XML errors.
 */
#include "map/GpxParser.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>
#include <cmath>

namespace GpxParser {

namespace {

// "2023-05-14T10:22:31Z" → "2023-05-14 10:22:31", the time as the file writes it.
QString timeText(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // A missing or unreadable time gives an empty text, which is then what the date filter sees.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

// lat and lon of a point element; false when either is not a finite number in range.
bool position(const QXmlStreamAttributes& attributes, QPointF* point)
{
    bool latOk = false, lonOk = false;
    const double lat = attributes.value(QLatin1String("lat")).toString().trimmed().toDouble(&latOk);
    const double lon = attributes.value(QLatin1String("lon")).toString().trimmed().toDouble(&lonOk);
    // For example, lat "91" or lon "-180.5" leaves the point unplaced, as does a value that is not
    // a number.
    if (!latOk || !lonOk || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return false;
    *point = QPointF(lon, lat);
    return true;
}

QString xmlProblem(const QXmlStreamReader& xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("le fichier s'arrête avant la fin de ses données (ligne %1) : il est incomplet.")
            .arg(xml.lineNumber());
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("son contenu XML est mal formé à la ligne %1, colonne %2 (balise non fermée ou "
                              "caractère interdit).").arg(xml.lineNumber()).arg(xml.columnNumber());
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("un élément inattendu se trouve à la ligne %1.").arg(xml.lineNumber());
    default:
        return QStringLiteral("son contenu ne peut pas être lu (ligne %1).").arg(xml.lineNumber());
    }
}

struct Point {
    QPointF at;
    QString time;
};

class Reader {
public:
    Reader(const QByteArray& bytes, const GpsFiles::DateFilter& filter, GpsFiles::Data* data)
        : xml_(bytes), filter_(filter), data_(data)
    {
    }

    bool run(QString* reason)
    {
        // False before any element means either an XML error or a document with no element at all.
        if (!xml_.readNextStartElement()) {
            *reason = xml_.hasError() ? xmlProblem(xml_) : QStringLiteral("il ne contient aucune donnée.");
            return false;
        }
        // name() is the local name, so a root in either the GPX 1.0 or the 1.1 namespace passes.
        if (xml_.name() != QLatin1String("gpx")) {
            *reason = QStringLiteral("ce n'est pas un fichier GPX (il commence par l'élément « %1 »).")
                          .arg(xml_.name().toString());
            return false;
        }
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("wpt")) waypoint();
            else if (xml_.name() == QLatin1String("trk")) track();
            else xml_.skipCurrentElement();
        }
        if (xml_.hasError()) {
            *reason = xmlProblem(xml_);
            return false;
        }
        return true;
    }

private:
    void waypoint()
    {
        QPointF at;
        // The attributes belong to the wpt start tag, so they are read before the loop moves into
        // its children.
        const bool placed = position(xml_.attributes(), &at);
        QString name, time, sym;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("name")) name = xml_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (xml_.name() == QLatin1String("time")) time = timeText(xml_.readElementText(QXmlStreamReader::IncludeChildElements));
            else if (xml_.name() == QLatin1String("sym")) sym = xml_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else xml_.skipCurrentElement();
        }
        // A waypoint without a name, or one failing the filter, is dropped uncounted; only a
        // named, passing one with bad coordinates adds to skipped.
        if (xml_.hasError() || name.isEmpty() || !filter_.passes(time)) return;
        if (!placed) {
            ++data_->skipped;
            return;
        }
        data_->waypoints.append({at, name, time, sym});
    }

    Point trackPoint(bool* placed)
    {
        Point p;
        *placed = position(xml_.attributes(), &p.at);
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("time")) p.time = timeText(xml_.readElementText(QXmlStreamReader::IncludeChildElements));
            else xml_.skipCurrentElement();
        }
        return p;
    }

    void track()
    {
        GpsFiles::Track t;
        bool dated = false;
        int skipped = 0;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("trkseg")) {
                xml_.skipCurrentElement();
                continue;
            }
            QVector<QPointF> part;
            while (xml_.readNextStartElement()) {
                if (xml_.name() != QLatin1String("trkpt")) {
                    xml_.skipCurrentElement();
                    continue;
                }
                bool placed = false;
                const Point p = trackPoint(&placed);
                // The track is dated by its first point.
                if (!dated) t.date = p.time;
                // Set after the first trkpt whatever it held, so a track whose first point has no
                // time stays undated even if later points have one.
                dated = true;
                if (placed) part.append(p.at);
                else ++skipped;
            }
            // A segment in which no point was placed adds no part.
            if (!part.isEmpty()) t.parts.append(part);
        }
        // A track refused by the filter takes its skipped count with it; one kept with no parts
        // still counts its skipped points.
        if (xml_.hasError() || !filter_.passes(t.date)) return;
        data_->skipped += skipped;
        if (!t.parts.isEmpty()) data_->tracks.append(t);
    }

    QXmlStreamReader xml_;
    // Held by reference; the Reader built in parse() lives only for that call, within the filter's
    // lifetime.
    const GpsFiles::DateFilter& filter_;
    GpsFiles::Data* data_;
};

} // namespace

bool parse(const QByteArray& bytes, const GpsFiles::DateFilter& filter, GpsFiles::Data* data, QString* reason)
{
    // Bytes holding only whitespace count as empty.
    if (bytes.trimmed().isEmpty()) {
        *reason = QStringLiteral("le fichier est vide.");
        return false;
    }
    // Nothing is added from a file refused half-way.
    GpsFiles::Data read;
    if (!Reader(bytes, filter, &read).run(reason)) return false;
    data->waypoints += read.waypoints;
    data->tracks += read.tracks;
    data->skipped += read.skipped;
    return true;
}

bool read(const QString& path, const GpsFiles::DateFilter& filter, GpsFiles::Data* data, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("il ne peut pas être ouvert (%1).").arg(file.errorString());
        return false;
    }
    // The whole file is read into memory before parsing.
    return parse(file.readAll(), filter, data, reason);
}

} // namespace GpxParser

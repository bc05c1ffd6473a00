/*
 * Reads FileOut.txt by fixed character columns. read() decodes the bytes as Windows-1252, splits
 * them into lines without their carriage returns and hands them to parse(). parse() sorts each
 * line by its first character into track points or waypoints and counts the records whose
 * coordinates fail readCoordinate().
 */
#include "map/GpsTextFile.h"

#include <QFile>
#include <QTextCodec>

namespace GpsTextFile {

// 1-based character positions, as the format describes them.
static QString chars(const QString& line, int from, int to) { return line.mid(from - 1, to - from + 1); }

bool readCoordinate(const QString& field, double* value)
{
    const QString t = field.trimmed();
    if (t.isEmpty()) return false;
    for (const QChar ch : t)
        if (!ch.isDigit() && ch != '.' && ch != '-') return false;
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

QString monthNumber(const QString& abbreviation)
{
    static const char* months[] = {"JAN", "FEV", "MAR", "AVR", "MAI", "JUN", "JUI", "AOU", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 12; ++i)
        if (abbreviation == QLatin1String(months[i])) return QStringLiteral("%1").arg(i + 1, 2, 10, QChar('0'));
    return abbreviation;
}

Content parse(const QStringList& lines)
{
    Content c;
    // Starts with one empty part so track points before any start marker have somewhere to go; the
    // next marker reuses an empty part, and a trailing empty one is removed at the end.
    c.parts.append(QVector<QPointF>());
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("N  New Track Log Start")) || line.startsWith(QLatin1String("N  New Track Segment Start"))) {
            if (!c.parts.last().isEmpty()) c.parts.append(QVector<QPointF>());
        } else if (line.startsWith('T')) {
            double lat = 0, lon = 0;
            if (!readCoordinate(chars(line, 5, 15), &lat) || !readCoordinate(chars(line, 17, 27), &lon)) {
                ++c.skipped;
                continue;
            }
            c.parts.last().append(QPointF(-lon, lat));
        } else if (line.startsWith('W')) {
            double lat = 0, lon = 0;
            if (!readCoordinate(chars(line, 21, 31), &lat) || !readCoordinate(chars(line, 33, 43), &lon)) {
                ++c.skipped;
                continue;
            }
            const QString date = chars(line, 70, 86);
            Waypoint w;
            w.position = QPointF(-lon, lat);
            w.number = chars(line, 4, 18).trimmed();
            // Built from the day, month and year of the date field, then the time from columns 80
            // to 86; for example, a date field beginning "15-MAI-09" gives "2009-05-15" followed
            // by the time.
            w.date = QStringLiteral("20") + date.mid(7, 2) + '-' + monthNumber(date.mid(3, 3)) + '-' + date.mid(0, 2) + ' '
                     + chars(line, 80, 86).trimmed();
            w.code = chars(line, 87, 96).trimmed();
            c.waypoints.append(w);
        }
    }
    if (c.parts.last().isEmpty()) c.parts.removeLast();
    return c;
}

bool read(const QString& path, Content* content, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(path);
        return false;
    }
    const QString text = QTextCodec::codecForName("Windows-1252")->toUnicode(file.readAll());
    // Splitting on '\n' and dropping a final '\r' reads both Unix and Windows line ends; the empty
    // text after a last newline matches no record and is ignored.
    QStringList lines = text.split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    *content = parse(lines);
    return true;
}

} // namespace GpsTextFile

/*
 * Runs one GPS import and builds its French closing message. The source is chosen in order: a
 * plugged-in receiver's GPX folder, then the project's text file, then a folder the user picks.
 * The data read passes the date filter and, when something remains, is written by
 * GpsFiles::writeImportLayers, with the previous import archived in the same swap. Each refusal
 * returns its reason plus a line saying the previous layers are unchanged, with saved left false.
 */
#include "map/GpsImport.h"

#include <QDir>
#include <QFileInfo>

#include "map/GpsArchive.h"
#include "map/GpsReceiver.h"
#include "platform/Formats.h"
#include "platform/Paths.h"

namespace GpsImport {

namespace {

const QString Unchanged = QStringLiteral("Les couches de la récupération précédente sont inchangées.");

QStringList gpxFiles(const QString& folder)
{
    // Files are sorted by name, so they are always read in the same order.
    return QDir(folder).entryList({QStringLiteral("*.gpx")}, QDir::Files, QDir::Name);
}

bool readFolder(const QString& folder, const GpsFiles::DateFilter& filter, GpsFiles::Data* data, QString* error)
{
    const QDir dir(folder);
    for (const QString& name : gpxFiles(folder))
        if (!GpsFiles::readGpx(dir.filePath(name), filter, data, error)) return false;
    return true;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// " du 2026-05-01 au 2026-05-31": the period a filter keeps, empty when it keeps everything.
QString period(const GpsFiles::DateFilter& filter)
{
    // With filter.all, or with neither bound set, the filter keeps everything, so the message
    // names no period.
    if (filter.all || (!filter.from.isValid() && !filter.to.isValid())) return QString();
    if (!filter.to.isValid()) return QStringLiteral(" à partir du %1").arg(Formats::date(filter.from));
    if (!filter.from.isValid()) return QStringLiteral(" jusqu'au %1").arg(Formats::date(filter.to));
    return QStringLiteral(" du %1 au %2").arg(Formats::date(filter.from), Formats::date(filter.to));
}

Outcome refused(Outcome o, const QString& why)
{
    o.message = why + QLatin1Char('\n') + Unchanged;
    return o;
}

} // namespace

Outcome run(const Request& request)
{
    Outcome o;
    if (request.projectFolder.trimmed().isEmpty())
        return refused(o, QStringLiteral("Le répertoire du projet de la carte n'est pas défini : rien n'a été importé."));
    // The EPSG code is 32180 plus the MTM zone, so a value at or below 32180 means no zone has
    // been chosen; zone 8, for example, gives 32188.
    if (request.epsg <= 32180)
        return refused(o, QStringLiteral("La zone MTM des paramètres géomatiques n'est pas choisie : les données GPS ne "
                                         "peuvent pas être converties ; rien n'a été importé."));
    QString error;
    GpsFiles::Data data;
    bool read = false;
    QString from;  // the source, as the messages name it
    bool undatedTrack = false;
    if (const auto receiver = GpsReceiver::find(request.mounts)) {
        o.source = receiver->id;
        from = QStringLiteral("le GARMIN %1 (%2)").arg(receiver->id, native(receiver->gpxFolder));
        // Checked before reading, so an empty receiver gets its own message rather than "nothing
        // found".
        if (gpxFiles(receiver->gpxFolder).isEmpty())
            return refused(o, QStringLiteral("Le GARMIN %1 ne contient aucun fichier GPX (%2) : rien n'a été importé.")
                                  .arg(receiver->id, native(receiver->gpxFolder)));
        read = readFolder(receiver->gpxFolder, request.filter, &data, &error);
    } else if (const QString text = Paths::findExisting(QDir(request.projectFolder).filePath(TextFileName)); !text.isEmpty()) {
        o.source = text;
        from = QStringLiteral("le fichier %1").arg(native(text));
        GpsTextFile::Content content;
        read = GpsTextFile::read(text, &content, &error);
        if (read) {
            // The file dates its points, not its track: the period keeps the points of its days and
            // the whole track, and the message says so.
            if (!content.parts.isEmpty()) data.tracks.append({QString(), content.parts});
            for (const auto& waypoint : content.waypoints)
                if (request.filter.passes(waypoint.date)) data.waypoints.append(waypoint);
            data.skipped = content.skipped;
            undatedTrack = !content.parts.isEmpty();
        }
    } else {
        // chooseGpxFolder may be unset; that case and a cancelled choice both give an empty
        // folder, which is refused.
        const QString folder = request.chooseGpxFolder ? request.chooseGpxFolder() : QString();
        if (folder.isEmpty())
            return refused(o, QStringLiteral("Aucun GARMIN n'est branché, le fichier %1 est absent du répertoire du projet "
                                             "et aucun fichier GPX n'a été choisi : rien n'a été importé.")
                                  .arg(TextFileName));
        o.source = folder;
        from = QStringLiteral("le dossier %1").arg(native(folder));
        if (gpxFiles(folder).isEmpty())
            return refused(o, QStringLiteral("Le dossier %1 ne contient aucun fichier GPX : rien n'a été importé.").arg(native(folder)));
        read = readFolder(folder, request.filter, &data, &error);
    }
    if (!read) return refused(o, error);
    o.skipped = data.skipped;
    const QString skippedNotice =
        o.skipped > 0 ? QStringLiteral(" %1 enregistrement(s) aux coordonnées illisibles ont été ignorés.").arg(o.skipped) : QString();
    // Empty layers in place of the previous ones would pass for a survey: nothing is written.
    if (data.tracks.isEmpty() && data.waypoints.isEmpty())
        return refused(o, QStringLiteral("Aucun tracé ni point n'a été trouvé%1 dans %2 : rien n'a été importé.%3")
                              .arg(period(request.filter), from, skippedNotice));
    // The previous import is archived in the same swap that puts the new layers in its place.
    GpsFiles::Written written;
    // Number 1 is passed only to learn whether any current import file exists; the archive number
    // itself comes from freeNumber.
    const int archiveAs = GpsArchive::moves(request.projectFolder, 1).isEmpty() ? 0 : GpsArchive::freeNumber(request.projectFolder);
    if (!GpsFiles::writeImportLayers(request.projectFolder, request.epsg, data, &error, &written, archiveAs))
        return refused(o, error);
    o.archivedAs = archiveAs;
    o.saved = true;
    o.tracks = data.tracks.size();
    o.waypoints = data.waypoints.size();
    const QDir project(request.projectFolder);
    // The zone is recovered as epsg minus 32180, and the period is followed by a note only when
    // the text file's undated track was kept whole under a period.
    o.message = QStringLiteral("Importation terminée : %1 tracé(s) et %2 point(s) lus dans %3%4, écrits en NAD83 / MTM "
                               "zone %5 dans %6 (lignes) et %7 (points).")
                    .arg(o.tracks)
                    .arg(o.waypoints)
                    .arg(from, period(request.filter)
                                   + (undatedTrack && !period(request.filter).isEmpty()
                                          ? QStringLiteral(" (pour les points : le tracé de ce fichier ne porte pas de "
                                                           "date, il est repris en entier)")
                                          : QString()))
                    .arg(request.epsg - 32180)
                    .arg(native(project.filePath(GpsArchive::Tracks + QStringLiteral(".shp"))),
                         native(project.filePath(GpsArchive::Points + QStringLiteral(".shp"))));
    // With archivedAs 2, for example, the message names Recup_garmin2.shp and Recup_garmin_p2.shp.
    if (o.archivedAs > 0)
        o.message += QStringLiteral(" La récupération précédente est archivée sous %1%3.shp et %2%3.shp.")
                         .arg(GpsArchive::Tracks, GpsArchive::Points)
                         .arg(o.archivedAs);
    o.message += skippedNotice;
    const QString cut = written.cutNotice();
    // The cut notice, when there is one, goes on its own line after the summary.
    if (!cut.isEmpty()) o.message += QLatin1Char('\n') + cut;
    return o;
}

} // namespace GpsImport

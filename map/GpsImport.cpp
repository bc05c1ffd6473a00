#include "map/GpsImport.h"

#include <QDir>

#include "map/GpsArchive.h"
#include "map/GpsReceiver.h"
#include "platform/Paths.h"

namespace GpsImport {

namespace {

bool readFolder(const QString& folder, const GpsFiles::DateFilter& filter, GpsFiles::Data* data, QString* error)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.gpx")}, QDir::Files, QDir::Name))
        if (!GpsFiles::readGpx(dir.filePath(name), filter, data, error)) return false;
    return true;
}

} // namespace

Outcome run(const Request& request)
{
    Outcome o;
    QString error;
    GpsFiles::Data data;
    bool read = false;
    if (const auto receiver = GpsReceiver::find(request.mounts)) {
        o.source = receiver->id;
        read = readFolder(receiver->gpxFolder, request.filter, &data, &error);
    } else if (const QString text = Paths::findExisting(QDir(request.projectFolder).filePath(TextFileName)); !text.isEmpty()) {
        o.source = text;
        GpsTextFile::Content content;
        read = GpsTextFile::read(text, &content, &error);
        if (read) {
            if (!content.parts.isEmpty()) data.tracks.append({QString(), content.parts});
            data.waypoints = content.waypoints;
            data.skipped = content.skipped;
        }
    } else {
        const QString folder = request.chooseGpxFolder ? request.chooseGpxFolder() : QString();
        if (folder.isEmpty()) return o; // cancelled: nothing imported, nothing changed
        o.source = folder;
        read = readFolder(folder, request.filter, &data, &error);
    }
    if (!read) {
        o.message = error + QStringLiteral("\nLes couches de la récupération précédente sont inchangées.");
        return o;
    }
    // The previous import is archived in the same swap that puts the new layers in its place.
    GpsFiles::Written written;
    const int archiveAs = GpsArchive::moves(request.projectFolder, 1).isEmpty() ? 0 : GpsArchive::freeNumber(request.projectFolder);
    const bool saved = GpsFiles::writeImportLayers(request.projectFolder, request.epsg, data, &error, &written, archiveAs);
    if (saved) o.archivedAs = archiveAs;
    if (!saved) {
        o.message = error + QStringLiteral("\nLes couches de la récupération précédente sont inchangées.");
        return o;
    }
    o.saved = true;
    o.tracks = data.tracks.size();
    o.waypoints = data.waypoints.size();
    o.skipped = data.skipped;
    o.message = QStringLiteral("Importation terminée : %1 tracé(s) et %2 point(s) importés.").arg(o.tracks).arg(o.waypoints);
    if (o.skipped > 0)
        o.message += QStringLiteral(" %1 enregistrement(s) aux coordonnées illisibles ont été ignorés.").arg(o.skipped);
    const QString cut = written.cutNotice();
    if (!cut.isEmpty()) o.message += QLatin1Char('\n') + cut;
    return o;
}

} // namespace GpsImport

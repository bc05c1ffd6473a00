/*
 * Reads GPX through GpxParser and writes GPS files with GDAL/OGR. The two import layers are built
 * in a FileSetSwap staging folder, while a single GPX track and a copied file each go through a
 * hidden staged name and FilePermissions::replace. Small wrappers own the spatial references and
 * the transformation, and both systems use the traditional GIS axis order, so WGS 84 points stay
 * longitude, latitude. Texts are cut to their field's width, and the cuts are counted by field for
 * the closing message.
 */
#include "map/GpsFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <functional>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "map/ExportLayer.h"
#include "map/GpsArchive.h"
#include "map/GpxParser.h"
#include "map/StagedShapefile.h"
#include "platform/FileSetSwap.h"
#include "platform/FilePermissions.h"
#include "platform/Formats.h"
#include "platform/ShapefileCodePage.h"

namespace GpsFiles {

bool DateFilter::passes(const QString& time) const
{
    if (all) return true;
    const QString day = time.left(10);
    // Only the first ten characters are compared, as text, with the formatted bounds; both bounds
    // are inclusive and an invalid bound leaves that side open.
    return (!from.isValid() || !(day < Formats::date(from))) && (!to.isValid() || !(day > Formats::date(to)));
}

namespace {

struct Srs {
    OGRSpatialReferenceH h;
    explicit Srs(int epsg) : h(OSRNewSpatialReference(nullptr))
    {
        OSRImportFromEPSG(h, epsg);
        // Without this, EPSG:4326 would take latitude first under GDAL's authority axis order and
        // every longitude, latitude pair would come out swapped.
        OSRSetAxisMappingStrategy(h, OAMS_TRADITIONAL_GIS_ORDER);
    }
    ~Srs() { OSRRelease(h); }
};

struct Transform {
    OGRCoordinateTransformationH h;
    Transform(const Srs& from, const Srs& to) : h(OCTNewCoordinateTransformation(from.h, to.h)) {}
    // h is null when the transformation cannot be built; apply then reports failure for every
    // point.
    ~Transform() { if (h) OCTDestroyCoordinateTransformation(h); }
    bool apply(QPointF* p) const
    {
        double x = p->x(), y = p->y();
        // The z pointer is null: only x and y are transformed.
        if (!h || !OCTTransform(h, 1, &x, &y, nullptr)) return false;
        *p = QPointF(x, y);
        return true;
    }
};

// The last message GDAL recorded; it may be empty when the failure raised no GDAL error.
QString ogrError() { return QString::fromUtf8(CPLGetLastErrorMsg()); }

OGRGeometryH lineOf(const QVector<QPointF>& points, const Transform* transform, bool* ok)
{
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    for (QPointF p : points) {
        // A point that fails is still added as it was, and ok is set false so the caller rejects
        // the whole geometry; ok is never set back to true here.
        if (transform && !transform->apply(&p)) *ok = false;
        OGR_G_AddPoint_2D(line, p.x(), p.y());
    }
    return line;
}

} // namespace

bool readGpx(const QString& path, const DateFilter& filter, Data* data, QString* error)
{
    QString reason;
    if (GpxParser::read(path, filter, data, &reason)) return true;
    // The reason is written only on failure and only when error is not null.
    if (error) *error = QStringLiteral("Le fichier GPX %1 ne peut pas être lu : %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

namespace {

bool addField(OGRLayerH layer, const char* name, OGRFieldType type, int width, int decimals)
{
    OGRFieldDefnH field = OGR_Fld_Create(name, type);
    OGR_Fld_SetWidth(field, width);
    OGR_Fld_SetPrecision(field, decimals);
    // The TRUE flag lets the driver adjust the width or precision it cannot keep exactly instead
    // of failing.
    const bool ok = OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
    OGR_Fld_Destroy(field);
    return ok;
}

// Creates a shapefile of one layer at staged; null with the reason when it cannot.
GDALDatasetH createShapefile(const QString& staged, const Srs& srs, OGRwkbGeometryType type, OGRLayerH* layer, QString* why)
{
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    // The zero size and GDT_Unknown mean a vector-only dataset.
    GDALDatasetH ds = GDALCreate(driver, staged.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) {
        *why = ogrError();
        return nullptr;
    }
    // The ENCODING option has the driver declare CP1252 for the layer and recode the UTF-8 texts
    // it is given.
    char** options = CSLSetNameValue(nullptr, "ENCODING", "CP1252");
    *layer = GDALDatasetCreateLayer(ds, QFileInfo(staged).completeBaseName().toUtf8().constData(), srs.h, type, options);
    CSLDestroy(options);
    if (!*layer) {
        *why = ogrError();
        GDALClose(ds);
        return nullptr;
    }
    return ds;
}

} // namespace

bool writeImportLayers(const QString& folder, int epsg, const Data& data, QString* error, Written* written,
                       int archiveAs)
{
    GDALAllRegister();
    const ShapefileCodePage::Scope codePage("CP1252");
    const Srs wgs84(4326), mtm(epsg);
    const Transform toMap(wgs84, mtm);
    QMap<QString, int> cut;
    // The texts as the layer declares them: Windows-1252 (the driver recodes) and no longer than
    // their field, which the driver would otherwise widen.
    const auto fitted = [&cut](const QString& text, const char* field, int width) {
        // Width is counted in QString characters: a 30-character code for CODE_W (25) keeps its
        // first 25 and adds one to cut["CODE_W"].
        if (text.size() <= width) return text.toUtf8();
        ++cut[QLatin1String(field)];
        return text.left(width).toUtf8();
    };
    // names lists every file the swap puts in place: all parts of both layers and, when archiving,
    // the archived copies' names.
    QStringList names;
    for (const QString& base : {GpsArchive::Tracks, GpsArchive::Points})
        for (const QString& part : StagedShapefile::parts(QDir(folder).filePath(base + QStringLiteral(".shp"))))
            names << QFileInfo(part).fileName();
    // archiveAs 0 means nothing is archived.
    const QVector<GpsArchive::Move> archived = archiveAs > 0 ? GpsArchive::moves(folder, archiveAs) : QVector<GpsArchive::Move>();
    for (const GpsArchive::Move& m : archived) names << m.to;
    const auto writeTracks = [&](const QString& staged, QString* why) {
        OGRLayerH layer = nullptr;
        GDALDatasetH ds = createShapefile(staged, mtm, wkbLineString, &layer, why);
        if (!ds) return false;
        bool ok = addField(layer, "Area", OFTReal, 16, 8) && addField(layer, "Perimeter", OFTReal, 16, 8)
                  && addField(layer, "Date_r", OFTDate, 8, 0);
        for (const Track& t : data.tracks) {
            if (!ok) break;
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH lines = OGR_G_CreateGeometry(wkbMultiLineString);
            // One failing point in any part sets ok false for the whole track, and the loop stops
            // before the next track.
            for (const QVector<QPointF>& part : t.parts) OGR_G_AddGeometryDirectly(lines, lineOf(part, &toMap, &ok));
            OGR_F_SetGeometryDirectly(f, lines);
            // Only a yyyy-MM-dd prefix is read; an empty date (a track without time) gives an
            // invalid date and field 2 stays null.
            const QDate date = QDate::fromString(t.date.left(10), QStringLiteral("yyyy-MM-dd"));
            if (date.isValid()) OGR_F_SetFieldDateTime(f, 2, date.year(), date.month(), date.day(), 0, 0, 0, 0);
            ok = ok && OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
            OGR_F_Destroy(f);
        }
        // Falls back to a coordinate message when GDAL recorded none, which is the case when only
        // a transform failed.
        if (!ok) *why = ogrError().isEmpty() ? QStringLiteral("conversion de coordonnées impossible") : ogrError();
        // The file is only complete once GDALClose has flushed it; it is closed on both success
        // and failure.
        GDALClose(ds);
        return ok;
    };
    const auto writePoints = [&](const QString& staged, QString* why) {
        OGRLayerH layer = nullptr;
        GDALDatasetH ds = createShapefile(staged, mtm, wkbPoint, &layer, why);
        if (!ds) return false;
        bool ok = addField(layer, "ID", OFTReal, 4, 0) && addField(layer, "WPT_NO", OFTString, 20, 0)
                  && addField(layer, "CODE_W", OFTString, 25, 0) && addField(layer, "DATE_W", OFTString, 25, 0);
        for (const GpsTextFile::Waypoint& w : data.waypoints) {
            if (!ok) break;
            QPointF p = w.position;
            // Assigned, not combined, because the loop has already stopped on any earlier failure,
            // so ok is true here.
            ok = toMap.apply(&p);
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, p.x(), p.y());
            OGR_F_SetGeometryDirectly(f, point);
            // Fields 1 to 3 are WPT_NO, CODE_W and DATE_W in the order they were created above.
            OGR_F_SetFieldString(f, 1, fitted(w.number, "WPT_NO", 20).constData());
            OGR_F_SetFieldString(f, 2, fitted(w.code, "CODE_W", 25).constData());
            OGR_F_SetFieldString(f, 3, fitted(w.date, "DATE_W", 25).constData());
            ok = ok && OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
            OGR_F_Destroy(f);
        }
        if (!ok) *why = ogrError().isEmpty() ? QStringLiteral("conversion de coordonnées impossible") : ogrError();
        GDALClose(ds);
        return ok;
    };
    // Both layers are written, then put in place together: a failure leaves the previous pair.
    const bool replaced = FileSetSwap::replace(folder, GpsArchive::Tracks, names, [&](const QString& staging, QString* why) {
        using Writer = std::function<bool(const QString&, QString*)>;
        // Tracks are written before points, and the first failure stops the swap with the final
        // target's path in the message.
        for (const auto& [base, write] : {std::pair<QString, Writer>{GpsArchive::Tracks, writeTracks},
                                          std::pair<QString, Writer>{GpsArchive::Points, writePoints}}) {
            const QString target = QDir(folder).filePath(base + QStringLiteral(".shp"));
            QString reason;
            if (!write(QDir(staging).filePath(base + QStringLiteral(".shp")), &reason)) {
                *why = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(QDir::toNativeSeparators(target), reason);
                return false;
            }
        }
        // The previous pair is archived by the same swap: copied under its number here, its
        // own names then taken by the new pair.
        for (const GpsArchive::Move& m : archived)
            if (!QFile::copy(QDir(folder).filePath(m.from), QDir(staging).filePath(m.to))) {
                *why = QStringLiteral("Le fichier %1 n'a pas pu être archivé sous %2 ; l'importation est annulée.")
                           .arg(QDir::toNativeSeparators(QDir(folder).filePath(m.from)),
                                QDir::toNativeSeparators(QDir(folder).filePath(m.to)));
                return false;
            }
        return true;
    }, error);
    // Cuts are reported only when the swap succeeded; after a failure written is left as it was.
    if (replaced && written) written->cut = cut;
    return replaced;
}

QString Written::cutNotice() const { return ExportLayer::cutNotice(cut); }

bool writeGpxTrack(const QString& path, int epsg, const QVector<QVector<QPointF>>& parts, const QString& name, QString* error)
{
    GDALAllRegister();
    const QFileInfo target(path);
    // For QZgarmin.gpx the staged name is .QZgarmin-envoi.gpx beside it; a leftover from an
    // earlier run is removed first.
    const QString staged = target.dir().filePath(QStringLiteral(".") + target.completeBaseName() + QStringLiteral("-envoi.gpx"));
    QFile::remove(staged);
    const Srs wgs84(4326), mtm(epsg);
    // The reverse direction of the import: map system to degrees.
    const Transform toDegrees(mtm, wgs84);
    bool ok = false;
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GPX"), staged.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds) {
        // A GPX layer named tracks holds trk elements; the multi-line gives one trk with one
        // segment per part.
        OGRLayerH layer = GDALDatasetCreateLayer(ds, "tracks", wgs84.h, wkbMultiLineString, nullptr);
        if (layer) {
            ok = true;
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH lines = OGR_G_CreateGeometry(wkbMultiLineString);
            for (const QVector<QPointF>& part : parts) OGR_G_AddGeometryDirectly(lines, lineOf(part, &toDegrees, &ok));
            OGR_F_SetGeometryDirectly(f, lines);
            // The field index is looked up by name in the GPX driver's track fields.
            OGR_F_SetFieldString(f, OGR_F_GetFieldIndex(f, "name"), name.toUtf8().constData());
            ok = ok && OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
            OGR_F_Destroy(f);
        }
        GDALClose(ds);
    }
    if (!ok) {
        if (error) *error = QStringLiteral("Le fichier %1 n'a pas pu être écrit : %2").arg(path, ogrError());
        QFile::remove(staged);
        return false;
    }
    // The complete file replaces the old one in one step: the old one stays until then.
    if (!FilePermissions::replace(staged, path, error)) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

bool copyInto(const QString& source, const QString& target, QString* error)
{
    const QFileInfo info(target);
    // For target QZgarmin.gpx the staged copy is .QZgarmin.gpx.part in the target's own folder, so
    // the final replace stays within one folder.
    const QString staged = info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".part"));
    QFile::remove(staged);
    // QFile::copy does not overwrite, which is why a leftover staged file is removed first.
    if (!QFile::copy(source, staged)) {
        if (error) *error = QStringLiteral("Le fichier %1 n'a pas pu être copié dans %2.").arg(source, info.absolutePath());
        return false;
    }
    if (!FilePermissions::replace(staged, target, error)) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

} // namespace GpsFiles

/*
 * Builds and edits the management plan, a shapefile kept at Paf_temp/Temp_paf.shp under the
 * project folder, and derives companions from it. create and convertTheme write a new plan file
 * through LayerReplace::create. clipEcoForest, updateFromPolygon and number gather their changes
 * into one LayerEdit that applied() hands to LayerReplace::apply, so a run either applies its edit
 * or reports its error. setAside and recover copy the plan's shapefile set between the project and
 * another folder through copyFiles, which swaps the whole set in. ppmvClip, annotationPoints and
 * the legend functions produce layers, points or style files without writing the plan.
 */
#include "map/ManagementPlan.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <set>

#include <qgscoordinatereferencesystem.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsreadwritecontext.h>
#include <qgsvectorlayer.h>

#include "map/ConfigGis.h"
#include "map/CopyRule.h"
#include "map/LayerReplace.h"
#include "platform/ErrorText.h"
#include "platform/Formats.h"
#include "platform/FileSetSwap.h"
#include "platform/Paths.h"

namespace ManagementPlan {

namespace {

// The four ecoforest code fields copied from ecoforest features or a theme into strata.
const QStringList EcoCodes{QStringLiteral("Ges_co"), QStringLiteral("Cde_co"), QStringLiteral("Cha_co"),
                           QStringLiteral("Cag_co")};
// The plan's files: the three the plan cannot do without, then its coordinate system and code page.
const QStringList PlanExtensions{QStringLiteral("shp"), QStringLiteral("shx"), QStringLiteral("dbf"),
                                 QStringLiteral("prj"), QStringLiteral("cpg")};
// The first three of PlanExtensions (shp, shx, dbf) are required; prj and cpg may be missing.
constexpr int RequiredFiles = 3;

QgsField text(const char* name, int width)
{
    return QgsField(QString::fromLatin1(name), QVariant::String, QStringLiteral("String"), width);
}

QgsField real(const char* name)
{
    // A double of width 16 with 8 decimals.
    return QgsField(QString::fromLatin1(name), QVariant::Double, QStringLiteral("Real"), 16, 8);
}

QgsCoordinateReferenceSystem crsOf(int epsg)
{
    // An EPSG code of zero or less gives a default-constructed, invalid coordinate system.
    return epsg > 0 ? QgsCoordinateReferenceSystem(QStringLiteral("EPSG:%1").arg(epsg)) : QgsCoordinateReferenceSystem();
}

MapEditing::Outcome failure(const QString& message)
{
    MapEditing::Outcome outcome;
    outcome.error = message;
    return outcome;
}

MapEditing::Outcome applied(QgsVectorLayer* layer, const LayerEdit& edit, int changed)
{
    MapEditing::Outcome outcome;
    // An empty edit is not applied: the outcome has no error and its default change count, and
    // LayerReplace is never called.
    if (edit.isEmpty()) return outcome;
    // changed is set only when the edit was applied; on failure apply fills outcome.error.
    if (LayerReplace::apply(layer, edit, &outcome.error)) outcome.changed = changed;
    return outcome;
}

// The polygon parts of an overlay (an intersection may also give lines and points on borders).
QgsGeometry polygonal(const QgsGeometry& geometry)
{
    if (geometry.isNull() || geometry.isEmpty()) return {};
    // A single polygon is kept only with a positive area, which drops a degenerate overlay of two
    // shapes that only touch.
    if (geometry.type() == QgsWkbTypes::PolygonGeometry) return geometry.area() > 0 ? geometry : QgsGeometry();
    QVector<QgsGeometry> parts;
    // A collection keeps just its polygon parts of positive area; a line or point result, or one
    // with no such part, gives a null geometry, which callers test to skip the piece.
    for (const QgsGeometry& part : geometry.asGeometryCollection())
        if (part.type() == QgsWkbTypes::PolygonGeometry && part.area() > 0) parts << part;
    return parts.isEmpty() ? QgsGeometry() : QgsGeometry::collectGeometry(parts);
}

QgsFeatureList features(QgsVectorLayer* layer, const QgsRectangle& within = QgsRectangle())
{
    QgsFeatureList list;
    QgsFeatureRequest request;
    // A null rectangle reads the whole layer; a given one filters by bounding box only, so callers
    // still test the shapes themselves.
    if (!within.isNull()) request.setFilterRect(within);
    QgsFeatureIterator it = layer->getFeatures(request);
    QgsFeature feature;
    // Features without geometry are left out of every list, and so of every overlay, numbering and
    // copy.
    while (it.nextFeature(feature))
        if (feature.hasGeometry()) list << feature;
    return list;
}

QVariant valueOf(const QgsFeature& feature, const QString& name)
{
    const int column = feature.fields().lookupField(name);
    // A field the feature lacks gives a null value, so a source layer missing one of the codes
    // still copies the others.
    return column < 0 ? QVariant() : feature.attribute(column);
}

QStringList filesOf(const QString& folder, const QString& baseName)
{
    QStringList files;
    // The targets come in PlanExtensions order, the order sourcePlanFiles uses, so the i-th source
    // and target are the same kind of file.
    for (const QString& ext : PlanExtensions) files << QDir(folder).filePath(baseName + '.' + ext);
    return files;
}

// Copies the files (missing optional ones skipped) into a staging folder beside the targets, then
// swaps them in: all the targets change, or none (the targets share one folder).
bool copyFiles(const QStringList& sources, const QStringList& targets, QString* error)
{
    // Sources and targets are paired by index: targets must not be empty and must have at least as
    // many entries as sources; the staging takes the first target's folder and base name.
    const QFileInfo first(targets.first());
    QStringList names;
    for (const QString& t : targets) names << QFileInfo(t).fileName();
    return FileSetSwap::replace(first.absolutePath(), first.completeBaseName(), names, [&](const QString& folder, QString* why) {
        for (int i = 0; i < sources.size(); ++i) {
            // An empty source, an optional file that was absent, is not copied.
            if (sources.at(i).isEmpty()) continue;
            if (!QFile::copy(sources.at(i), QDir(folder).filePath(names.at(i)))) {
                *why = QStringLiteral("Le fichier %1 n'a pas pu être copié.").arg(sources.at(i));
                return false;
            }
        }
        return true;
    }, error);
}

// The plan files present in a folder (any letter case); empty names for the optional ones
// missing. Empty list, with a message, when one of the three needed files is missing.
QStringList sourcePlanFiles(const QString& folder, QString* error)
{
    QStringList found;
    for (int i = 0; i < PlanExtensions.size(); ++i) {
        // Each name is found whatever its letter case; an optional file not found adds an empty
        // name so that indexes stay aligned with PlanExtensions.
        const QString file = Paths::findExisting(QDir(folder).filePath(QStringLiteral("Temp_paf.") + PlanExtensions.at(i)));
        // A missing shp, shx or dbf stops the search: the empty list is the caller's failure
        // signal.
        if (file.isEmpty() && i < RequiredFiles) {
            if (error) *error = QStringLiteral("Le fichier %1 est introuvable.").arg(QDir(folder).filePath(QStringLiteral("Temp_paf.") + PlanExtensions.at(i)));
            return {};
        }
        found << file;
    }
    return found;
}

} // namespace

QString planPath(const QString& projectFolder)
{
    return QDir(projectFolder).filePath(QStringLiteral("Paf_temp/Temp_paf.shp"));
}

QgsFields planFields()
{
    QgsFields fields;
    fields.append(text("Id_paf", 10));
    fields.append(real("Area"));
    fields.append(real("Perimeter"));
    fields.append(text("No_peup", 5));
    for (const QString& code : EcoCodes) fields.append(QgsField(code, QVariant::String, QStringLiteral("String"), 10));
    fields.append(text("Code_trav", 4));
    fields.append(text("Priorite", 10));
    return fields;
}

bool create(const QString& projectFolder, int epsg, const QgsGeometry& first, QString* error)
{
    QgsFeatureList initial;
    // A null or empty first shape creates a plan with no stratum; otherwise one stratum with that
    // shape and every attribute null.
    if (!first.isNull() && !first.isEmpty()) {
        QgsFeature base(planFields());
        base.setGeometry(first);
        initial << base;
    }
    return LayerReplace::create(planPath(projectFolder), planFields(), QgsWkbTypes::Polygon, crsOf(epsg), initial, error);
}

MapEditing::Outcome clipEcoForest(QgsVectorLayer* plan, QgsVectorLayer* ecoForest)
{
    if (!ecoForest) return failure(QStringLiteral("Vous devez charger votre carte écoforestière"));
    // A missing plan layer is not an error: the empty outcome changes nothing.
    if (!plan) return {};
    QgsFeature base;
    {
        QgsFeatureIterator it = plan->getFeatures();
        // Only the plan's first feature, as its iterator gives it, is cut; without one, or when it
        // has no shape, nothing changes.
        if (!it.nextFeature(base) || !base.hasGeometry()) return {};
    }
    LayerEdit edit;
    const QgsFields fields = plan->fields();
    // Each ecoforest polygon in the base's bounding box whose interior meets the base gives one
    // stratum: their common polygon part, with the four eco codes copied and the other fields
    // null.
    for (const QgsFeature& eco : features(ecoForest, base.geometry().boundingBox())) {
        if (!MapEditing::interiorsMeet(eco.geometry(), base.geometry())) continue;
        const QgsGeometry piece = polygonal(eco.geometry().intersection(base.geometry()));
        if (piece.isNull()) continue;
        QgsFeature stratum(fields);
        stratum.setGeometry(piece);
        for (const QString& code : EcoCodes) stratum.setAttribute(fields.lookupField(code), valueOf(eco, code));
        edit.added << stratum;
    }
    // The base is deleted in the same edit that adds its pieces; changed counts the pieces added.
    edit.deleted << base.id();
    return applied(plan, edit, edit.added.size());
}

MapEditing::Outcome updateFromPolygon(QgsVectorLayer* plan, const QgsGeometry& selected)
{
    if (!plan) return failure(NoPlanLayer);
    if (selected.isNull() || selected.isEmpty()) return {};
    LayerEdit edit;
    // Each stratum whose interior the selection overlaps is replaced by a copy, made through
    // CopyRule, cut to what lies outside the selection.
    for (const QgsFeature& stratum : features(plan, selected.boundingBox())) {
        if (!MapEditing::interiorsMeet(stratum.geometry(), selected)) continue;
        const QgsGeometry rest = polygonal(stratum.geometry().difference(selected));
        if (rest.isNull()) continue;
        edit.deleted << stratum.id();
        edit.added << CopyRule::copy(stratum, plan->fields(), rest);
    }
    // The selection itself is then added as a new stratum whose attributes are all null; changed
    // counts it with the cut copies.
    QgsFeature added(plan->fields());
    added.setGeometry(selected);
    edit.added << added;
    return applied(plan, edit, edit.added.size());
}

std::optional<int> firstNumber(const QString& text, QString* error)
{
    bool ok = false;
    // Surrounding spaces are allowed: " 12 " gives 12, while "12.5" or "abc" give the French error
    // quoting the text as typed.
    const int number = text.trimmed().toInt(&ok);
    if (!ok) {
        if (error) *error = QStringLiteral("Le premier numéro « %1 » doit être un nombre entier.").arg(text);
        return std::nullopt;
    }
    return number;
}

QHash<qint64, QString> numbers(QgsVectorLayer* plan, int first, bool byX)
{
    struct Stratum {
        qint64 id;
        double coordinate;
        double area;
    };
    QVector<Stratum> strata;
    std::set<double> distinct;
    for (const QgsFeature& feature : features(plan)) {
        const QgsPointXY centre = feature.geometry().centroid().asPoint();
        // Compared as the program writes them: coordinates that read the same share a number.
        const double coordinate = Formats::number(byX ? centre.x() : centre.y()).toDouble();
        strata.push_back({feature.id(), coordinate, feature.geometry().area()});
        distinct.insert(coordinate);
    }
    // The distinct coordinates sorted ascending give the ranks; a stratum's rank is its
    // coordinate's place among them.
    const std::vector<double> order(distinct.begin(), distinct.end());
    QHash<qint64, QString> result;
    for (const Stratum& s : strata) {
        const int position = int(std::lower_bound(order.begin(), order.end(), s.coordinate) - order.begin());
        // By X, ranks run west to east from 0; by Y they are reversed so the northernmost gets 0.
        // By Y with first 1, coordinates 5200, 5100, 5100 and 5000 give the distinct list 5000,
        // 5100, 5200 and the numbers 1, 2, 2, 3.
        const int rank = byX ? position : int(order.size()) - position - 1;
        // A stratum under 500 in area is marked "XX", but its coordinate still holds a rank, so
        // the numbers after it keep a gap.
        result.insert(s.id, s.area >= 500 ? QString::number(first + rank) : QStringLiteral("XX"));
    }
    return result;
}

MapEditing::Outcome number(QgsVectorLayer* plan, int first, bool byX)
{
    if (!plan) return failure(NoPlanLayer);
    const int column = plan->fields().lookupField(QStringLiteral("No_peup"));
    // Without a No_peup field the numbers have nowhere to go, so the run is refused before any
    // edit.
    if (column < 0) return failure(QStringLiteral("La couche %1 n'a pas de champ No_peup.").arg(plan->name()));
    LayerEdit edit;
    const QHash<qint64, QString> numbered = numbers(plan, first, byX);
    // Each number goes into No_peup of its feature; an empty plan makes an empty edit, which
    // applied() leaves unapplied.
    for (auto it = numbered.cbegin(); it != numbered.cend(); ++it) edit.values[it.key()].insert(column, it.value());
    return applied(plan, edit, numbered.size());
}

QgsFeatureList annotationPoints(QgsVectorLayer* plan, const QgsFields& fields, const ConfigGis& settings)
{
    QgsFeatureList points;
    if (!plan) return points;
    for (const QgsFeature& stratum : features(plan)) {
        // Only strata larger than 1000 in area are labelled; exactly 1000 is not.
        if (stratum.geometry().area() <= 1000) continue;
        QVector<QgsGeometry> parts = stratum.geometry().asGeometryCollection();
        // A multi-part stratum gets one point per part; a stratum whose collection has fewer than
        // two entries gets one point at its whole shape's centroid.
        if (parts.size() < 2) parts = {stratum.geometry()};
        for (const QgsGeometry& part : parts) {
            QgsFeature point(fields);
            point.setGeometry(part.centroid());
            point.setAttribute(fields.lookupField(QStringLiteral("No_peup")), valueOf(stratum, QStringLiteral("No_peup")));
            point.setAttribute(fields.lookupField(QStringLiteral("Rotation")), 0);
            // The given fields must name No_peup, Rotation, Color and Size; Color takes the
            // configured colour as a double and Rotation is always 0.
            point.setAttribute(fields.lookupField(QStringLiteral("Color")), double(settings.policeCouleur));
            point.setAttribute(fields.lookupField(QStringLiteral("Size")), settings.policeTaille);
            points << point;
        }
    }
    return points;
}

QString setAside(const QString& projectFolder, const QString& folder, QgsVectorLayer* annotations, const OwnLayerFiles& own)
{
    // Every failure answers SetAsideFailed followed on a new line by its reason; success answers
    // SetAsideDone.
    auto failed = [](const QString& why) { return SetAsideFailed + QLatin1Char('\n') + why; };
    const QString annotationFile = QDir(folder).filePath(QStringLiteral("Paf_temp/Temp_anno.shp"));
    QStringList targets{QDir(folder).filePath(QStringLiteral("Temp_paf.shp"))};
    // A memory annotation layer is written to a new file, which the refusal check covers; a file
    // layer is saved in place and not checked here.
    if (annotations && !LayerReplace::isFileLayer(annotations)) targets << annotationFile;
    // Each target is checked against own before any folder is made or file copied, so a refusal
    // leaves everything as it was.
    for (const QString& target : targets)
        if (const QString refused = own.refusal(target); !refused.isEmpty()) return failed(refused);
    // A blank folder is refused with the same message as one that cannot be made.
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
        return failed(QStringLiteral("Le répertoire %1 ne peut pas être créé.").arg(folder));
    QString error;
    const QString planFolder = QFileInfo(planPath(projectFolder)).absolutePath();
    // The plan is read from the project's Paf_temp folder and copied as Temp_paf files straight
    // into folder, while the annotations go to a Paf_temp folder under it.
    const QStringList sources = sourcePlanFiles(planFolder, &error);
    if (sources.isEmpty()) return failed(error);
    if (!copyFiles(sources, filesOf(folder, QStringLiteral("Temp_paf")), &error)) return failed(error);
    if (annotations) {
        if (LayerReplace::isFileLayer(annotations)) {
            if (!LayerReplace::save(annotations, &error)) return failed(error);
        } else {
            QgsFeatureList points;
            QgsFeatureIterator it = annotations->getFeatures();
            QgsFeature point;
            // Only annotation points with a shape are written.
            while (it.nextFeature(point))
                if (point.hasGeometry()) points << point;
            if (!LayerReplace::create(annotationFile, annotations->fields(), annotations->wkbType(), annotations->crs(), points, &error))
                return failed(error);
        }
    }
    return SetAsideDone;
}

bool recover(const QString& projectFolder, const QString& sourceFolder, QString* error)
{
    const QString planFolder = QFileInfo(planPath(projectFolder)).absolutePath();
    // A source folder that does not exist has no canonical path, so the test below is skipped and
    // sourcePlanFiles reports it instead.
    const QString source = QFileInfo(sourceFolder).canonicalFilePath();
    // Recovering the active plan onto itself is refused; canonical paths catch links or another
    // spelling of the same folder.
    if (!source.isEmpty() && source == QFileInfo(planFolder).canonicalFilePath()) {
        if (error) *error = QStringLiteral("Le plan choisi est le plan de gestion actif ; il n'a pas été modifié.");
        return false;
    }
    const QStringList sources = sourcePlanFiles(sourceFolder, error);
    if (sources.isEmpty()) return false;
    if (!QDir().mkpath(planFolder)) {
        if (error) *error = QStringLiteral("Le répertoire %1 ne peut pas être créé.").arg(planFolder);
        return false;
    }
    QStringList targets = filesOf(planFolder, QStringLiteral("Temp_paf"));
    // Stale index and projection files of the old plan go with it.
    for (const QString& ext : {QStringLiteral("qpj"), QStringLiteral("sbn"), QStringLiteral("sbx")}) {
        targets << QDir(planFolder).filePath(QStringLiteral("Temp_paf.") + ext);
    }
    // Padded with empty sources so that the qpj, sbn and sbx targets pair with nothing: copyFiles
    // copies nothing for them while they stay in the swap's file list.
    QStringList all = sources;
    while (all.size() < targets.size()) all << QString();
    return copyFiles(all, targets, error);
}

bool convertTheme(QgsVectorLayer* theme, const QString& projectFolder, int epsg, QString* error)
{
    if (!theme) {
        if (error) *error = QStringLiteral("Vous devez sélectionner un thème actif");
        return false;
    }
    // Points or lines would make an empty plan in place of the one in progress.
    if (theme->geometryType() != QgsWkbTypes::PolygonGeometry) {
        if (error)
            *error = QStringLiteral("Le thème actif %1 n'est pas un thème de polygones : le plan de gestion n'a pas été "
                                    "remplacé.").arg(theme->name());
        return false;
    }
    const QgsFields fields = planFields();
    QgsFeatureList strata;
    // Theme features without a polygon shape are skipped; each other one becomes a stratum with
    // its shape plus No_peup and the four eco codes when the theme has them, null otherwise.
    for (const QgsFeature& shape : features(theme)) {
        if (shape.geometry().type() != QgsWkbTypes::PolygonGeometry) continue;
        QgsFeature stratum(fields);
        stratum.setGeometry(shape.geometry());
        stratum.setAttribute(fields.lookupField(QStringLiteral("No_peup")), valueOf(shape, QStringLiteral("No_peup")));
        for (const QString& code : EcoCodes) stratum.setAttribute(fields.lookupField(code), valueOf(shape, code));
        strata << stratum;
    }
    // The new plan takes the given EPSG code when positive, else the theme's own system.
    return LayerReplace::create(planPath(projectFolder), fields, QgsWkbTypes::Polygon,
                                epsg > 0 ? crsOf(epsg) : theme->crs(), strata, error);
}

std::unique_ptr<QgsVectorLayer> ppmvClip(QgsVectorLayer* plan, QgsVectorLayer* ppmv)
{
    if (!plan || !ppmv) return nullptr;
    // The clip layer takes the plan's system when valid, otherwise the PPMV layer's.
    const QString crs = plan->crs().isValid() ? plan->crs().authid() : ppmv->crs().authid();
    // The caller owns the returned memory layer; its one field, ZONAGE, is column 0.
    auto clip = std::make_unique<QgsVectorLayer>(QStringLiteral("MultiPolygon?crs=%1&field=ZONAGE:string(20)").arg(crs),
                                                 QStringLiteral("Clip_ppmp_p"), QStringLiteral("memory"));
    QVector<QgsGeometry> strata;
    for (const QgsFeature& stratum : features(plan)) strata << stratum.geometry();
    // A plan without strata gives the clip layer with no feature.
    if (strata.isEmpty()) return clip;
    const QgsGeometry whole = QgsGeometry::unaryUnion(strata);
    QgsFeatureList pieces;
    QgsFeature all(clip->fields());
    all.setGeometry(whole);
    all.setAttribute(0, QStringLiteral("1"));
    // The first feature is the union of all strata with ZONAGE "1"; each PPMV zone overlapping it
    // follows as its polygon part inside the union, with the zone's own ZONAGE.
    pieces << all;
    for (const QgsFeature& zone : features(ppmv, whole.boundingBox())) {
        if (!MapEditing::interiorsMeet(zone.geometry(), whole)) continue;
        const QgsGeometry piece = polygonal(zone.geometry().intersection(whole));
        if (piece.isNull()) continue;
        QgsFeature feature(clip->fields());
        feature.setGeometry(piece);
        feature.setAttribute(0, valueOf(zone, QStringLiteral("ZONAGE")));
        pieces << feature;
    }
    // Features go straight to the memory provider, not through an edit buffer, so no commit is
    // needed; the extent is then recomputed to cover them.
    clip->dataProvider()->addFeatures(pieces);
    clip->updateExtents();
    return clip;
}

bool saveLegend(QgsVectorLayer* layer, const QString& file, QString* error)
{
    if (!layer) {
        if (error) *error = QStringLiteral("Vous devez charger une couche de PPMV");
        return false;
    }
    QDomDocument document;
    QString message;
    // A non-empty message from the export counts as failure even when the document was filled.
    layer->exportNamedStyle(document, message, QgsReadWriteContext());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing legend as it was.
    QSaveFile out(file);
    if (!message.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(document.toByteArray(2)) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("La légende du PPMV n'a pas pu être enregistrée dans %1. %2").arg(file, message.isEmpty() ? fileErrorText(out) : message);
        return false;
    }
    return true;
}

bool applyLegend(QgsVectorLayer* layer, const QString& file, QString* error)
{
    // A missing layer fails without a message.
    if (!layer) return false;
    QFile in(file);
    QDomDocument document;
    QString message;
    // The message comes from the parse or the import; when it is empty the file's own error text
    // is used instead.
    if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in, &message)
        || !layer->importNamedStyle(document, message)) {
        if (error)
            *error = QStringLiteral("La légende du PPMV %1 ne peut pas être lue. %2").arg(file, message.isEmpty() ? fileErrorText(in) : message);
        return false;
    }
    layer->triggerRepaint();
    return true;
}

} // namespace ManagementPlan

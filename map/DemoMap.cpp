#include "map/DemoMap.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <qgsgeometry.h>
#include <qgslayertree.h>
#include <qgsproject.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/ConfigGis.h"
#include "map/DemoGps.h"
#include "map/GisApplication.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"

namespace DemoMap {

namespace {

// Lots are laid out in a near-square grid, 400 m by 800 m with 100 m between them, in the south of
// MTM zone 8, so that a large demonstration is not one thin strip at full extent.
constexpr double OriginX = 290000;
constexpr double OriginY = 5030000;
constexpr double LotWidth = 400;
constexpr double LotHeight = 800;
constexpr double Gap = 100;

struct Feature {
    QgsRectangle rect;
    QStringList values;
};

QgsRectangle shrunk(const QgsRectangle& r, double fraction)
{
    const double dx = r.width() * (1 - fraction) / 2, dy = r.height() * (1 - fraction) / 2;
    return QgsRectangle(r.xMinimum() + dx, r.yMinimum() + dy, r.xMaximum() - dx, r.yMaximum() - dy);
}

bool select(const QSqlDatabase& db, const QString& sql, QList<QStringList>* rows, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        if (error) *error = QStringLiteral("Lecture des données de démonstration impossible : %1").arg(query.lastError().text());
        return false;
    }
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i) row << query.value(i).toString().trimmed();
        rows->append(row);
    }
    return true;
}

bool writeLayer(const QString& path, const QStringList& fields, const QList<Feature>& features, QString* error)
{
    QString uri = QStringLiteral("Polygon?crs=EPSG:%1").arg(32180 + Zone);
    for (const QString& field : fields) uri += QStringLiteral("&field=%1:string(20)").arg(field);
    QgsVectorLayer memory(uri, QFileInfo(path).completeBaseName(), QStringLiteral("memory"));
    QgsFeatureList list;
    for (const Feature& f : features) {
        QgsFeature feature(memory.fields());
        feature.setGeometry(QgsGeometry::fromRect(f.rect));
        for (int i = 0; i < f.values.size(); ++i) feature.setAttribute(i, f.values.at(i));
        list << feature;
    }
    memory.dataProvider()->addFeatures(list);
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("UTF-8");
    QString message;
    if (QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options, &message)
        != QgsVectorFileWriter::NoError) {
        if (error) *error = QStringLiteral("Impossible d'écrire la couche %1 : %2").arg(path, message);
        return false;
    }
    return true;
}


// Tenths of a hectare, the precision of the records' areas.
long long tenths(const QString& hectares) { return std::llround(hectares.toDouble() * 10); }

struct Layout {
    QHash<QString, QgsRectangle> lots, stands;
    QHash<QString, QgsRectangle> firstStand;  // by lot: the rectangle of its first stand
};

// Stand number order: "2" before "10".
bool standBefore(const QStringList& a, const QStringList& b)
{
    bool numberA = false, numberB = false;
    const int na = a[2].toInt(&numberA), nb = b[2].toInt(&numberB);
    if (numberA && numberB && na != nb) return na < nb;
    return a[2] != b[2] ? a[2] < b[2] : a[0] < b[0];
}

// Lots are rectangles LotWidth wide and as tall as their total area (SUP_T) makes them, in a
// near-square grid. A lot's stands are strips across it from its top, each as tall as its area
// (SUPERF) makes it; a reference lot carries the stands of its whole property, which lie in the
// property's lots in turn, each lot holding stands up to its wooded area (SUP_B). Records
// without areas give the lot its usual size and its stands equal strips of it.
Layout lay(const QList<QStringList>& lots, const QList<QStringList>& stands)
{
    Layout out;
    double tallest = 0;
    QHash<QString, double> height;
    for (const QStringList& lot : lots) {
        const double total = lot[3].toDouble();
        height[lot[0]] = total > 0 ? total * 10000 / LotWidth : LotHeight;
        tallest = std::max(tallest, height[lot[0]]);
    }
    // As many columns as it takes for the grid's width to match its height.
    const int perRow = std::max(1, int(std::ceil(std::sqrt(lots.size() * (tallest + Gap) / (LotWidth + Gap)))));
    for (int i = 0; i < lots.size(); ++i) {
        const double x = OriginX + (i % perRow) * (LotWidth + Gap);
        const double y = OriginY - (i / perRow) * (tallest + Gap);
        out.lots.insert(lots[i][0], QgsRectangle(x, y - height[lots[i][0]], x + LotWidth, y));
    }

    QHash<QString, QList<QStringList>> ofLot;
    for (const QStringList& s : stands) ofLot[s[1]] << s;
    QHash<QString, QStringList> property;  // lots of each owner's property, in the query's order
    QHash<QString, QString> propertyOf;
    for (const QStringList& lot : lots) {
        propertyOf[lot[0]] = lot[1] + '|' + lot[2];
        property[propertyOf[lot[0]]] << lot[0];
    }
    QHash<QString, long long> wooded;
    for (const QStringList& lot : lots) wooded[lot[0]] = tenths(lot[4]);

    for (auto it = ofLot.begin(); it != ofLot.end(); ++it) {
        if (!out.lots.contains(it.key())) continue;
        QList<QStringList> inLot = it.value();
        std::sort(inLot.begin(), inLot.end(), standBefore);
        // The lots the stands may lie in: this one first, then the property's lots without
        // stands of their own, in the order that makes each lot's stands add up to its wooded area.
        QStringList others;
        for (const QString& id : property.value(propertyOf.value(it.key())))
            if (id != it.key() && !ofLot.contains(id)) others << id;
        std::sort(others.begin(), others.end());
        // The stands in turn, as many to each target lot as make up its wooded area.
        const auto split = [&](const QStringList& targets, QList<QList<QStringList>>* groups) {
            groups->clear();
            int next = 0;
            for (const QString& target : targets) {
                if (next == inLot.size()) break;
                QList<QStringList> group;
                long long sum = 0;
                while (next < inLot.size() && sum < wooded.value(target)) {
                    sum += tenths(inLot[next][3]);
                    group << inLot[next++];
                }
                if (sum != wooded.value(target)) return false;
                *groups << group;
            }
            return next == inLot.size();
        };
        QList<QList<QStringList>> groups;
        QStringList targets;
        bool found = false;
        do {
            targets = QStringList{it.key()} + others;
            found = split(targets, &groups);
        } while (!found && std::next_permutation(others.begin(), others.end()));

        if (!found) {  // no areas to go by: equal strips of the lot
            const QgsRectangle lot = out.lots.value(it.key());
            const int n = inLot.size();
            for (int k = 0; k < n; ++k) {
                const double top = lot.yMaximum() - k * lot.height() / n;
                out.stands.insert(inLot[k][0], QgsRectangle(lot.xMinimum(), top - lot.height() / n, lot.xMaximum(), top));
            }
        } else {
            for (int g = 0; g < groups.size(); ++g) {
                const QgsRectangle lot = out.lots.value(targets[g]);
                double top = lot.yMaximum();
                for (const QStringList& stand : groups[g]) {
                    const double h = stand[3].toDouble() * 10000 / lot.width();
                    out.stands.insert(stand[0], QgsRectangle(lot.xMinimum(), top - h, lot.xMaximum(), top));
                    top -= h;
                }
            }
        }
        out.firstStand.insert(it.key(), out.stands.value(inLot.first()[0]));
    }
    return out;
}

} // namespace

bool create(const QString& dataRoot, const QSqlDatabase& db, QString* error)
{
    if (!GisApplication::ready()) {
        if (error) *error = QStringLiteral("La bibliothèque cartographique n'est pas démarrée.");
        return false;
    }
    QList<QStringList> lots, stands, prescriptions, works;
    if (!select(db, QStringLiteral("SELECT ID_PROP, NO_ACT, NO_PROP, SUP_T, SUP_B, REFERENCE FROM Inf_prop "
                                   "ORDER BY NO_ACT, NO_PROP, ID_PROP"), &lots, error)
        || !select(db, QStringLiteral("SELECT ID_PEUP, ID_PROP, NO_PEUP, SUPERF FROM Inf_peup "
                                      "ORDER BY ID_PROP, NO_PEUP, ID_PEUP"), &stands, error)
        || !select(db, QStringLiteral("SELECT NO_PRESC, ID_PROP FROM Inf_pres ORDER BY NO_PRESC"), &prescriptions, error)
        // The works of the current year and those of closed years, so that the yearly exports of
        // the archive find their polygons too.
        || !select(db, QStringLiteral("SELECT ID_ARC, NO_PRESC, MAX(SUPERFICIE) FROM (SELECT ID_ARC, NO_PRESC, SUPERFICIE "
                                      "FROM Banque_f UNION ALL SELECT ID_ARC, NO_PRESC, SUPERFICIE FROM Banque_h) W "
                                      "WHERE ID_ARC IS NOT NULL AND ID_ARC <> '' GROUP BY ID_ARC, NO_PRESC "
                                      "ORDER BY NO_PRESC, ID_ARC"), &works, error))
        return false;

    const Layout layout = lay(lots, stands);
    QList<Feature> lotFeatures, standFeatures;
    for (const QStringList& lot : lots) lotFeatures << Feature{layout.lots.value(lot[0]), lot.mid(0, 3)};
    for (const QStringList& s : stands)
        if (layout.stands.contains(s[0])) standFeatures << Feature{layout.stands.value(s[0]), {s[0], s[2]}};
    // A prescription's parcel: the lot's first stand, which the prescription describes (the whole
    // lot when it has no stand).
    QHash<QString, QgsRectangle> parcelRect;
    QList<Feature> parcelFeatures;
    for (const QStringList& p : prescriptions) {
        if (!layout.lots.contains(p[1])) continue;
        const QgsRectangle rect = layout.firstStand.value(p[1], layout.lots.value(p[1]));
        parcelRect.insert(p[0], rect);
        parcelFeatures << Feature{rect, {p[0]}};
    }
    QList<Feature> workFeatures;
    QHash<QString, int> worksOfParcel;
    for (const QStringList& w : works) {
        if (!parcelRect.contains(w[1])) continue;
        const QgsRectangle parcel = parcelRect.value(w[1]);
        const int k = worksOfParcel[w[1]]++;
        const double hectares = w[2].toDouble();
        if (hectares > 0 && hectares * 10000 <= parcel.area() + 0.5) {
            // The area the line says was worked, across the top of its parcel.
            const double height = hectares * 10000 / parcel.width();
            workFeatures << Feature{QgsRectangle(parcel.xMinimum(), parcel.yMaximum() - height, parcel.xMaximum(),
                                                 parcel.yMaximum()),
                                    w.mid(0, 2)};
            continue;
        }
        // No area: side by side across the parcel, a quarter of its width each.
        const double width = parcel.width() / 4;
        const double x = parcel.xMinimum() + (k % 4) * width;
        workFeatures << Feature{shrunk(QgsRectangle(x, parcel.yMinimum(), x + width, parcel.yMaximum()), 0.8), w.mid(0, 2)};
    }

    const QString folder = QDir(dataRoot).filePath(QStringLiteral("Projet"));
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Impossible de créer le répertoire %1").arg(folder);
        return false;
    }
    struct LayerFile {
        QString file;
        QStringList fields;
        const QList<Feature>* features;
        MapStyles::PolygonStyle style;
    };
    MapStyles::PolygonStyle standStyle{QColor(60, 120, 60), 0.5, QColor(200, 230, 190)};
    MapStyles::PolygonStyle parcelStyle{QColor(230, 150, 0), 1, QColor(255, 220, 120), Qt::BDiagPattern};
    // Works hatched like the parcels: a stand selected beneath them still shows between the lines.
    MapStyles::PolygonStyle workStyle{QColor(30, 60, 200), 1, QColor(120, 150, 255), Qt::FDiagPattern};
    MapStyles::PolygonStyle lotStyle; // black outline, no fill: the look of an added shapefile
    // Drawing order, bottom first: the lot outlines stay visible over everything. Each layer
    // carries one role key only, or it would also take another layer's role.
    const QList<LayerFile> files{
        {"Peuplements.shp", {"ID_PEUP", "NO_PEUP"}, &standFeatures, standStyle},
        {"Parcelles_prescrites.shp", {"ID_PRESC"}, &parcelFeatures, parcelStyle},
        {"Travaux_executes.shp", {"ID_TRAVAUX", "NO_PRESC"}, &workFeatures, workStyle},
        {"Lots.shp", {"ID_PROP", "NO_ACT", "NO_PROP"}, &lotFeatures, lotStyle},
    };
    MapWorkspace workspace;
    workspace.setMapEpsg(32180 + Zone);
    for (const LayerFile& f : files) {
        if (!writeLayer(QDir(folder).filePath(f.file), f.fields, *f.features, error)) return false;
        if (workspace.addTheme(folder, f.file, error).isEmpty()) return false;
        MapStyles::apply(workspace.vectorLayer(f.file), f.style);
    }
    workspace.zoomToFullExtent();
    // The GPS walk goes round the first lot.
    const QgsRectangle first = lotFeatures.isEmpty() ? QgsRectangle(OriginX, OriginY - LotHeight, OriginX + LotWidth, OriginY)
                                                      : lotFeatures.first().rect;
    if (!DemoGps::write(dataRoot, 32180 + Zone, first.xMinimum(), first.yMinimum(), first.width(), first.height(), error))
        return false;
    if (workspace.saveProject(QDir(folder).filePath(QStringLiteral("Defaut.ttkgp")), error)
        != MapWorkspace::SaveOutcome::Saved)
        return false;

    const QString settingsFile = QDir(dataRoot).filePath(QStringLiteral("Config_gis.ini"));
    if (!QFileInfo::exists(settingsFile)) {
        ConfigGis settings;
        settings.cadreActif = true;
        settings.cadreCouleur = 255;
        settings.cadreLargeur = 3;
        settings.prescritCouleur = 65280;
        settings.executeCouleur = 16711680;
        settings.defautDir = QDir::toNativeSeparators(folder);
        settings.zoneMtm = QString::number(Zone);
        if (!settings.write(settingsFile, error)) return false;
    }
    return true;
}

} // namespace DemoMap

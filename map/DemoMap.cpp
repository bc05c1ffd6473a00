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

struct Stand {
    QString id;
    QgsRectangle rect;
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

} // namespace

bool create(const QString& dataRoot, const QSqlDatabase& db, QString* error)
{
    if (!GisApplication::ready()) {
        if (error) *error = QStringLiteral("La bibliothèque cartographique n'est pas démarrée.");
        return false;
    }
    QList<QStringList> lots, stands, prescriptions, works;
    if (!select(db, QStringLiteral("SELECT ID_PROP, NO_ACT, NO_PROP FROM Inf_prop ORDER BY NO_ACT, NO_PROP, ID_PROP"), &lots, error)
        || !select(db, QStringLiteral("SELECT ID_PEUP, ID_PROP, NO_PEUP FROM Inf_peup ORDER BY ID_PROP, NO_PEUP, ID_PEUP"), &stands, error)
        || !select(db, QStringLiteral("SELECT NO_PRESC, ID_PROP FROM Inf_pres ORDER BY NO_PRESC"), &prescriptions, error)
        // The works of the current year and those of closed years, so that the yearly exports of
        // the archive find their polygons too.
        || !select(db, QStringLiteral("SELECT DISTINCT ID_ARC, NO_PRESC FROM (SELECT ID_ARC, NO_PRESC FROM Banque_f "
                                      "UNION ALL SELECT ID_ARC, NO_PRESC FROM Banque_h) W "
                                      "WHERE ID_ARC IS NOT NULL AND ID_ARC <> '' ORDER BY NO_PRESC, ID_ARC"), &works, error))
        return false;

    QHash<QString, QgsRectangle> lotRect;
    QList<Feature> lotFeatures;
    // As many columns as it takes for the grid's width to match its height.
    const int perRow = std::max(1, int(std::ceil(std::sqrt(lots.size() * (LotHeight + Gap) / (LotWidth + Gap)))));
    for (int i = 0; i < lots.size(); ++i) {
        const double x = OriginX + (i % perRow) * (LotWidth + Gap);
        const double y = OriginY - (i / perRow) * (LotHeight + Gap);
        const QgsRectangle rect(x, y - LotHeight, x + LotWidth, y);
        lotRect.insert(lots[i][0], rect);
        lotFeatures << Feature{rect, lots[i]};
    }
    // Stands: horizontal strips of their lot, in their order.
    QHash<QString, QList<Stand>> standsOfLot;
    for (const QStringList& s : stands) standsOfLot[s[1]] << Stand{s[0], QgsRectangle()};
    QList<Feature> standFeatures;
    for (auto it = standsOfLot.begin(); it != standsOfLot.end(); ++it) {
        if (!lotRect.contains(it.key())) continue;
        const QgsRectangle lot = lotRect.value(it.key());
        const int n = it.value().size();
        for (int k = 0; k < n; ++k) {
            const double top = lot.yMaximum() - k * lot.height() / n;
            it.value()[k].rect = QgsRectangle(lot.xMinimum(), top - lot.height() / n, lot.xMaximum(), top);
        }
    }
    for (const QStringList& s : stands) {
        for (const Stand& stand : standsOfLot.value(s[1]))
            if (stand.id == s[0] && !stand.rect.isEmpty()) standFeatures << Feature{stand.rect, {s[0], s[2]}};
    }
    // A prescription's parcel: inside the lot's k-th stand (the whole lot without stands).
    QHash<QString, int> prescriptionsOfLot;
    QHash<QString, QgsRectangle> parcelRect;
    QList<Feature> parcelFeatures;
    for (const QStringList& p : prescriptions) {
        if (!lotRect.contains(p[1])) continue;
        const int k = prescriptionsOfLot[p[1]]++;
        const QList<Stand> inLot = standsOfLot.value(p[1]);
        QgsRectangle area = inLot.isEmpty() ? lotRect.value(p[1]) : inLot.at(k % inLot.size()).rect;
        const QgsRectangle rect = shrunk(area, 0.8);
        parcelRect.insert(p[0], rect);
        parcelFeatures << Feature{rect, {p[0]}};
    }
    QList<Feature> workFeatures;
    QHash<QString, int> worksOfParcel;
    for (const QStringList& w : works) {
        if (!parcelRect.contains(w[1])) continue;
        const QgsRectangle parcel = parcelRect.value(w[1]);
        const int k = worksOfParcel[w[1]]++;
        // Side by side across the parcel, a quarter of its width each.
        const double width = parcel.width() / 4;
        const double x = parcel.xMinimum() + (k % 4) * width;
        workFeatures << Feature{shrunk(QgsRectangle(x, parcel.yMinimum(), x + width, parcel.yMaximum()), 0.8), w};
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
    MapStyles::PolygonStyle workStyle{QColor(30, 60, 200), 1, QColor(120, 150, 255)};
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
    if (!DemoGps::write(dataRoot, 32180 + Zone, OriginX, OriginY - LotHeight, LotWidth, LotHeight, error)) return false;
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

/*
 * Builds a test fixture around the main window. The constructor first fills the database with an
 * owner, four lots, two stands, and a prescription with its report and a works line. It then
 * writes four shapefiles into a temporary folder: some of their keys match those rows, some are
 * empty, and some match nothing. Last, it opens the window with those layers and the selection
 * tool checked. The data module and sheet globals are set in the constructor and deleted and
 * nulled in the destructor, with Global_v reset at both ends. The helpers run SQL, fetch layers,
 * turn map points into canvas pixels, send presses to the window and read attributes back from the
 * files on disk.
 */
#include "LinkedMap.h"

#include <QAction>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/rules/RecordRules.h"

namespace {

// Each square is 100 map units wide, placed 100 units east per column: column 2 spans 300200 to
// 300300, so neighbouring squares share an edge.
QRectF square(int column) { return QRectF(300000 + 100 * column, 5000000, 100, 100); }

} // namespace

LinkedMap::LinkedMap(const QSqlDatabase& database) : db(database)
{
    Global_v::reset();
    QString error;
    if (!MainSchema::ensure(db, &error)) ADD_FAILURE() << error.toStdString();
    exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0041', 'L''Heureux')");
    // Each entry gives ID_PROP, NO_PROP and LOT, in that order.
    const char* lots[][3] = {{"LOT1", "01", "11"}, {"LOT2", "01", "12"}, {"LOT3", "01", "13"}, {"LOT4", "02", "14"}};
    for (const auto& lot : lots)
        exec("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, ECHELLE) VALUES (:i, '0041', :p, :l, '1:7500')",
             {{"i", lot[0]}, {"p", lot[1]}, {"l", lot[2]}});
    exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, SUPERF) VALUES ('S1', 'LOT1', '7', 0), ('S2', 'LOT2', '8', 0)");
    exec("INSERT INTO Inf_pres (NO_PRESC, ID_PROP) VALUES ('P1', 'LOT1')");
    exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES ('P1', '1')");
    exec("INSERT INTO Banque_h (NO_PRESC, NO_RAP, ID_ARC) VALUES ('P1   ', '1 ', 'H1')");

    const QString folder = dir.path();
    // The last two lots are the unlinked cases. One has an empty key, and GHOST has no row in
    // Inf_prop.
    MapFixtures::shapefile(folder, Lots, {"ID_PROP", "UID"},
                           {{square(0), {"LOT1", "1"}}, {square(1), {"LOT2", "2"}}, {square(2), {"LOT3", "3"}},
                            {square(3), {"LOT4", "4"}}, {square(4), {"", "7"}}, {square(5), {"GHOST", "8"}}});
    // The second stand has an empty key, and S9 has no stand row.
    MapFixtures::shapefile(folder, Stands, {"ID_PEUP", "No_peup"},
                           {{square(0), {"S1", ""}}, {square(1), {"", ""}}, {square(2), {"S2", ""}}, {square(3), {"S9", ""}}});
    // P404 has no prescription row.
    MapFixtures::shapefile(folder, Parcels, {"ID_PRESC"},
                           {{square(0), {"P1"}}, {square(1), {"P1"}}, {square(2), {"L'ANSE"}}, {square(3), {"P404"}}});
    // Only H1 matches the Banque_h row; one key is empty and 999 matches nothing.
    MapFixtures::shapefile(folder, Works, {"ID_TRAVAUX"}, {{square(0), {""}}, {square(1), {"H1"}}, {square(2), {"999"}}});

    // These are assigned to the globals before the window is made, and the destructor deletes
    // them.
    auto* data = new TDataModule1;
    data->createCatalogue(data, db);
    RecordRules::attach(*data, context);
    DataModule1 = data;
    Info_prod = new TInfo_prod;
    Info_peup = new TInfo_peup;
    Info_pres = new TInfo_pres;
    Info_exec = new TInfo_exec;
    F_recherche = new TF_recherche;

    window = std::make_unique<TF_main>();
    window->mapSettings.zoneMtm = QStringLiteral("8");
    MapWorkspace* workspace = window->mapWorkspace();
    workspace->setMapEpsg(32188);
    for (const char* name : {Lots, Stands, Parcels, Works}) window->AjoutTheme(folder, QLatin1String(name));
    window->FindLayers();
    tools = window->mapTools();
    // An extent of 800 by 500 units holds all six squares, which span 300000 to 300600 by 5000000
    // to 5000100.
    workspace->canvas()->setExtent(QgsRectangle(299900, 4999800, 300700, 5000300));
    tools->startHistory();
    window->B_select->setChecked(true);
}

LinkedMap::~LinkedMap()
{
    // The window is destroyed first, while the globals it was built with still point at live
    // objects.
    window.reset();
    // The sheet globals have different types, so their addresses are cast to one pointer type to
    // loop over them. Each is nulled so no later test finds a dangling sheet.
    for (QWidget** sheet : {reinterpret_cast<QWidget**>(&Info_prod), reinterpret_cast<QWidget**>(&Info_peup),
                            reinterpret_cast<QWidget**>(&Info_pres), reinterpret_cast<QWidget**>(&Info_exec),
                            reinterpret_cast<QWidget**>(&F_recherche)}) {
        delete *sheet;
        *sheet = nullptr;
    }
    delete DataModule1;
    DataModule1 = nullptr;
    Global_v::reset();
}

void LinkedMap::exec(const QString& sql, const QVariantMap& values) { execSql(db, sql, values); }

QVariant LinkedMap::value(const QString& sql, const QVariantMap& values) { return queryValue(db, sql, values); }

QgsVectorLayer* LinkedMap::layer(const char* name) const { return window->mapWorkspace()->vectorLayer(QLatin1String(name)); }

void LinkedMap::choose(const char* name) { window->SelectLayer(QLatin1String(name)); }

QPoint LinkedMap::pixel(double x, double y) const
{
    // The canvas transform maps coordinates to pixels for the current extent, and the result is
    // rounded to the nearest pixel.
    const QgsPointXY p = window->mapWorkspace()->canvas()->getCoordinateTransform()->transform(x, y);
    return QPoint(qRound(p.x()), qRound(p.y()));
}

void LinkedMap::click(double x, double y, Qt::KeyboardModifiers modifiers)
{
    window->GISMouseDown(Qt::LeftButton, modifiers, pixel(x, y));
}

QString LinkedMap::stored(const char* layerName, qint64 id, const QString& field) const
{
    QgsVectorLayer file(dir.filePath(QLatin1String(layerName)), QStringLiteral("check"), QStringLiteral("ogr"));
    QgsFeature feature;
    if (!file.getFeatures(QgsFeatureRequest(id)).nextFeature(feature)) return QStringLiteral("<none>");
    return feature.attribute(field).toString();
}

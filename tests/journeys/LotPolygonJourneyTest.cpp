// A property drawn on the map of the running program and saved into the lot layer ("Plan de gestion ›
// Délimitation de la propriété forestière › Sauvegarder la propriété"): drawn before a lot is chosen
// in the tree, the save is refused and adds nothing; drawn with the lot chosen, the polygon carries
// the lot's keys, as GDAL reads the layer's files.
#include <QAction>
#include <gtest/gtest.h>

#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "../map/ExportReadBack.h"
#include "RunningProgram.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

namespace {

class LotPolygonJourney : public ProgramTest {};

// ID_PROP|NO_ACT|NO_PROP of each lot polygon, as GDAL reads the file.
QStringList lotRows(const QString& shp)
{
    QStringList rows;
    for (const QVariantMap& row : ExportReadBack::ogr(shp).rows)
        rows << QStringList({row.value("ID_PROP").toString(), row.value("NO_ACT").toString(), row.value("NO_PROP").toString()})
                    .join('|');
    return rows;
}

} // namespace

TEST_P(LotPolygonJourney, APropertySavedCarriesTheKeysOfTheLotChosenAndARefusedOneAddsNothing)
{
    RunningProgram& p = program();
    QgsVectorLayer* lots = F_main->mapWorkspace()->vectorLayer(Global_v::Layer_lot);
    ASSERT_TRUE(lots);
    const QString shp = lots->source().section('|', 0, 0);
    const QStringList before = lotRows(shp);
    ASSERT_FALSE(before.isEmpty());
    // A square beside the lots, in view.
    const QgsRectangle all = lots->extent();
    const QgsRectangle square(all.xMaximum() + 200, all.yMinimum(), all.xMaximum() + 400, all.yMinimum() + 200);
    const auto draw = [&] {
        QgsRectangle view = all;
        view.combineExtentWith(square);
        view.grow(100);
        p.canvas()->setExtent(view);
        p.canvas()->refresh();
        RunningProgram::clickTool(F_main->B_select_edit);
        for (const QgsPointXY& corner : {QgsPointXY(square.xMinimum(), square.yMinimum()), QgsPointXY(square.xMaximum(), square.yMinimum()),
                                         QgsPointXY(square.xMaximum(), square.yMaximum()), QgsPointXY(square.xMinimum(), square.yMaximum())})
            p.clickMap(corner.x(), corner.y());
    };
    const auto save = [&] {
        p.messages.shown.clear();
        F_main->findChild<QAction*>("Sauvegarderlaproprit1")->trigger();
    };

    draw();
    save();
    EXPECT_EQ(p.messages.shown, QStringList("Aucun lot n'est choisi dans l'arbre : la propriété dessinée n'a pas été ajoutée "
                                            "à la couche de lots. Choisissez son lot dans l'arbre, puis sauvegardez-la."));
    EXPECT_EQ(lotRows(shp), before);

    const QString noAct = p.value("SELECT MIN(NO_ACT) FROM Inf_prop").toString().trimmed();
    const QString idProp = p.value("SELECT MIN(ID_PROP) FROM Inf_prop WHERE NO_ACT = :a", {{"a", noAct}}).toString().trimmed();
    const QString noProp = p.value("SELECT NO_PROP FROM Inf_prop WHERE ID_PROP = :l", {{"l", idProp}}).toString().trimmed();
    ASSERT_TRUE(p.openLot(noAct, idProp));
    draw();
    save();
    EXPECT_EQ(p.messages.shown, QStringList("Propriété ajoutée à la couche de lots."));
    EXPECT_EQ(lotRows(shp), QStringList(before) << QStringList({idProp, noAct, noProp}).join('|'));
    const ExportReadBack::Table table = ExportReadBack::ogr(shp);
    ASSERT_EQ(table.geometries.size(), before.size() + 1);
    EXPECT_TRUE(table.geometries.last().startsWith("POLYGON") || table.geometries.last().startsWith("MULTIPOLYGON"));
}

INSTANTIATE_TEST_SUITE_P(Engines, LotPolygonJourney, testing::Values(Engine::Sqlite), engineName);

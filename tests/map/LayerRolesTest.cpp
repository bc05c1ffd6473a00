// Layer roles found on maps made of shapefiles: which layer plays which role, the duplicate
// messages, rasters, and the transfer menu rebuilt from the layers.
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"

namespace {

// Each test places fixture files in a temporary folder, adds each one to a fresh MapWorkspace as a
// theme, and then runs findLayers. The results are read from the Global_v role fields and from the
// messages a Messages::Recorder catches during the scan. A Layer gives a file's name and its
// fields, and each Case pairs a list of Layers with its Expected roles and messages. Because the
// roles live in globals, Global_v::reset runs before every case.
struct Layer {
    QString file;
    QStringList fields; // empty: a GeoTIFF
};

// The file name each of six Global_v role fields should hold after the scan; an empty string means
// no layer took that role.
struct Expected {
    QString lot, peuplement, prescription, travaux, paf, tco;
};

const QString Blank = QStringLiteral(" ");

// Messages naming two layers end with blanks(8), and the ten-name message ends with one blank
// after each name, so the expected text seems padded to ten name places.
QString blanks(int n) { return Blank.repeated(n); }

} // namespace

TEST(LayerRoleScan, RolesFromShapefileMaps)
{
    QList<Layer> elevenLots;
    QString elevenNames;
    // lot01.shp to lot11.shp, zero-padded to two digits. Only the first ten go in the expected
    // message, and lot11.shp, added last and so on top, takes the lot role.
    for (int i = 1; i <= 11; ++i) {
        elevenLots << Layer{QStringLiteral("lot%1.shp").arg(i, 2, 10, QLatin1Char('0')), {"ID_PROP"}};
        if (i <= 10) elevenNames += elevenLots.last().file + Blank;
    }
    struct Case {
        const char* name;
        QList<Layer> layers; // added in this order, each on top of the others
        Expected roles;
        QStringList messages;
        bool rasterActif;
    };
    const Case cases[] = {
        {"TwoStandLayersTheUpperWins",
         {{"peup_a.shp", {"NOM", "ID_PEUP"}}, {"peup_b.shp", {"ID_PEUP"}}},
         {"", "peup_b.shp", "", "", "", ""},
         {"Vous avez plus d'une couche de peuplement, verifiez les couches peup_a.shp peup_b.shp " + blanks(8)},
         false},
        {"OneLayerWithTwoKeysTakesBothRoles",
         {{"lots.shp", {"NOM", "ID_PROP", "ID_PEUP"}}},
         {"lots.shp", "lots.shp", "", "", "", ""},
         {},
         false},
        {"TwoEcoForestMapsAreNotReported",
         {{"tco1.shp", {"TCO_CO"}}, {"tco2.shp", {"TCO_CO"}}},
         {"", "", "", "", "", "tco2.shp"},
         {},
         false},
        {"KindComesFromTheExtensionNotTheName",
         {{"ortho_SHP.tif", {}}, {"lots_TIF.shp", {"id_prop"}}, {"JPG_parcelles.shp", {"Id_Presc"}}},
         {"lots_TIF.shp", "", "JPG_parcelles.shp", "", "", ""},
         {},
         true},
        {"EachRoleItsOwnMessage",
         {{"a.shp", {"ID_TRAVAUX", "ID_PAF"}}, {"b.shp", {"ID_TRAVAUX"}}, {"c.shp", {"ID_PAF"}}},
         {"", "", "", "b.shp", "c.shp", ""},
         {"Vous avez plus d'une couche de travaux executes, verifiez les couches a.shp b.shp " + blanks(8),
          "Vous avez plus d'une couche de PAF, verifiez les couches a.shp c.shp " + blanks(8)},
         false},
        {"TenNamesAtMost",
         elevenLots,
         {"lot11.shp", "", "", "", "", ""},
         {"Vous avez plus d'une couche de lot, verifiez les couches " + elevenNames},
         false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // Without this reset, a role set by the previous case would stay in the globals and break
        // this case's checks.
        Global_v::reset();
        MapWorkspace workspace;
        QStringList names;
        for (const Layer& layer : c.layers) {
            if (layer.fields.isEmpty())
                MapFixtures::geotiff(dir.path(), layer.file);
            else
                MapFixtures::shapefile(dir.path(), layer.file, layer.fields);
            QString error;
            // addTheme returns the files it added, and each case expects exactly its one file
            // back.
            ASSERT_EQ(workspace.addTheme(dir.path(), layer.file, &error), QStringList{layer.file}) << c.name << error;
            names << layer.file;
        }
        // The recorder must exist before findLayers so that it catches the messages the scan
        // shows.
        Messages::Recorder recorder;
        workspace.findLayers();
        EXPECT_EQ(recorder.shown, c.messages) << c.name;
        EXPECT_EQ(Global_v::Layer_lot, c.roles.lot) << c.name;
        EXPECT_EQ(Global_v::Layer_peuplement, c.roles.peuplement) << c.name;
        EXPECT_EQ(Global_v::Layer_prescription, c.roles.prescription) << c.name;
        EXPECT_EQ(Global_v::Layer_travaux, c.roles.travaux) << c.name;
        EXPECT_EQ(Global_v::Layer_paf, c.roles.paf) << c.name;
        EXPECT_EQ(Global_v::Layer_tco, c.roles.tco) << c.name;
        EXPECT_EQ(Global_v::Raster_actif, c.rasterActif) << c.name;

        // The transfer menu lists every layer, rasters too, in the map's order.
        QMenu menu;
        // A stale action is put in first. Since the captions must equal the layer names alone,
        // fillTransferMenu has to drop it.
        menu.addAction(QStringLiteral("ancien"));
        workspace.fillTransferMenu(&menu);
        QStringList captions;
        for (const QAction* item : menu.actions()) captions << item->text();
        EXPECT_EQ(captions, names) << c.name;
    }
}

TEST(LayerRoleScan, RemainingRolesOnceAScanRunsAgain)
{
    QTemporaryDir dir;
    Global_v::reset();
    MapWorkspace workspace;
    // Each file is named after its key in lower case, so ID_PAIE gives id_paie.shp.
    for (const char* key : {"ID_PAIE", "ID_PPMV", "NO_LOT"})
        MapFixtures::shapefile(dir.path(), QString::fromLatin1(key).toLower() + ".shp", {key});
    for (const char* file : {"id_paie.shp", "id_ppmv.shp", "no_lot.shp"}) workspace.addTheme(dir.path(), file);
    workspace.findLayers();
    EXPECT_EQ(Global_v::Layer_paie, "id_paie.shp");
    EXPECT_EQ(Global_v::Layer_ppmv, "id_ppmv.shp");
    EXPECT_EQ(Global_v::Layer_lot_reforme, "no_lot.shp");
    // A later scan forgets the roles of layers that went away.
    workspace.removeLayer(QStringLiteral("ID_PPMV.SHP"));
    workspace.findLayers();
    EXPECT_EQ(Global_v::Layer_ppmv, "");
    EXPECT_EQ(Global_v::Layer_paie, "id_paie.shp");
}

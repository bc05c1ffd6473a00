// The association: the current record's key written into the selected polygon, with the stand's
// area, the prescription's site data and the works lines' shared key.
#include <QAction>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <qgsgeometry.h>
#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "LinkedMap.h"
#include "MapFixtures.h"
#include "map/LayerReplace.h"
#include "map/MapAssociation.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/RecordEdit.h"
#include "platform/DatasetSql.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

using Button = MapAssociation::NavigatorButton;

// The association on a shape picked with Ctrl (selected, no record opened), the report
// navigator's buttons recorded and done on the report.
MapAssociation associationOn(LinkedMap& map, const char* layer, int column, QStringList* presses = nullptr)
{
    map.choose(layer);
    map.click(300050 + 100 * column, 5000050, Qt::ControlModifier);
    MapAssociation association(map.tools->workspace, map.tools->state, *DataModule1);
    association.navigator = [presses](Button button) {
        if (presses) *presses << (button == Button::Edit ? "edit" : "post");
        Dataset* report = DataModule1->Inf_rap;
        return button == Button::Edit ? report->edit() : report->post();
    };
    return association;
}

void openReport(LinkedMap& map, const QStringList& arcs)
{
    for (int i = 0; i < arcs.size(); ++i)
        map.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, ENV_BUDGET, ETAT, SUPERFICIE, ID_ARC) "
                 "VALUES ('P1', '1', :l, '57', 'PAMV-AR', 'PE', 0, :a)",
                 {{"l", QString::number(i + 1)}, {"a", arcs[i].isEmpty() ? QVariant(QString()) : arcs[i]}});
    for (Dataset* ds : {DataModule1->Inf_rap, DataModule1->Banque_f}) {
        ds->setParam("Pno_presc", "P1");
        ds->open();
    }
    Global_v::Champ_cle_courant = "ID_TRAVAUX";
}

// The lines' keys as the report's Save writes them (while an association left it in edit).
QStringList arcs(LinkedMap& map)
{
    QStringList all;
    RecordEdit::Within within(DataModule1->Inf_rap);
    QSqlQuery query(map.db);
    DatasetSql::runPositional(query, "SELECT ID_ARC FROM Banque_f ORDER BY NO_LIGNE", {});
    while (query.next()) all << query.value(0).toString();
    return all;
}

// The stand sheet on a stand, as the association finds it.
Dataset* showStand(const QString& id)
{
    Dataset* stands = DataModule1->Inf_peup;
    stands->open();
    stands->locate("ID_PEUP", id);
    Global_v::Cle_courante = id;
    Global_v::Champ_cle_courant = "ID_PEUP";
    return stands;
}

} // namespace

TEST(MapAssociation, TheStandShownGetsThePolygonsAreaAndThePolygonItsKeys)
{
    onEachEngine([](const QSqlDatabase& db) {
        LinkedMap map(db);
        Dataset* stands = showStand("S1");
        EXPECT_TRUE(associationOn(map, LinkedMap::Stands, 1).run());
        EXPECT_DOUBLE_EQ(map.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = 'S1'").toDouble(), 1.0);
        EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "ID_PEUP"), "S1");
        EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "No_peup"), "7");

        // Another stand shown: the key is written, not the area.
        stands->locate("ID_PEUP", "S2");
        EXPECT_TRUE(associationOn(map, LinkedMap::Stands, 3).run());
        EXPECT_EQ(map.stored(LinkedMap::Stands, 3, "ID_PEUP"), "S1");
        EXPECT_EQ(map.stored(LinkedMap::Stands, 3, "No_peup"), "");
        EXPECT_DOUBLE_EQ(map.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = 'S2'").toDouble(), 0.0);
        EXPECT_TRUE(map.messages.shown.isEmpty()) << map.messages.shown.join('\n');
    });
}

TEST(MapAssociation, TheStandsAreaIsStoredAsTheMapShowsIt)
{
    onEachEngine([](const QSqlDatabase& db) {
        LinkedMap map(db);
        Dataset* stands = showStand("S1");
        MapAssociation association = associationOn(map, LinkedMap::Stands, 1);
        // A polygon of 15.6067322942908 ha: the status bar reads "15.61".
        map.tools->state.Activeshp->geometry =
            QgsGeometry::fromRect(QgsRectangle(300100, 5000000, 300200, 5000000 + 1560.67322942908));
        EXPECT_TRUE(association.run());
        EXPECT_DOUBLE_EQ(map.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = 'S1'").toDouble(), 15.61);
        EXPECT_EQ(stands->field("SUPERF").asString(), "15.61");
    });
}

// The stand and its polygon change together or not at all. With the map's copy of the layer out of
// date (another program deleted a stand), the association is refused and the stand keeps its area;
// a stand whose save is refused takes the key back out of the polygon.
TEST(MapAssociation, TheStandAndItsPolygonChangeTogetherOrNotAtAll)
{
    onEachEngine([](const QSqlDatabase& db) {
        LinkedMap map(db);
        map.exec("UPDATE Inf_peup SET SUPERF = 9.7 WHERE ID_PEUP = 'S1'");
        Dataset* stands = showStand("S1");
        stands->refresh();
        const auto unchanged = [&] {
            EXPECT_DOUBLE_EQ(map.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = 'S1'").toDouble(), 9.7);
            EXPECT_DOUBLE_EQ(stands->field("SUPERF").asFloat(), 9.7);
            EXPECT_FALSE(stands->isEditing());
            EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "ID_PEUP"), "");
            EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "No_peup"), "");
        };

        MapAssociation association = associationOn(map, LinkedMap::Stands, 1);
        {
            QgsVectorLayer elsewhere(map.dir.filePath(LinkedMap::Stands), "autre poste", "ogr");
            LayerEdit deletion;
            deletion.deleted << 3;
            QString error;
            ASSERT_TRUE(LayerReplace::apply(&elsewhere, deletion, &error)) << error.toStdString();
        }
        EXPECT_FALSE(association.run());
        ASSERT_EQ(map.messages.shown.size(), 1);
        EXPECT_TRUE(map.messages.shown.first().contains("votre modification n'a pas été enregistrée"))
            << map.messages.shown.first().toStdString();
        unchanged();

        map.messages.shown.clear();
        const auto rule = stands->beforePost;
        stands->beforePost = [](Dataset&) { throw DatasetError(QStringLiteral("La superficie est refusée.")); };
        EXPECT_FALSE(associationOn(map, LinkedMap::Stands, 1).run());
        stands->beforePost = rule;
        EXPECT_EQ(map.messages.shown, QStringList{"La superficie est refusée."});
        unchanged();
    });
}

// The stand sheet read an area that another workstation changed since. Whether the polygon's area
// (1 ha) is the one read or not, the association neither leaves the other's area under the
// polygon's key nor overwrites it unseen: it is refused naming both areas, the polygon keeps no key,
// and the sheet shows what is stored. Associating again writes the polygon's area. The polygon is
// picked on the map and associated by the toolbar's button, as the user does.
TEST(MapAssociation, AnAreaSavedElsewhereSinceTheSheetReadItIsNamedNeverLeftNorOverwritten)
{
    const struct {
        const char* name;
        double read;
    } cases[] = {
        {"the polygon's area is the one read", 1.0},
        {"the polygon's area is another", 9.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onEachEngine([&](const QSqlDatabase& db) {
            LinkedMap map(db);
            map.exec("UPDATE Inf_peup SET SUPERF = :a WHERE ID_PEUP = 'S1'", {{"a", c.read}});
            Dataset* stands = showStand("S1");
            stands->refresh();
            ASSERT_DOUBLE_EQ(stands->field("SUPERF").asFloat(), c.read);
            map.exec("UPDATE Inf_peup SET SUPERF = 5.5 WHERE ID_PEUP = 'S1'"); // another workstation's save

            const auto associate = [&] {
                map.choose(LinkedMap::Stands);
                map.click(300150, 5000050, Qt::ControlModifier);
                map.window->ToolButton18->trigger();
            };
            associate();
            ASSERT_EQ(map.messages.shown.size(), 1);
            const QString told = map.messages.shown.first();
            EXPECT_TRUE(told.startsWith("La superficie du peuplement S1 a été modifiée par un autre poste depuis que ce poste "
                                        "l'a lue : « 5")) << told.toStdString();
            EXPECT_TRUE(told.contains("Rien n'a été associé")) << told.toStdString();
            EXPECT_FALSE(told.contains("enregistrez de nouveau")) << told.toStdString();
            EXPECT_DOUBLE_EQ(map.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = 'S1'").toDouble(), 5.5);
            EXPECT_DOUBLE_EQ(stands->field("SUPERF").asFloat(), 5.5);
            EXPECT_FALSE(stands->isEditing());
            EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "ID_PEUP"), "");

            map.messages.shown.clear();
            associate();
            EXPECT_DOUBLE_EQ(map.value("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = 'S1'").toDouble(), 1.0);
            EXPECT_DOUBLE_EQ(stands->field("SUPERF").asFloat(), 1.0);
            EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "ID_PEUP"), "S1");
            EXPECT_TRUE(map.messages.shown.isEmpty()) << map.messages.shown.join('\n').toStdString();
        });
    }
}

TEST(MapAssociation, AnAssociatedPolygonIsUnlinkedOnlyWhenTheUserSaysSo)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    Global_v::Champ_cle_courant = "ID_PEUP";
    MapAssociation association = associationOn(map, LinkedMap::Stands, 0);
    Global_v::Item_associe = true;
    map.messages.answers = {Messages::Answer::No};
    EXPECT_FALSE(association.run());
    EXPECT_EQ(map.stored(LinkedMap::Stands, 0, "ID_PEUP"), "S1");
    map.messages.answers = {Messages::Answer::Yes};
    EXPECT_TRUE(association.run());
    EXPECT_EQ(map.stored(LinkedMap::Stands, 0, "ID_PEUP"), "");
    EXPECT_EQ(map.messages.asked.size(), 2);
    EXPECT_EQ(map.messages.asked.first(), "Item déjà associé, désirez-vous détruire l'association?");
    EXPECT_TRUE(map.messages.shown.isEmpty());
}

// A polygon once linked: after its dissociation the next association links it again without a
// question; once a vertex edit has let go of the pick, the user is told to pick it again rather than
// answering a question that does nothing.
TEST(MapAssociation, AfterADissociationOrAVertexEditTheAssociationSaysWhatItDoes)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    Global_v::Champ_cle_courant = "ID_PEUP";
    MapAssociation association = associationOn(map, LinkedMap::Stands, 0);
    Global_v::Item_associe = true;
    map.messages.answers = {Messages::Answer::Yes};
    EXPECT_TRUE(association.run());
    ASSERT_EQ(map.stored(LinkedMap::Stands, 0, "ID_PEUP"), "");

    map.messages.asked.clear();
    Global_v::Cle_courante = "S1";
    if (!map.tools->state.Activeshp) {  // picked again when the write let go of it
        map.choose(LinkedMap::Stands);
        map.click(300050, 5000050, Qt::ControlModifier);
    }
    EXPECT_TRUE(association.run());
    EXPECT_TRUE(map.messages.asked.isEmpty()) << map.messages.asked.join('\n').toStdString();
    EXPECT_EQ(map.stored(LinkedMap::Stands, 0, "ID_PEUP"), "S1");
    EXPECT_TRUE(map.messages.shown.isEmpty()) << map.messages.shown.join('\n').toStdString();

    // The pick let go, as a vertex edit's end does.
    map.tools->state.forgetLayer(LinkedMap::Stands);
    Global_v::Item_associe = true;
    EXPECT_FALSE(association.run());
    EXPECT_TRUE(map.messages.asked.isEmpty()) << map.messages.asked.join('\n').toStdString();
    EXPECT_EQ(map.messages.shown, QStringList{"Vous devez d'abord sélectionner le polygone à associer : rien n'a été "
                                              "associé."});
    EXPECT_EQ(map.stored(LinkedMap::Stands, 0, "ID_PEUP"), "S1");
}

// Without a record chosen in the tree (a folder clicked) or without a polygon picked, nothing is
// written and the user is told which is missing.
TEST(MapAssociation, WithoutARecordOrAPolygonNothingIsWrittenAndTheUserIsTold)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    showStand("S1");
    Global_v::Cle_courante.clear();
    const QString before = map.stored(LinkedMap::Stands, 1, "ID_PEUP");
    EXPECT_FALSE(associationOn(map, LinkedMap::Stands, 1).run());
    EXPECT_EQ(map.stored(LinkedMap::Stands, 1, "ID_PEUP"), before);
    EXPECT_EQ(map.messages.shown, QStringList{"Vous devez d'abord choisir dans l'arbre l'enregistrement à associer : "
                                              "rien n'a été associé."});
    map.messages.shown.clear();
    showStand("S1");
    map.tools->state.Activeshp.reset();
    EXPECT_FALSE(MapAssociation(map.tools->workspace, map.tools->state, *DataModule1).run());
    EXPECT_EQ(map.messages.shown, QStringList{"Vous devez d'abord sélectionner le polygone à associer : rien n'a été "
                                              "associé."});
}

TEST(MapAssociation, WorksLinesAndThePolygonShareOneKey)
{
    struct Case {
        const char* name;
        QStringList lines;          // ID_ARC of the report's lines
        int polygon;                // works polygon: 0 no key, 2 keyed "999"
        QList<Messages::Answer> answers;
        QStringList drawn;          // keys the generator gives, in turn
        QStringList linesAfter;
        const char* polygonAfter;
        QStringList presses;
        const char* message;
    };
    const QString vider = "Vous devez vider votre champ ID_TRAVAUX !!!";
    const Case cases[] = {
        {"one line", {""}, 0, {}, {"777"}, {"777"}, "777", {"edit", "post"}, ""},
        {"all lines, the second keyed", {"", "123"}, 0, {Messages::Answer::Yes}, {"777"}, {"777", "123"}, "123",
         {"edit", "post"}, ""},
        {"the polygon's key kept", {"555"}, 2, {}, {}, {"555"}, "999", {}, "vider"},
        // A drawn key already used by the history or by another polygon is drawn again.
        {"keys in use skipped", {""}, 0, {}, {"H1", "999", "4242"}, {"4242"}, "4242", {"edit", "post"}, ""},
        {"only the current line", {"", ""}, 0, {Messages::Answer::No}, {"31"}, {"31", ""}, "31", {"edit"}, ""},
    };
    for (const Case& c : cases) {
        onEachEngine([&](const QSqlDatabase& db) {
            SCOPED_TRACE(c.name);
            LinkedMap map(db);
            openReport(map, c.lines);
            QStringList presses;
            MapAssociation association = associationOn(map, LinkedMap::Works, c.polygon, &presses);
            QStringList drawn = c.drawn;
            association.drawKey = [&drawn] { return drawn.takeFirst(); };
            map.messages.answers = c.answers;
            association.run();
            EXPECT_EQ(arcs(map), c.linesAfter);
            EXPECT_EQ(map.stored(LinkedMap::Works, c.polygon, "ID_TRAVAUX"), c.polygonAfter);
            EXPECT_EQ(presses, c.presses);
            EXPECT_EQ(map.messages.shown, c.message[0] ? QStringList{vider} : QStringList{});
        });
    }
}

TEST(MapAssociation, APolygonThatCannotBeSavedLeavesTheLinesAsTheyWere)
{
    onEachEngine([](const QSqlDatabase& db) {
        LinkedMap map(db);
        openReport(map, {"", ""});
        MapAssociation association = associationOn(map, LinkedMap::Works, 0);
        association.drawKey = [] { return QStringLiteral("88"); };
        map.layer(LinkedMap::Works)->setReadOnly(true);
        map.messages.answers = {Messages::Answer::Yes};
        EXPECT_FALSE(association.run());
        EXPECT_EQ(arcs(map), (QStringList{"", ""}));
        EXPECT_EQ(DataModule1->Banque_f->field("ID_ARC").asString(), "");
        ASSERT_EQ(map.messages.shown.size(), 1);
        EXPECT_TRUE(map.messages.shown.first().contains("gardent leur clé"));
    });
}

TEST(MapAssociation, ThePrescriptionTakesTheSiteDataAndTheValidationComesBack)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    MapFixtures::shapefile(map.dir.path(), "ppmv.shp", {"ID_PPMV", "Classe_de", "Depot_suf", "Cls_draina", "Type_ecolo", "Affecatio"},
                           {{QRectF(300300, 5000000, 100, 100), {"1", "B", "1A", "30", "FE32", "3"}}});
    map.window->AjoutTheme(map.dir.path(), "ppmv.shp");
    map.window->FindLayers();
    Dataset* pres = DataModule1->Inf_pres;
    pres->setParam("Pno_presc", "P1");
    pres->open();
    map.exec("UPDATE Inf_pres SET DRAIN_C = '99' WHERE NO_PRESC = 'P1'");
    pres->refresh();
    Global_v::Cle_courante = "P1";
    Global_v::Champ_cle_courant = "ID_PRESC";
    Global_v::Valid_sigga_actif = true;

    // A refused post stops the association; the validation is on again.
    const auto rule = pres->beforePost;
    pres->beforePost = [](Dataset&) { throw SilentAbort{}; };
    EXPECT_FALSE(associationOn(map, LinkedMap::Parcels, 3).run());
    EXPECT_TRUE(Global_v::Valid_sigga_actif);
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 3, "ID_PRESC"), "P404");
    pres->cancel();

    pres->beforePost = [](Dataset&) { EXPECT_FALSE(Global_v::Valid_sigga_actif); };
    EXPECT_TRUE(associationOn(map, LinkedMap::Parcels, 3).run());
    EXPECT_TRUE(Global_v::Valid_sigga_actif);
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 3, "ID_PRESC"), "P1");
    EXPECT_EQ(map.value("SELECT PENTE_C FROM Inf_pres").toString(), "B");
    EXPECT_EQ(map.value("SELECT DEPOT_C FROM Inf_pres").toString(), "1A");
    EXPECT_EQ(map.value("SELECT DRAIN_C FROM Inf_pres").toString(), "99"); // already filled
    EXPECT_EQ(map.value("SELECT TYPE_ECOL FROM Inf_pres").toString(), "FE32");
    EXPECT_EQ(map.value("SELECT ZONES_AFF FROM Inf_pres").toString(), "Zone d'aménagement spécifique");
    pres->beforePost = rule;
}

// A site datum the prescription sheet read empty was filled by another workstation since: the
// association's save is refused naming it. No record edit is open (the association's own is gone):
// nothing is there to save again, the polygon keeps its key and the sheet shows what is stored.
TEST(MapAssociation, ARefusalWithNoRecordEditOpenAsksToAssociateAgainNotToSave)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    MapFixtures::shapefile(map.dir.path(), "ppmv.shp", {"ID_PPMV", "Classe_de", "Depot_suf", "Cls_draina", "Type_ecolo", "Affecatio"},
                           {{QRectF(300300, 5000000, 100, 100), {"1", "B", "1A", "30", "FE32", "3"}}});
    map.window->AjoutTheme(map.dir.path(), "ppmv.shp");
    map.window->FindLayers();
    Dataset* pres = DataModule1->Inf_pres;
    pres->setParam("Pno_presc", "P1");
    pres->open();
    Global_v::Cle_courante = "P1";
    Global_v::Champ_cle_courant = "ID_PRESC";
    map.exec("UPDATE Inf_pres SET PENTE_C = 'D' WHERE NO_PRESC = 'P1'"); // another workstation's save

    EXPECT_FALSE(associationOn(map, LinkedMap::Parcels, 3).run());
    ASSERT_EQ(map.messages.shown.size(), 1);
    const QString told = map.messages.shown.first();
    EXPECT_TRUE(told.contains("« D » (la vôtre : « B »)")) << told.toStdString();
    EXPECT_TRUE(told.contains("rien n'a été associé : associez de nouveau")) << told.toStdString();
    EXPECT_FALSE(told.contains("enregistrez de nouveau")) << told.toStdString();
    EXPECT_FALSE(pres->isEditing());
    EXPECT_EQ(pres->field("PENTE_C").asString(), "D");
    EXPECT_EQ(map.value("SELECT PENTE_C FROM Inf_pres").toString(), "D");
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 3, "ID_PRESC"), "P404");
}

// A lot drawn ("Création d'un polygone") and saved ("Sauvegarder la propriété"): before a lot is
// chosen in the tree the save is refused, nothing added and the drawing kept; with the lot chosen the
// polygon carries every key its readers use (ID_PROP, NO_ACT, NO_PROP), as GDAL reads the layer.
// Associated with another lot it takes that lot's keys; unlinked, it keeps none of them.
TEST(MapAssociation, ALotPolygonCarriesEveryKeyOfItsLot)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    const char* lots = "Lots.shp";
    MapFixtures::shapefile(map.dir.path(), lots, {"ID_PROP", "NO_ACT", "NO_PROP"},
                           {{QRectF(300000, 5000000, 100, 100), {"LOT1", "0041", "01"}}});
    map.window->mapWorkspace()->removeLayer(LinkedMap::Lots);
    map.window->AjoutTheme(map.dir.path(), lots);
    map.window->FindLayers();
    ASSERT_EQ(Global_v::Layer_lot, lots);
    const auto onDisk = [&] {
        QStringList rows;
        for (const QVariantMap& row : ExportReadBack::ogr(map.dir.filePath(lots)).rows)
            rows << QStringList({row.value("ID_PROP").toString(), row.value("NO_ACT").toString(), row.value("NO_PROP").toString()})
                        .join('|');
        return rows;
    };

    map.window->B_select_editClick();
    for (const auto& [x, y] : {std::pair{300510, 5000010}, {300590, 5000010}, {300590, 5000090}, {300510, 5000090}})
        map.window->GISMouseDown(Qt::LeftButton, Qt::NoModifier, map.pixel(x, y));
    Global_v::Champ_cle_courant.clear();
    Global_v::Cle_courante.clear();
    map.window->Sauvegarderlaproprit1Click();
    EXPECT_EQ(map.messages.shown, QStringList{"Aucun lot n'est choisi dans l'arbre : la propriété dessinée n'a pas été "
                                              "ajoutée à la couche de lots. Choisissez son lot dans l'arbre, puis "
                                              "sauvegardez-la."});
    EXPECT_EQ(onDisk(), QStringList{"LOT1|0041|01"});
    ASSERT_TRUE(map.tools->state.Activeshp) << "the drawing waits for its lot";

    map.messages.shown.clear();
    Global_v::Cle_courante = "LOT4";
    Global_v::Champ_cle_courant = "ID_PROP";
    map.window->Sauvegarderlaproprit1Click();
    EXPECT_EQ(map.messages.shown, QStringList{"Propriété ajoutée à la couche de lots."});
    EXPECT_EQ(onDisk(), QStringList({"LOT1|0041|01", "LOT4|0041|02"}));
    map.messages.shown.clear();
    map.window->Sauvegarderlaproprit1Click();
    EXPECT_EQ(map.messages.shown, QStringList{"Aucune propriété n'est créée : rien n'a été ajouté à la couche de lots."});
    EXPECT_EQ(onDisk().size(), 2);

    map.messages.shown.clear();
    Global_v::Cle_courante = "LOT2";
    map.window->B_select->trigger();
    MapAssociation association = associationOn(map, lots, 5);
    ASSERT_TRUE(map.tools->state.Activeshp);
    ASSERT_EQ(map.tools->state.Activeshp->id, 1);
    EXPECT_TRUE(association.run());
    EXPECT_EQ(onDisk(), QStringList({"LOT1|0041|01", "LOT2|0041|01"}));

    Global_v::Item_associe = true;
    map.messages.answers = {Messages::Answer::Yes};
    EXPECT_TRUE(association.run());
    EXPECT_EQ(onDisk(), QStringList({"LOT1|0041|01", "||"}));
    EXPECT_TRUE(map.messages.shown.isEmpty()) << map.messages.shown.join('\n').toStdString();
}

// Records finding their polygons: key searches, re-keying, the property outline and the area of
// a shape shared out by lot.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsgeometry.h>
#include <qgslayertree.h>
#include <qgsspatialindex.h>
#include <qgsmapcanvas.h>
#include <qgsmaprendererparalleljob.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsfillsymbollayer.h>
#include <qgssymbol.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "map/ConfigGis.h"
#include "map/KeyIndexCache.h"
#include "map/MapRecords.h"
#include "map/MapStyles.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

QgsMapCanvas* canvas(LinkedMap& map) { return map.window->mapWorkspace()->canvas(); }

} // namespace

TEST(MapLink, KeySearchesSelectSumAndCentre)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // Starts well above the 15000 scale so that the scale check below shows the search zoomed in.
    canvas(map)->zoomScale(50000);
    // Seeded with a non-zero value so that the check below shows what the search leaves in this
    // global rather than a leftover.
    Global_v::Superficie_trouvee = 0.25;
    // Both features keyed P1 (ids 0 and 1) match. They are selected together, their area is
    // written to status panel 3 and the global, and the view is centred on them.
    map.window->FindTheFeature(LinkedMap::Parcels, "P1", "ID_PRESC", true);
    EXPECT_EQ(map.layer(LinkedMap::Parcels)->selectedFeatureIds(), (QgsFeatureIds{0, 1}));
    EXPECT_EQ(map.window->statusPanel(3)->text(), "Superficie : 2.25 ha");
    EXPECT_DOUBLE_EQ(Global_v::Superficie_trouvee, 2.25);
    EXPECT_NEAR(canvas(map)->center().x(), 300150, 0.01);
    // The search zooms in to at most 15000; the half-unit margin allows for rounding in the canvas
    // scale.
    EXPECT_LE(canvas(map)->scale(), 15000.5);
    ASSERT_TRUE(map.tools->state.Activeshp);
    // The active shape is the last match, id 1, not the first.
    EXPECT_EQ(map.tools->state.Activeshp->id, 1);

    // A key holding an apostrophe is found like any other.
    map.window->FindTheFeature(LinkedMap::Parcels, "L'ANSE", "ID_PRESC", true);
    // A new search replaces the selection instead of adding to it, so only feature 2 stays
    // selected.
    EXPECT_EQ(map.layer(LinkedMap::Parcels)->selectedFeatureIds(), QgsFeatureIds{2});
    // No key, no layer: nothing changes.
    map.window->FindTheFeature(LinkedMap::Parcels, "", "ID_PRESC", true);
    map.window->FindTheFeature("absente.shp", "P1", "ID_PRESC", true);
    EXPECT_EQ(map.layer(LinkedMap::Parcels)->selectedFeatureIds(), QgsFeatureIds{2});
    // Neither the empty key nor the absent layer makes the window show a message.
    EXPECT_TRUE(map.messages.shown.isEmpty()) << map.messages.shown.join('\n');
}

// Searches keep each layer's keys between calls: whatever changes the keys after a first search
// must be seen by the next one.
TEST(MapLink, KeySearchesSeeKeysChangedSinceTheLastSearch)
{
    // Each case names one way the keys can change between a first and a second search on the same
    // map.
    struct Case {
        const char* name;
        std::function<void(LinkedMap&)> change;
    };
    // The four cases cover a change through the window's own re-keying, committed edits, the edit
    // buffer before any commit, and a separate layer object writing the file on disk.
    const std::vector<Case> cases{
        {"re-keyed by Modif_cle", [](LinkedMap& map) { map.window->Modif_cle(LinkedMap::Parcels, "P1", "P9", "ID_PRESC"); }},
        {"edited in the map and saved",
         [](LinkedMap& map) {
             QgsVectorLayer* layer = map.layer(LinkedMap::Parcels);
             const int field = layer->fields().lookupField("ID_PRESC");
             layer->startEditing();
             layer->changeAttributeValue(0, field, "P9");
             layer->changeAttributeValue(1, field, "P9");
             layer->commitChanges();
         }},
        {"edited in the map, not saved yet",
         [](LinkedMap& map) {
             QgsVectorLayer* layer = map.layer(LinkedMap::Parcels);
             const int field = layer->fields().lookupField("ID_PRESC");
             layer->startEditing();
             layer->changeAttributeValue(0, field, "P9");
             layer->changeAttributeValue(1, field, "P9");
         }},
        {"rewritten by another workstation",
         [](LinkedMap& map) {
             const QString path = map.dir.filePath(LinkedMap::Parcels);
             {
                 // This is a separate layer object on the same file. Its scope ends before the
                 // time change below, so its commit is finished when the window searches again.
                 QgsVectorLayer other(path, "other", "ogr");
                 const int field = other.fields().lookupField("ID_PRESC");
                 other.startEditing();
                 other.changeAttributeValue(0, field, "P9");
                 other.changeAttributeValue(1, field, "P9");
                 other.commitChanges();
             }
             // Seen through the file's time: make sure it moved even on a coarse clock.
             QFile dbf(QFileInfo(path).path() + "/parcelles.dbf");
             dbf.open(QIODevice::ReadWrite);
             // Moving the time five seconds ahead makes a one-second clock see a newer file even
             // when the write landed in the same second as the first read.
             dbf.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh database and map, so one case's changes never reach the next.
        TestSupport::SqliteDb sqlite;
        LinkedMap map(sqlite.db());
        QgsVectorLayer* parcels = map.layer(LinkedMap::Parcels);
        map.window->FindTheFeature(LinkedMap::Parcels, "P1", "ID_PRESC", true);
        // This first search is what fills the kept keys. ASSERT stops the case early, because
        // without it the checks after the change would prove nothing.
        ASSERT_EQ(parcels->selectedFeatureIds(), (QgsFeatureIds{0, 1}));
        c.change(map);
        map.window->FindTheFeature(LinkedMap::Parcels, "P9", "ID_PRESC", true);
        // The new key finds both re-keyed features.
        EXPECT_EQ(parcels->selectedFeatureIds(), (QgsFeatureIds{0, 1}));
        map.window->FindTheFeature(LinkedMap::Parcels, "P1", "ID_PRESC", true);
        // The old key now finds nothing, so the selection is cleared.
        EXPECT_TRUE(parcels->selectedFeatureIds().isEmpty());
        // Only the unsaved-edit case leaves the layer editable. Rolling back keeps the map from
        // being torn down with pending edits.
        if (parcels->isEditable()) parcels->rollBack();
    }
}

// Picks take their candidates from the features' boxes read in another thread; a shape added
// since the read is not missed: the boxes are dropped and read again.
TEST(MapLink, TheKeptBoxesSeeShapesAddedSinceTheRead)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsVectorLayer* stands = map.layer(LinkedMap::Stands);
    // This cache is separate from the window's, so this test alone decides when it starts reading
    // boxes.
    KeyIndexCache cache;
    const auto ready = [&] {
        std::shared_ptr<const QgsSpatialIndex> boxes;
        // The boxes are read in another thread, and a null result means they are not ready yet.
        // The loop polls every 5 ms for up to 2000 tries, about 10 seconds, before giving up with
        // null.
        for (int i = 0; i < 2000 && !(boxes = cache.boxes(stands)); ++i) QThread::msleep(5);
        return boxes;
    };
    auto boxes = ready();
    ASSERT_TRUE(boxes);
    // This rectangle lies 5000 map units east of the fixture's squares, where no stand lies yet.
    const QgsRectangle far(300000 + 5000, 5000000, 300000 + 5050, 5000050);
    // A 10 by 10 box inside the first square meets exactly one stand's box.
    EXPECT_EQ(boxes->intersects(QgsRectangle(300010, 5000010, 300020, 5000020)).size(), 1);
    EXPECT_TRUE(boxes->intersects(far).isEmpty());

    ASSERT_TRUE(stands->startEditing());
    QgsFeature added(stands->fields());
    added.setGeometry(QgsGeometry::fromRect(far));
    ASSERT_TRUE(stands->addFeature(added));
    // Once a feature is added, the cache gives no boxes at all rather than the old ones.
    EXPECT_FALSE(cache.boxes(stands)); // stale: the caller asks the layer meanwhile
    ASSERT_TRUE(stands->commitChanges());
    // After the commit the boxes are read again in the background, and this waits for that read.
    boxes = ready();
    ASSERT_TRUE(boxes);
    // The new index now holds the shape that was added 5000 units away.
    EXPECT_EQ(boxes->intersects(far).size(), 1);
}

TEST(MapLink, RekeyingSavesTheLayerOrSaysWhyNot)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // The new key holds an apostrophe. Both P1 features take it, and the change is saved to the
    // file, which stored() reads back.
    EXPECT_TRUE(map.window->Modif_cle(LinkedMap::Parcels, "P1", "P'2", "ID_PRESC"));
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 0, "ID_PRESC"), "P'2");
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 1, "ID_PRESC"), "P'2");
    // Feature 3 keeps its own key P404, so only the features with the old key change.
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 3, "ID_PRESC"), "P404");

    // A read-only layer cannot be saved. Re-keying then returns false, shows exactly one message
    // and leaves the stored key as it was.
    map.layer(LinkedMap::Parcels)->setReadOnly(true);
    EXPECT_FALSE(map.window->Modif_cle(LinkedMap::Parcels, "P404", "P5", "ID_PRESC"));
    ASSERT_EQ(map.messages.shown.size(), 1);
    EXPECT_TRUE(map.messages.shown.first().contains("ne peut pas être modifiée"));
    EXPECT_EQ(map.stored(LinkedMap::Parcels, 3, "ID_PRESC"), "P404");
}

TEST(MapLink, ThePropertyOutlineIsTheUnionOfItsLots)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // The property outline is drawn only while cadreActif is set.
    map.window->mapSettings.cadreActif = true;
    DataModule1->wwInf_prop->open();
    DataModule1->wwInf_prop->locate("ID_PROP", "LOT4");
    canvas(map)->zoomScale(50000);

    // The lowercase key still finds LOT2, and Cle_propriete takes the owner key 004101.
    map.window->ShowPropriete("lot2", "");
    EXPECT_EQ(Global_v::Cle_propriete, "004101");
    EXPECT_EQ(DataModule1->wwInf_prop->field("ID_PROP").asString(), "LOT2"); // left on the lot shown
    QgsVectorLayer* outline = map.window->mapWorkspace()->vectorLayer("temp_prop");
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->featureCount(), 1);
    QgsFeature feature;
    outline->getFeatures().nextFeature(feature);
    // There is one feature of 30000 square map units in a single part, so the lots' shapes are
    // merged into one outline rather than stacked.
    EXPECT_NEAR(feature.geometry().area(), 30000, 1e-6);
    EXPECT_EQ(feature.geometry().constGet()->partCount(), 1);
    EXPECT_NEAR(canvas(map)->center().x(), 300150, 0.01);
    // Showing the property zooms a view at 50000 in to at most 15000, as a key search does.
    EXPECT_LE(canvas(map)->scale(), 15000.5);

    // A lot the owner does not have draws nothing, but the map still zooms in.
    canvas(map)->zoomScale(50000);
    // The second argument "S" is passed here, unlike the empty one above. The outline layer stays,
    // holding no feature.
    map.window->ShowPropriete("LOT9", "S");
    EXPECT_EQ(map.window->mapWorkspace()->vectorLayer("temp_prop")->featureCount(), 0);
    EXPECT_LE(canvas(map)->scale(), 15000.5);
}

// The property outline lies beneath the record layers, filled as the settings ask, and a stand
// selected inside the selected lot shows over both.
TEST(MapLink, ASelectedStandShowsOverTheLotAndThePropertyOutline)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // The settings are changed in place before ShowPropriete, which reads them when it builds the
    // outline's style.
    ConfigGis& settings = map.window->mapSettings;
    settings.cadreActif = true;
    settings.cadreCouleur = 255;        // red
    settings.cadreLargeur = 40;         // points
    settings.cadreFond = 16777215;      // white
    DataModule1->wwInf_prop->open();
    MapWorkspace* workspace = map.window->mapWorkspace();
    // Parcels and works cover the fixture's stands exactly: out of the way here. Stands filled
    // green, as the demonstration map draws them.
    workspace->setLayerVisible(LinkedMap::Parcels, false);
    workspace->setLayerVisible(LinkedMap::Works, false);
    const QColor green(200, 230, 190);
    MapStyles::apply(map.layer(LinkedMap::Stands), {QColor(60, 120, 60), 0.5, green});

    map.window->FindTheFeature(LinkedMap::Lots, "LOT1", "ID_PROP", true);
    map.window->ShowPropriete("LOT1", "");
    map.window->FindTheFeature(LinkedMap::Stands, "S1", "ID_PEUP", true);

    QgsLayerTree* tree = workspace->project()->layerTreeRoot();
    QStringList order; // top first
    for (QgsMapLayer* layer : tree->layerOrder()) order << layer->name();
    // layerOrder() lists the top layer first, so a larger index for temp_prop means it is drawn
    // beneath the stands.
    EXPECT_GT(order.indexOf("temp_prop"), order.indexOf(LinkedMap::Stands)) << order.join(", ").toStdString();
    EXPECT_TRUE(map.layer(LinkedMap::Lots)->selectedFeatureIds().isEmpty());

    QgsMapSettings view = canvas(map)->mapSettings();
    view.setLayers(tree->checkedLayers());
    // An extent of 600 by 400 map units drawn into 300 by 200 pixels gives two map units per
    // pixel, the same ratio across and down.
    view.setExtent(QgsRectangle(299800, 4999800, 300400, 5000200));
    view.setOutputSize(QSize(300, 200));
    QgsMapRendererParallelJob job(view);
    job.start();
    // The job is rendered off-screen and waited for, so the image is complete before any pixel is
    // read.
    job.waitForFinished();
    const QImage image = job.renderedImage();
    const auto colourAt = [&](double x, double y) {
        const QgsPointXY p = view.mapToPixel().transform(x, y);
        return QColor(image.pixel(int(p.x()), int(p.y())));
    };
    // The first square's centre shows the selection colour: the selected stand is drawn over the
    // outline's white fill.
    EXPECT_EQ(colourAt(300050, 5000050), canvas(map)->selectionColor()); // the stand, in its lot
    // In the second square the stand's own green fill covers the outline's white fill.
    EXPECT_EQ(colourAt(300150, 5000050), green); // a stand of the property, over the frame
}

// The frame's fill is the settings' background colour when it is not 0, none when it is 0.
TEST(MapLink, ThePropertyOutlineTakesTheFillOfItsSettings)
{
    struct Case {
        int fond;
        Qt::BrushStyle brush;
        QColor fill;
    };
    // The settings colour is read as red in the low byte. So 0 gives no fill, 16777215 gives
    // white, and 65280 (0x00FF00) gives green in either byte order.
    const Case cases[] = {{0, Qt::NoBrush, QColor()}, {16777215, Qt::SolidPattern, Qt::white}, {65280, Qt::SolidPattern, Qt::green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fond);
        TestSupport::SqliteDb sqlite;
        LinkedMap map(sqlite.db());
        ConfigGis& settings = map.window->mapSettings;
        settings.cadreActif = true;
        settings.cadreCouleur = 255;
        settings.cadreLargeur = 4;
        settings.cadreFond = c.fond;
        DataModule1->wwInf_prop->open();
        map.window->ShowPropriete("LOT1", "");
        QgsVectorLayer* outline = map.window->mapWorkspace()->vectorLayer("temp_prop");
        ASSERT_NE(outline, nullptr);
        // A single-symbol renderer with a simple fill as its first layer is the shape expected
        // here. The ASSERTs stop before dereferencing anything else.
        auto* renderer = dynamic_cast<QgsSingleSymbolRenderer*>(outline->renderer());
        ASSERT_NE(renderer, nullptr);
        auto* layer = dynamic_cast<QgsSimpleFillSymbolLayer*>(renderer->symbol()->symbolLayer(0));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->brushStyle(), c.brush);
        // The fill colour is checked only when a brush is expected, since NoBrush leaves it
        // meaningless.
        if (c.fill.isValid()) EXPECT_EQ(layer->fillColor(), c.fill);
        // A cadreCouleur of 255 comes out as a red stroke whatever the fill.
        EXPECT_EQ(layer->strokeColor(), QColor(Qt::red));
    }
}

TEST(MapLink, AShapeSharedOutByLot)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    // Half of LOT3, all of LOT4 and of a keyless lot, half of a lot no row has.
    map.tools->state.Activeshp =
        MapToolState::Shape{"x", 0, QgsGeometry::fromRect(QgsRectangle(300250, 5000000, 300550, 5000100))};
    // The shape is 300 by 100 map units, starting halfway across LOT3. It gives one message with a
    // line per lot it meets, each ending in a carriage return. Lots with a number show "Lot", the
    // keyless one shows its Uid, and a key no row has shows "Id prop". Each line ends with 0.50
    // for a half-covered lot and 1.00 for a whole one.
    map.window->Calculerlarpartitiondelasuperficieparlot1Click();
    ASSERT_EQ(map.messages.shown.size(), 1);
    EXPECT_EQ(map.messages.shown.first(), "Lot     : 13 : 0.50\r"
                                          "Lot     : 14 : 1.00\r"
                                          "Uid     :  7 : 1.00\r"
                                          "Id prop : GHOST : 0.50\r");
}

TEST(MapLink, RecordsBehindAKeyOnBothEngines)
{
    // The body runs once for each database engine, each with its own map over that connection.
    onEachEngine([](const QSqlDatabase& db) {
        LinkedMap map(db);
        MapRecords records(*DataModule1);
        struct Case {
            std::function<RecordHandOver()> ask;
            bool found;
            const char* idProp;
            const char* otherKey;
        };
        // The cases cover a lookup by lot, stand, prescription and works key, plus a key with an
        // apostrophe and a works key with no record. The last two must both come back empty.
        const Case cases[] = {
            {[&] { return records.lot("LOT3"); }, true, "LOT3", ""},
            {[&] { return records.lot("L'AUTRE"); }, false, "", ""},
            {[&] { return records.stand("S2"); }, true, "LOT2", "S2"},
            {[&] { return records.prescription("P1"); }, true, "LOT1", "P1"},
            {[&] { return records.works("H1"); }, true, "LOT1", "P1-1"},
            {[&] { return records.works("H2"); }, false, "", ""},
        };
        for (const Case& c : cases) {
            const RecordHandOver answer = c.ask();
            // The expected lot key is streamed with the failure so the failing case can be found.
            EXPECT_EQ(answer.found, c.found) << c.idProp;
            EXPECT_EQ(answer.idProp, c.idProp);
            EXPECT_EQ(answer.otherKey, c.otherKey);
        }
        // An unknown lot gives nullopt rather than an empty number.
        EXPECT_EQ(records.lotNumber("LOT2"), std::optional<QString>("12"));
        EXPECT_EQ(records.lotNumber("LOT9"), std::nullopt);
    });
}

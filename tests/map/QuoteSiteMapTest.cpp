// The quote's site map: drawn by the main window's print services around the owner's property.
#include <QGroupBox>
#include <QImage>
#include <gtest/gtest.h>

#include <qgslayertree.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "map/MapPrint.h"
#include "map/MapWorkspace.h"
#include "map/QuoteSiteMap.h"
#include "platform/Dataset.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

TEST(QuoteSiteMap, TheChosenParcelsAroundTheCentredPropertyAtFifteenThousand)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    Global_v::Layer_prescription = LinkedMap::Parcels;
    DataModule1->wwInf_prop->open();
    QgsMapCanvas* canvas = map.window->mapWorkspace()->canvas();
    canvas->zoomScale(50000);
    map.window->Panel_left->show();
    map.window->mapSettings.prescritCouleur = 0; // black hatching

    QuoteSiteMap maker(map.window.get());
    const QString file = map.dir.filePath("JPG_PRES/p_0041.jpg");
    // The print's own layers as they were when the image was made (they go afterwards).
    long printedCount = -1;
    bool lotsShown = false;
    const QMetaObject::Connection watch = QObject::connect(map.window->mapWorkspace()->project(), QOverload<const QString&>::of(&QgsProject::layerWillBeRemoved), [&](const QString& id) {
        auto* layer = qobject_cast<QgsVectorLayer*>(map.window->mapWorkspace()->project()->mapLayer(id));
        if (layer && layer->name() == MapPrint::PrintLayer) {
            printedCount = layer->featureCount();
            QgsLayerTreeLayer* lots = map.window->mapWorkspace()->project()->layerTreeRoot()->findLayer(
                map.layer(LinkedMap::Lots));
            lotsShown = lots && lots->isVisible();
        }
    });
    Global_v::Lot_visible_impression = false; // the documents' maps hide the lots
    // Blank slots and a number the layer does not hold are skipped.
    const bool made = maker.make(file, "LOT2", {"P1", "", "P404"});
    QObject::disconnect(watch);
    ASSERT_TRUE(made);

    // The image is centred on the property (lots 01: LOT1 to LOT3), whose middle lies in a
    // hatched P1 parcel: dark pixels at the image's centre.
    const QImage image = QImage(file).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    for (int x = image.width() / 2 - 20; x < image.width() / 2 + 20; ++x)
        if (qGray(image.pixel(x, image.height() / 2)) < 128) ++dark;
    EXPECT_GT(dark, 0);
    EXPECT_EQ(printedCount, 3); // both P1 parcels and P404
    // The site map shows the lots even where the technical documents' maps hide them.
    EXPECT_TRUE(lotsShown);
    // Once the image is made, the legend holds the map's own layers only.
    EXPECT_EQ(map.window->mapWorkspace()->vectorLayer(MapPrint::PrintLayer), nullptr);
    EXPECT_EQ(map.window->mapWorkspace()->vectorLayer("temp_prop"), nullptr);
    EXPECT_LE(canvas->scale(), 15000.5);
    EXPECT_EQ(Global_v::Cle_propriete, "004101");
    // The window is put back.
    EXPECT_FALSE(map.window->Panel_left->isHidden());

    // With the owner sheet elsewhere (its lots closed), the property is found in the database.
    DataModule1->wwInf_prop->close();
    Global_v::Cle_propriete.clear();
    canvas->setCenter(QgsPointXY(canvas->center().x() + 5000, canvas->center().y() + 5000));
    ASSERT_TRUE(maker.make(file, "LOT2", {"P1"}));
    EXPECT_EQ(Global_v::Cle_propriete, "004101");
    const QImage again = QImage(file).convertToFormat(QImage::Format_Grayscale8);
    int darkAgain = 0;
    for (int x = again.width() / 2 - 20; x < again.width() / 2 + 20; ++x)
        if (qGray(again.pixel(x, again.height() / 2)) < 128) ++darkAgain;
    EXPECT_GT(darkAgain, 0);
}

TEST(QuoteSiteMap, AFileThatCannotBeWrittenIsReportedAndTheWindowPutBack)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    Global_v::Layer_prescription = LinkedMap::Parcels;
    map.window->Panel_left->show();
    QuoteSiteMap maker(map.window.get());
    EXPECT_FALSE(maker.make("/proc/kaldo/p_0041.jpg", "LOT1", {"P1"}));
    EXPECT_EQ(map.messages.shown.size(), 1);
    EXPECT_FALSE(map.window->Panel_left->isHidden());
}

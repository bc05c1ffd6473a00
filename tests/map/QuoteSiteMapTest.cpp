// The quote's site map: drawn by the main window's print services around the owner's property.
#include <QGroupBox>
#include <QImage>
#include <gtest/gtest.h>

#include <qgsmapcanvas.h>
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
    // Blank slots and a number the layer does not hold are skipped.
    ASSERT_TRUE(maker.make(file, "LOT2", {"P1", "", "P404"}));

    // The image is centred on the property (lots 01: LOT1 to LOT3), whose middle lies in a
    // hatched P1 parcel: dark pixels at the image's centre.
    const QImage image = QImage(file).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    for (int x = image.width() / 2 - 20; x < image.width() / 2 + 20; ++x)
        if (qGray(image.pixel(x, image.height() / 2)) < 128) ++dark;
    EXPECT_GT(dark, 0);
    QgsVectorLayer* printed = map.window->mapWorkspace()->vectorLayer(MapPrint::PrintLayer);
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->featureCount(), 3); // both P1 parcels and P404
    EXPECT_LE(canvas->scale(), 15000.5);
    EXPECT_EQ(Global_v::Cle_propriete, "004101");
    // The window is put back.
    EXPECT_FALSE(map.window->Panel_left->isHidden());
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

// The map settings turned into polygon styles, and those styles reaching the drawing.
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"

namespace {

// The settings of the example file: frame red, prescribed green, executed blue, fills white.
ConfigGis example()
{
    // The colours are stored as integers; the cases below show 255 giving red and 16711680 giving
    // blue.
    ConfigGis s;
    s.cadreCouleur = 255;
    s.cadreActif = true;
    s.prescritCouleur = 65280;
    s.executeCouleur = 16711680;
    s.superfCouleur = 255;
    s.pafCouleur = 0;
    s.zoneMtm = "8";
    return s;
}

} // namespace

TEST(MapStyles, SettingsGiveThePolygonStyles)
{
    using MapStyles::PolygonStyle;
    const QColor none;
    const QColor white(Qt::white);
    // Each variant changes one setting of the example file to reach a different branch of the
    // style rules.
    ConfigGis frameOff = example();
    frameOff.cadreActif = false;
    ConfigGis plainFrame = example();
    plainFrame.cadreCouleur = 0;
    ConfigGis noPrescribedColour = example();
    noPrescribedColour.prescritCouleur = 0;
    ConfigGis planEmpty = example();
    planEmpty.pafFond = 0;
    ConfigGis planFilled = example();
    planFilled.pafFond = 255;
    planFilled.pafLargeur = 3;

    // With the frame turned off there is no frame style at all, not an empty one.
    EXPECT_FALSE(MapStyles::propertyFrame(frameOff).has_value());
    struct Case {
        const char* name;
        PolygonStyle style;
        QColor outline;
        double width;
        QColor fill;
        Qt::BrushStyle pattern;
    };
    const Case cases[] = {
        {"FrameColour255IsRed", *MapStyles::propertyFrame(example()), Qt::red, 40, white, Qt::SolidPattern},
        {"FrameWithoutColour", *MapStyles::propertyFrame(plainFrame), Qt::black, 3, none, Qt::SolidPattern},
        {"PrintedParcel", MapStyles::printedPolygon(example(), MapStyles::PrintedLayer::Prescription), Qt::green, 40,
         white, Qt::BDiagPattern},
        {"PrintedWorks", MapStyles::printedPolygon(example(), MapStyles::PrintedLayer::Travaux), Qt::blue, 40, white,
         Qt::BDiagPattern},
        {"PrintedOtherLayer", MapStyles::printedPolygon(example(), MapStyles::PrintedLayer::Other), Qt::black, 2, none,
         Qt::BDiagPattern},
        {"PrintedWithoutColour", MapStyles::printedPolygon(noPrescribedColour, MapStyles::PrintedLayer::Travaux),
         Qt::black, 10, Qt::black, Qt::BDiagPattern},
        {"PlanWithoutFill", MapStyles::planPolygon(planEmpty), Qt::black, 40, none, Qt::SolidPattern},
        {"PlanFilled", MapStyles::planPolygon(planFilled), Qt::black, 3, Qt::red, Qt::SolidPattern},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.style.outline, c.outline) << c.name;
        EXPECT_EQ(c.style.outlineWidthPt, c.width) << c.name;
        EXPECT_EQ(c.style.fill, c.fill) << c.name;
        // The pattern is compared only when the case expects a fill, since with no fill it has no
        // visible effect.
        if (c.fill.isValid()) EXPECT_EQ(c.style.pattern, c.pattern) << c.name;
    }
    EXPECT_EQ(MapStyles::printedLabelColour(example()), QColor(Qt::red));
    // The printed labels follow the prescription colour and turn black when it is 0.
    EXPECT_EQ(MapStyles::printedLabelColour(noPrescribedColour), QColor(Qt::black));
}

TEST(MapStyles, FrameColourReachesTheRenderedMap)
{
    QTemporaryDir dir;
    MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"}, {{QRectF(300000, 5000000, 100, 100), {"L1"}}});
    MapWorkspace workspace;
    // The map takes its projection from the settings, as the application would.
    workspace.setMapEpsg(example().epsg());
    workspace.addTheme(dir.path(), "lots.shp");
    ConfigGis settings = example();
    settings.cadreLargeur = 4;
    // The frame style built from the settings is applied to the layer before drawing.
    MapStyles::apply(workspace.vectorLayer("lots.shp"), *MapStyles::propertyFrame(settings));
    // Zooming to the full extent puts the whole lot inside the image.
    workspace.zoomToFullExtent();
    // Converting to RGB32 makes every pixel comparable with qRgb values, whatever format render
    // returns.
    const QImage image = workspace.render(QSize(200, 200)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    int red = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Loose limits count the anti-aliased edge pixels of the red outline as well.
            if (qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60) ++red;
            // Only pure white counts, from the frame's white fill and the background around it.
            if (pixel == qRgb(255, 255, 255)) ++white;
        }
    EXPECT_GT(red, 100) << "the outline is drawn red";
    EXPECT_GT(white, 100);
}

// The viewer's tools: zoom history, variable scale, ruler read-outs and limit, circle selection,
// and the attribute grid.
#include <QAction>
#include <QLabel>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include <qgsgeometry.h>
#include <qgsmapcanvas.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "LinkedMap.h"
#include "map/BlankNullDelegate.h"
#include "map/MapToolDispatcher.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "shell/Global_v.h"
#include "shell/TF_main.h"

TEST(MapTools, ZoomPreviousGoesBackStepByStep)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsMapCanvas* canvas = map.window->mapWorkspace()->canvas();
    // The extent the map opened on, the point going back returns to while no history is recorded.
    const QgsRectangle start = canvas->extent();
    // Never recording: back to the extent the map opened on.
    canvas->zoomScale(2000);
    // No zoom has been recorded yet, so going back restores the opening extent, checked on centre
    // and width within 0.01 map units.
    map.window->RevenirauZoomprcdent1Click();
    EXPECT_TRUE(canvas->extent().center().compare(start.center(), 0.01));
    EXPECT_NEAR(canvas->extent().width(), start.width(), 0.01);

    map.window->B_zoom_inClick(); // records from now on
    canvas->zoomScale(3000);
    // The first recorded scale is read back from the canvas rather than taken as 3000, since the
    // canvas may not land exactly on the requested value.
    const double first = canvas->scale();
    canvas->zoomScale(4000);
    canvas->zoomScale(5000);
    // The history holds 3000, 4000 and 5000. Each step back drops one entry: first to 4000, then
    // to the first scale.
    map.window->RevenirauZoomprcdent1Click();
    EXPECT_NEAR(canvas->scale(), 4000, 1);
    map.window->RevenirauZoomprcdent1Click();
    EXPECT_NEAR(canvas->scale(), first, 1);
}

TEST(MapTools, VariableScaleTakesOnlyAPositiveNumber)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsMapCanvas* canvas = map.window->mapWorkspace()->canvas();
    struct Case { const char* answer; bool confirmed; double scale; bool told; };
    // The cases run in order on one canvas, so a refused or cancelled answer keeps the previous
    // case's scale. "abc" and "0" keep 5000 with one message. "12 000", with a space between the
    // thousands, gives 12000. Cancelling "3000" keeps 12000 silently.
    const Case cases[] = {{"5000", true, 5000, false}, {"abc", true, 5000, true}, {"0", true, 5000, true},
                          {"12 000", true, 12000, false}, {"3000", false, 12000, false}};
    for (const Case& c : cases) {
        map.messages.shown.clear();
        QString prompt;
        // askText replaces the dialog. The captured prompt is the question, ":", then the initial
        // answer, which the expectation shows is "0" every time rather than the current scale.
        map.window->askText = [&](const QString&, const QString& p, QString& answer) {
            prompt = p + ":" + answer;
            answer = c.answer;
            return c.confirmed;
        };
        map.window->Zoomsurchllevariable1Click();
        EXPECT_EQ(prompt, "Entrez l'échelle désirée:0");
        EXPECT_NEAR(canvas->scale(), c.scale, 1) << c.answer;
        EXPECT_EQ(map.messages.shown.size(), c.told ? 1 : 0) << c.answer;
    }
}

TEST(MapTools, TheRulerMeasuresLegsAndTheWholeLine)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    map.window->B_rule->setChecked(true);
    // Checking the button does not run its handler, so the handler is called by hand as a click
    // would.
    map.window->B_ruleClick();
    map.click(300000, 5000000);
    map.click(300300, 5000400);
    // Clicks at (300000, 5000000) and (300300, 5000400) make a first leg of 500 m (a 300-400-500
    // triangle). Moving to (300300, 5000500) opens a 100 m leg, so the panels read 100 for the
    // current leg and 600 for the whole line.
    map.window->GISMouseMove(Qt::NoButton, Qt::NoModifier, map.pixel(300300, 5000500));
    const auto number = [&](int panel) {
        const QString text = map.window->statusPanel(panel)->text();
        // Keeps the text after the first colon and drops spaces before converting, so a grouped
        // number such as "5 000 500" still parses.
        return text.mid(text.indexOf(':') + 1).remove(' ').toDouble();
    };
    EXPECT_NEAR(number(1), 100, 2);
    EXPECT_NEAR(number(2), 600, 2);
    // The coordinates beside their captions, each caption shown once.
    EXPECT_EQ(map.window->statusPanel(4)->text(), "X:");
    // Spaces are removed because the coordinate may be shown with grouped digits. The 2-unit
    // tolerance allows for the map-to-pixel round trip.
    EXPECT_NEAR(map.window->statusPanel(5)->text().remove(' ').toDouble(), 300300, 2) << map.window->statusPanel(5)->text().toStdString();
    EXPECT_EQ(map.window->statusPanel(6)->text(), "Y:");
    EXPECT_NEAR(map.window->statusPanel(7)->text().remove(' ').toDouble(), 5000500, 2) << map.window->statusPanel(7)->text().toStdString();
    // A double click starts a new measurement.
    map.window->GISDblClick(map.pixel(300300, 5000400));
    map.click(300000, 5000000);
    map.window->GISMouseMove(Qt::NoButton, Qt::NoModifier, map.pixel(300000, 5000200));
    EXPECT_NEAR(number(2), 200, 2);
}

TEST(MapTools, TheRulerKeepsTheViewWithinTheFullExtentWhileDown)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    QgsMapCanvas* canvas = map.window->mapWorkspace()->canvas();
    const QgsRectangle full = map.window->mapWorkspace()->fullExtent();
    ASSERT_FALSE(full.isEmpty());
    map.window->B_rule->setChecked(true);
    map.window->B_ruleClick();
    // Centred within the full extent, and inside it along each axis where the view fits in it.
    const auto within = [&](const QgsRectangle& e) {
        // The slack is 0.1 % of the view's larger side. An axis "fits" when the view is no wider
        // or taller than the full extent on it. The centre must always lie inside the full extent,
        // and any fitting axis must lie within it. For example, a view three times wider than the
        // full extent may spill out along x, but its centre and its y range may not.
        const double slack = 0.001 * std::max(e.width(), e.height());
        const bool xFits = e.width() <= full.width() + slack, yFits = e.height() <= full.height() + slack;
        return full.contains(e.center()) && (xFits || yFits) &&
               (!xFits || (e.xMinimum() >= full.xMinimum() - slack && e.xMaximum() <= full.xMaximum() + slack)) &&
               (!yFits || (e.yMinimum() >= full.yMinimum() - slack && e.yMaximum() <= full.yMaximum() + slack));
    };
    struct Move {
        const char* name;
        std::function<void()> go;
    };
    // The moves run in turn on the same canvas: a far zoom out, a close zoom recentred about 10 km
    // away, then ten wheel notches out (-120 each).
    const std::vector<Move> moves{
        {"zoomed far out", [&] { canvas->zoomScale(500000); }},
        {"panned away", [&] { canvas->zoomScale(1000); canvas->setCenter(QgsPointXY(310000, 5010000)); }},
        {"wheel out", [&] { for (int i = 0; i < 10; ++i) map.window->GISMouseWheel(-120, QPoint(5, 5)); }},
    };
    for (const Move& m : moves) {
        m.go();
        EXPECT_TRUE(within(canvas->extent())) << m.name << ": " << canvas->extent().toString().toStdString();
    }
    // Panning inside the limit is left alone.
    canvas->zoomScale(1000);
    // At scale 1000 the view fits inside the full extent, and a centre chosen inside the limit is
    // kept exactly.
    canvas->setCenter(QgsPointXY(300300, 5000050));
    EXPECT_TRUE(canvas->center().compare(QgsPointXY(300300, 5000050), 0.01));

    // Another tool lifts the limit.
    map.window->B_select->setChecked(true);
    canvas->zoomScale(500000);
    EXPECT_GT(canvas->extent().width(), 10 * full.width());
}

TEST(MapTools, TheCircleSelectsTheFirstShapeWithinIt)
{
    struct Case {
        const char* name;
        double radius;  // map units around the middle of the third stand (a 100 m square)
        std::optional<qint64> picked;
    };
    // The third stand spans 300200 to 300300, centred on 300250. Its corners lie about 70.7 from
    // the centre, so a radius of 80 encloses the whole square and picks feature 2. A radius of 30
    // stays inside the square and encloses no whole shape, so nothing is picked.
    for (const Case& c : {Case{"around the stand", 80, 2}, Case{"inside the stand only", 30, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        TestSupport::SqliteDb sqlite;
        LinkedMap map(sqlite.db());
        map.choose(LinkedMap::Stands);
        const int layers = map.window->mapWorkspace()->layers().size();
        map.window->B_circle_select->setChecked(true);
        map.window->B_circle_selectClick();
        // Press at the centre, drag along x by the radius and release there; the drag length sets
        // the circle's radius.
        map.window->GISMouseDown(Qt::LeftButton, Qt::NoModifier, map.pixel(300250, 5000050));
        map.window->GISMouseMove(Qt::LeftButton, Qt::NoModifier, map.pixel(300250 + c.radius, 5000050));
        map.window->GISMouseUp(Qt::LeftButton, Qt::NoModifier, map.pixel(300250 + c.radius, 5000050));

        QgsVectorLayer* stands = map.layer(LinkedMap::Stands);
        EXPECT_EQ(stands->selectedFeatureIds(), c.picked ? QgsFeatureIds{*c.picked} : QgsFeatureIds{});
        // Only a pick switches the dispatcher to edit mode, and it also makes the picked feature
        // the active shape.
        EXPECT_EQ(map.tools->dispatcher->mode() == MapToolDispatcher::Mode::Edit, c.picked.has_value());
        if (c.picked) {
            ASSERT_TRUE(map.tools->state.Activeshp);
            EXPECT_EQ(map.tools->state.Activeshp->id, *c.picked);
        }
        // The circle tool unchecks its own button once a selection is made.
        EXPECT_FALSE(map.window->B_circle_select->isChecked());
        // The circle's working layers are gone, the user's layers all there.
        EXPECT_EQ(map.window->mapWorkspace()->layers().size(), layers);
        // "Points" and "Buffers" are the circle's working layers. Both are gone, and the layer
        // count is the same as before the circle.
        for (const char* name : {"Points", "Buffers"}) EXPECT_EQ(map.window->mapWorkspace()->layerByName(name), nullptr);
        EXPECT_NE(map.layer(LinkedMap::Stands), nullptr);
    }
}

TEST(MapTools, TheAttributeGridOfTheActiveTheme)
{
    TestSupport::SqliteDb sqlite;
    LinkedMap map(sqlite.db());
    map.window->ToolButton_tableClick();
    // With no active theme, the button only shows a message and the grid panel stays hidden.
    EXPECT_EQ(map.messages.shown, QStringList{"Vous devez sélectionner un thème actif"});
    EXPECT_TRUE(map.window->Panel5->isHidden());

    // Points: a Ctrl-click shows a 100-unit square around the point.
    QgsVectorLayer memory("Point?crs=EPSG:32188&field=NOM:string(10)", "p", "memory");
    // The points are written out of alphabetical order ("b", "a", "c") so sorting by NOM is
    // visible. "a" sits at 300500.
    for (const auto& p : {std::make_pair("b", 300010.0), std::make_pair("a", 300500.0), std::make_pair("c", 300900.0)}) {
        QgsFeature f(memory.fields());
        f.setGeometry(QgsGeometry::fromPointXY(QgsPointXY(p.second, 5000000)));
        f.setAttribute(0, p.first);
        memory.dataProvider()->addFeature(f);
    }
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = "ESRI Shapefile";
    QgsVectorFileWriter::writeAsVectorFormatV3(&memory, map.dir.filePath("points.shp"), memory.transformContext(), options);
    map.window->AjoutTheme(map.dir.path(), "points.shp");
    map.choose("points.shp");
    map.window->ToolButton_tableClick();
    EXPECT_FALSE(map.window->Panel5->isHidden());
    auto* grid = map.window->Panel5->findChild<QTableView*>("wwDBGrid2");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // Sorting by NOM puts "a" on row 0 and records the sort field in Champ_tri_grille.
    map.window->wwDBGrid2TitleButtonClick("NOM");
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "a");
    EXPECT_EQ(map.window->Champ_tri_grille, "NOM");

    map.window->wwDBGrid2MouseDown(0, Qt::NoModifier); // a plain click only moves the cursor
    EXPECT_FALSE(map.tools->state.Activeshp);
    // Ctrl-click on row 0 picks "a", the second feature written; shapefile feature ids start at 0,
    // so its id is 1.
    map.window->wwDBGrid2MouseDown(0, Qt::ControlModifier);
    ASSERT_TRUE(map.tools->state.Activeshp);
    EXPECT_EQ(map.layer("points.shp")->selectedFeatureIds(), QgsFeatureIds{1});
    const QgsRectangle shown = map.window->mapWorkspace()->canvas()->extent();
    // The 100-unit square around (300500, 5000000) runs from 300450 to 300550 and from 4999950 to
    // 5000050. A height under 101 means the view is no taller than that square, though it may be
    // wider to fit the canvas.
    EXPECT_TRUE(shown.contains(QgsRectangle(300450, 4999950, 300550, 5000050)));
    EXPECT_LT(shown.height(), 101);

    // Another theme chosen: the sort is forgotten.
    map.choose(LinkedMap::Stands);
    EXPECT_EQ(map.window->Champ_tri_grille, "");
    map.window->ToolButton_tableClick();
    EXPECT_TRUE(map.window->Panel5->isHidden());

    // An empty key shows as a blank cell; the others as they are.
    map.window->ToolButton_tableClick();
    ASSERT_EQ(grid->model()->rowCount(), 4);
    // The grid's delegate decides the displayed text. initStyleOption yields what a cell would
    // show without painting it.
    const auto* cells = dynamic_cast<BlankNullDelegate*>(grid->itemDelegate());
    ASSERT_NE(cells, nullptr);
    QStringList cellTexts;
    for (int row = 0; row < 4; ++row) {
        QStyleOptionViewItem cell;
        cells->initStyleOption(&cell, grid->model()->index(row, 0));
        cellTexts << cell.text;
    }
    cellTexts.sort();
    // The sorted texts put the blank cell first: one empty key, then S1, S2 and S9.
    EXPECT_EQ(cellTexts, (QStringList{"", "S1", "S2", "S9"}));
}

// Map editing at an agency's size: a cut and a merge of two polygons in a 100 000-polygon stand
// shapefile (staged write, swap and reload included), over a bare write of the same layer; and a
// result layer of 60 000 lots from a 60 000-polygon lot layer, over a bare write of those lots.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <qgsgeometry.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/GisApplication.h"
#include "map/MapEditing.h"
#include "map/MapWorkspace.h"
#include "map/ResultLayer.h"

namespace {

// Squares per row of the grid: square i sits in column i % 317 and row i / 317, so i = 318 lies at
// x 290 020, y 5 030 020.
constexpr int Side = 317;

// Keys are K plus nine digits, key(42) giving K000000042; the result layer benchmark looks lots up
// by these same values.
QString key(int i) { return QStringLiteral("K%1").arg(i, 9, 10, QLatin1Char('0')); }

// count squares of 20 m on a grid, keyed K000000000…
QString writeGrid(const QString& folder, const QString& name, const QString& field, int count)
{
    QgsVectorLayer memory(QStringLiteral("Polygon?crs=EPSG:32188&field=%1:string(15)&field=NOM:string(20)").arg(field), "m",
                          "memory");
    QgsFeatureList features;
    features.reserve(count);
    for (int i = 0; i < count; ++i) {
        QgsFeature feature(memory.fields());
        const double x = 290000 + (i % Side) * 20.0, y = 5030000 + (i / Side) * 20.0;
        // The squares are a full 20 m wide, so neighbours share their edges.
        feature.setGeometry(QgsGeometry::fromRect(QgsRectangle(x, y, x + 20, y + 20)));
        feature.setAttributes(QgsAttributes(QVector<QVariant>{key(i), QStringLiteral("nom %1").arg(i)}));
        features << feature;
    }
    memory.dataProvider()->addFeatures(features);
    const QString path = folder + '/' + name;
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options);
    return path;
}

// Times a full rewrite of the layer as a UTF-8 shapefile, the floor each edit is measured against,
// and returns whole milliseconds.
double bareWriteMs(QgsVectorLayer* layer, const QString& target)
{
    QElapsedTimer timer;
    timer.start();
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("UTF-8");
    QgsVectorFileWriter::writeAsVectorFormatV3(layer, target, layer->transformContext(), options);
    return timer.elapsed();
}

void CutAndMergeOverBareWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeGrid(dir.path(), "peup.shp", "ID_PEUP", 100000);
    QgsVectorLayer layer(path, "peup.shp", "ogr");
    for (auto _ : state) {
        const double bare = bareWriteMs(&layer, dir.filePath("bare.shp"));
        QElapsedTimer timer;
        // The cut line at y = 5 030 010 runs from x 289 990 to 290 050. It crosses squares 0 and 1
        // end to end and stops inside square 2, and the check below expects two changed features.
        timer.start();
        // A line across the first two squares, then the merge of two neighbours.
        const auto cut = MapEditing::cutWithLine(&layer, QgsGeometry::fromPolylineXY({{289990, 5030010}, {290050, 5030010}}));
        // restart returns the cut's milliseconds and starts timing the merge.
        const double cutMs = timer.restart();
        const auto merged = MapEditing::merge(&layer, {3, 4});
        const double mergeMs = timer.elapsed();
        // A cut must change exactly two features and a merge exactly one; anything else marks the
        // run as failed.
        if (!cut.ok() || !merged.ok() || cut.changed != 2 || merged.changed != 1) state.SkipWithError("edit failed");
        state.counters["bare_ms"] = bare;
        // Each edit's time is taken over the bare write: a 300 ms cut against a 1 500 ms write
        // gives 0.2.
        state.counters["cut_ratio"] = cutMs / bare;
        state.counters["merge_ratio"] = mergeMs / bare;
    }
}

void ResultLayerOverBareWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    writeGrid(dir.path(), "lots.shp", "ID_PROP", 60000);
    MapWorkspace workspace;
    workspace.setMapEpsg(32188);
    workspace.addTheme(dir.path(), "lots.shp");
    // The result layer gets its folder from this callback: the temporary directory with a trailing
    // slash.
    ResultLayer result(workspace, [&dir] { return dir.path() + '/'; });
    for (auto _ : state) {
        const double bare = bareWriteMs(workspace.vectorLayer("lots.shp"), dir.filePath("bare.shp"));
        QElapsedTimer timer;
        timer.start();
        result.CreateNewResultat("ID_PROP");
        // Every key from 0 to 59 999 exists in lots.shp, so each call names a lot that is there.
        for (int i = 0; i < 60000; ++i) result.AddPolyToResultat("ID_PROP", key(i), "lots.shp");
        result.SaveResultat();
        const double ms = timer.elapsed();
        // If the result layer holds fewer than 60 000 shapes, the run is marked as failed.
        if (workspace.vectorLayer(ResultLayer::LayerName)->featureCount() != 60000) state.SkipWithError("missing shapes");
        state.counters["bare_ms"] = bare;
        state.counters["ratio"] = ms / bare;
    }
}

} // namespace

// One iteration each, because the edits change the layer, so a second pass would not start from
// the same grid.
BENCHMARK(CutAndMergeOverBareWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ResultLayerOverBareWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // Set before the application exists, so that Qt renders without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = GisApplication::create(argc, argv, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

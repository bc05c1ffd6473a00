// Opening the map project with a stand layer of 100 000 polygons and drawing one full view
// offscreen, through the program's workspace (project read, role scan, render) and through a bare
// parallel render job of the same layer with the same symbol.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include <qgsfillsymbol.h>
#include <qgsgeometry.h>
#include <qgsmaprendererparalleljob.h>
#include <qgsmapsettings.h>
#include <qgssinglesymbolrenderer.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/GisApplication.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "platform/Messages.h"

namespace {

constexpr int Side = 317; // 317 x 317 > 100 000 squares; the last row is cut short
constexpr int Polygons = 100000;
const QSize ViewSize(1280, 800);

struct Fixture {
    QTemporaryDir dir;
    QString layerPath;
    QString projectPath;

    Fixture()
    {
        layerPath = dir.filePath("Peuplements.shp");
        QgsVectorLayer memory("Polygon?crs=EPSG:32188&field=ID_PEUP:string(10)&field=NO_PEUP:string(5)", "peup", "memory");
        QgsFeatureList features;
        features.reserve(Polygons);
        for (int i = 0; i < Polygons; ++i) {
            const double x = 290000 + (i % Side) * 20.0, y = 5030000 + (i / Side) * 20.0;
            QgsFeature feature(memory.fields());
            feature.setGeometry(QgsGeometry::fromRect(QgsRectangle(x, y, x + 18, y + 18)));
            feature.setAttribute(0, QStringLiteral("P%1").arg(i, 9, 10, QLatin1Char('0')));
            feature.setAttribute(1, QString::number(i % 100));
            features << feature;
        }
        memory.dataProvider()->addFeatures(features);
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        QString error;
        QgsVectorFileWriter::writeAsVectorFormatV3(&memory, layerPath, memory.transformContext(), options, &error);
        MapWorkspace workspace;
        workspace.setMapEpsg(32188);
        workspace.addTheme(dir.path(), "Peuplements.shp");
        projectPath = dir.filePath("Defaut.ttkgp");
        workspace.saveProject(projectPath);
    }
};

// Share of the view that is drawn (not background): both ways must draw the same map.
double drawnShare(const QImage& rendered)
{
    const QImage image = rendered.convertToFormat(QImage::Format_RGB32);
    qint64 drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    return double(drawn) / (image.width() * image.height());
}

// Freed in main while the map library still runs: a static would outlive it, crash on the way out
// and leave its temporary folder behind.
std::unique_ptr<Fixture> builtFixture;

Fixture& fixture()
{
    if (!builtFixture) builtFixture = std::make_unique<Fixture>();
    return *builtFixture;
}

// The program's way: a workspace opens the project, scans the roles and draws the view.
QImage programView(const Fixture& f)
{
    MapWorkspace workspace;
    workspace.setMapEpsg(32188);
    workspace.openProject(f.projectPath);
    workspace.findLayers();
    return workspace.render(ViewSize);
}

// The bare way: the layer, the same symbol and a parallel render job over the layer's extent.
QImage bareView(const Fixture& f)
{
    QgsVectorLayer layer(f.layerPath, "Peuplements.shp", "ogr");
    layer.setRenderer(new QgsSingleSymbolRenderer(MapStyles::symbolFor(MapStyles::PolygonStyle())));
    QgsMapSettings settings;
    settings.setLayers({&layer});
    settings.setDestinationCrs(layer.crs());
    settings.setExtent(layer.extent());
    settings.setOutputSize(ViewSize);
    settings.setBackgroundColor(Qt::white);
    QgsMapRendererParallelJob job(settings);
    job.start();
    job.waitForFinished();
    return job.renderedImage();
}

void ProgramOpenAndRender(benchmark::State& state)
{
    Fixture& f = fixture();
    Messages::Recorder quiet;
    QImage last;
    for (auto _ : state) {
        last = programView(f);
        benchmark::DoNotOptimize(last.constBits());
    }
    state.counters["drawn"] = drawnShare(last);
}

void BareRenderJob(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage last;
    for (auto _ : state) {
        last = bareView(f);
        benchmark::DoNotOptimize(last.constBits());
    }
    state.counters["drawn"] = drawnShare(last);
}

// Both ways in turn within each iteration, so that a busy machine weighs on both alike: the
// program's time over the bare time (at most 1.2 is the aim).
void ProgramOverBare(benchmark::State& state)
{
    Fixture& f = fixture();
    Messages::Recorder quiet;
    double program = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(programView(f).constBits());
        program += timer.nsecsElapsed();
        timer.restart();
        benchmark::DoNotOptimize(bareView(f).constBits());
        bare += timer.nsecsElapsed();
    }
    state.counters["ratio"] = bare > 0 ? program / bare : 0;
}

} // namespace

BENCHMARK(ProgramOpenAndRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BareRenderJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ProgramOverBare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = GisApplication::create(argc, argv, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    builtFixture.reset();
    benchmark::Shutdown();
    return 0;
}

// The map-record link on a stand layer of 100 000 polygons over a database of 100 000 stands and
// 60 000 lots: a click on a stand (press handler, pick, role, lookups, docking) and a key search,
// each the worst of 50 random ones; and a printed view at 1:15 000 with one parcel in the print
// layer written as JPEG, over a bare parallel render of the same layers saved the same way.
#include <algorithm>
#include <vector>

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

#include <qgsgeometry.h>
#include <qgsmapcanvas.h>
#include <qgsmaprendererparalleljob.h>
#include <qgsmapsettings.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/GisApplication.h"
#include "map/MapTools.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/MainSchema.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"
#include "shell/rules/RecordRules.h"
#include "shell/rules/RuleContext.h"

namespace {

constexpr int Side = 317;
constexpr int Stands = 100000;
constexpr int Lots = 60000;
constexpr int Samples = 50;

QString standKey(int i) { return QStringLiteral("P%1").arg(i, 9, 10, QLatin1Char('0')); }
QString lotKey(int i) { return QStringLiteral("L%1").arg(i, 9, 10, QLatin1Char('0')); }
QgsPointXY standCentre(int i) { return QgsPointXY(290000 + (i % Side) * 20.0 + 9, 5030000 + (i / Side) * 20.0 + 9); }

void writeLayer(const QString& path, const QString& uri, int count, const std::function<void(QgsFeature&, int)>& fill)
{
    QgsVectorLayer memory(uri, "m", "memory");
    QgsFeatureList features;
    features.reserve(count);
    for (int i = 0; i < count; ++i) {
        QgsFeature feature(memory.fields());
        fill(feature, i);
        features << feature;
    }
    memory.dataProvider()->addFeatures(features);
    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = "ESRI Shapefile";
    QString error;
    QgsVectorFileWriter::writeAsVectorFormatV3(&memory, path, memory.transformContext(), options, &error);
}

struct Fixture {
    QTemporaryDir dir;
    QSqlDatabase db;
    RuleContext context;
    std::unique_ptr<TF_main> window;
    Messages::Recorder quiet;

    Fixture()
    {
        writeLayer(dir.filePath("Peuplements.shp"), "Polygon?crs=EPSG:32188&field=ID_PEUP:string(10)", Stands,
                   [](QgsFeature& f, int i) {
                       const QgsPointXY c = standCentre(i);
                       f.setGeometry(QgsGeometry::fromRect(QgsRectangle(c.x() - 9, c.y() - 9, c.x() + 9, c.y() + 9)));
                       f.setAttribute(0, standKey(i));
                   });
        writeLayer(dir.filePath("Parcelles.shp"), "Polygon?crs=EPSG:32188&field=ID_PRESC:string(13)", 1,
                   [](QgsFeature& f, int) {
                       const QgsPointXY c = standCentre(Side * 150 + 150);
                       f.setGeometry(QgsGeometry::fromRect(QgsRectangle(c.x() - 100, c.y() - 80, c.x() + 120, c.y() + 90)));
                       f.setAttribute(0, "240001");
                   });

        db = QSqlDatabase::addDatabase("QSQLITE", "map_link_bench");
        db.setDatabaseName(dir.filePath("DataKaldo.mdb"));
        db.open();
        MainSchema::ensure(db);
        inTransaction(db, [this] {
            QSqlQuery owner(db);
            owner.prepare("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)");
            for (int i = 0; i < 1000; ++i) {
                owner.addBindValue(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
                owner.addBindValue(QStringLiteral("Propriétaire %1").arg(i));
                owner.exec();
            }
            QSqlQuery lot(db);
            lot.prepare("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES (?, ?, '01', ?)");
            for (int i = 0; i < Lots; ++i) {
                lot.addBindValue(lotKey(i));
                lot.addBindValue(QStringLiteral("%1").arg(i % 1000, 4, 10, QLatin1Char('0')));
                lot.addBindValue(QString::number(i));
                lot.exec();
            }
            QSqlQuery stand(db);
            stand.prepare("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES (?, ?, '1')");
            // A stand in use has its inventory and texts rows: the sheet writes them when it first
            // shows a stand, a one-off write that the steady click does not pay.
            QSqlQuery inventory(db), texts(db);
            inventory.prepare("INSERT INTO Inf_inv (ID_PEUP) VALUES (?)");
            texts.prepare("INSERT INTO Mem_peup (ID_PEUP) VALUES (?)");
            for (int i = 0; i < Stands; ++i) {
                stand.addBindValue(standKey(i));
                stand.addBindValue(lotKey(i % Lots));
                stand.exec();
                if (qEnvironmentVariableIsSet("KALDO_BENCH_FIRST_SHOWING")) continue;
                for (QSqlQuery* row : {&inventory, &texts}) {
                    row->addBindValue(standKey(i));
                    row->exec();
                }
            }
        });
        auto* data = new TDataModule1;
        data->createCatalogue(data, db);
        RecordRules::attach(*data, context);
        DataModule1 = data;
        Info_prod = new TInfo_prod;
        Info_peup = new TInfo_peup;
        Info_pres = new TInfo_pres;
        Info_exec = new TInfo_exec;
        F_recherche = new TF_recherche;
        window = std::make_unique<TF_main>();
        window->mapSettings.prescritCouleur = 0;
        MapWorkspace* workspace = window->mapWorkspace();
        workspace->setMapEpsg(32188);
        window->AjoutTheme(dir.path(), "Peuplements.shp");
        window->AjoutTheme(dir.path(), "Parcelles.shp");
        window->FindLayers();
        window->SelectLayer("Peuplements.shp");
        window->B_select->setChecked(true);
        // A hidden canvas has no extent until it is given one, as a project opened gives it.
        const QgsPointXY first = standCentre(0);
        workspace->canvas()->setExtent(QgsRectangle(first.x() - 500, first.y() - 500, first.x() + 500, first.y() + 500));
        workspace->canvas()->zoomScale(5000);
    }
};

// Freed in main while the map library still runs: a static would outlive it, crash on the way out
// and leave its temporary folder behind.
std::unique_ptr<Fixture> builtFixture;

Fixture& fixture()
{
    if (!builtFixture) builtFixture = std::make_unique<Fixture>();
    return *builtFixture;
}

template <typename Step>
double worstOf(Step step)
{
    double worst = 0;
    for (int i = 0; i < Samples; ++i) {
        const int stand = QRandomGenerator::global()->bounded(Stands);
        QElapsedTimer timer;
        timer.start();
        step(stand);
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
    }
    return worst;
}

void ClickOnAStand(benchmark::State& state)
{
    Fixture& f = fixture();
    QgsMapCanvas* canvas = f.window->mapWorkspace()->canvas();
    // The first click of a run builds the stand sheet's controls and finds the stand by reading
    // the layer, its boxes not read yet: told apart. The user then looks at the map a moment,
    // while the boxes are read in another thread.
    const QgsPointXY start = canvas->getCoordinateTransform()->transform(standCentre(0));
    QElapsedTimer first;
    first.start();
    f.window->GISMouseDown(Qt::LeftButton, Qt::NoModifier, QPoint(qRound(start.x()), qRound(start.y())));
    state.counters["first_ms"] = first.nsecsElapsed() / 1e6;
    QThread::sleep(3);
    double worst = 0;
    for (auto _ : state) {
        worst = std::max(worst, worstOf([&](int stand) {
            const QgsPointXY p = canvas->getCoordinateTransform()->transform(standCentre(stand));
            f.window->GISMouseDown(Qt::LeftButton, Qt::NoModifier, QPoint(qRound(p.x()), qRound(p.y())));
        }));
    }
    state.counters["worst_ms"] = worst;
    state.counters["found"] = f.window->mapTools()->state.Activeshp ? 1 : 0;
}

void FindTheFeatureOnIdPeup(benchmark::State& state)
{
    Fixture& f = fixture();
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, worstOf([&](int stand) {
            f.window->FindTheFeature("Peuplements.shp", standKey(stand), "ID_PEUP", true);
        }));
    state.counters["worst_ms"] = worst;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The printed view against a bare job of the same layers, extent and size. The first render
// opens fonts, the labelling engine and the layer sources, so both ways are warmed up first;
// then each is the median of its runs, taken in turn (the order swapped every run) so that a
// busy machine weighs on both.
void PrintedViewOverBare(benchmark::State& state)
{
    constexpr int WarmUps = 3, Runs = 15;
    Fixture& f = fixture();
    MapWorkspace* workspace = f.window->mapWorkspace();
    const QString printed = f.dir.filePath("printed.jpg"), bare = f.dir.filePath("bare.jpg");
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QgsPointXY centre = standCentre(Side * 150 + 150);
    const auto printedView = [&] {
        workspace->canvas()->setCenter(centre);
        QElapsedTimer timer;
        timer.start();
        f.window->SetMapScale(15000, "240001", "Parcelles.shp", {}, true);
        f.window->ExportViewToBmp(printed);
        return timer.nsecsElapsed() / 1e6;
    };
    // The bare job renders what the printed view shows: run while the print layer is there.
    const auto bareJob = [&] {
        QgsMapSettings settings = workspace->viewSettings();
        const QSize size = screen->size();
        const double dpi = screen->logicalDotsPerInch(), perPixel = 15000 / (dpi / 0.0254);
        QElapsedTimer timer;
        timer.start();
        settings.setOutputSize(size);
        settings.setOutputDpi(dpi);
        settings.setExtent(QgsRectangle(centre.x() - size.width() * perPixel / 2, centre.y() - size.height() * perPixel / 2,
                                        centre.x() + size.width() * perPixel / 2, centre.y() + size.height() * perPixel / 2));
        QgsMapRendererParallelJob job(settings);
        job.start();
        job.waitForFinished();
        job.renderedImage().save(bare, "JPG", 90);
        return timer.nsecsElapsed() / 1e6;
    };
    std::vector<double> program, plain;
    for (auto _ : state) {
        program.clear();
        plain.clear();
        for (int run = 0; run < WarmUps + Runs; ++run) {
            double p = 0, b = 0;
            if (run % 2 == 0) {
                p = printedView();
                b = bareJob();
            } else {
                f.window->SetMapScale(15000, "240001", "Parcelles.shp", {}, true);
                b = bareJob();
                f.window->AfterPrint(true);
                p = printedView();
            }
            f.window->AfterPrint(true);
            if (run < WarmUps) continue;
            program.push_back(p);
            plain.push_back(b);
        }
    }
    // A blank picture would make the ratio meaningless: the share of dark pixels shows it drew.
    const QImage drawn(printed);
    int dark = 0;
    for (int y = 0; y < drawn.height(); y += 4)
        for (int x = 0; x < drawn.width(); x += 4) dark += qGray(drawn.pixel(x, y)) < 128;
    state.counters["dark_share"] = drawn.isNull() ? 0 : dark / double((drawn.width() / 4 + 1) * (drawn.height() / 4 + 1));
    state.counters["program_ms"] = median(program);
    state.counters["bare_ms"] = median(plain);
    state.counters["ratio"] = median(plain) > 0 ? median(program) / median(plain) : 0;
}

} // namespace

BENCHMARK(ClickOnAStand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(FindTheFeatureOnIdPeup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PrintedViewOverBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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

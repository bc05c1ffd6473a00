// The ministry's yearly layer of one agency: 20 000 archived works lines of the year, each with
// its polygon in a works layer of 100 000, validation pass included, against a bare write of the
// same 20 000 polygons with the ministry's fields by the map library's file writer.
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <qgsgeometry.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>

#include "map/GisApplication.h"
#include "map/YearlyExports.h"
#include "shell/MainSchema.h"

namespace {

constexpr int Polygons = 100000;
constexpr int Lines = 20000;
// Squares per grid row: 317 × 317 = 100 489 cells, enough for the 100 000 polygons, which fill
// rows 0–314 and part of row 315.
constexpr int Side = 317;

// Zero-padded key, e.g. key(5) gives "W000000005"; both the Banque_h rows and the polygons take
// their keys from here, so both carry identical text.
QString key(int i) { return QStringLiteral("W%1").arg(i, 9, 10, QLatin1Char('0')); }
QgsGeometry square(int i)
{
    // Square i sits at column i % Side and row i / Side on a 20-unit pitch with 18-unit sides, so
    // neighbours never touch; e.g. i = 318 gives column 1, row 1, x 290020–290038 and y
    // 5030020–5030038.
    return QgsGeometry::fromRect(QgsRectangle(290000 + (i % Side) * 20.0, 5030000 + (i / Side) * 20.0,
                                              290000 + (i % Side) * 20.0 + 18, 5030000 + (i / Side) * 20.0 + 18));
}

// Owns the temporary folder, its database and both layers; it is built once and reused by every
// iteration.
struct Fixture {
    QTemporaryDir dir;
    QSqlDatabase db;
    std::unique_ptr<QgsVectorLayer> works;
    std::unique_ptr<QgsVectorLayer> bare;  // the 20 000 exported polygons with the ministry's fields

    Fixture()
    {
        db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(dir.filePath("DataKaldo.mdb"));
        db.open();
        QString error;
        MainSchema::ensure(db, &error);
        QSqlQuery q(db);
        // One row per reference table, sharing the codes the Banque_h lines below point at: agency
        // '01', the prescription, report '1', work '001' and envelope 'E1'.
        for (const char* sql : {
                 "INSERT INTO agence (CODE, PROGRAMME, CONS_FOR) VALUES ('01', 'A', '07')",
                 "INSERT INTO Municipa (CODE_MUNIC, AGENCE) VALUES ('11111', '01')",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, MUNICIP) VALUES ('LOT1', '0041', '11111')",
                 "INSERT INTO Inf_pres (NO_PRESC, ID_PROP, NOM_P, AGE) VALUES ('0103207230012', 'LOT1', 'ERS', '50')",
                 "INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC, VOL_INTB) VALUES ('0103207230012', '1', '2023-05-14', '3')",
                 "INSERT INTO TRAVAUX (CODE_INT, CONTRAT_I, GROUPE) VALUES ('001', 'O', 'G1')",
                 "INSERT INTO Programme (PROGRAMME, ENV_BUDGET) VALUES ('PRG1', 'E1')"})
            q.exec(sql);
        // One transaction around the 20 000 inserts keeps each row from being committed on its
        // own.
        db.transaction();
        q.prepare("INSERT INTO Banque_h (NO_PRESC, NO_RAP, ID_ARC, CODE_INT, CODE_ACT, CODE_TRAV, ENV_BUDGET, TEX_TEG, "
                  "SUPERFICIE, ETAT) VALUES ('0103207230012', '1', :k, '001', '0310', 'PL', 'E1', 'T', 2.5, '23')");
        for (int i = 0; i < Lines; ++i) {
            // Polygons / Lines = 5, so line i points at key(5 × i), from W000000000 up to
            // W000099995.
            q.bindValue(":k", key(i * (Polygons / Lines)));
            q.exec();
        }
        db.commit();

        // The in-memory layer only feeds the writer; the works layer the export reads is the
        // shapefile reopened through the ogr provider.
        QgsVectorLayer memory("Polygon?crs=EPSG:32188&field=ID_TRAVAUX:string(15)", "m", "memory");
        QgsFeatureList features;
        for (int i = 0; i < Polygons; ++i) {
            QgsFeature f(memory.fields());
            f.setGeometry(square(i));
            f.setAttribute(0, key(i));
            features << f;
        }
        memory.dataProvider()->addFeatures(features);
        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        QgsVectorFileWriter::writeAsVectorFormatV3(&memory, dir.filePath("travaux.shp"), memory.transformContext(), options);
        works = std::make_unique<QgsVectorLayer>(dir.filePath("travaux.shp"), "travaux.shp", "ogr");

        bare = std::make_unique<QgsVectorLayer>(
            "Polygon?crs=EPSG:32188&field=NO_AG:string(3)&field=NO_CONSEIL:string(25)&field=NO_RAP:string(18)"
            "&field=DATE:date&field=GR_ESS:string(6)&field=CL_AGE:string(5)&field=PROGR:string(50)"
            "&field=GROUPE_TR:string(25)&field=CODE_TR:double(5,0)&field=TYP_TAUX:string(25)"
            "&field=SUPERF:double(8,1)&field=VOL_PREL:double(8,1)",
            "bare", "memory");
        QgsFeatureList exported;
        for (int i = 0; i < Lines; ++i) {
            QgsFeature f(bare->fields());
            f.setGeometry(square(i * (Polygons / Lines)));
            // Every exported feature gets the same values, in field order, on the same square its
            // matching line points at, so both writes handle the same geometry.
            const QVariantList values{"010", "07", "010320723001223051", QDate(2023, 5, 14), "ERS", "50", "PRG1", "G1", 310, "T", 2.5, 3.0};
            for (int k = 0; k < values.size(); ++k) f.setAttribute(k, values.at(k));
            exported << f;
        }
        bare->dataProvider()->addFeatures(exported);
        // Separate output folders keep the two writes from overwriting each other's files.
        QDir(dir.path()).mkdir("out");
        QDir(dir.path()).mkdir("bare");
    }
};

// Made by the first run, gone before the map library closes: layers must not outlive it.
std::unique_ptr<Fixture> fixture;

// Each iteration times the program's ministry export, then a plain shapefile write of the bare
// layer, adding nanoseconds to separate totals.
void MinistryExportOverBareWrite(benchmark::State& state)
{
    // Built inside the first run, after main has created the application.
    if (!fixture) fixture = std::make_unique<Fixture>();
    Fixture& f = *fixture;
    double program = 0, plain = 0;
    int exported = 0;
    for (auto _ : state) {
        YearlyExports::Context c;
        c.db = f.db;
        c.folder = f.dir.filePath("out");
        c.works = f.works.get();
        c.epsg = 32188;
        QElapsedTimer timer;
        timer.start();
        const YearlyExports::Outcome o = YearlyExports(c).ministry("2023", "01_0001_07_Agence");
        program += timer.nsecsElapsed();
        // Only the last iteration's exported count is reported.
        exported = o.exported;

        QgsVectorFileWriter::SaveVectorOptions options;
        options.driverName = "ESRI Shapefile";
        options.fileEncoding = "windows-1252";
        timer.restart();
        QgsVectorFileWriter::writeAsVectorFormatV3(f.bare.get(), f.dir.filePath("bare/Export_bare.shp"),
                                                   f.bare->transformContext(), options);
        plain += timer.nsecsElapsed();
    }
    state.counters["exported"] = exported;
    // Each total divided by the iteration count, then by 1e6, gives the mean in milliseconds; a
    // ratio above 1 means the export is slower than the plain write, and 0 stands for a plain
    // write that measured no time.
    state.counters["program_ms"] = program / state.iterations() / 1e6;
    state.counters["bare_ms"] = plain / state.iterations() / 1e6;
    state.counters["ratio"] = plain > 0 ? program / plain : 0;
}

} // namespace

// Three fixed iterations in wall-clock time, as each one writes files to disk.
BENCHMARK(MinistryExportOverBareWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // Set before the application is created, so it starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = GisApplication::create(argc, argv, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixture.reset();
    benchmark::Shutdown();
    return 0;
}

// The field-form workbook reader against bare OGR reads of the same sheets, on a workbook at the
// prescription import's range limits (99 plant requests, 9 lines, 99 quote rows, 99 species,
// 99 + 99 points: about 500 rows).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include "exchange/FieldWorkbook.h"

namespace {

// One sheet of the test workbook: the layer name, the cell range the workbook reader is asked for,
// the header names written in row 1, and the number of data rows written under that header.
struct SheetSpec {
    const char* name;
    const char* range;
    QStringList columns;
    int rows;
};

const QVector<SheetSpec>& sheets()
{
    // Built once and shared by the writer and both benchmarks, so the sheets read are always the
    // sheets written. Each range spans the header row and every written row. For example,
    // pres_mem's A1:B2 holds its two headers and its single row, and presc_inv's A1:I100 covers
    // nine columns, A to I.
    static const QVector<SheetSpec> list{
        {"pres_mem", "A1:B2", {"NO_PRESC", "DESCRIP"}, 1},
        {"demande", "A1:D100", {"ESSENCE", "TYPE", "ESPACEMENT", "PROVENANCE"}, 99},
        {"banque_t", "A1:D100", {"NO_LIGNE", "CODE_INT", "CLASSE_T", "ENV_BUDGET"}, 9},
        {"devis", "A1:D100", {"Devis", "Type", "Note", "Autre"}, 99},
        {"presc_inv", "A1:I100", {"ESSENCE", "TNM_NB_HA", "TM_NB_HA", "TM_DIAM", "VOL_HA", "SURFT_HA", "SURFT_RES", "POURC_ENL", "X"}, 99},
        {"pe_xy", "A1:C100", {"NO_PE", "longitude", "latitude"}, 99},
        {"gr_xy", "A1:C100", {"NO_GR", "longitude", "latitude"}, 99},
    };
    return list;
}

// Written by OGR's own writer: it chooses the cell types, which is enough to time the reads.
QString workbook()
{
    // The directory and the path are statics, so the workbook is written on the first call only,
    // and later calls return the cached path. The directory and the file go away when the process
    // ends.
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty()) return path;
    GDALAllRegister();
    path = dir.filePath("temp_kizeo.xlsx");
    GDALDriverH driver = GDALGetDriverByName("XLSX");
    // A zero size and GDT_Unknown give a dataset with no raster part; the sheets are added below
    // as layers without geometry.
    GDALDatasetH ds = GDALCreate(driver, QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr);
    for (const SheetSpec& s : sheets()) {
        OGRLayerH layer = GDALDatasetCreateLayer(ds, s.name, nullptr, wkbNone, nullptr);
        for (const QString& c : s.columns) {
            OGRFieldDefnH f = OGR_Fld_Create(c.toUtf8().constData(), OFTString);
            OGR_L_CreateField(layer, f, TRUE);
            OGR_Fld_Destroy(f);
        }
        for (int r = 0; r < s.rows; ++r) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            for (int c = 0; c < s.columns.size(); ++c)
                OGR_F_SetFieldString(feature, c, QStringLiteral("v%1-%2").arg(r).arg(c).toUtf8().constData());
            // A failed write aborts the run, so no timing is ever taken on a partial workbook.
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE) std::abort();
            OGR_F_Destroy(feature);
        }
    }
    // Closing the dataset writes the workbook out; every read in the benchmarks comes after this.
    GDALClose(ds);
    return path;
}

void BM_FieldWorkbookRead(benchmark::State& state)
{
    const QString path = workbook();
    for (auto _ : state) {
        QString error;
        // The reader is opened inside the loop, so each iteration pays for the open as well as the
        // reads, as the bare loop below does.
        auto book = FieldWorkbook::Workbook::open(path, &error);
        int cells = 0;
        for (const SheetSpec& s : sheets()) {
            const FieldWorkbook::Sheet sheet = book->read(QString::fromLatin1(s.name), QString::fromLatin1(s.range));
            // The cell count goes through DoNotOptimize, so the compiler cannot drop the reads as
            // unused.
            for (const auto& row : sheet.rows) cells += row.size();
        }
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_FieldWorkbookRead)->Unit(benchmark::kMillisecond);

// The floor: the same sheets opened and every cell read as text, nothing kept.
void BM_BareOgrRead(benchmark::State& state)
{
    const QString path = workbook();
    for (auto _ : state) {
        // The FORCE value makes the XLSX driver take row 1 as field names. The option is set per
        // thread before the open and cleared after the close, so it does not stay set for later
        // opens on this thread.
        CPLSetThreadLocalConfigOption("OGR_XLSX_HEADERS", "FORCE");
        const char* drivers[] = {"XLSX", nullptr};
        GDALDatasetH ds = GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers,
                                     nullptr, nullptr);
        int cells = 0;
        for (const SheetSpec& s : sheets()) {
            OGRLayerH layer = GDALDatasetGetLayerByName(ds, s.name);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                // Every field is read as text, but only non-empty cells are counted.
                for (int c = 0; c < OGR_F_GetFieldCount(f); ++c) cells += int(strlen(OGR_F_GetFieldAsString(f, c)) > 0);
                OGR_F_Destroy(f);
            }
        }
        GDALClose(ds);
        CPLSetThreadLocalConfigOption("OGR_XLSX_HEADERS", nullptr);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_BareOgrRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

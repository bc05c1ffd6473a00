// The stand import of a field-form workbook at an agency's size: a 500-row workbook (125 stands,
// each with a text, a planned work and an inventory row, plus 99 plot and 99 cluster points)
// replacing the 125 stands of a lot in a database of 100 000 stands. Against the reading of the
// workbook alone and the bare floor: prepared deletes of the lot's stands and their rows, then
// prepared inserts of the same rows, in one transaction; so that the database part (import −
// reading) can be compared with the floor.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <gdal.h>

#include "bench/common/BenchDatabase.h"
#include "bench/common/BenchWorkbook.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/StandImport.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "shell/DatasetCatalogue.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/rules/RecordRules.h"

namespace {

constexpr int Lots = 50000;
constexpr int StandsPerLot = 2;
constexpr int ImportedStands = 125;
QString lotKey(int i) { return QStringLiteral("L%1").arg(i, 9, 10, QLatin1Char('0')); }
constexpr int KLotIndex = 7;
const QString kLot = lotKey(KLotIndex);

QString standKey(int i) { return QStringLiteral("P%1").arg(i, 9, 10, QLatin1Char('0')); }
QString number(int s) { return QStringLiteral("%1").arg(s + 1, 3, 10, QLatin1Char('0')); }

class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        inTransaction(db_, [this] { fill(); });
        writeWorkbook();
    }
    QString workbook() const { return dir_.filePath("temp_kizeo.xlsx"); }

private:
    void fill()
    {
        RowInserter species(db_, "Essence", {"CODE_ESS", "NOM_ESS", "Coef_def", "Solide_app", "ARCHIVE"});
        for (const QString& code : SchemaDefinition::speciesCodes()) species.add({code, code, 0.45, 0.9, 0});
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "LOT"});
        RowInserter stands(db_, "Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "SUPERF"});
        RowInserter inventory(db_, "Inf_inv", {"ID_PEUP", "NB_PE", "ST_SAB"});
        RowInserter texts(db_, "Mem_peup", {"ID_PEUP", "MEMO_PEUP"});
        RowInserter lines(db_, "Banque_t", {"ID_PEUP", "ID_PROP", "ETAT", "CODE_INT", "SUPERF_P"});
        int stand = 0;
        for (int l = 0; l < Lots; ++l) {
            lots.add({lotKey(l), QStringLiteral("%1").arg(l / 3, 4, 10, QChar('0')), "01", QString::number(l)});
            // The imported lot holds as many stands as the workbook: each run replaces as many.
            const int count = l == KLotIndex ? ImportedStands : StandsPerLot;
            for (int s = 0; s < count; ++s, ++stand) {
                stands.add({standKey(stand), lotKey(l), number(s), "SAB", 4.5});
                inventory.add({standKey(stand), 5, 2.4});
                texts.add({standKey(stand), "Peuplement en bon état."});
                lines.add({standKey(stand), lotKey(l), "PG", "012", 2.5});
            }
        }
    }

    // Written by GDAL's own writer: four sheets of 125 rows and two point sheets of 99.
    void writeWorkbook()
    {
        GDALAllRegister();
        GDALDriverH driver = GDALGetDriverByName("XLSX");
        GDALDatasetH ds = GDALCreate(driver, workbook().toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
        if (!ds) qFatal("no workbook");
        writeSheet(ds, "inf_peup", {"NO_PEUP", "NOM_P", "AGE", "ESS_P"}, ImportedStands, [](int r, int c) {
            return QVariantList{number(r), "SAB", "50", "SAB/EPN"}.at(c);
        });
        writeSheet(ds, "mem_peup", {"NO_PEUP", "MEMO_PEUP", "MEMO_TRAV", "MEMO_FAUN"}, ImportedStands, [](int r, int c) {
            return QVariantList{number(r), "Peuplement mélangé", "Éclaircie", "Cerf"}.at(c);
        });
        writeSheet(ds, "banque_t", {"NO_PEU", "CODE_INT", "SUPERF_P", "PROGRAM", "PRIORITE", "ETAT"}, ImportedStands,
              [](int r, int c) { return QVariantList{number(r), "012", "2.5", "AR", "1", "PG"}.at(c); });
        QStringList inventory = {"NO_PEU"};
        inventory << StandImport::inventoryColumns().mid(0, 20);
        writeSheet(ds, "inf_inv", inventory, ImportedStands,
              [](int r, int c) { return c == 0 ? QVariant(number(r)) : QVariant(QString::number(1 + c % 5)); });
        writeSheet(ds, "pe_xy", {"NUM_PEU", "NUM_PE", "longitude", "latitude"}, 99, [](int r, int c) {
            return QVariantList{number(r), QString::number(r), QString::number(-71 - r * 0.001), "46.8"}.at(c);
        });
        writeSheet(ds, "gr_xy", {"NUM_PEU", "NUM_GR", "longitude", "latitude"}, 99, [](int r, int c) {
            return QVariantList{number(r), QString::number(r), QString::number(-71 - r * 0.001), "46.9"}.at(c);
        });
        GDALClose(ds);
    }
};

AgencyDatabase& agency()
{
    static AgencyDatabase db;
    return db;
}

// The whole import: workbook read and checked, the lot's stands replaced, totals recomputed.
void BM_ImportStands(benchmark::State& state)
{
    Messages::Recorder quiet;
    QObject owner;
    DatasetCatalogue catalogue;
    catalogue.createCatalogue(&owner, agency().db());
    RecordRules::attach(catalogue, RecordRules::programContext());
    for (auto _ : state) {
        QString error;
        const auto workbook = FieldWorkbook::Workbook::open(agency().workbook(), &error);
        StandImport::Context context{catalogue, kLot, {}};
        if (!workbook || !StandImport::Import_kizeo_peup(*workbook, context).ok)
            state.SkipWithError(qPrintable(quiet.shown.join(' ') + error));
    }
    catalogue.destroyCatalogue();
}
BENCHMARK(BM_ImportStands)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// The reading of the same sheets alone.
void BM_ReadWorkbook(benchmark::State& state)
{
    for (auto _ : state) {
        QString error;
        const auto workbook = FieldWorkbook::Workbook::open(agency().workbook(), &error);
        int rows = 0;
        for (const auto& [name, range] : {std::pair{"inf_peup", StandImport::StandRange}, {"mem_peup", QString("A1:D200")},
                                          {"banque_t", QString("A1:F200")}, {"inf_inv", QString("A1:CC200")},
                                          {"pe_xy", QString("A1:D100")}, {"gr_xy", QString("A1:D100")}})
            rows += workbook->read(name, range).rows.size();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: the lot's 125 stands and their rows deleted by bare prepared statements, then the
// same 500 rows by bare prepared inserts, in one transaction, rolled back.
void BM_BareInserts(benchmark::State& state)
{
    const QSqlDatabase db = agency().db();
    QStringList inventoryColumns = {"ID_PEUP"};
    inventoryColumns << StandImport::inventoryColumns().mid(0, 20);
    for (auto _ : state) {
        QSqlDatabase conn = db;
        conn.transaction();
        for (const char* sql : {"DELETE FROM Inf_inv WHERE ID_PEUP IN (SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = ?)",
                                "DELETE FROM Mem_peup WHERE ID_PEUP IN (SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = ?)",
                                "DELETE FROM Banque_t WHERE ETAT = 'PG' AND "
                                "ID_PEUP IN (SELECT ID_PEUP FROM Inf_peup WHERE ID_PROP = ?)",
                                "DELETE FROM Inf_peup WHERE ID_PROP = ?"}) {
            QSqlQuery q(db);
            q.prepare(QLatin1String(sql));
            q.addBindValue(kLot);
            if (!q.exec()) state.SkipWithError("delete refused");
        }
        RowInserter stands(db, "Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "AGE", "ESS_P"});
        RowInserter texts(db, "Mem_peup", {"ID_PEUP", "MEMO_PEUP", "MEMO_TRAV", "MEMO_FAUN"});
        RowInserter works(db, "Banque_t", {"ID_PEUP", "ID_PROP", "CODE_INT", "SUPERF_P", "PROGRAM", "PRIORITE", "ETAT"});
        RowInserter inventory(db, "Inf_inv", inventoryColumns);
        for (int s = 0; s < ImportedStands; ++s) {
            const QString id = QStringLiteral("B%1").arg(s, 9, 10, QLatin1Char('0'));
            stands.add({id, kLot, number(s), "SAB", "50", "SAB/EPN"});
            texts.add({id, "Peuplement mélangé", "Éclaircie", "Cerf"});
            works.add({id, kLot, "012", 2.5, "AR", "1", "PG"});
            QVariantList inv = {id};
            for (int c = 1; c < inventoryColumns.size(); ++c) inv << 1 + c % 5;
            inventory.add(inv);
        }
        conn.rollback();
    }
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    agency();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

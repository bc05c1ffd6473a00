// Opening a stand in the stand sheet at an agency's size (100 000 stands on 50 000 lots, each with
// its inventory and texts rows, 200 000 works lines): from a stand key, as a click on a stand
// polygon or tree node gives it, to the sheet showing the stand, its 26-species inventory, its
// texts and works. Against bare QtSql reading the same rows (median of random stands each).
#include <QApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "platform/RowInserter.h"
#include "sheets/StandRecords.h"
#include "sheets/TInfo_peup.h"
#include "shell/DatasetCatalogue.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/rules/RecordRules.h"

namespace {

// Fifty thousand lots of two stands each give the 100 000 stand keys that randomStand draws from.
// Changing either constant changes both the fixture size and the range of the draw.
constexpr int Lots = 50000;
constexpr int StandsPerLot = 2;
// Each stand gets this many Banque_t works lines, so the fixture holds Lots × StandsPerLot ×
// LinesPerStand = 200 000 lines.
constexpr int LinesPerStand = 2;

// Keys are zero-padded to nine digits, so they sort as text in numeric order. For example,
// lotKey(42) gives "L000000042" and standKey(7) gives "P000000007".
QString lotKey(int i) { return QStringLiteral("L%1").arg(i, 9, 10, QLatin1Char('0')); }
QString standKey(int i) { return QStringLiteral("P%1").arg(i, 9, 10, QLatin1Char('0')); }

// Holds the database that all three benchmarks share; it is filled once, in the constructor.
class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        // The whole fill is handed to inTransaction as one lambda, so every insert below happens
        // within that single call on db_.
        inTransaction(db_, [this] { fill(); });
    }

private:
    // Reference tables come first: 30 works codes and one species row per code from
    // SchemaDefinition::speciesCodes. Then each lot gets its stands, and each stand gets one
    // inventory row, one text row and LinesPerStand works lines. Stand numbers keep counting
    // across lots, so lot l owns stands 2l and 2l + 1.
    void fill()
    {
        RowInserter works(db_, "TRAVAUX", {"CODE_INT", "CODE_ACT", "CODE_TRAV", "TRAITEMENT", "ACTIF"});
        // Works codes are zero-padded to three digits, "001" to "030". The stand lines below only
        // use "001" and "002", which are always among them.
        for (int w = 1; w <= 30; ++w)
            works.add({QStringLiteral("%1").arg(w, 3, 10, QChar('0')), QStringLiteral("A%1").arg(w),
                       QStringLiteral("T%1").arg(w), QStringLiteral("Travail %1").arg(w), 1});
        RowInserter species(db_, "Essence", {"CODE_ESS", "NOM_ESS", "Coef_def", "Solide_app", "ARCHIVE"});
        for (const QString& code : SchemaDefinition::speciesCodes()) species.add({code, code, 0.45, 0.9, 0});
        // The inventory table is wide: the key, NB_PE, then an ST_ and a HAUT_ column per species
        // code. The values appended below must follow exactly this order.
        QStringList inventoryColumns = {"ID_PEUP", "NB_PE"};
        for (const QString& code : SchemaDefinition::speciesCodes()) inventoryColumns << "ST_" + code << "HAUT_" + code;
        RowInserter lots(db_, "Inf_prop", {"ID_PROP", "NO_ACT", "NO_PROP", "LOT"});
        RowInserter stands(db_, "Inf_peup", {"ID_PEUP", "ID_PROP", "NO_PEUP", "NOM_P", "SUPERF", "ESS_P", "TOT_SURF"});
        RowInserter inventory(db_, "Inf_inv", inventoryColumns);
        RowInserter texts(db_, "Mem_peup", {"ID_PEUP", "MEMO_PEUP"});
        RowInserter lines(db_, "Banque_t", {"NO_LIGNE", "ID_PEUP", "ID_PROP", "ETAT", "CODE_INT", "SUPERF_P"});
        int stand = 0;
        for (int l = 0; l < Lots; ++l) {
            // NO_ACT is l / 3 padded to four digits, so three consecutive lots share an act
            // number. Lots 0, 1 and 2 get "0000", and lot 3 gets "0001".
            lots.add({lotKey(l), QStringLiteral("%1").arg(l / 3, 4, 10, QChar('0')), "01", QString::number(l)});
            // The stand counter advances in the loop header together with s, so it is never reset
            // per lot.
            for (int s = 0; s < StandsPerLot; ++s, ++stand) {
                stands.add({standKey(stand), lotKey(l), QString::number(s + 1), "SAB", 4.5, "SAB/EPN/   /   /   /   ", 12.5});
                QVariantList inv = {standKey(stand), 5};
                // Each species gets two values. ST_ is 2.4 only for every third code (c = 0, 3, 6
                // …) and null otherwise; HAUT_ is always 12.
                for (int c = 0; c < SchemaDefinition::speciesCodes().size(); ++c) inv << (c % 3 ? QVariant() : 2.4) << 12;
                inventory.add(inv);
                texts.add({standKey(stand), "Peuplement en bon état."});
                for (int w = 0; w < LinesPerStand; ++w)
                    lines.add({QString::number(w + 1), standKey(stand), lotKey(l), "PG",
                               QStringLiteral("%1").arg(w + 1, 3, 10, QChar('0')), 2.5});
            }
        }
    }
};

// The function-local static fills the database on the first call only; later callers reuse it.
AgencyDatabase& agency()
{
    static AgencyDatabase db;
    return db;
}

// Draws uniformly from 0 to Lots × StandsPerLot − 1, exactly the range of keys fill created, so
// every drawn key exists.
QString randomStand() { return standKey(int(QRandomGenerator::global()->bounded(Lots * StandsPerLot))); }

void BM_OpenStandInTheSheet(benchmark::State& state)
{
    Messages::Recorder quiet;
    QObject owner;
    DatasetCatalogue catalogue;
    // Catalogue creation, rules and the sheet build are all done before the timed loop, so only
    // moving to a stand is measured.
    catalogue.createCatalogue(&owner, agency().db());
    RecordRules::attach(catalogue, RecordRules::programContext());
    auto sheet = std::make_unique<TInfo_peup>(nullptr, &catalogue);
    sheet->build();
    for (auto _ : state) {
        const QString key = randomStand();
        StandRecords::showStand(catalogue, key);
        // Pending events are handled inside the timed iteration, so work the sheet queues in
        // reaction to showStand is counted.
        QApplication::processEvents();
        // The check reads the inventory dataset's key. An iteration where the inventory did not
        // follow the drawn stand is reported as an error instead of being timed.
        if (catalogue.wwInf_inv->value("ID_PEUP").toString() != key) state.SkipWithError("stand not shown");
    }
    // The sheet was built on the catalogue, so it is released before destroyCatalogue runs.
    sheet.reset();
    catalogue.destroyCatalogue();
}
BENCHMARK(BM_OpenStandInTheSheet)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

// The same through the data module's datasets without the sheet: the reading alone.
void BM_OpenStandDatasetsOnly(benchmark::State& state)
{
    Messages::Recorder quiet;
    QObject owner;
    DatasetCatalogue catalogue;
    catalogue.createCatalogue(&owner, agency().db());
    RecordRules::attach(catalogue, RecordRules::programContext());
    // With no sheet, standChanged is called by hand after each showStand.
    StandRecords records(catalogue);
    for (auto _ : state) {
        const QString key = randomStand();
        StandRecords::showStand(catalogue, key);
        records.standChanged();
        if (catalogue.wwInf_inv->value("ID_PEUP").toString() != key) state.SkipWithError("stand not read");
    }
    catalogue.destroyCatalogue();
}
BENCHMARK(BM_OpenStandDatasetsOnly)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

// The same rows read with bare queries: the stand's lot, the lot's stands, the inventory, texts
// and works of the stand, every column of each.
void BM_BareQueries(benchmark::State& state)
{
    // Only the shared connection is used, with no catalogue or rules, giving the reading floor the
    // other two benchmarks compare against.
    const QSqlDatabase db = agency().db();
    int values = 0;
    // Counts non-null values over every row and column, so each value is actually fetched. The
    // column count is taken once from the record, before the rows are stepped.
    const auto readAll = [&values](QSqlQuery& q) {
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                if (!q.value(c).isNull()) ++values;
    };
    for (auto _ : state) {
        const QString key = randomStand();
        QSqlQuery lot(db);
        lot.prepare("SELECT ID_PROP FROM Inf_peup WHERE ID_PEUP = ?");
        lot.addBindValue(key);
        lot.exec();
        // Every drawn key exists, so the first row holds the stand's lot key.
        lot.next();
        const QString idProp = lot.value(0).toString();
        QSqlQuery stands(db);
        // Returns all stands of the lot in NO_PEUP order; with StandsPerLot at 2, that is two
        // rows.
        stands.prepare("SELECT * FROM Inf_peup WHERE ID_PROP = ? ORDER BY NO_PEUP");
        stands.addBindValue(idProp);
        stands.exec();
        readAll(stands);
        for (const char* sql : {"SELECT * FROM Banque_t WHERE ID_PEUP = ?", "SELECT * FROM Inf_inv WHERE ID_PEUP = ?",
                                "SELECT * FROM Mem_peup WHERE ID_PEUP = ?"}) {
            QSqlQuery q(db);
            q.prepare(QLatin1String(sql));
            q.addBindValue(key);
            q.exec();
            readAll(q);
        }
    }
    // Keeps the count observable, so the reading loops are not dropped as dead code.
    benchmark::DoNotOptimize(values);
}
BENCHMARK(BM_BareQueries)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Defaults the Qt platform to offscreen only when it is unset, so the widgets can be created
    // without a display. An explicit setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Building the database here keeps the fill out of every benchmark's timing.
    agency();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

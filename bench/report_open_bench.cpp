// Opening an execution report at agency scale (50 000 reports, 200 000 works lines, plant rows and
// texts): from a report key to the report positioned and its works lines, plantation rows and text
// read, through the data module's datasets and the sheet's reload, against the same four bare
// queries; and the report of a works polygon found by its ID_ARC.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/RowInserter.h"
#include "sheets/ExecutionReport.h"
#include "shell/DatasetCatalogue.h"
#include "shell/MainSchema.h"

namespace {

// Each report has four works lines, so Banque_f holds 200 000 rows and every open should find
// exactly four.
constexpr int Reports = 50000;
constexpr int LinesPerReport = 4;

// Keys are padded to eight digits: presc(42) is "0101A00000042" and arc(42, 3) is "T000000423",
// one ID_ARC for each report and line.
QString presc(int i) { return QStringLiteral("0101A%1").arg(i, 8, 10, QChar('0')); }
QString arc(int i, int l) { return QStringLiteral("T%1%2").arg(i, 8, 10, QChar('0')).arg(l); }

class AgencyDatabase : public BenchDatabase {
public:
    AgencyDatabase()
    {
        // Each report gets one row in Inf_rap, Rap_mem and Demande under report number 1, plus its
        // four works lines.
        inTransaction(db_, [this] {
            RowInserter reports(db_, "Inf_rap", {"NO_PRESC", "NO_RAP", "EFF_TRAIT", "EQUIP"});
            RowInserter texts(db_, "Rap_mem", {"NO_PRESC", "NO_RAP", "DESCRIP"});
            RowInserter plants(db_, "Demande", {"NO_PRESC", "NO_RAP", "CODE_STOCK", "QUANTITE_E"});
            RowInserter lines(db_, "Banque_f", {"NO_PRESC", "NO_RAP", "NO_LIGNE", "CODE_ACT", "CODE_INT", "ENV_BUDGET",
                                                "SUPERFICIE", "ETAT", "ID_ARC"});
            for (int i = 0; i < Reports; ++i) {
                reports.add({presc(i), "1", "80", "Scie"});
                texts.add({presc(i), "1", "Travaux terminés selon la prescription."});
                plants.add({presc(i), "1", "12", 1200});
                for (int l = 1; l <= LinesPerReport; ++l)
                    lines.add({presc(i), "1", QString::number(l), "PC", "057", "AR", 2.5, "PE", arc(i, l)});
            }
        });
        // The catalogue is built after the rows are written and before the sheet, which receives
        // it at construction.
        catalogue_.createCatalogue(&owner_, db_);
        report_ = std::make_unique<ExecutionReport>(catalogue_);
    }
    ~AgencyDatabase()
    {
        // The sheet is released before its catalogue is destroyed, the reverse of construction.
        report_.reset();
        catalogue_.destroyCatalogue();
    }
    DatasetCatalogue& data() { return catalogue_; }
    ExecutionReport& report() { return *report_; }

private:
    QObject owner_;
    DatasetCatalogue catalogue_;
    std::unique_ptr<ExecutionReport> report_;
};

AgencyDatabase& database()
{
    // Built on the first call, which comes before each case's timed loop, and shared by the other
    // cases.
    static AgencyDatabase db;
    return db;
}

// Steps through report indexes in a scattered order: from 1 it gives 7 932, then 13 521. With i
// below 50 000 the product stays under 400 million, inside int.
int next(int& i) { return i = (i * 7919 + 13) % Reports; }

void BM_OpenReportThroughTheSheet(benchmark::State& state)
{
    AgencyDatabase& db = database();
    Dataset* report = db.data().Inf_rap;
    int i = 1;
    for (auto _ : state) {
        // Closing and reopening under a new key makes every iteration a full load of one report.
        report->close();
        report->setParam(QStringLiteral("Pno_presc"), presc(next(i)));
        report->open();
        report->locate(QStringLiteral("NO_RAP"), QStringLiteral("1"));
        db.report().refresh();
        // Every report was seeded with four lines, so any other count means the works lines of the
        // new report were not loaded.
        if (db.data().Banque_f->recordCount() != LinesPerReport) state.SkipWithError("lignes manquantes");
    }
}
BENCHMARK(BM_OpenReportThroughTheSheet)->Unit(benchmark::kMillisecond);

void BM_OpenReportBareQueries(benchmark::State& state)
{
    AgencyDatabase& db = database();
    int i = 1;
    const char* const statements[] = {
        "SELECT * FROM Inf_rap WHERE NO_PRESC = :p",
        "SELECT * FROM Banque_f WHERE NO_PRESC = :p AND NO_RAP = :r",
        "SELECT * FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r",
        "SELECT * FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :r",
    };
    for (auto _ : state) {
        const QString key = presc(next(i));
        for (const char* sql : statements) {
            QSqlQuery q(db.db());
            q.prepare(QLatin1String(sql));
            q.bindValue(QStringLiteral(":p"), key);
            // Only the statements that name :r get the report number; the Inf_rap statement binds
            // only :p.
            if (QLatin1String(sql).contains(QLatin1String(":r"))) q.bindValue(QStringLiteral(":r"), QStringLiteral("1"));
            q.exec();
            while (q.next()) benchmark::DoNotOptimize(q.value(0));
        }
    }
}
BENCHMARK(BM_OpenReportBareQueries)->Unit(benchmark::kMillisecond);

void BM_ReportOfAWorksPolygon(benchmark::State& state)
{
    AgencyDatabase& db = database();
    int i = 1;
    // Looks up the second works line of a scattered report by its ID_ARC among the 200 000
    // Banque_f rows.
    for (auto _ : state)
        benchmark::DoNotOptimize(queryValue(db.db(), QStringLiteral("SELECT NO_PRESC FROM Banque_f WHERE ID_ARC = :k"),
                                            {{"k", arc(next(i), 2)}}));
}
BENCHMARK(BM_ReportOfAWorksPolygon)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // QCoreApplication is enough, since no case here builds a widget.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// A record's Save when its edit held its rows in the program: a prescription with four works lines,
// five plants and eight species, and a report with six works lines, typed as a user does (the
// program waits for the user between rows), then saved; against the bare statements the Save
// writes, in one transaction. Also the cost of each row typed during the edit (its replay).
#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "platform/Dataset.h"
#include "platform/RecordEdit.h"
#include "platform/RowInserter.h"

namespace {

class EditDatabase : public BenchDatabase {
public:
    EditDatabase()
    {
        inTransaction(db_, [this] {
            RowInserter prescriptions(db_, "Inf_pres", {"NO_PRESC", "ID_PROP", "PNO_PARC"});
            RowInserter reports(db_, "Inf_rap", {"NO_PRESC", "NO_RAP"});
            for (int o = 0; o < 2000; ++o) {
                prescriptions.add({number(o), "L1", "4"});
                reports.add({number(o), "1"});
            }
        });
    }
    static QString number(int o) { return QStringLiteral("0103207%1").arg(o, 6, 10, QChar('0')); }
};

EditDatabase& database()
{
    static EditDatabase db;
    return db;
}

struct Detail {
    const char* table;
    QStringList columns;
    QVariantList values;  // NO_PRESC first, filled in
    int rows;
};

const QVector<Detail>& prescriptionDetails()
{
    static const QVector<Detail> details = {
        {"Banque_t", {"NO_PRESC", "NO_LIGNE", "CODE_INT", "ETAT", "ENV_BUDGET", "SUPERF_P"}, {QVariant(), 1, "057", "PS", "AR", 2.5}, 4},
        {"Demande", {"NO_PRESC", "ESSENCE", "QUANTITE_P"}, {QVariant(), "EPN", 1000}, 5},
        {"Presc_inv", {"NO_PRESC", "ESSENCE", "TNM_NB_HA", "SURFT_HA", "VOL_HA"}, {QVariant(), "SAB", 120, 12, 40.5}, 8},
    };
    return details;
}

const QVector<Detail>& reportDetails()
{
    static const QVector<Detail> details = {
        {"Banque_f", {"NO_PRESC", "NO_RAP", "CODE_INT", "ETAT", "ENV_BUDGET", "SUPERFICIE"}, {QVariant(), "1", "057", "PE", "AR", 2.5}, 6},
    };
    return details;
}

// Types a record's rows through datasets while its edit is held, then saves it; only the Save is
// timed, or only the rows typed.
const char* recordField(const char* table) { return QByteArray(table) == "Inf_pres" ? "PNO_PARC" : "EQUIP"; }

void typeAndSave(benchmark::State& state, const char* recordTable, const QVector<Detail>& details, bool timeRows)
{
    const QSqlDatabase db = database().db();
    Dataset record(db, recordTable);
    record.setSql(QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = :p").arg(recordTable));
    RecordEdit::holdTransaction(&record);
    std::vector<std::unique_ptr<Dataset>> grids;
    for (const Detail& d : details) {
        grids.push_back(std::make_unique<Dataset>(db, d.table));
        grids.back()->setSql(QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = :p").arg(d.table));
    }
    int o = 0;
    for (auto _ : state) {
        if (!timeRows) state.PauseTiming();
        const QString no = EditDatabase::number(o++ % 2000);
        record.setParam("p", no);
        record.close();
        record.open();
        record.edit();
        record.field(recordField(recordTable)).setValue(QString::number(o % 9));
        for (size_t g = 0; g < grids.size(); ++g) {
            Dataset& grid = *grids[g];
            const Detail& d = details.at(int(g));
            grid.setParam("p", no);
            grid.close();
            grid.open();
            for (int r = 0; r < d.rows; ++r) {
                grid.append();
                for (int c = 0; c < d.columns.size(); ++c)
                    grid.field(d.columns.at(c)).setValue(c == 0 ? QVariant(no) : d.values.at(c));
                grid.post();
                RecordEdit::settle();  // the program waits for the user's next row
            }
        }
        if (timeRows) state.PauseTiming();
        else state.ResumeTiming();
        record.post();
        if (timeRows) state.ResumeTiming();
    }
}

void BM_SavePrescriptionHeld(benchmark::State& state) { typeAndSave(state, "Inf_pres", prescriptionDetails(), false); }
BENCHMARK(BM_SavePrescriptionHeld)->Unit(benchmark::kMicrosecond);

void BM_SaveReportHeld(benchmark::State& state) { typeAndSave(state, "Inf_rap", reportDetails(), false); }
BENCHMARK(BM_SaveReportHeld)->Unit(benchmark::kMicrosecond);

void BM_TypePrescriptionRowsHeld(benchmark::State& state) { typeAndSave(state, "Inf_pres", prescriptionDetails(), true); }
BENCHMARK(BM_TypePrescriptionRowsHeld)->Unit(benchmark::kMicrosecond);

// The statements the Save writes, bare: the record's update and every row's insert in one
// transaction.
void bare(benchmark::State& state, const char* recordTable, const QVector<Detail>& details)
{
    QSqlDatabase db = database().db();
    int o = 0;
    for (auto _ : state) {
        const QString no = EditDatabase::number(o++ % 2000);
        QSqlQuery q(db);
        q.exec("BEGIN IMMEDIATE");
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE NO_PRESC = ?").arg(recordTable, recordField(recordTable)));
        q.addBindValue(QString::number(o % 9));
        q.addBindValue(no);
        q.exec();
        for (const Detail& d : details) {
            QStringList marks;
            for (int c = 0; c < d.columns.size(); ++c) marks << "?";
            for (int r = 0; r < d.rows; ++r) {
                QSqlQuery insert(db);
                insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d.table, d.columns.join(", "), marks.join(", ")));
                for (int c = 0; c < d.columns.size(); ++c) insert.addBindValue(c == 0 ? QVariant(no) : d.values.at(c));
                insert.exec();
            }
        }
        q.exec("COMMIT");
    }
}

void BM_SavePrescriptionBare(benchmark::State& state) { bare(state, "Inf_pres", prescriptionDetails()); }
BENCHMARK(BM_SavePrescriptionBare)->Unit(benchmark::kMicrosecond);

void BM_SaveReportBare(benchmark::State& state) { bare(state, "Inf_rap", reportDetails()); }
BENCHMARK(BM_SaveReportBare)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    database();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

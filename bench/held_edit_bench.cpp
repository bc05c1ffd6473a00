// A record's Save when its edit kept its rows beside the database: a prescription with four works
// lines, five plants and eight species, and a report with six works lines, typed as a user does,
// then saved; against the bare statements the Save writes, in one transaction. Also the cost of the
// rows typed, and of one action (a line changed, then read back) in an edit already holding 10, 200
// or 800 changed rows, on SQLite and, when KALDO_TEST_PG_HOST names a server, on PostgreSQL: it
// should not grow with the edit.
#include <QCoreApplication>
#include <QUuid>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "platform/Dataset.h"
#include "platform/RecordEdit.h"
#include "platform/RowInserter.h"
#include "shell/MainSchema.h"

namespace {

// The shared SQLite database, plus 2000 prescriptions, each with one report numbered "1", all
// inserted in one transaction.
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
    // The fixed "0103207" followed by o zero-padded to six digits. For example, 42 gives
    // "0103207000042"; this is the NO_PRESC that ties a report and its detail rows to their
    // prescription.
    static QString number(int o) { return QStringLiteral("0103207%1").arg(o, 6, 10, QChar('0')); }
};

EditDatabase& database()
{
    // Built on the first call; main calls this before any benchmark runs, so the 2000-row fill is
    // never timed.
    static EditDatabase db;
    return db;
}

// One grid's rows as a user types them: the detail table, its columns, the value typed into each
// column, and how many rows one Save carries.
struct Detail {
    const char* table;
    QStringList columns;
    // Slot 0 is a placeholder: every user of these values puts the record's own number there
    // instead.
    QVariantList values;  // NO_PRESC first, filled in
    int rows;
};

const QVector<Detail>& prescriptionDetails()
{
    // One prescription Save carries 4 works lines, 5 plant requests and 8 species rows.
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

// The record and its grids are set up once, outside the loop; belongsTo ties each grid to the
// record, so the grid's rows join the record's held edit. With timeRows false, the timer is paused
// while the rows are typed and runs only across record.post(). With timeRows true, it is the other
// way round.
void typeAndSave(benchmark::State& state, const char* recordTable, const QVector<Detail>& details, bool timeRows)
{
    const QSqlDatabase db = database().db();
    Dataset record(db, recordTable);
    record.setSql(QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = :p").arg(recordTable));
    RecordEdit::declareRecord(&record);
    std::vector<std::unique_ptr<Dataset>> grids;
    for (const Detail& d : details) {
        grids.push_back(std::make_unique<Dataset>(db, d.table));
        grids.back()->setSql(QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = :p").arg(d.table));
        RecordEdit::belongsTo(grids.back().get(), {&record});
    }
    int o = 0;
    for (auto _ : state) {
        if (!timeRows) state.PauseTiming();
        // Walks the 2000 prescriptions in turn, so consecutive Saves land on different records.
        // After 2000 iterations the same records come round again.
        const QString no = EditDatabase::number(o++ % 2000);
        record.setParam("p", no);
        // Closing and reopening re-runs the query with the new :p, so the record now shows this
        // prescription.
        record.close();
        record.open();
        record.edit();
        // o has already been incremented, so the typed value cycles "1" … "8", "0".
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
            }
        }
        if (timeRows) state.PauseTiming();
        else state.ResumeTiming();
        // The Save itself: in the Save benchmarks, it is the only timed step of the iteration.
        record.post();
        if (timeRows) state.ResumeTiming();
    }
}

void BM_SavePrescriptionHeld(benchmark::State& state) { typeAndSave(state, "Inf_pres", prescriptionDetails(), false); }
BENCHMARK(BM_SavePrescriptionHeld)->Unit(benchmark::kMicrosecond);

void BM_SaveReportHeld(benchmark::State& state) { typeAndSave(state, "Inf_rap", reportDetails(), false); }
BENCHMARK(BM_SaveReportHeld)->Unit(benchmark::kMicrosecond);

// The same typing and Save, but only the typing is timed, which shows the cost of the rows typed
// into a held edit.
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
        // BEGIN IMMEDIATE takes SQLite's write lock at once; with the COMMIT at the end, the
        // update and every insert form a single transaction, as the Save's statements do.
        q.exec("BEGIN IMMEDIATE");
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE NO_PRESC = ?").arg(recordTable, recordField(recordTable)));
        q.addBindValue(QString::number(o % 9));
        q.addBindValue(no);
        q.exec();
        for (const Detail& d : details) {
            QStringList marks;
            for (int c = 0; c < d.columns.size(); ++c) marks << "?";
            for (int r = 0; r < d.rows; ++r) {
                // A fresh query is prepared for each row, so each insert is its own statement,
                // with its own binds.
                QSqlQuery insert(db);
                insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d.table, d.columns.join(", "), marks.join(", ")));
                for (int c = 0; c < d.columns.size(); ++c) insert.addBindValue(c == 0 ? QVariant(no) : d.values.at(c));
                insert.exec();
            }
        }
        q.exec("COMMIT");
    }
}

// The program's structure on the test server, in a schema of its own.
class ServerEditDatabase {
public:
    // name_ is a unique connection name, so this connection never clashes with the SQLite one.
    // When the host variable is unset, the open fails, or any schema step fails, ready_ stays
    // false and the server benchmarks skip.
    ServerEditDatabase() : name_("bench_pg_" + QUuid::createUuid().toString(QUuid::Id128))
    {
        if (qEnvironmentVariable("KALDO_TEST_PG_HOST").isEmpty()) return;
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
        db.setHostName(qEnvironmentVariable("KALDO_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT"));
        db.setUserName(qEnvironmentVariable("KALDO_TEST_PG_USER"));
        db.setPassword(qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
        db.setDatabaseName(qEnvironmentVariable("KALDO_TEST_PG_DB"));
        if (!db.open()) return;
        // The schema is "bench_" plus the first 12 hex digits of a fresh uuid. Setting search_path
        // to it makes MainSchema::ensure create the program's tables inside that schema.
        schema_ = "bench_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QSqlQuery q(db);
        QString error;
        if (!q.exec("CREATE SCHEMA " + schema_) || !q.exec("SET search_path TO " + schema_) || !MainSchema::ensure(db, &error))
            return;
        inTransaction(db, [&] {
            RowInserter reports(db, "Inf_rap", {"NO_PRESC", "NO_RAP"});
            // A single report, number(0), which is the only record the server actions open.
            reports.add({EditDatabase::number(0), "1"});
        });
        ready_ = true;
    }
    // The inner block drops its QSqlDatabase handle before removeDatabase is called, so no handle
    // to the connection is left alive when it is removed. The CASCADE drop takes every table of
    // the schema with it.
    ~ServerEditDatabase()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen() && !schema_.isEmpty()) QSqlQuery(db).exec("DROP SCHEMA " + schema_ + " CASCADE");
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool ready() const { return ready_; }
    // Passing false looks up the named connection without trying to open it.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_, schema_;
    bool ready_ = false;
};

ServerEditDatabase& server()
{
    // Built only when a server benchmark first asks for it; the destructor runs at exit and drops
    // the schema.
    static ServerEditDatabase db;
    return db;
}

// One action in an edit that already holds state.range(0) changed rows: a works line changed and
// saved with its grid's ✔, then read back by the edit.
void actionInAnEdit(benchmark::State& state, const QSqlDatabase& db)
{
    const QString no = EditDatabase::number(0);
    Dataset report(db, "Inf_rap");
    report.setSql("SELECT * FROM Inf_rap WHERE NO_PRESC = :p");
    report.setParam("p", no);
    report.open();
    // The report is opened and then declared as the record; its lines are tied to it only after
    // they are opened too.
    RecordEdit::declareRecord(&report);
    Dataset lines(db, "Banque_f");
    lines.setSql("SELECT * FROM Banque_f WHERE NO_PRESC = :p ORDER BY ID");
    lines.setParam("p", no);
    lines.open();
    RecordEdit::belongsTo(&lines, {&report});
    // The edit begins here, before the range(0) rows are typed, so all of them are changes held by
    // this edit when the timed loop starts.
    report.edit();
    for (int r = 0; r < state.range(0); ++r) {
        lines.append();
        lines.field("NO_PRESC").setValue(no);
        lines.field("NO_RAP").setValue("1");
        lines.field("CODE_INT").setValue("057");
        lines.field("ETAT").setValue("PE");
        lines.field("SUPERFICIE").setValue(2.5);
        lines.post();
    }
    int o = 0;
    for (auto _ : state) {
        // Each iteration changes the first line in ID order, so the work per action is the same
        // whatever the edit already holds.
        lines.first();
        lines.edit();
        // The value cycles 1.5, 2.5 … 49.5, 0.5. For example, o = 50 gives 50 % 50 + 0.5 = 0.5.
        lines.field("SUPERFICIE").setValue(double(++o % 50) + 0.5);
        lines.post();
        // The read-back query runs while a Within for the report is alive; that object ends with
        // each iteration.
        RecordEdit::Within within(&report);
        benchmark::DoNotOptimize(queryValue(db, "SELECT SUPERFICIE FROM Banque_f WHERE ID = :i", {{"i", lines.field("ID").value()}}));
    }
    // The held edit is cancelled only once the loop is done, outside any timing.
    report.cancel();
}

void BM_ActionInAnEditSqlite(benchmark::State& state) { actionInAnEdit(state, database().db()); }
// Each Arg is the number of rows held before timing starts: state.range(0).
BENCHMARK(BM_ActionInAnEditSqlite)->Arg(10)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_ActionInAnEditServer(benchmark::State& state)
{
    if (!server().ready()) {
        // After SkipWithError the function must return without entering the state loop.
        state.SkipWithError("no PostgreSQL test server (KALDO_TEST_PG_HOST)");
        return;
    }
    actionInAnEdit(state, server().db());
}
BENCHMARK(BM_ActionInAnEditServer)->Arg(10)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// A record's edit begun (▲), one field typed, and cancelled (✘): what a user pays to start an
// edit, the edit connection and its views included.
void editAndCancel(benchmark::State& state, const QSqlDatabase& db)
{
    Dataset report(db, "Inf_rap");
    report.setSql("SELECT * FROM Inf_rap WHERE NO_PRESC = :p");
    report.setParam("p", EditDatabase::number(0));
    report.open();
    RecordEdit::declareRecord(&report);
    Dataset lines(db, "Banque_f");
    lines.setSql("SELECT * FROM Banque_f WHERE NO_PRESC = :p ORDER BY ID");
    lines.setParam("p", EditDatabase::number(0));
    lines.open();
    RecordEdit::belongsTo(&lines, {&report});
    int o = 0;
    for (auto _ : state) {
        report.edit();
        report.field("EQUIP").setValue(QString::number(++o % 9));
        lines.append();
        lines.field("NO_PRESC").setValue(EditDatabase::number(0));
        lines.field("CODE_INT").setValue("057");
        lines.post();
        report.cancel();
    }
}

void BM_EditAndCancelSqlite(benchmark::State& state) { editAndCancel(state, database().db()); }
BENCHMARK(BM_EditAndCancelSqlite)->Unit(benchmark::kMicrosecond);

void BM_EditAndCancelServer(benchmark::State& state)
{
    if (!server().ready()) {
        state.SkipWithError("no PostgreSQL test server (KALDO_TEST_PG_HOST)");
        return;
    }
    editAndCancel(state, server().db());
}
BENCHMARK(BM_EditAndCancelServer)->Unit(benchmark::kMicrosecond);

void BM_SavePrescriptionBare(benchmark::State& state) { bare(state, "Inf_pres", prescriptionDetails()); }
BENCHMARK(BM_SavePrescriptionBare)->Unit(benchmark::kMicrosecond);

void BM_SaveReportBare(benchmark::State& state) { bare(state, "Inf_rap", reportDetails()); }
BENCHMARK(BM_SaveReportBare)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The 2000-prescription database is built here, before RunSpecifiedBenchmarks, so its fill
    // lies outside every benchmark's timing.
    database();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

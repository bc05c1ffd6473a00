// The print of one prescription and of one execution report on a SQLite main database of an
// agency's size (20 000 owners, 60 000 lots and prescriptions, 100 000 stands, 200 000 works
// lines): writing and deleting the two report rows with every lookup, and the whole job to a PDF
// file beside the report window's own call on rows already written; the technical reports print
// window's searches and the rows of a 100-prescription batch.
#include <QApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "documents/ExecutionReportRows.h"
#include "documents/PrescriptionRows.h"
#include "documents/ReportCaller.h"
#include "documents/TechnicalBatch.h"
#include "documents/TechnicalPrintJob.h"
#include "documents/TechnicalSearch.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "reports/ReportTemplates.h"
#include "reports/TRprint_rap.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"

namespace {

// Times writing and deleting the print rows of a prescription and of an execution report, the
// print job and the report window's call alone into PDF files, the technical search lists and a
// 100-prescription batch, on one SQLite file built once by fixture(). Fixture fills every table in
// one transaction through prepared statements; prescription() and report() read back the sources
// the print rows are built from. markMostPrinted rewrites the printed flags and person fields
// once, the first time the search benchmark runs. Lines is split evenly between Banque_t and
// Banque_f.
constexpr int Owners = 20000, Lots = 60000, Stands = 100000, Lines = 200000;

// Prescription number from a lot index, "0101" plus nine digits, e.g. l = 42 gives
// "0101000000042"; markMostPrinted reads the index back with SUBSTR(NO_PRESC, 5).
QString number(int l) { return QString("0101%1").arg(l, 9, 10, QChar('0')); }

struct Fixture {
    QTemporaryDir dir;
    QSqlDatabase db;

    Fixture()
    {
        db = DbConnection::openSqlite("bench", dir.filePath("DataKaldo.mdb"), true);
        // The schema must exist before the transaction below inserts into its tables.
        MainSchema::ensure(db);
        ReportTemplates::installDefaults(dir.path());
        Global_v::Path_geomatique = dir.path();
        Global_v::Path_images = dir.path();
        inTransaction(db, [&] {
            for (const char* code : {"01", "02", "03"})
                execSql(db, "INSERT INTO agence (CODE, PROGRAMME, NOM_AGENCE) VALUES (:c, 'AR', :n)",
                        {{"c", code}, {"n", QString("Agence %1").arg(code)}});
            execSql(db, "INSERT INTO constant (NOM_CIE) VALUES ('Groupement forestier')");
            execSql(db, "INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS, UNITE_A) VALUES ('C1', 'Canton', '041')");
            execSql(db, "INSERT INTO Peuple (CODE_PEUP, NOM, AUTRE_PEUP) VALUES ('ERS', 'Érablière', 0)");
            execSql(db, "INSERT INTO Essence (CODE_ESS, NOM_ESS) VALUES ('EPN', 'Épinette noire')");
            QSqlQuery q(db);
            q.prepare("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE) VALUES (?, ?, ?)");
            // 60 municipalities M000 to M059, spread over agencies 01 to 03 by m % 3.
            for (int m = 0; m < 60; ++m) {
                q.addBindValue(QString("M%1").arg(m, 3, 10, QChar('0')));
                q.addBindValue(QString("Municipalité %1").arg(m));
                q.addBindValue(QString("0%1 Agence").arg(1 + m % 3));
                q.exec();
            }
            // q is prepared again for each table; the new statement replaces the previous one, and
            // every work code also gets one Taux row.
            q.prepare("INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, CODE_TRAV, TRAITEMENT) VALUES (?, ?, ?, ?)");
            QSqlQuery rate(db);
            rate.prepare("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_TECH, TAUX_SUBV, TAUX_AR) VALUES (?, 'AR', 40, 100, 140)");
            for (int w = 1; w <= 40; ++w) {
                const QString code = QString("%1").arg(w, 3, 10, QChar('0'));
                q.addBindValue(code);
                q.addBindValue("A" + code);
                q.addBindValue("TRAV" + code);
                q.addBindValue("Travail " + code);
                q.exec();
                rate.addBindValue(code);
                rate.exec();
            }
            q.prepare("INSERT INTO Inf_prod (NO_ACT, NOM_PROD, NAS) VALUES (?, ?, '123456789')");
            for (int o = 0; o < Owners; ++o) {
                // Five-digit act numbers 00000 to 19999, the values lots point to through l %
                // Owners.
                q.addBindValue(QString::number(o).rightJustified(5, '0'));
                q.addBindValue(QString("Propriétaire %1").arg(o));
                q.exec();
            }
            QSqlQuery lot(db), presc(db), rap(db), stand(db), inv(db), req(db);
            lot.prepare("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, MUNICIP, UNITE_C, TENURE, RANG, ECHELLE) "
                        "VALUES (?, ?, '01', ?, 'C1', '2A1', '03 Rang Nord', '1:20000')");
            presc.prepare("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, NOM_P, PLOT1, RESP) VALUES (?, ?, 'ERS', '12A', 'Tech')");
            rap.prepare("INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC, NBT_R_F) VALUES (?, '1', '2026-09-01', '12')");
            inv.prepare("INSERT INTO Presc_inv (NO_PRESC, ESSENCE, TM_NB_HA, TM_DIAM, SURFT_HA, SURFT_RES) "
                        "VALUES (?, 'EPN', 300, 12, 12, 8)");
            req.prepare("INSERT INTO Demande (NO_PRESC, ESSENCE, QUANTITE_P) VALUES (?, 'EPN', 1000)");
            // Each of the 60 000 lots gets one prescription, one execution report numbered 1, one
            // inventory row and one plant request, all keyed by number(l).
            for (int l = 0; l < Lots; ++l) {
                const QString id = QString("L%1").arg(l, 9, 10, QChar('0'));
                lot.addBindValue(id);
                // l % Owners gives each owner three lots, e.g. lots 5, 20005 and 40005 all belong
                // to owner 00005.
                lot.addBindValue(QString::number(l % Owners).rightJustified(5, '0'));
                lot.addBindValue(QString("M%1").arg(l % 60, 3, 10, QChar('0')));
                lot.exec();
                presc.addBindValue(number(l));
                presc.addBindValue(id);
                presc.exec();
                rap.addBindValue(number(l));
                rap.exec();
                inv.addBindValue(number(l));
                inv.exec();
                req.addBindValue(number(l));
                req.exec();
            }
            stand.prepare("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP) VALUES (?, ?, ?)");
            // Stand s goes on lot s % Lots, so lots 0 to 39 999 carry two stands and the rest one;
            // NO_PEUP cycles 0 to 19.
            for (int s = 0; s < Stands; ++s) {
                stand.addBindValue(QString("S%1").arg(s, 9, 10, QChar('0')));
                stand.addBindValue(QString("L%1").arg(s % Lots, 9, 10, QChar('0')));
                stand.addBindValue(QString::number(s % 20));
                stand.exec();
            }
            QSqlQuery t(db), f(db);
            t.prepare("INSERT INTO Banque_t (NO_PRESC, CODE_INT, ENV_BUDGET, TEX_TEG, SUPERF_P, CLASSE_T) "
                      "VALUES (?, ?, 'AR', 'G', 2.5, '2')");
            f.prepare("INSERT INTO Banque_f (NO_PRESC, NO_RAP, CODE_INT, ENV_BUDGET, TEX_TEG, SUPERFICIE, TAUX_EXEC, "
                      "TAUX_TECH, TEX_RED_E, TEX_RED_T) VALUES (?, '1', ?, 'AR', 'G', 2.5, 100, 40, 30, 0)");
            // Lines / 2 = 100 000 iterations, each adding one Banque_t and one Banque_f line for
            // prescription i % Lots, so the first 40 000 prescriptions get two of each and the
            // others one.
            for (int i = 0; i < Lines / 2; ++i) {
                const QString code = QString("%1").arg(1 + i % 40, 3, 10, QChar('0'));
                t.addBindValue(number(i % Lots));
                t.addBindValue(code);
                t.exec();
                f.addBindValue(number(i % Lots));
                f.addBindValue(code);
                f.exec();
            }
        });
    }

    // A prescription's sources read the way the batch re-reads them.
    PrescriptionSources prescription(int l) const
    {
        PrescriptionSources s;
        const QVariantMap n{{"n", number(l)}};
        s.prescription = SourceRow::first(db, "SELECT * FROM Inf_pres WHERE NO_PRESC = :n", n);
        // The lot is reached through the prescription's ID_PROP and the owner through the lot's
        // NO_ACT, so each lookup needs the row before it.
        s.lot = SourceRow::first(db, "SELECT * FROM Inf_prop WHERE ID_PROP = :p", {{"p", s.prescription.value("ID_PROP")}});
        s.owner = SourceRow::first(db, "SELECT * FROM Inf_prod WHERE NO_ACT = :a", {{"a", s.lot.value("NO_ACT")}});
        s.texts = SourceRow::first(db, "SELECT * FROM Pres_mem WHERE NO_PRESC = :n", n);
        s.requests = SourceRow::all(db, "SELECT * FROM Demande WHERE NO_PRESC = :n ORDER BY ID", n);
        s.inventory = SourceRow::all(db, "SELECT * FROM Presc_inv WHERE NO_PRESC = :n ORDER BY ID", n);
        s.works = SourceRow::all(db, "SELECT * FROM Banque_t WHERE NO_PRESC = :n ORDER BY ID", n);
        return s;
    }
    // Reads execution report "1"; the lot is reached through an ID_PROP read on its own from
    // Inf_pres, and the works come from Banque_f for that report only.
    ExecutionReportSources report(int l) const
    {
        ExecutionReportSources s;
        const QVariantMap n{{"n", number(l)}};
        s.report = SourceRow::first(db, "SELECT * FROM Inf_rap WHERE NO_PRESC = :n AND NO_RAP = '1'", n);
        const SourceRow pres = SourceRow::first(db, "SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :n", n);
        s.lot = SourceRow::first(db, "SELECT * FROM Inf_prop WHERE ID_PROP = :p", {{"p", pres.value("ID_PROP")}});
        s.owner = SourceRow::first(db, "SELECT * FROM Inf_prod WHERE NO_ACT = :a", {{"a", s.lot.value("NO_ACT")}});
        s.works = SourceRow::all(db, "SELECT * FROM Banque_f WHERE NO_PRESC = :n AND NO_RAP = '1' ORDER BY ID", n);
        return s;
    }
};

// Built on first use, once main has created the QApplication, and shared by every benchmark.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void PrescriptionRowsWrittenAndDeleted(benchmark::State& state)
{
    Fixture& f = fixture();
    int l = 0;
    for (auto _ : state) {
        // Reading the sources is paused out of the timing, so only building, writing and deleting
        // are measured.
        state.PauseTiming();
        // The stride 7919 modulo 60 000 changes prescription each iteration: 0, 7919, 15838 and
        // on.
        const PrescriptionSources s = f.prescription(l++ * 7919 % Lots);
        state.ResumeTiming();
        // A new key each iteration, deleted in the same iteration, so the print tables do not grow
        // between iterations.
        const QString key = PrintRows::newKey();
        PrescriptionRows::write(f.db, PrescriptionRows::build(f.db, s, key));
        PrintRows::deleteKey(f.db, PrescriptionRows::Tables, key);
    }
}

void ReportRowsWrittenAndDeleted(benchmark::State& state)
{
    Fixture& f = fixture();
    int l = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ExecutionReportSources s = f.report(l++ * 7919 % Lots);
        state.ResumeTiming();
        const QString key = PrintRows::newKey();
        ExecutionReportRows::write(f.db, ExecutionReportRows::build(f.db, s, key));
        PrintRows::deleteKey(f.db, ExecutionReportRows::Tables, key);
    }
}

// The report window's call turned into a PDF file, as the job makes it.
class PdfCaller : public ReportCaller {
public:
    explicit PdfCaller(const QString& file) : window_(nullptr, fixture().db), file_(file) {}
    ReportRun::Outcome callReport(const Call& call) override
    {
        // The call is copied and forced to PDF output in file_, so every job writes the same file.
        Call pdf = call;
        pdf.toPdf = true;
        pdf.pdfFile = file_;
        return window_.callReport(pdf);
    }
private:
    WindowReportCaller window_;
    QString file_;
};

void PrescriptionJobToPdf(benchmark::State& state)
{
    Fixture& f = fixture();
    PdfCaller caller(f.dir.filePath("job.pdf"));
    TechnicalPrintJob job(f.db, caller, nullptr);
    // The sources of prescription 42 are read once, outside the loop, so each iteration times only
    // the job.
    const PrescriptionSources s = f.prescription(42);
    for (auto _ : state)
        if (job.printPrescription(s, PrintScale::None, false, nullptr).outcome != ReportRun::Outcome::PdfWritten)
            state.SkipWithError("no PDF");
}

void ReportWindowAloneToPdf(benchmark::State& state)
{
    Fixture& f = fixture();
    // Rows are written once under a fresh key before the loop and deleted after it, so each call
    // reads the same rows.
    const QString key = PrintRows::newKey();
    PrescriptionRows::write(f.db, PrescriptionRows::build(f.db, f.prescription(42), key));
    WindowReportCaller window(nullptr, f.db);
    ReportCaller::Call call;
    call.page = 30;
    call.key = key;
    call.toPdf = true;
    call.pdfFile = f.dir.filePath("window.pdf");
    for (auto _ : state)
        if (window.callReport(call) != ReportRun::Outcome::PdfWritten) state.SkipWithError("no PDF");
    PrintRows::deleteKey(f.db, PrescriptionRows::Tables, key);
}

// One document in a hundred not printed yet, and ten technicians.
void markMostPrinted()
{
    // done makes the updates run once per process, whichever search arguments run.
    static bool done = false;
    if (done) return;
    done = true;
    QSqlDatabase db = fixture().db;
    inTransaction(db, [&] {
        for (const char* table : {"Inf_pres", "Inf_rap"})
            execSql(db, QString("UPDATE %1 SET IMPRIMEE = CASE WHEN CAST(SUBSTR(NO_PRESC, 5) AS INTEGER) % 100 = 0 "
                                "THEN 0 ELSE 1 END").arg(table));
        // Persons become "Technicien " plus the index modulo 10, e.g. index 31415 gives
        // "Technicien 5".
        execSql(db, "UPDATE Inf_pres SET RESP = 'Technicien ' || (CAST(SUBSTR(NO_PRESC, 5) AS INTEGER) % 10)");
        execSql(db, "UPDATE Inf_rap SET RESP_EX = 'Technicien ' || (CAST(SUBSTR(NO_PRESC, 5) AS INTEGER) % 10)");
    });
}

// Both lists of one "Rechercher": 0 default state, 1 a person, 2 a number.
void TechnicalSearchBothLists(benchmark::State& state)
{
    markMostPrinted();
    // The two datasets outlive the loop, so their counts after the last search give the rows
    // counter.
    Dataset pres(fixture().db), rap(fixture().db);
    for (auto _ : state) {
        if (state.range(0) == 0) TechnicalSearch::byStateAndPerson(pres, rap, 1, QString());
        else if (state.range(0) == 1) TechnicalSearch::byStateAndPerson(pres, rap, 1, "technicien 0");
        else TechnicalSearch::byNumber(pres, rap, number(31415));
        benchmark::DoNotOptimize(pres.recordCount() + rap.recordCount());
    }
    state.counters["rows"] = pres.recordCount() + rap.recordCount();
}

// The batch without its document: the report window answers at once.
class NoWindow : public ReportCaller {
public:
    // Every call returns Previewed at once, so the batch time holds no rendering.
    ReportRun::Outcome callReport(const Call&) override { return ReportRun::Outcome::Previewed; }
};

// A hundred prescriptions re-read, written, marked and deleted; the counter gives the time per
// prescription.
void PrescriptionBatchOf100(benchmark::State& state)
{
    Fixture& f = fixture();
    NoWindow caller;
    TechnicalBatch batch(f.db, caller);
    QStringList numbers;
    // 100 distinct numbers: i * 577 for i below 100 stays under 57 124, so the modulo never wraps
    // and no index repeats.
    for (int i = 0; i < 100; ++i) numbers << number(i * 577 % Lots);
    for (auto _ : state)
        if (batch.printPrescriptions(numbers, 0, nullptr).marked != 100) state.SkipWithError("not marked");
    // kIsIterationInvariantRate with kInvert turns 100 prescriptions per iteration into time per
    // prescription, e.g. a 50 ms batch shows 0.5 ms.
    state.counters["per_prescription"] =
        benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// Each benchmark is repeated and only the aggregates over the repetitions are printed; the search
// runs once for each argument 0, 1 and 2.
BENCHMARK(TechnicalSearchBothLists)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(PrescriptionBatchOf100)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(PrescriptionRowsWrittenAndDeleted)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(ReportRowsWrittenAndDeleted)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(PrescriptionJobToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(ReportWindowAloneToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The recorder stays alive from before the first benchmark until main returns.
    Messages::Recorder quiet;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The report catalogue on an agency-size database: 1 000 owners listed to a PDF file (pages per
// second), the same owners as letters (a page each), and the works follow-up (RT1) and account by
// activity (RT4) over 200 000 works lines, RT4's fill against the bare GROUP BY statements that
// give the same sums. KALDO_BENCH_PDF=<folder> also leaves one PDF of each kind there.
#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplates.h"
#include "shell/MainSchema.h"

namespace {

constexpr int Owners = 1000;
// 200 000 works lines over 1000 owners gives 200 lines each, 100 per prescription.
constexpr int WorksLines = 200000;

struct Agency {
    QTemporaryDir dir;
    QSqlDatabase db;
    Agency()
    {
        // The connection name is fixed, so only one Agency may exist; agency() keeps it to one,
        // built outside any timed loop.
        db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(dir.filePath("kaldo.sqlite"));
        db.open();
        MainSchema::ensure(db);
        // The templates go into the same temporary folder that settings() later gives as the data
        // root.
        ReportTemplates::installDefaults(dir.path());
        inTransaction(db, [&] {
            QSqlQuery q(db);
            auto run = [&](const QString& sql, const QVariantList& values) { DatasetSql::runPositional(q, sql, values); };
            // Municipalities M0 to M19; each owner's lots go to M(o % 20).
            for (int m = 0; m < 20; ++m)
                run("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC) VALUES (?, ?)",
                    {QString("M%1").arg(m), QString("Municipalité %1").arg(m)});
            for (int w = 0; w < 30; ++w) {
                // Works codes W00 to W29, zero-padded to two digits, the same list worksCodes()
                // builds.
                const QString code = QString("W%1").arg(w, 2, 10, QChar('0'));
                run("INSERT INTO TRAVAUX (CODE_INT, CODE_ACT, TRAITEMENT, GROUPE) VALUES (?, ?, ?, ?)",
                    {code, QString("A%1").arg(w % 12, 3, 10, QChar('0')), "Traitement " + code, "AA"});
                run("INSERT INTO Taux (CODE_INT, ENV_BUDGET, TAUX_AR, BUDGET_AR) VALUES (?, 'ENV1', ?, 10000)",
                    {code, 50.0 + w});
            }
            run("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('C1', 'Canton')", {});
            for (int o = 0; o < Owners; ++o) {
                // Owner numbers as four digits: owner 7 is "0007".
                const QString act = QString("%1").arg(o, 4, 10, QChar('0'));
                run("INSERT INTO Inf_prod (NO_ACT, NOM_PROD, ADRESSE, MUNICIP, CODE_POST) VALUES (?, ?, ?, ?, ?)",
                    {act, QString("Propriétaire %1").arg(o), "12, rang du Lac", "Sainte-Luce", "G0K 1P0"});
                // Two lots per owner, each with one prescription and one report: "A0007-0" and
                // "A0007-1".
                for (int l = 0; l < 2; ++l) {
                    const QString id = QString("P%1-%2").arg(act).arg(l);
                    run("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT, MUNICIP, UNITE_C) VALUES (?, ?, '1', ?, ?, 'C1')",
                        {id, act, QString::number(10 + l), QString("M%1").arg(o % 20)});
                    const QString presc = QString("A%1-%2").arg(act).arg(l);
                    run("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, RESP) VALUES (?, ?, ?)", {presc, id, QString("Tech %1").arg(o % 7)});
                    run("INSERT INTO Inf_rap (NO_PRESC, NO_RAP, RESP_EX) VALUES (?, '1', ?)", {presc, QString("Tech %1").arg(o % 7)});
                }
            }
            for (int n = 0; n < WorksLines; ++n) {
                const int o = n % Owners;
                run("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, CODE_ACT, ENV_BUDGET, ETAT, SUPERFICIE, "
                    "TAUX, R_S, R_P, R_D, NO_FACT) VALUES (?, '1', '1', ?, ?, 'ENV1', ?, ?, ?, 0, 0, 0, ?)",
                    {QString("A%1-%2").arg(o, 4, 10, QChar('0')).arg(n % 2), QString("W%1").arg(n % 30, 2, 10, QChar('0')),
                     QString("A%1").arg((n % 30) % 12, 3, 10, QChar('0')), n % 3 ? "PF" : "PE", 1.0 + n % 5, 100.0,
                     QString("F%1").arg(n % 40)});
            }
        });
    }
    // Only the database and the data root are set; every other setting keeps its default.
    CatalogueSettings settings() const
    {
        CatalogueSettings s;
        s.db = db;
        s.dataRoot = dir.path();
        return s;
    }
};

Agency& agency()
{
    static Agency a;
    return a;
}

// Screen callbacks that do nothing, so running the catalogue never opens a window.
struct NoScreens : CatalogueScreens {
    void design(const CataloguePrint&) override {}
    void preview(const CataloguePrint&) override {}
    void programming(const ConditionText::Bound&) override {}
};

QString worksCodes()
{
    QString list;
    // Each code is quoted and followed by a comma, "W00",…,"W29", so callers close the list with
    // an empty string.
    for (int w = 0; w < 30; ++w) list += QString("\"W%1\",").arg(w, 2, 10, QChar('0'));
    return list;
}

CatalogueRequest worksRequest(const QString& code)
{
    CatalogueRequest r;
    r.Choix_rap = code;
    r.Mtravaux = worksCodes();
    r.Metat = "\"PF\",";
    r.Menv_b = "\"ENV1\",";
    r.Mordre = "0";
    // The trailing "" closes the list left open by the last comma: … "W29","") .
    r.Mrequete = " T.Code_int in (" + worksCodes() + "\"\") AND Etat in (\"PF\",\"PE\",\"\") ";
    return r;
}

void ToArchive(benchmark::State& state, const char* code, const char* keep)
{
    const ReportCatalogue catalogue(agency().settings());
    CatalogueRequest request;
    request.Choix_rap = code;
    // With Ok_archive set, every timed run must end as Archived, or the benchmark is marked
    // errored.
    request.Ok_archive = true;
    NoScreens screens;
    Messages::Recorder quiet;
    for (auto _ : state)
        if (catalogue.run(request, screens, nullptr) != ReportCatalogue::Outcome::Archived) state.SkipWithError("no PDF");
    // Pages of the last PDF through a fresh layout of the same rows.
    const CatalogueAnswer answer = catalogue.prepare(request);
    QDomDocument document;
    QString error;
    ReportRenderer::loadTemplate(answer.templatePath, &document, &error);
    const auto pages = CataloguePrint(answer, document, {}).render(&error);
    const int count = pages ? pages->pageCount() : 0;
    state.counters["pages"] = count;
    // pages × iterations over elapsed time: 1000 letters of a page each, run 30 times in 3 s,
    // gives 10 000 pages/s.
    state.counters["pages_per_s"] = benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
    const QString folder = qEnvironmentVariable("KALDO_BENCH_PDF");
    // Only the last archived PDF is copied; QFile::copy does not overwrite a file already there
    // under that name.
    if (!folder.isEmpty()) QFile::copy(catalogue.archivePath(), QDir(folder).filePath(keep));
}

void OwnersListToPdf(benchmark::State& state) { ToArchive(state, "P1", "rap_prod.pdf"); }
void OwnerLettersToPdf(benchmark::State& state) { ToArchive(state, "P4", "Lettre_1.pdf"); }

// Times only the filling of the report's rows, with no layout or rendering.
void Prepare(benchmark::State& state, const char* code)
{
    const ReportCatalogue catalogue(agency().settings());
    const CatalogueRequest request = worksRequest(code);
    int rows = 0;
    for (auto _ : state) {
        const CatalogueAnswer a = catalogue.prepare(request);
        if (!a.ok()) state.SkipWithError(a.error.toStdString().c_str());
        // The count reported is that of the last iteration.
        rows = a.rows ? a.rows->rowCount() : 0;
    }
    state.counters["rows"] = rows;
}

void FollowUpFill(benchmark::State& state) { Prepare(state, "RT1"); }
void AccountByActivityFill(benchmark::State& state) { Prepare(state, "RT4"); }

// The same sums straight from the works lines: per municipality and for all, by activity.
void AccountByActivityBareGroupBy(benchmark::State& state)
{
    const QSqlDatabase db = agency().settings().db;
    // The same joins and filter as the request's Mrequete, its double quotes turned into single
    // quotes so they are SQL string literals: … in ('W00',…,'W29','').
    const QString from = "FROM Banque_f T, Inf_rap R, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M WHERE T.No_presc = "
                         "R.No_presc AND T.No_rap = R.No_rap AND T.no_presc = C.No_presc AND C.id_prop = L.Id_prop AND "
                         "L.no_act = P.No_act AND L.Municip = M.Code_munic AND T.Code_int in (" + worksCodes().replace('"', '\'') +
                         "'') AND T.Etat in ('PF','PE','') ";
    // Six sums: surface and surface × rate for lines other than PE, then for PE lines, then for
    // all; a CASE with no ELSE yields NULL, which SUM skips.
    const QString sums = "SUM(CASE WHEN T.ETAT <> 'PE' THEN T.SUPERFICIE END), SUM(CASE WHEN T.ETAT <> 'PE' THEN "
                         "T.SUPERFICIE * T.TAUX END), SUM(CASE WHEN T.ETAT = 'PE' THEN T.SUPERFICIE END), SUM(CASE WHEN "
                         "T.ETAT = 'PE' THEN T.SUPERFICIE * T.TAUX END), SUM(T.SUPERFICIE), SUM(T.SUPERFICIE * T.TAUX) ";
    for (auto _ : state) {
        QSqlQuery q(db);
        // Two statements per iteration: by municipality and activity, then by activity over all
        // municipalities.
        q.exec("SELECT M.NOM_MUNIC, T.CODE_ACT, " + sums + from + "GROUP BY M.NOM_MUNIC, T.CODE_ACT");
        // Rows are stepped through without reading values, so the cost is the statement's own.
        while (q.next()) {}
        q.exec("SELECT T.CODE_ACT, " + sums + from + "GROUP BY T.CODE_ACT");
        while (q.next()) {}
    }
}

} // namespace

// Each benchmark repeats for at least 3 seconds.
BENCHMARK(OwnersListToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(OwnerLettersToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(FollowUpFill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(AccountByActivityFill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(AccountByActivityBareGroupBy)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    // The offscreen platform is used unless one is already set, so the QApplication starts without
    // a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

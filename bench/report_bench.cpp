// What a batch print costs: 200 prescriptions from the shipped template into one PDF
// file, either each laid out on its own over its own work-table row (one report window call per
// document, as the management-plan pages go) or all laid out in one go over 200 rows of one job.
#include <KReportDocument>
#include <KReportScriptHandler>
#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplates.h"

namespace {

constexpr int Documents = 200;

QVector<QVariant> prescriptionRow(int n)
{
    return {
        QStringLiteral("job%1").arg(n), QStringLiteral("0102203%1").arg(n, 6, 10, QChar('0')),
        QStringLiteral("Propriétaire %1").arg(n), "123, rang du Lac", "Sainte-Luce", "Agence forestière du Bas-Pays",
        "Sainte-Luce", "Canton Macpès", QString::number(n % 40), 4.2, "Sapinière à bouleau blanc", "A12",
        "Éclaircie précommerciale", 4.2, 850.0, 3570.0, 3570.0,
        "Éclaircie précommerciale systématique en conservant les tiges d'avenir de sapin baumier."};
}

std::shared_ptr<ReportTable> prescriptions(int first, int count)
{
    const QStringList names = {"RGUID", "NO_PRESC", "NOM_PROD", "ADR_PROD", "VIL_PROD", "NOM_AGENCE", "MUN_NOM",
                               "CADS_NOM", "LOT1", "SUPERF_P", "PEUP_NOM", "CODE_ACT1", "DESC_TRA1", "Unite1",
                               "TAUX1", "Total1", "Montant_t", "MEMO_PRES"};
    QVector<QVector<QVariant>> rows;
    for (int n = first; n < first + count; ++n) rows << prescriptionRow(n);
    return std::make_shared<ReportTable>(names, rows);
}

QDomDocument prescriptionTemplate()
{
    QDomDocument document;
    document.setContent(ReportTemplates::defaultTemplate("Pres_1a.rtm"));
    return document;
}

// The 200 documents of one batch and the PDF they go to.
struct Batch {
    QDomDocument document = prescriptionTemplate();
    QDomElement content = ReportRenderer::content(document);
    QVector<std::shared_ptr<ReportTable>> eachRow;
    std::shared_ptr<ReportTable> allRows = prescriptions(0, Documents);
    int pagesPerDocument = 0;
    QTemporaryDir dir;

    Batch()
    {
        for (int n = 0; n < Documents; ++n) eachRow << prescriptions(n, 1);
        QString error;
        const auto one = ReportRenderer::render(content, new ReportDataSource(eachRow[0]), "Prescription", &error);
        pagesPerDocument = one ? one->pageCount() : 0;
    }
    // Each document laid out on its own, all into one PDF: the pages written, 0 on failure.
    int eachOnItsOwn() const
    {
        ReportOutput output(dir.filePath("lot.pdf"), "Prescriptions");
        int pages = 0;
        for (const auto& row : eachRow) {
            QString error;
            auto report = ReportRenderer::render(content, new ReportDataSource(row), "Prescription", &error);
            if (!report || !output.add(*report)) return 0;
            pages += report->pageCount();
        }
        return output.finish() ? pages : 0;
    }
    // The same rows laid out in one job.
    int oneJob() const
    {
        ReportOutput output(dir.filePath("lot.pdf"), "Prescriptions");
        QString error;
        auto report = ReportRenderer::render(content, new ReportDataSource(allRows), "Prescriptions", &error);
        if (!report || pagesPerDocument == 0 || report->pageCount() != Documents * pagesPerDocument
            || !output.add(*report) || !output.finish())
            return 0;
        return report->pageCount();
    }
    // The script engine that the report library builds and deletes inside every layout, whether
    // the template holds a script or not, built and deleted once per document of the batch: the
    // part of eachOnItsOwn that no caller can spare.
    void scriptEngines() const
    {
        KReportDocument report(content);
        ReportDataSource source(eachRow[0]);
        for (int n = 0; n < Documents; ++n) KReportScriptHandler engine(&source, nullptr, &report);
    }
};

// The pages per second of one way of laying the batch out.
void pagesPerSecond(benchmark::State& state, int (Batch::*way)() const)
{
    const Batch batch;
    int pages = 0;
    for (auto _ : state) {
        const int written = (batch.*way)();
        if (written == 0) {
            state.SkipWithError("rendering failed");
            return;
        }
        pages += written;
    }
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

void EachDocumentLaidOutOnItsOwn(benchmark::State& state) { pagesPerSecond(state, &Batch::eachOnItsOwn); }
void OneJobOfTwoHundredRows(benchmark::State& state) { pagesPerSecond(state, &Batch::oneJob); }

// Both ways in every iteration, so that their rates are taken in the same minutes: this shared
// machine's speed drifts by a third from one minute to the next.
void EachDocumentBesideOneJob(benchmark::State& state)
{
    const Batch batch;
    QElapsedTimer timer;
    double eachMs = 0, jobMs = 0, engineMs = 0;
    int eachPages = 0, jobPages = 0;
    for (auto _ : state) {
        timer.start();
        const int each = batch.eachOnItsOwn();
        eachMs += timer.nsecsElapsed() / 1e6;
        timer.start();
        const int job = batch.oneJob();
        jobMs += timer.nsecsElapsed() / 1e6;
        timer.start();
        batch.scriptEngines();
        engineMs += timer.nsecsElapsed() / 1e6;
        if (each == 0 || job == 0) {
            state.SkipWithError("rendering failed");
            return;
        }
        eachPages += each;
        jobPages += job;
    }
    state.counters["each_pages_s"] = eachMs > 0 ? eachPages * 1000.0 / eachMs : 0;
    state.counters["job_pages_s"] = jobMs > 0 ? jobPages * 1000.0 / jobMs : 0;
    state.counters["ratio"] = jobMs > 0 && jobPages > 0 ? (eachMs / eachPages) / (jobMs / jobPages) : 0;
    // Time of one document's script engine, and the ratio the documents would have without it.
    const int iterations = int(state.iterations());
    state.counters["engine_ms"] = iterations > 0 ? engineMs / (iterations * Documents) : 0;
    state.counters["ratio_less_engine"] =
        jobMs > 0 && jobPages > 0 ? ((eachMs - engineMs) / eachPages) / (jobMs / jobPages) : 0;
}

} // namespace

BENCHMARK(EachDocumentLaidOutOnItsOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(OneJobOfTwoHundredRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(EachDocumentBesideOneJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

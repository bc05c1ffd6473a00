// What a batch print costs: 200 prescriptions from the shipped template into one PDF
// file, either each laid out on its own over its own work-table row (one report window call per
// document, as the management-plan pages go) or all laid out in one go over 200 rows of one job.
#include <QApplication>
#include <QDomDocument>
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

void EachDocumentLaidOutOnItsOwn(benchmark::State& state)
{
    const QDomDocument document = prescriptionTemplate();
    const QDomElement content = ReportRenderer::content(document);
    QVector<std::shared_ptr<ReportTable>> rows;
    for (int n = 0; n < Documents; ++n) rows << prescriptions(n, 1);
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        ReportOutput output(dir.filePath("lot.pdf"), "Prescriptions");
        for (const auto& row : rows) {
            QString error;
            auto report = ReportRenderer::render(content, new ReportDataSource(row), "Prescription", &error);
            if (!report || !output.add(*report)) {
                state.SkipWithError("rendering failed");
                return;
            }
            pages += report->pageCount();
        }
        if (!output.finish()) state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

void OneJobOfTwoHundredRows(benchmark::State& state)
{
    const QDomDocument document = prescriptionTemplate();
    const QDomElement content = ReportRenderer::content(document);
    const auto rows = prescriptions(0, Documents);
    QString error;
    const auto one = ReportRenderer::render(content, new ReportDataSource(prescriptions(0, 1)), "Prescription", &error);
    const int pagesPerDocument = one ? one->pageCount() : 0;
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        ReportOutput output(dir.filePath("lot.pdf"), "Prescriptions");
        auto report = ReportRenderer::render(content, new ReportDataSource(rows), "Prescriptions", &error);
        if (!report || pagesPerDocument == 0 || report->pageCount() != Documents * pagesPerDocument
            || !output.add(*report) || !output.finish()) {
            state.SkipWithError("rendering failed");
            return;
        }
        pages += report->pageCount();
    }
    state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(EachDocumentLaidOutOnItsOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(OneJobOfTwoHundredRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The structure check that runs at every start, and the demonstration data at growing sizes.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <benchmark/benchmark.h>

#include "bench/common/BenchDatabase.h"
#include "platform/DbConnection.h"
#include "shell/DemoData.h"
#include "shell/MainSchema.h"

namespace {

void BM_EnsureOnAnUpToDateDatabase(benchmark::State& state)
{
    BenchDatabase temp(false);
    QString error;
    // The first call runs outside the loop and stops the case on failure, so the loop times only
    // the calls that follow on the same database.
    if (!MainSchema::ensure(temp.db(), &error)) state.SkipWithError(error.toStdString().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(MainSchema::ensure(temp.db(), &error));
}
BENCHMARK(BM_EnsureOnAnUpToDateDatabase)->Unit(benchmark::kMillisecond);

void BM_CreateSchemaAndDemoData(benchmark::State& state)
{
    DemoData::Options options;
    options.owners = int(state.range(0));
    for (auto _ : state) {
        // A new database is built inside the timed loop on each iteration, so its creation counts
        // along with the fill.
        BenchDatabase temp(false);
        QString error;
        if (!DemoData::fill(temp.db(), options, &error)) state.SkipWithError(error.toStdString().c_str());
    }
    // Items are owners, so the rate reads as owners per second: 20 iterations at 200 owners count
    // 4 000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateSchemaAndDemoData)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

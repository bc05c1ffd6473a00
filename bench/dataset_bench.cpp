// What the dataset layer costs over a bare query, on 100 000 stand rows in a SQLite file opened
// as the program opens its main database: reading every row, locating a stand by its key and
// posting one edited row.
#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "shell/MainSchema.h"

namespace {

constexpr int Rows = 100000;
// The bare query and the dataset run the same statement, so both read every column.
const QString Select = QStringLiteral("SELECT * FROM Inf_peup");

// Used when the main schema has no stand table: the kinds of columns the stand table has.
void createStandTable(const QSqlDatabase& db)
{
    // The sizes in parentheses are read back by sampleValue to cut text values to fit.
    QStringList columns = {"ID_PEUP VARCHAR(10) PRIMARY KEY", "ID_PROP VARCHAR(10)", "NO_PEUP VARCHAR(6)",
                           "NOM_P VARCHAR(60)", "AGE VARCHAR(3)", "CLASSE_S VARCHAR(2)", "DENSITE VARCHAR(2)",
                           "HAUT VARCHAR(2)", "ESS_P VARCHAR(10)", "DRAIN VARCHAR(2)", "PENTE VARCHAR(2)",
                           "AF_VOL DOUBLE PRECISION", "AR_VOL DOUBLE PRECISION", "AF_SURFT DOUBLE PRECISION",
                           "AR_SURFT DOUBLE PRECISION", "AF_NBT_M INTEGER", "AR_NBT_M INTEGER"};
    // FAUNE1 to FAUNE16 bring the table to 33 columns.
    for (int i = 1; i <= 16; ++i) columns << QStringLiteral("FAUNE%1 VARCHAR(20)").arg(i);
    execSql(db, "CREATE TABLE Inf_peup (" + columns.join(", ") + ")");
}

// One value for every column, by its declared type; the stand key is unique.
QVariant sampleValue(const QString& column, const QString& type, int row)
{
    // The key is "P" plus the row as nine digits: row 42 gives "P000000042", unique for every row
    // below 10^9.
    if (column.compare("ID_PEUP", Qt::CaseInsensitive) == 0) return QStringLiteral("P%1").arg(row, 9, 10, QChar('0'));
    const QString t = type.toUpper();
    // Types are matched by substring in this order: INTEGER takes the integer case, DOUBLE
    // PRECISION gives (row % 500) × 0.25, e.g. row 1003 gives 0.75.
    if (t.contains("INT")) return row % 1000;
    if (t.contains("REAL") || t.contains("DOUB") || t.contains("FLOA") || t.contains("NUM")) return (row % 500) * 0.25;
    if (t.contains("DATE")) return QDate(2000, 1, 1).addDays(row % 9000);
    // The length comes from the declared size: VARCHAR(3) cuts row 123's "V123" to "V12", while
    // row 1003 gives "V6" (1003 % 997); with no size, up to 20 characters.
    const int size = t.section('(', 1).section(')', 0, 0).toInt();
    return QStringLiteral("V%1").arg(row % 997).left(size > 0 ? size : 20);
}

struct Fixture {
    QTemporaryDir dir;
    QSqlDatabase db;
    QStringList keys;  // stand keys in random order
    // The column count as read from the table, reported as a counter.
    int columns = 0;

    Fixture()
    {
        db = DbConnection::openSqlite("bench", dir.filePath("DataKaldo.mdb"), true);
        MainSchema::ensure(db);
        // The fallback table is made only when the main schema has none.
        if (!db.tables().contains("Inf_peup", Qt::CaseInsensitive)) createStandTable(db);
        QSqlQuery info(db);
        info.exec("PRAGMA table_info(Inf_peup)");
        QStringList names, types;
        while (info.next()) {
            names << info.value(1).toString();
            types << info.value(2).toString();
        }
        columns = names.size();
        QStringList marks;
        for (int i = 0; i < names.size(); ++i) marks << "?";
        const QString insert = "INSERT INTO Inf_peup (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
        inTransaction(db, [&] {
            QSqlQuery q(db);
            q.prepare(insert);
            for (int r = 0; r < Rows; ++r) {
                for (int c = 0; c < names.size(); ++c) q.bindValue(c, sampleValue(names.at(c), types.at(c), r));
                // The statement is prepared once and bound per row; a failed insert throws out of
                // the inTransaction call.
                if (!q.exec()) throw DatasetError(q.lastError().text());
            }
        });
        // The fixed seed 42 gives the same 1000 keys on every run; bounded(Rows) picks rows 0 to
        // 99 999, which all exist.
        QRandomGenerator random(42);
        for (int i = 0; i < 1000; ++i)
            keys << sampleValue("ID_PEUP", QString(), random.bounded(Rows)).toString();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BareQueryReadsEveryRow(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QSqlQuery q(f.db);
        // Forward-only, so Qt keeps no rows behind the cursor: the cheapest bare read.
        q.setForwardOnly(true);
        q.exec(Select);
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(q.value(c));
    }
    // Items are rows, so the report gives rows read per second.
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["columns"] = f.columns;
}

void DatasetOpensAndReadsEveryRow(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        Dataset ds(f.db);
        ds.setSql(Select);
        ds.open();
        const int columns = ds.fieldCount();
        for (ds.first(); !ds.eof(); ds.next())
            for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(ds.field(c).value());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void DatasetLocatesAKey(benchmark::State& state)
{
    Fixture& f = fixture();
    Dataset ds(f.db);
    ds.setSql(Select);
    ds.open();
    ds.locate("ID_PEUP", f.keys.first());  // the key index is built on the first search
    int i = 0;
    for (auto _ : state)
        if (!ds.locate("ID_PEUP", f.keys.at(i++ % f.keys.size()))) state.SkipWithError("stand not found");
}

// The first search after opening builds the key index.
void DatasetFirstLocateAfterOpening(benchmark::State& state)
{
    Fixture& f = fixture();
    Dataset ds(f.db);
    ds.setSql(Select);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Closing and reopening are untimed, so the timing covers the first locate, index build
        // included.
        ds.close();
        ds.open();
        state.ResumeTiming();
        if (!ds.locate("ID_PEUP", f.keys.at(i++ % f.keys.size()))) state.SkipWithError("stand not found");
    }
}

void DatasetPostsOneEditedRow(benchmark::State& state)
{
    Fixture& f = fixture();
    Dataset ds(f.db);
    ds.setSql(Select);
    ds.open();
    int i = 0;
    for (auto _ : state) {
        // The row comes from the global generator, so the rows edited differ between runs, unlike
        // the searched keys.
        ds.setRecNo(int(QRandomGenerator::global()->bounded(Rows)));
        ds.edit();
        // The counter makes each posted name differ from the row's previous one.
        ds.field("NOM_P").setValue(QStringLiteral("Peuplement %1").arg(++i));
        if (!ds.post()) state.SkipWithError("post refused");
    }
}

BENCHMARK(BareQueryReadsEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(DatasetOpensAndReadsEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(DatasetLocatesAKey)->Unit(benchmark::kMicrosecond);
// Only five iterations, since each includes building the key index over 100 000 rows.
BENCHMARK(DatasetFirstLocateAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DatasetPostsOneEditedRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// Carrying the demonstration database (N owners) from its SQLite file onto a server database,
// against the floor: a bare COPY … FROM STDIN of the same rows into the same tables, already made.
// The server is the one of KALDO_TEST_PG_HOST, _PORT, _USER, _PASSWORD, _DB (scripts/
// start-test-postgres.sh starts one); each run works in a schema of its own.
//   build/bench/carry_over_bench --benchmark_filter=/2000/   (/20000/: about 200 MB of SQLite, 1 million rows)
// KALDO_BENCH_DEMO_DIR=DIR keeps the demonstration files made there (DataKaldo-N.mdb) for the next
// runs: the 20 000-owner one takes minutes to make.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <map>
#include <memory>

#include "platform/DbConnection.h"
#include "shell/DemoData.h"
#include "shell/MainSchema.h"
#include "shell/ServerCarryOver.h"

namespace {

// Only the host variable is tested here; the port, user, password and database variables are read
// as they stand when a connection is made.
bool serverConfigured() { return !qEnvironmentVariable("KALDO_TEST_PG_HOST").isEmpty(); }

// A connection of its own in a fresh schema, dropped at the end.
class ServerSchema {
public:
    // The connection name is "bench_" followed by the 32 hex digits of a fresh UUID (Id128 has no
    // braces or hyphens), so each instance gets its own Qt connection and its own schema name
    // usable unquoted.
    ServerSchema() : name_("bench_" + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
        db.setHostName(qEnvironmentVariable("KALDO_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT"));
        db.setUserName(qEnvironmentVariable("KALDO_TEST_PG_USER"));
        db.setPassword(qEnvironmentVariable("KALDO_TEST_PG_PASSWORD"));
        db.setDatabaseName(qEnvironmentVariable("KALDO_TEST_PG_DB"));
        db.open();
        // schema_ is the name the server sees: CREATE, SET search_path, DROP and connectPq all use
        // it unquoted.
        schema_ = name_.toLower();
        QSqlQuery(db).exec("CREATE SCHEMA " + schema_);
        // The search_path is set on this connection only, so tables made through db() land in the
        // fresh schema; libpq connections get it again through connectPq's options.
        QSqlQuery(db).exec("SET search_path TO " + schema_);
    }
    // CASCADE drops every table made in the schema with it; the inner block ends the QSqlDatabase
    // copy before removeDatabase, which Qt expects to be called with no copy of the connection
    // still alive.
    ~ServerSchema()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            QSqlQuery(db).exec("DROP SCHEMA " + schema_ + " CASCADE");
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    // Looks the connection up without opening it again; it is only valid while this object lives.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    const QString& schema() const { return schema_; }

private:
    QString name_, schema_;
};

// The demonstration database of a size, made once per size.
const QString& demoFile(int owners)
{
    // dirs owns the temporary folders until the process exits, so a generated file outlives the
    // call; files caches the path per owner count, so each size is made at most once per process.
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    static std::map<int, QString> files;
    if (!files.count(owners)) {
        const QString kept = qEnvironmentVariable("KALDO_BENCH_DEMO_DIR");
        // A kept file is reused as it is, found by name alone: 2000 owners looks for
        // DataKaldo-2000.mdb in the kept folder.
        if (!kept.isEmpty() && QFileInfo::exists(kept + QStringLiteral("/DataKaldo-%1.mdb").arg(owners)))
            return files[owners] = kept + QStringLiteral("/DataKaldo-%1.mdb").arg(owners);
        dirs[owners] = std::make_unique<QTemporaryDir>();
        // Without the variable the file goes into a temporary folder under a fixed name; with it,
        // into the kept folder, where the check above finds it on the next run.
        const QString file = kept.isEmpty() ? dirs[owners]->filePath("DataKaldo.mdb")
                                            : kept + QStringLiteral("/DataKaldo-%1.mdb").arg(owners);
        const QString name = "bench_demo_" + QString::number(owners);
        {
            // The inner block ends this handle before closeConnection, and the fill's failure
            // aborts the whole run through qFatal.
            QSqlDatabase db = DbConnection::openSqlite(name, file, true);
            DemoData::Options options;
            options.owners = owners;
            QString error;
            if (!DemoData::fill(db, options, &error)) qFatal("%s", qPrintable(error));
        }
        DbConnection::closeConnection(name);
        files[owners] = file;
    }
    return files[owners];
}

// The options parameter passes "-c search_path=…" to the server, so the unqualified table names in
// COPY reach the given schema; the three-argument arg fills %3, %4 and %5 in one pass.
PGconn* connectPq(const QString& schema)
{
    const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 options='-c search_path=%5'")
                                .arg(qEnvironmentVariable("KALDO_TEST_PG_HOST"))
                                .arg(qEnvironmentVariableIntValue("KALDO_TEST_PG_PORT"))
                                .arg(qEnvironmentVariable("KALDO_TEST_PG_USER"), qEnvironmentVariable("KALDO_TEST_PG_DB"),
                                     schema)
                                .toUtf8();
    return PQconnectdb(info.constData());
}

void BM_CarryOver(benchmark::State& state)
{
    // Without a server the benchmark is reported as skipped and the timed loop never runs.
    if (!serverConfigured()) return state.SkipWithError("no PostgreSQL server (KALDO_TEST_PG_HOST)");
    // range(0) is the owner count from Arg, 2000 or 20000; making the file, the first time,
    // happens before any timing.
    const QString file = demoFile(int(state.range(0)));
    const QString name = "bench_source";
    // The source is opened once under a fixed name and shared by every iteration.
    QSqlDatabase source = DbConnection::openSqlite(name, file, false);
    qlonglong rows = 0;
    for (auto _ : state) {
        // Making and dropping the schema are paused, so only carryOver itself is timed.
        state.PauseTiming();
        auto server = std::make_unique<ServerSchema>();
        state.ResumeTiming();
        const ServerCarryOver::Result result = ServerCarryOver::carryOver(source, server->db());
        if (!result.ok) state.SkipWithError(result.error.toStdString().c_str());
        // Keeps the last iteration's count, which with Iterations(1) is the only one.
        rows = result.rows;
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
    // The handle is released before closeConnection, as in ~ServerSchema.
    source = QSqlDatabase();
    DbConnection::closeConnection(name);
    state.counters["rows"] = double(rows);
    // kIsRate divides by elapsed time: 1 000 000 rows in one iteration taking 20 s reports 50 000
    // rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}
// Real time rather than CPU time, since most of the work runs in the server process and would not
// show in this process's CPU time.
BENCHMARK(BM_CarryOver)->Arg(2000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The floor: the rows as the server itself writes them (COPY … TO STDOUT of a carried-over copy),
// poured back with COPY … FROM STDIN into tables made beforehand.
void BM_CopyFloor(benchmark::State& state)
{
    if (!serverConfigured()) return state.SkipWithError("no PostgreSQL server (KALDO_TEST_PG_HOST)");
    const QString file = demoFile(int(state.range(0)));
    // The reference schema is filled once by a real carry-over, so the floor pours back exactly
    // the rows carry-over produces, in the server's own text format.
    ServerSchema reference;
    QStringList tables;
    {
        QSqlDatabase source = DbConnection::openSqlite("bench_floor_source", file, false);
        const ServerCarryOver::Result result = ServerCarryOver::carryOver(source, reference.db());
        if (!result.ok) return state.SkipWithError(result.error.toStdString().c_str());
        // The tables in the order carryOver reports them; the same order serves reading and
        // refilling.
        for (const auto& t : result.tables) tables << t.table;
    }
    DbConnection::closeConnection("bench_floor_source");
    std::map<QString, QByteArray> data;
    qlonglong rows = 0;
    PGconn* out = connectPq(reference.schema());
    for (const QString& t : tables) {
        // With async 0, PQgetCopyData blocks and returns one row's length per call, -1 when the
        // copy ends and -2 on error, which also ends the loop.
        PQclear(PQexec(out, QStringLiteral("COPY %1 TO STDOUT").arg(t.toLower()).toUtf8().constData()));
        char* buffer = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(out, &buffer, 0)) > 0) {
            data[t].append(buffer, n);
            // Each positive return is one row, so rows counts the rows of all tables together.
            ++rows;
            PQfreemem(buffer);
        }
        // Taking the final result after the copy ends returns the connection to normal state for
        // the next table's COPY.
        PQclear(PQgetResult(out));
    }
    PQfinish(out);

    for (auto _ : state) {
        state.PauseTiming();
        // Tables are made through MainSchema outside the timing, so only the data load is
        // measured.
        auto server = std::make_unique<ServerSchema>();
        MainSchema::createInOpenTransaction(server->db(), {});
        PGconn* in = connectPq(server->schema());
        state.ResumeTiming();
        PQclear(PQexec(in, "BEGIN"));
        for (const QString& t : tables) {
            // Emptying each table first leaves it holding only the copied rows, whatever the table
            // creation put in it.
            PQclear(PQexec(in, QStringLiteral("DELETE FROM %1").arg(t.toLower()).toUtf8().constData()));
            PQclear(PQexec(in, QStringLiteral("COPY %1 FROM STDIN").arg(t.toLower()).toUtf8().constData()));
            const QByteArray& bytes = data[t];
            // The whole table's text goes in one call; PQputCopyEnd with a null message ends the
            // copy normally.
            PQputCopyData(in, bytes.constData(), bytes.size());
            PQputCopyEnd(in, nullptr);
            // The COPY's status arrives after the end of the copy; anything other than COMMAND_OK
            // marks the run with the connection's message.
            PGresult* r = PQgetResult(in);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(in));
            PQclear(r);
        }
        PQclear(PQexec(in, "COMMIT"));
        state.PauseTiming();
        // The libpq connection is closed before the schema is dropped.
        PQfinish(in);
        server.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyFloor)->Arg(2000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt's SQL drivers need an application object to exist before any connection is made.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
